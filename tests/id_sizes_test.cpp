// BasicFrameUpdater for keyed ids of the sizes that ids of their bits cannot
// have: 1, 2 and 3 bytes, where the table's staging room must still hold a
// 4-byte slot index an entry, and ids of 4 KiB, larger than the scan stages
// on the stack. Each key leaves out part of the id (a tag), so that ids with
// equal keys and different tags are one id. Every path, with a report and
// without, against the reference model; reserved updates that allocate
// nothing; and an id of 32 KiB, whose scan would have staged 8 MiB on the
// stack. And the two classes of std::int32_t ids, which compare by value
// whatever an IdTraits specialization for std::int32_t (one this program
// makes, for that) says.
#include "counting_allocator.hpp"
#include "every_path.hpp"
#include "reference_model.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>
#include <membership/detail/table/frame_passes.hpp>
#include <membership/frame_updater.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// An id of Size bytes: a key of its first min(Size, 2) bytes (or 4 for ids of
// 8 bytes and more), and a tag in the rest.
template <std::size_t Size>
struct SizedId {
    static constexpr std::size_t keyBytes = Size >= 8 ? 4 : (Size < 2 ? Size : 2);
    unsigned char bytes[Size]; // NOLINT(modernize-avoid-c-arrays)

    static SizedId make(std::uint32_t key, unsigned char tag)
    {
        SizedId id;
        std::memset(id.bytes, tag, Size);
        std::memcpy(id.bytes, &key, keyBytes); // little and big endian alike: a test's own ids
        return id;
    }
    [[nodiscard]] std::uint32_t key() const noexcept
    {
        std::uint32_t key = 0;
        std::memcpy(&key, bytes, keyBytes);
        return key;
    }
    friend bool operator==(const SizedId& a, const SizedId& b)
    {
        return std::memcmp(a.bytes, b.bytes, Size) == 0; // all of it: which copy
    }
    friend std::ostream& operator<<(std::ostream& out, const SizedId& id)
    {
        return out << id.key() << '#' << int {id.bytes[Size - 1]};
    }
};

} // namespace

template <std::size_t Size>
struct attack_boost::IdTraits<SizedId<Size>> {
    using Key = std::uint32_t;
    static Key key(const SizedId<Size>& id) noexcept { return id.key(); }
};

// Keys for std::int32_t that only BasicFrameUpdater<std::int32_t> may use:
// the low byte.
template <>
struct attack_boost::IdTraits<std::int32_t> {
    using Key = std::uint32_t;
    static Key key(std::int32_t id) noexcept { return static_cast<Key>(id) & 0xFFU; }
};

namespace {

using attack_boost::detail::FramePath;
using attack_boost::detail::ProbePasses;

template <class T>
class IdSizes : public ::testing::Test {
};

using Sizes = ::testing::Types<SizedId<1>, SizedId<2>, SizedId<3>, SizedId<8>, SizedId<4096>>;

struct SizeNames {
    template <class T>
    static std::string GetName(int /*index*/)
    {
        return std::to_string(sizeof(T)) + "Bytes";
    }
};

TYPED_TEST_SUITE(IdSizes, Sizes, SizeNames);

// Ids of the keys given, each tagged with its position's parity (integers
// are their keys).
template <class Id>
std::vector<Id> idsOf(const std::vector<std::uint32_t>& keys)
{
    std::vector<Id> ids;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if constexpr (std::is_integral_v<Id>) {
            ids.push_back(static_cast<Id>(keys[k]));
        } else {
            ids.push_back(Id::make(keys[k], static_cast<unsigned char>(k % 2)));
        }
    }
    return ids;
}

