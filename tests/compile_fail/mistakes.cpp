// Mistakes a caller may make, one per build: -DMISTAKE=<number>. Each must stop
// the build with one static_assert that names it (compile_fail_test.cmake).
#include <membership/frame_updater.hpp>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct Padded { // 8 bytes, 3 of them padding
    std::int32_t index;
    std::uint8_t flags;
};
struct WithFloat {
    std::uint32_t index;
    float weight;
};
struct TwelveBytes {
    std::uint32_t index, version, world;
};
struct NarrowKeyed {
    std::uint64_t bits;
};
template <>
struct attack_boost::IdTraits<NarrowKeyed> {
    using Key = std::uint16_t;
    static Key key(const NarrowKeyed& id) noexcept { return static_cast<Key>(id.bits); }
};

void mistake()
{
#if MISTAKE == 1 // candidates that are not a contiguous range
    attack_boost::BasicFrameUpdater<std::uint64_t> updater;
    std::vector<std::uint64_t> list;
    const std::unordered_set<std::uint64_t> candidates {1, 2};
    updater.update(list, candidates);
#elif MISTAKE == 2 // candidates of another id type
    attack_boost::BasicFrameUpdater<std::int32_t> updater;
    std::vector<std::int32_t> list;
    const std::vector<std::int64_t> candidates {1, 2};
    updater.update(list, candidates);
#elif MISTAKE == 3 // the same, as a pointer and a count, with a report
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
    std::vector<std::int32_t> list;
    const long long candidates[] {1, 2};
    updater.update(list, candidates, 2, changes);
#elif MISTAKE == 4 // a list that is not a std::vector of the updater's id type
    attack_boost::FrameUpdater updater;
    std::vector<std::int64_t> list;
    updater.update(list, {1, 2});
#elif MISTAKE == 5 // a const list
    attack_boost::FrameUpdater updater;
    const std::vector<std::int32_t> list;
    const std::vector<std::int32_t> candidates {1, 2};
    updater.update(list, candidates);
#elif MISTAKE == 6 // a cv-qualified id type
    attack_boost::BasicFrameUpdater<const std::uint64_t> updater;
    static_cast<void>(updater);
#elif MISTAKE == 7 // a report of another id type
    attack_boost::FrameUpdater updater;
    attack_boost::BasicMembershipChanges<std::int64_t> changes;
    std::vector<std::int32_t> list;
    updater.update(list, {1, 2}, changes);
#elif MISTAKE == 8 // a pointer without its count
    attack_boost::FrameUpdater updater;
    std::vector<std::int32_t> list;
    const std::int32_t candidates[] {1, 2};
    const std::int32_t* first = candidates;
    updater.update(list, first);
#elif MISTAKE == 9 // a reference
    attack_boost::BasicFrameUpdater<std::uint32_t&> updater;
    static_cast<void>(updater);
#elif MISTAKE == 10 // padding
    attack_boost::BasicFrameUpdater<Padded> updater;
    static_cast<void>(updater);
#elif MISTAKE == 11 // a floating-point member
    attack_boost::BasicMembershipChanges<WithFloat> changes;
    static_cast<void>(changes);
#elif MISTAKE == 12 // 12 bytes without a key
    attack_boost::BasicFrameUpdater<TwelveBytes> updater;
    static_cast<void>(updater);
#elif MISTAKE == 13 // not trivially copyable
    attack_boost::BasicFrameUpdater<std::string> updater;
    static_cast<void>(updater);
#elif MISTAKE == 14 // a key that is neither 32 nor 64 bits
    attack_boost::BasicFrameUpdater<NarrowKeyed> updater;
    static_cast<void>(updater);
#elif MISTAKE == 15 // a floating-point id
    attack_boost::BasicFrameUpdater<double> updater;
    static_cast<void>(updater);
#endif
}
