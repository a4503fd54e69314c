// Built without exceptions, a failure goes through ATTACK_BOOST_ON_FAILURE:
// the default's, or with -DGAME_HOOK a game's own, defined before the headers
// (failure_hook_test.cmake runs both). The failure: a reserve() for more ids
// than any list can hold.
#if defined(GAME_HOOK)
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void gameFailure(const char* message)
{
    std::printf("the game's hook: %s\n", message);
    std::fflush(stdout);
    std::_Exit(3);
}
#define ATTACK_BOOST_ON_FAILURE(message) gameFailure(message)
#endif

#include <membership/frame_updater.hpp>

#include <cstddef>

int main()
{
    attack_boost::FrameUpdater updater;
    updater.reserve(std::size_t {1} << (sizeof(std::size_t) * 8 - 2), 1);
    return 0; // not reached
}