// Tables filled to the limit of their size class, B + C half their slots,
// and one id past it, by the table's two hashes and two candidate passes,
// without a report and with:
// the staging of the new ids then fills the table's memory to its last byte.
// The table is the smallest power of two of slots with room for B + C at
// half load; for ids of 4 and 8 bytes, it keeps 7 and 13 bytes a slot, and
// 72 more (slotBytes, 0 for others).
template <class Id>
void expectFullTablesMatchTheReference(std::size_t largestSlots, std::size_t slotBytes = 0)
{
    for (std::size_t slots = 32; slots <= largestSlots; slots *= 2) {
        for (const std::size_t ids : {slots / 2, slots / 2 + 1}) {
            SCOPED_TRACE(std::to_string(ids) + " ids, " + std::to_string(slots) + " slots");
            std::vector<std::uint32_t> listed;
            std::vector<std::uint32_t> fresh;
            for (std::uint32_t k = 0; k < ids / 2; ++k) {
                listed.push_back(k);
            }
            for (std::uint32_t k = 0; k < ids - ids / 2; ++k) {
                fresh.push_back(40000 + k); // apart from the listed, where the keys have room
            }
            const std::vector<Id> list = idsOf<Id>(listed);
            const std::vector<Id> candidates = idsOf<Id>(fresh);
            const std::vector<Id> expected = referenceUpdate(list, candidates);
            const BasicReferenceChanges<Id> changes = referenceChanges(list, candidates);
            const std::size_t tableSlots = ids == slots / 2 ? slots : 2 * slots;
            for (const auto& [path, passes] : {std::pair {FramePath::table, ProbePasses::branching},
                     std::pair {FramePath::table, ProbePasses::branchFree},
                     std::pair {FramePath::keyedTable, ProbePasses::branching},
                     std::pair {FramePath::keyedTable, ProbePasses::branchFree}}) {
                SCOPED_TRACE("passes " + std::to_string(static_cast<int>(passes)));
                attack_boost::detail::BasicFlatTable<Id, std::allocator<Id>> table;
                table.forcePasses(passes);
                std::vector<Id> updated = list;
                attack_boost::detail::FrameReport frameReport;
                attack_boost::detail::frameUpdate(table, updated, candidates.data(),
                    candidates.size(), nullptr, path, &frameReport);
                ASSERT_EQ(updated, expected);
                EXPECT_EQ(frameReport.table.slots, tableSlots);
                if (slotBytes != 0) {
                    EXPECT_EQ(table.retainedBytes(), slotBytes * tableSlots + 72);
                }
                attack_boost::BasicMembershipChanges<Id> report;
                updated = list;
                attack_boost::detail::frameUpdate(table, updated, candidates.data(),
                    candidates.size(), attack_boost::detail::ReportAccess::buffer(&report), path);
                ASSERT_EQ(updated, expected);
                ASSERT_EQ(report.entered().toVector(), changes.entered);
                ASSERT_EQ(report.left().toVector(), changes.left);
            }
        }
    }
}

TYPED_TEST(IdSizes, EveryPathMatchesTheReference)
{
    using Id = TypeParam;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> list;
        std::vector<std::uint32_t> candidates;
    };
    std::vector<std::uint32_t> twenty;
    std::vector<std::uint32_t> tenNew;
    for (std::uint32_t k = 0; k < 20; ++k) {
        twenty.push_back(k);
        tenNew.push_back(k < 10 ? 100 + k : k);
    }
    const std::vector<Case> cases {
        {"mixed fixture", {10, 20, 30, 40, 50}, {20, 30, 60, 70, 80}},
        {"empty candidates", {1, 2, 3, 4, 5}, {}},
        {"repeated candidates, tags differing", {}, {3, 1, 3, 2}},
        {"listed copies stay copies", {5, 5, 7}, {5}},
        {"20 listed, 10 new among 20 candidates", twenty, tenNew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEveryPathAgrees(idsOf<Id>(c.list), idsOf<Id>(c.candidates));
    }
    SCOPED_TRACE("every key of a byte, listed, then half of them again");
    std::vector<std::uint32_t> all;
    std::vector<std::uint32_t> half;
    for (std::uint32_t k = 0; k < 256; ++k) {
        all.push_back(k);
        half.push_back((k * 7) % 256 < 128 ? k : 256 + k);
    }
    expectEveryPathAgrees(idsOf<Id>(all), idsOf<Id>(half));
}

