// Mistakes a caller may make, one per build: -DMISTAKE=<number>. Each must stop
// the build with one static_assert that names it (compile_fail_test.cmake).
#if MISTAKE == 22 || (MISTAKE >= 30 && MISTAKE <= 32)
#define ATTACK_BOOST_COMPILED_LIB
#endif
#include <membership/frame_updater.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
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
struct SixBytes {
    std::uint16_t index, version, world;
};
struct NarrowKeyed {
    std::uint64_t bits;
};
template <>
struct attack_boost::IdTraits<NarrowKeyed> {
    using Key = std::uint16_t;
    static Key key(const NarrowKeyed& id) noexcept { return static_cast<Key>(id.bits); }
};

// Specializations that exist but do not fit, one way each.
struct KeyByMutableReference {
    std::uint32_t bits;
};
template <>
struct attack_boost::IdTraits<KeyByMutableReference> {
    using Key = std::uint32_t;
    static Key key(KeyByMutableReference& id) noexcept { return id.bits; }
};
struct NoKeyType {
    std::uint16_t bits;
};
template <>
struct attack_boost::IdTraits<NoKeyType> {
    static std::uint32_t key(const NoKeyType& id) noexcept { return id.bits; }
};
struct NoKeyFunction {
    std::uint16_t bits;
};
template <>
struct attack_boost::IdTraits<NoKeyFunction> {
    using Key = std::uint32_t;
};
struct KeyOfAnotherType {
    std::uint16_t bits;
};
template <>
struct attack_boost::IdTraits<KeyOfAnotherType> {
    using Key = std::uint32_t;
    static int key(const KeyOfAnotherType& id) noexcept { return id.bits; }
};
struct KeyThatMayThrow {
    std::uint16_t bits;
};
template <>
struct attack_boost::IdTraits<KeyThatMayThrow> {
    using Key = std::uint32_t;
    static Key key(const KeyThatMayThrow& id) { return id.bits; }
};
struct alignas(16) OverAligned {
    std::uint64_t bits;
};
template <>
struct attack_boost::IdTraits<OverAligned> {
    using Key = std::uint64_t;
    static Key key(const OverAligned& id) noexcept { return id.bits; }
};
// Keys for an integer that the compiled library compares by all its bits.
template <>
struct attack_boost::IdTraits<std::uint64_t> {
    using Key = std::uint64_t;
    static Key key(std::uint64_t id) noexcept { return id & 0x00ffffffffffffffU; }
};

// The same for the compiled library's other three integers.
#if MISTAKE == 30
using CompiledInteger = std::int32_t;
#elif MISTAKE == 31
using CompiledInteger = std::uint32_t;
#elif MISTAKE == 32
using CompiledInteger = std::int64_t;
#endif
#if MISTAKE >= 30 && MISTAKE <= 32
template <>
struct attack_boost::IdTraits<CompiledInteger> {
    using Key = std::conditional_t<sizeof(CompiledInteger) == 4, std::uint32_t, std::uint64_t>;
    static Key key(CompiledInteger id) noexcept { return static_cast<Key>(id) & 0xffffffU; }
};
#endif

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
#elif MISTAKE == 16 // a key that takes the id by non-const reference
    attack_boost::BasicFrameUpdater<KeyByMutableReference> updater;
    static_cast<void>(updater);
#elif MISTAKE == 17 // traits without a Key
    attack_boost::BasicFrameUpdater<NoKeyType> updater;
    static_cast<void>(updater);
#elif MISTAKE == 18 // traits without a key function
    attack_boost::BasicMembershipChanges<NoKeyFunction> changes;
    static_cast<void>(changes);
#elif MISTAKE == 19 // a key function that returns another type than Key
    attack_boost::BasicFrameUpdater<KeyOfAnotherType> updater;
    static_cast<void>(updater);
#elif MISTAKE == 20 // a key function that may throw
    attack_boost::BasicFrameUpdater<KeyThatMayThrow> updater;
    static_cast<void>(updater);
#elif MISTAKE == 21 // a keyed id aligned past 8 bytes
    attack_boost::BasicFrameUpdater<OverAligned> updater;
    static_cast<void>(updater);
#elif MISTAKE == 22 // keys for an integer the compiled library compares whole
    attack_boost::BasicFrameUpdater<std::uint64_t> updater;
    std::vector<std::uint64_t> list;
    updater.update(list, {1, 2});
#elif MISTAKE == 23 // a bad id type, called with a braced list
    attack_boost::BasicFrameUpdater<std::string> updater;
    std::vector<std::string> list;
    updater.update(list, {std::string("a")});
#elif MISTAKE == 24 // the same with padding and a report
    attack_boost::BasicFrameUpdater<Padded> updater;
    attack_boost::BasicMembershipChanges<Padded> changes;
    std::vector<Padded> list;
    updater.update(list, {Padded {1, 0}}, changes);
#elif MISTAKE == 25 // a bad id type, called with a range and with a pointer
    attack_boost::BasicFrameUpdater<Padded> updater;
    std::vector<Padded> list;
    const std::vector<Padded> candidates {Padded {1, 0}};
    updater.update(list, candidates);
    updater.update(list, candidates.data(), candidates.size());
#elif MISTAKE == 26 // an integer of 2 bytes, without a key
    attack_boost::BasicFrameUpdater<std::uint16_t> updater;
    static_cast<void>(updater);
#elif MISTAKE == 27 // 6 bytes without a key, between the two sizes
    attack_boost::BasicMembershipChanges<SixBytes> changes;
    static_cast<void>(changes);
#elif MISTAKE == 28 // a volatile id type, in a report
    attack_boost::BasicMembershipChanges<volatile std::uint32_t> changes;
    static_cast<void>(changes);
#elif MISTAKE == 29 // a report of another id type of the same size
    attack_boost::FrameUpdater updater;
    attack_boost::BasicMembershipChanges<std::uint32_t> changes;
    std::vector<std::int32_t> list;
    updater.update(list, {1, 2}, changes);
#elif MISTAKE >= 30 && MISTAKE <= 32 // keys for int32_t, uint32_t or int64_t, compiled
    attack_boost::BasicFrameUpdater<CompiledInteger> updater;
    std::vector<CompiledInteger> list;
    updater.update(list, {1, 2});
#endif
}
