// Built without exceptions, a failure goes through ATTACK_BOOST_ON_FAILURE:
// the default's, or with -DGAME_HOOK a game's own, defined before the headers
// (failure_hook_test.cmake runs both). The failure, named by the argument: a
// reserve() for more ids than any list can hold, of the updater, of a report
// (far past the limit, and by one), or of a report whose two sizes overflow
// when added.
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
#include <cstdint>
#include <cstring>

int main(int argc, char** argv)
{
    const char* failure = argc > 1 ? argv[1] : "updater";
    // Past what a std::vector can hold, but not past what size_t can count.
    const std::size_t tooMany = std::size_t {1} << (sizeof(std::size_t) * 8 - 2);
    if (std::strcmp(failure, "updater") == 0) {
        attack_boost::FrameUpdater updater;
        updater.reserve(tooMany, 1);
    } else if (std::strcmp(failure, "report") == 0) {
        attack_boost::BasicMembershipChanges<std::uint64_t> changes;
        changes.reserve(1, tooMany);
    } else if (std::strcmp(failure, "report-edge") == 0) {
        // One more than a list can hold, with the one the compaction may write.
        attack_boost::BasicMembershipChanges<std::uint64_t> changes;
        const std::size_t most = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(std::uint64_t);
        changes.reserve(most - 1, 1);
    } else if (std::strcmp(failure, "report-sum") == 0) {
        attack_boost::MembershipChanges changes;
        changes.reserve(SIZE_MAX / 2 + 1, SIZE_MAX / 2 + 1);
    }
    return 0; // not reached
}