TYPED_TEST(IdSizes, MatchesTheReferenceOnRandomInputs)
{
    using Id = TypeParam;
    std::mt19937 engine(36);
    const int rounds = sizeof(Id) > 64 ? 40 : 300;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Few keys, so that copies and overlaps are common, and two tags, so
        // that equal keys are often different ids.
        const std::uint32_t width = std::uniform_int_distribution<std::uint32_t>(1, 300)(engine);
        const auto draw = [&](std::size_t maxSize) {
            std::vector<Id> ids;
            const std::size_t size = std::uniform_int_distribution<std::size_t>(0, maxSize)(engine);
            for (std::size_t k = 0; k < size; ++k) {
                ids.push_back(
                    Id::make(std::uniform_int_distribution<std::uint32_t>(0, width)(engine),
                        static_cast<unsigned char>(engine() % 2)));
            }
            return ids;
        };
        const std::size_t maxSize = round % 3 == 0 ? 600 : 60;
        expectEveryPathAgrees(draw(maxSize), draw(maxSize));
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

// The branch-free candidate pass is chosen, after an update in which half
// the candidates were new, for ids of at most 8 bytes only: a larger id
// would be copied for every candidate.
TYPED_TEST(IdSizes, TheBranchFreePassIsChosenForIdsOfAtMost8Bytes)
{
    using Id = TypeParam;
    std::vector<std::uint32_t> listed;
    std::vector<std::uint32_t> half;
    for (std::uint32_t k = 0; k < 100; ++k) {
        listed.push_back(k);
        half.push_back(k % 2 == 0 ? k : 100 + k); // apart from the listed in a byte too
    }
    attack_boost::detail::BasicFlatTable<Id, std::allocator<Id>> table;
    attack_boost::detail::FrameReport report;
    for (int update = 0; update < 2; ++update) {
        std::vector<Id> list = idsOf<Id>(listed);
        const std::vector<Id> candidates = idsOf<Id>(half);
        attack_boost::detail::frameUpdate(
            table, list, candidates.data(), candidates.size(), nullptr, FramePath::table, &report);
        ASSERT_EQ(list, referenceUpdate(idsOf<Id>(listed), candidates));
    }
    EXPECT_EQ(report.table.branchFree, sizeof(Id) <= 8);
}

TYPED_TEST(IdSizes, FullTablesMatchTheReference)
{
    expectFullTablesMatchTheReference<TypeParam>(sizeof(TypeParam) > 64 ? 256 : 4096);
}

TEST(IdSizes, FullTablesOfIntegersMatchTheReference)
{
    expectFullTablesMatchTheReference<std::uint32_t>(4096, 7);
    expectFullTablesMatchTheReference<std::uint64_t>(4096, 13);
}

// After reserve(), updates within the reserved sizes allocate nothing, on the
// table and in the report: the reserved memory holds each size's staging.
TYPED_TEST(IdSizes, ReservedUpdatesAllocateNothing)
{
    using Id = TypeParam;
    const std::size_t n = 200;
    attack_boost::BasicFrameUpdater<Id> updater;
    attack_boost::BasicMembershipChanges<Id> changes;
    updater.reserve(n, n);
    changes.reserve(n, n);
    std::vector<Id> list;
    list.reserve(2 * n);
    std::vector<std::vector<Id>> frames;
    for (std::uint32_t shift : {0U, 150U, 60U, 200U}) {
        std::vector<std::uint32_t> keys;
        for (std::uint32_t k = 0; k < n; ++k) {
            keys.push_back(k + shift);
        }
        frames.push_back(idsOf<Id>(keys));
    }
    std::vector<std::vector<Id>> expected;
    expected.reserve(frames.size());
    for (const std::vector<Id>& candidates : frames) {
        expected.push_back(referenceUpdate(expected.empty() ? list : expected.back(), candidates));
    }
    const std::size_t before = counting_allocator::allocations();
    for (std::size_t k = 0; k < frames.size(); ++k) {
        updater.update(list, frames[k], changes);
        if (list != expected[k]) {
            break; // compared below, outside the count
        }
    }
    EXPECT_EQ(counting_allocator::allocations(), before);
    EXPECT_EQ(list, expected.back());
}

// An id of 32 KiB: the scan's two arrays of 128 would take 8 MiB of the
// stack, as much as a main thread has. Ids larger than 1 KiB take the table
// whatever the sizes, and the update stays in the stack it was given.
TEST(IdSizes, LargeIdsTakeTheTableAndLittleOfTheStack)
{
    using Huge = SizedId<32768>;
    EXPECT_EQ(attack_boost::detail::frameScanCapacity<Huge>, 0U);
    EXPECT_EQ(attack_boost::detail::frameScanCapacity<SizedId<4096>>, 0U);
    EXPECT_EQ(attack_boost::detail::frameScanCapacity<SizedId<12>>, 85U);
    EXPECT_EQ(attack_boost::detail::frameScanCapacity<std::uint64_t>, 128U);
    EXPECT_EQ(attack_boost::detail::chooseFramePath<Huge>(1, 1), FramePath::table);
    EXPECT_EQ(attack_boost::detail::chooseFramePath<Huge>(0, 5), FramePath::scan);
    EXPECT_LE(sizeof(attack_boost::detail::StackIds<Huge>), 8U);
    attack_boost::BasicFrameUpdater<Huge> updater;
    attack_boost::BasicMembershipChanges<Huge> changes;
    std::vector<Huge> list = idsOf<Huge>({1, 2, 3, 4});
    const std::vector<Huge> candidates = idsOf<Huge>({3, 5, 1});
    const std::vector<Huge> expected = referenceUpdate(list, candidates);
    updater.update(list, candidates, changes);
    EXPECT_EQ(list, expected);
    EXPECT_EQ(changes.left().size(), 2U);
    updater.update(list, std::vector<Huge> {}, changes);
    EXPECT_TRUE(list.empty());
}

// The contract by value, with std::find.
std::vector<std::int32_t> byValue(
    const std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates)
{
    std::vector<std::int32_t> out;
    for (const std::int32_t id : list) {
        if (std::find(candidates.begin(), candidates.end(), id) != candidates.end()) {
            out.push_back(id);
        }
    }
    for (const std::int32_t id : candidates) {
        if (std::find(list.begin(), list.end(), id) == list.end()
            && std::find(out.begin(), out.end(), id) == out.end()) {
            out.push_back(id);
        }
    }
    return out;
}

template <class Updater>
class UnitClasses : public ::testing::Test {
};
using Classes = ::testing::Types<AttackBoostDefective, AttackBoostFixed>;
TYPED_TEST_SUITE(UnitClasses, Classes);

// Ids equal in their low byte, on the scan's sizes and the sets'.
TYPED_TEST(UnitClasses, CompareByValueWhateverIdTraitsSays)
{
    std::vector<std::int32_t> longList;
    std::vector<std::int32_t> longCandidates;
    for (std::int32_t k = 0; k < 1000; ++k) {
        longList.push_back(k);
        longCandidates.push_back(k + 256);
    }
    const std::vector<std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>>> cases {
        {{1, 257}, {257, 513}},
        {{}, {3, 259, 515, 3}},
        {longList, longCandidates},
    };
    for (const auto& [list, candidates] : cases) {
        TypeParam updater {list};
        updater.updateBoost(candidates);
        EXPECT_EQ(updater.currentAttackBoostUnits, byValue(list, candidates))
            << list.size() << " listed";
    }
}

} // namespace
