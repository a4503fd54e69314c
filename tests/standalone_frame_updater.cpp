// Compiles only if the header brings in everything it uses, and its calls
// compile as a game writes them, under every warning set and standard the
// header checks are run with: braced lists, {} included, never ambiguous; a
// report's view taken as a std::span and given back as candidates (C++20).
#include <membership/frame_updater.hpp>

#include <cstdint>
#include <vector>

#if defined(__cpp_lib_span) && __cpp_lib_span >= 202002L
#include <span>
#endif

inline std::size_t updateAsAGameDoes(std::vector<std::int32_t>& list)
{
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
    updater.reserve(16, 16);
    changes.reserve(16, 16);
    updater.update(list, {});
    updater.update(list, {}, changes);
    updater.update(list, {7, 3, 9}, changes);
    updater.update(list, changes.entered().data(), changes.entered().size(), changes);
#if defined(__cpp_lib_span) && __cpp_lib_span >= 202002L
    const std::span<const std::int32_t> entered = changes.entered();
    updater.update(list, entered, changes);
    updater.update(list, changes.left(), changes);
#endif
    return changes.entered().size() + changes.left().size() + updater.retainedBytes();
}
