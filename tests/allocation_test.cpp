// Heap use of one update, with the global allocator replaced by a counting one
// that can fail the k-th allocation.
#include "counting_allocator.hpp"
#include "fixtures.hpp"
#include "reference_model.hpp"
#include "typed_updaters.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>
#include <membership/detail/sets/arena.hpp>
#include <membership/detail/sets/id_set.hpp>
#include <membership/detail/table/frame_passes.hpp>
#include <membership/frame_updater.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace {

using fixtures::Ids;

struct Input {
    std::string name;
    Ids list;
    Ids candidates;
};

// count ids from [0, distinct), each about count / distinct times, interleaved.
Ids duplicated(std::int32_t distinct, std::size_t count)
{
    Ids ids(count);
    for (std::size_t i = 0; i < count; ++i) {
        ids[i] = static_cast<std::int32_t>(i * 7 % static_cast<std::size_t>(distinct));
    }
    return ids;
}

// The shapes of N ids on which the counts are taken.
std::vector<Input> countedShapes(std::int32_t n)
{
    return {
        {"self-check shape", fixtures::iota(1, n),
            fixtures::concat(fixtures::iota(1, n / 2), fixtures::iota(n + 1, n + n / 2))},
        {"all replaced", fixtures::iota(1, n), fixtures::iota(n + 1, 2 * n)},
        {"grown by half", fixtures::iota(1, n), fixtures::iota(1, n + n / 2)},
        {"duplicates", duplicated(n / 16, static_cast<std::size_t>(n)),
            duplicated(n / 8, static_cast<std::size_t>(n))},
    };
}

// Each id times 1021, plus offset.
Ids spread(Ids ids, std::int32_t offset)
{
    for (std::int32_t& id : ids) {
        id = id * 1021 + offset;
    }
    return ids;
}

template <class Updater>
std::size_t allocationsOfOneUpdate(const Input& input)
{
    // A first update does what a process does once (it draws the key and
    // sets up the thread's sampling state); that is not counted.
    {
        Updater warm;
        warm.currentAttackBoostUnits = {1, 2, 3};
        warm.updateBoost(fixtures::iota(1, 200));
    }
    Updater updater;
    updater.currentAttackBoostUnits = input.list;
    const std::size_t before = counting_allocator::allocations();
    updater.updateBoost(input.candidates);
    return counting_allocator::allocations() - before;
}

// One chunk of arena for the sets and the staged list, and one more only if
// the new list outgrows the old one's capacity: on libstdc++ and libc++ alike.
TEST(AllocationCount, FixedMakesOneHeapAllocationAndOneForTheListsGrowth)
{
    for (const std::int32_t n : {2000, 20000, 200000}) {
        const std::vector<Input> shapes = countedShapes(n);
        for (const Input& shape : shapes) {
            SCOPED_TRACE(shape.name + ", N = " + std::to_string(n));
            const bool grows
                = referenceUpdate(shape.list, shape.candidates).size() > shape.list.size();
            EXPECT_EQ(allocationsOfOneUpdate<AttackBoostFixed>(shape), grows ? 2U : 1U);
        }
    }
}

// A game's frame: C and B up to 64, on a list with room for the additions.
TEST(AllocationCount, FixedAllocatesNothingWhenCAndBAreAtMost64)
{
    for (std::int32_t c = 0; c <= 64; ++c) {
        for (std::int32_t b = 0; b <= 64; ++b) {
            const Ids candidates = fixtures::iota(b / 2 + 1, b / 2 + c);
            AttackBoostFixed updater;
            updater.currentAttackBoostUnits = fixtures::iota(1, b);
            updater.currentAttackBoostUnits.reserve(
                static_cast<std::size_t>(b) + static_cast<std::size_t>(c));
            const std::size_t before = counting_allocator::allocations();
            updater.updateBoost(candidates);
            EXPECT_EQ(counting_allocator::allocations() - before, 0U)
                << "C = " << c << ", B = " << b;
        }
    }
}

// Uneven sizes, by what they allocate: the scan, which allocates nothing on a
// list with room, while C (2B + C) <= 64 (2C + B), so for a long list with a
// few candidates too; the hash paths' one arena past that line.
TEST(AllocationCount, FixedScansUnevenSizesWithoutAllocating)
{
    struct Case {
        std::int32_t b;
        std::int32_t c;
        std::size_t allocations;
    };
    const std::vector<Case> cases {{100000, 8, 0}, {100000, 32, 0}, {100000, 33, 1}, {2000, 32, 0},
        {2000, 40, 1}, {0, 128, 0}, {0, 129, 1}, {1, 128, 1}, {64, 64, 0}, {65, 64, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("B = " + std::to_string(c.b) + ", C = " + std::to_string(c.c));
        const Ids candidates = fixtures::iota(c.b / 2 + 1, c.b / 2 + c.c);
        AttackBoostFixed updater;
        updater.currentAttackBoostUnits = fixtures::iota(1, c.b);
        updater.currentAttackBoostUnits.reserve(
            static_cast<std::size_t>(c.b) + static_cast<std::size_t>(c.c));
        const std::size_t before = counting_allocator::allocations();
        updater.updateBoost(candidates);
        EXPECT_EQ(counting_allocator::allocations() - before, c.allocations);
        EXPECT_EQ(
            updater.currentAttackBoostUnits, referenceUpdate(fixtures::iota(1, c.b), candidates));
    }
}

// A game's steady frames: frames A and B of N ids alternate, one unit
// changing between them; after two warm-up frames and `frames` more, the list
// is `expected`.
struct SteadyFrames {
    static constexpr int frames = 100;
    Ids frameA;
    Ids frameB;
    Ids expected;

    explicit SteadyFrames(std::int32_t n)
        : frameA(fixtures::iota(1, n))
        , frameB(frameA)
    {
        frameB[static_cast<std::size_t>(n / 2)] = n + 1;
        for (int frame = 0; frame < 2 + frames; ++frame) {
            expected = referenceUpdate(expected, frame % 2 == 0 ? frameA : frameB);
        }
    }
};

// The same object updated frame after frame, one unit changing each time.
TEST(AllocationCount, SteadyFramesAllocateNothing)
{
    for (const std::int32_t n : {1, 2, 8, 32, 64}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        const SteadyFrames steady(n);
        const Ids& frameA = steady.frameA;
        const Ids& frameB = steady.frameB;
        constexpr int frames = SteadyFrames::frames;
        const Ids& expected = steady.expected;

        AttackBoostFixed updater;
        updater.updateBoost(frameA);
        updater.updateBoost(frameB); // the list grows once, to hold an addition before a removal
        const std::size_t before = counting_allocator::allocations();
        for (int frame = 0; frame < frames; ++frame) {
            updater.updateBoost(frame % 2 == 0 ? frameA : frameB);
        }
        EXPECT_EQ(counting_allocator::allocations() - before, 0U);
        EXPECT_EQ(updater.currentAttackBoostUnits, expected);
    }
}

// FrameUpdater, kept from frame to frame with its report: once it has seen an
// update of B + C ids, no update of that size or smaller allocates, on a list
// with room for its new size. On every path, whatever the shape, at every N.
// A reserve() for the room already held keeps it: nothing is allocated, and
// the report's memory stays where it was.
TEST(AllocationCount, ReservingTheRoomHeldAgainAllocatesNothing)
{
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
    updater.reserve(300, 300);
    changes.reserve(300, 300);
    const std::int32_t* const data = changes.entered().data();
    const std::size_t before = counting_allocator::allocations();
    updater.reserve(300, 300);
    changes.reserve(300, 300);
    changes.reserve(200, 100);
    EXPECT_EQ(counting_allocator::allocations() - before, 0U);
    EXPECT_EQ(changes.entered().data(), data);
}

TEST(AllocationCount, AWarmFrameUpdaterAllocatesNothing)
{
    for (const std::int32_t n : {2000, 20000, 200000}) {
        std::vector<Input> shapes = countedShapes(n);
        // Spread over the 32 bits: not the runs of the others.
        shapes.push_back(
            {"spread ids", spread(fixtures::iota(1, n), 0), spread(fixtures::iota(1, n), 7)});
        shapes.push_back({"a few ids", fixtures::iota(1, n), fixtures::iota(1, 3)});
        attack_boost::FrameUpdater updater;
        attack_boost::MembershipChanges changes;
        {
            // The warm-up: one update of as many ids as the largest shape.
            Ids list = fixtures::iota(-n, -1);
            updater.update(list, fixtures::iota(1, n + n / 2), changes);
        }
        for (const Input& shape : shapes) {
            SCOPED_TRACE(shape.name + ", N = " + std::to_string(n));
            Ids list = shape.list;
            const Ids expected = referenceUpdate(list, shape.candidates);
            list.reserve(std::max(list.size(), expected.size()));
            const std::size_t before = counting_allocator::allocations();
            updater.update(list, shape.candidates, changes);
            EXPECT_EQ(counting_allocator::allocations() - before, 0U);
            EXPECT_EQ(list, expected);
            const ReferenceChanges reported = referenceChanges(shape.list, shape.candidates);
            EXPECT_EQ(changes.entered().toVector(), reported.entered);
            EXPECT_EQ(changes.left().toVector(), reported.left);
        }
    }
}

// FrameUpdater frame after frame, one unit changing each time, with the
// report: after the first two frames nothing is allocated, at small N, where
// it scans, and at large.
TEST(AllocationCount, SteadyFramesWithTheReportAllocateNothing)
{
    for (const std::int32_t n : {1, 8, 64, 1000, 50000}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        const SteadyFrames steady(n);
        const Ids& frameA = steady.frameA;
        const Ids& frameB = steady.frameB;
        constexpr int frames = SteadyFrames::frames;
        const Ids& expected = steady.expected;

        attack_boost::FrameUpdater updater;
        attack_boost::MembershipChanges changes;
        Ids list;
        updater.update(list, frameA, changes);
        updater.update(list, frameB, changes);
        const std::size_t before = counting_allocator::allocations();
        for (int frame = 0; frame < frames; ++frame) {
            updater.update(list, frame % 2 == 0 ? frameA : frameB, changes);
        }
        EXPECT_EQ(counting_allocator::allocations() - before, 0U);
        EXPECT_EQ(list, expected);
        EXPECT_EQ(changes.entered().toVector(), Ids {n + 1});
        EXPECT_EQ(changes.left().toVector(), Ids {n / 2 + 1});
    }
}

// After warm updates with a report, the same updates without one allocate
// nothing either: the FrameUpdater's own memory serves both, even when the
// report came warm from another updater.
TEST(AllocationCount, AWarmFrameUpdaterWithoutItsReportAllocatesNothing)
{
    for (const std::int32_t n : {2000, 20000, 200000}) {
        const std::vector<Input> shapes {
            {"an empty list, N candidates", {}, fixtures::iota(1, n)},
            {"multiples of 2^16", fixtures::multiplesOf(1 << 16, n / 2),
                fixtures::multiplesOf(1 << 16, n)},
        };
        for (const Input& shape : shapes) {
            SCOPED_TRACE(shape.name + ", N = " + std::to_string(n));
            attack_boost::FrameUpdater updater;
            attack_boost::MembershipChanges changes;
            Ids list = shape.list;
            list.reserve(shape.list.size() + shape.candidates.size());
            attack_boost::FrameUpdater().update(list, shape.candidates, changes);
            for (int k = 0; k < 3; ++k) {
                list.assign(shape.list.begin(), shape.list.end());
                updater.update(list, shape.candidates, changes);
            }
            list.assign(shape.list.begin(), shape.list.end());
            const std::size_t before = counting_allocator::allocations();
            updater.update(list, shape.candidates);
            EXPECT_EQ(counting_allocator::allocations() - before, 0U);
            EXPECT_EQ(list, referenceUpdate(shape.list, shape.candidates));
        }
    }
}

// Nothing moves from one object to another. One report given to a large and
// a small FrameUpdater in turn: the small one keeps what its own updates need,
// and the large one, warm, allocates nothing. One FrameUpdater shared by
// auras of different sizes, each with its report: each report keeps what its
// own aura needs, and once warm nothing allocates.
TEST(AllocationCount, SharedObjectsKeepTheirOwnMemory)
{
    const Input large {"large", fixtures::iota(1, 100000), fixtures::iota(50001, 150000)};
    const Input small {"small", fixtures::iota(1, 100), fixtures::iota(51, 150)};
    {
        attack_boost::FrameUpdater big;
        attack_boost::FrameUpdater little;
        attack_boost::MembershipChanges shared;
        Ids bigList;
        Ids littleList;
        bigList.reserve(200000);
        littleList.reserve(200);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            bigList.assign(large.list.begin(), large.list.end());
            littleList.assign(small.list.begin(), small.list.end());
            const std::size_t before = counting_allocator::allocations();
            big.update(bigList, large.candidates, shared);
            const std::size_t bigAllocations = counting_allocator::allocations() - before;
            little.update(littleList, small.candidates, shared);
            if (round > 0) {
                EXPECT_EQ(bigAllocations, 0U) << "the warm large updater allocated";
            }
            EXPECT_LE(little.retainedBytes(), 28 * 200 + 184) << "the small updater holds more";
            EXPECT_EQ(littleList, referenceUpdate(small.list, small.candidates));
            EXPECT_EQ(bigList, referenceUpdate(large.list, large.candidates));
        }
    }
    {
        attack_boost::FrameUpdater shared;
        const std::vector<std::int32_t> sizes {60, 2000, 300, 9000, 150, 700};
        std::vector<attack_boost::MembershipChanges> reports(sizes.size());
        std::vector<Ids> lists(sizes.size());
        std::size_t warm = 0;
        for (int frame = 0; frame < 6; ++frame) {
            for (std::size_t a = 0; a < sizes.size(); ++a) {
                const std::int32_t n = sizes[a];
                const std::int32_t shift = frame % 2 == 0 ? 0 : n / 3;
                const Ids candidates = fixtures::iota(1 + shift, n + shift);
                const Ids before = lists[a];
                const std::size_t allocations = counting_allocator::allocations();
                shared.update(lists[a], candidates, reports[a]);
                if (frame >= 2) {
                    warm += counting_allocator::allocations() - allocations;
                }
                EXPECT_EQ(lists[a], referenceUpdate(before, candidates));
                EXPECT_LE(
                    reports[a].retainedBytes(), std::size_t {16} * static_cast<std::size_t>(n))
                    << "aura " << a << ": its report holds another aura's memory";
            }
        }
        EXPECT_EQ(warm, 0U) << "allocations once every aura was warm";
    }
}

// Sizes that drift upwards from update to update: each array grows at least
// twice as large, so that the allocations are few, not one per new maximum;
// and after reserve() for the largest sizes, none at all, with the report and
// without. Once as a window that slides over the ids, a few entering and
// leaving each frame, and once with every id replaced each frame, so that the
// report needs room for all of them.
TEST(AllocationCount, DriftingSizesAllocateAFewTimesAndNoneAfterReserve)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "every id replaced" : "a sliding window");
        std::mt19937 engine(31);
        std::vector<Ids> frames;
        std::size_t maxB = 0;
        std::size_t maxC = 0;
        std::size_t maxEntered = 0;
        std::size_t maxLeft = 0;
        std::size_t maxList = 0;
        {
            Ids list;
            std::int32_t size = 200;
            std::int32_t first = 1;
            for (int frame = 0; frame < 300; ++frame) {
                size += std::uniform_int_distribution<std::int32_t>(-20, 60)(engine);
                first
                    += replaced ? size : std::uniform_int_distribution<std::int32_t>(0, 30)(engine);
                Ids candidates = fixtures::iota(first, first + size - 1);
                const ReferenceChanges changed = referenceChanges(list, candidates);
                maxB = std::max(maxB, list.size());
                maxC = std::max(maxC, candidates.size());
                maxEntered = std::max(maxEntered, changed.entered.size());
                maxLeft = std::max(maxLeft, changed.left.size());
                list = referenceUpdate(list, candidates);
                maxList = std::max(maxList, list.size());
                frames.push_back(std::move(candidates));
            }
        }
        for (const bool reserved : {false, true}) {
            for (const bool report : {false, true}) {
                SCOPED_TRACE(
                    std::string(reserved ? "reserved" : "grown") + (report ? ", report" : ""));
                attack_boost::FrameUpdater updater;
                attack_boost::MembershipChanges changes;
                Ids list;
                if (reserved) {
                    updater.reserve(maxB, maxC);
                    changes.reserve(maxEntered, maxLeft);
                    list.reserve(maxList);
                }
                const std::size_t before = counting_allocator::allocations();
                for (const Ids& candidates : frames) {
                    if (report) {
                        updater.update(list, candidates, changes);
                    } else {
                        updater.update(list, candidates);
                    }
                }
                const std::size_t allocations = counting_allocator::allocations() - before;
                EXPECT_EQ(list, frames.back());
                if (reserved) {
                    EXPECT_EQ(allocations, 0U);
                } else {
                    // The sizes grow about 30 times over: five or six
                    // doublings of each of the table, the report and the list
                    // (20 at most here), where growing to the size asked for
                    // would allocate in most frames.
                    EXPECT_LE(allocations, 30U);
                }
            }
        }
    }
}

// reserve(E, L) is room for exactly that: an update that enters E ids and
// removes L entries, and keeps others, allocates nothing in the report.
TEST(AllocationCount, ReserveIsRoomForWhatItNames)
{
    const std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> cases {
        {0, 1, 1}, {1, 0, 1}, {5, 7, 3}, {300, 200, 100}, {3000, 1, 2000}, {1, 3000, 2000}};
    for (const auto& [entered, left, kept] : cases) {
        SCOPED_TRACE("entered " + std::to_string(entered) + ", left " + std::to_string(left)
            + ", kept " + std::to_string(kept));
        // Kept ids interleaved with the ones that leave.
        Ids list;
        Ids candidates;
        for (std::int32_t k = 0; k < left + kept; ++k) {
            list.push_back(k);
            if (k % 2 == 0 ? k / 2 < kept : k / 2 >= left) {
                candidates.push_back(k);
            }
        }
        for (std::int32_t k = 0; static_cast<std::int32_t>(candidates.size()) < kept + entered;
             ++k) {
            candidates.push_back(100000 + k);
        }
        const ReferenceChanges expected = referenceChanges(list, candidates);
        ASSERT_EQ(expected.entered.size(), static_cast<std::size_t>(entered));
        ASSERT_EQ(expected.left.size(), static_cast<std::size_t>(left));
        attack_boost::FrameUpdater updater;
        attack_boost::MembershipChanges changes;
        updater.reserve(list.size(), candidates.size());
        changes.reserve(static_cast<std::size_t>(entered), static_cast<std::size_t>(left));
        list.reserve(static_cast<std::size_t>(kept) + static_cast<std::size_t>(entered));
        const std::size_t before = counting_allocator::allocations();
        updater.update(list, candidates, changes);
        EXPECT_EQ(counting_allocator::allocations() - before, 0U);
        EXPECT_EQ(changes.left().toVector(), expected.left);
    }
}

// reserve(B, C) is room for every update of at most B listed entries and C
// candidates, whichever path each takes: updates at the corners of that box
// allocate nothing in the updater, among them an aura's first update, of C
// candidates on an empty list after reserve(0, C), and the reverse, B
// listed entries that all leave after reserve(B, 0).
TEST(AllocationCount, ReserveCoversEveryUpdateWithinItsSizes)
{
    const std::vector<std::pair<std::int32_t, std::int32_t>> reserved {
        {0, 3000}, {3000, 0}, {3000, 3000}, {40, 17}, {31, 9}, {0, 17}, {17, 0}};
    for (const auto& [listed, candidates] : reserved) {
        attack_boost::FrameUpdater updater;
        attack_boost::MembershipChanges changes;
        updater.reserve(static_cast<std::size_t>(listed), static_cast<std::size_t>(candidates));
        changes.reserve(static_cast<std::size_t>(candidates), static_cast<std::size_t>(listed));
        const std::vector<std::pair<std::int32_t, std::int32_t>> updates {
            {0, candidates}, {listed, 0}, {listed, candidates}, {listed / 2, candidates / 2}};
        for (const auto& [b, c] : updates) {
            SCOPED_TRACE("reserve(" + std::to_string(listed) + ", " + std::to_string(candidates)
                + "), an update of B = " + std::to_string(b) + ", C = " + std::to_string(c));
            Ids list = fixtures::iota(1, b);
            list.reserve(static_cast<std::size_t>(b) + static_cast<std::size_t>(c));
            const Ids next = fixtures::iota(100001, 100000 + c);
            const std::size_t before = counting_allocator::allocations();
            updater.update(list, next, changes);
            EXPECT_EQ(counting_allocator::allocations() - before, 0U);
            EXPECT_EQ(list, next);
        }
    }
}

// An allocator that counts what it is asked for and refuses it.
std::size_t refusedRequests = 0;
template <class T>
struct Refusing {
    using value_type = T;
    Refusing() = default;
    template <class U>
    Refusing(const Refusing<U>& /*other*/) noexcept // NOLINT(google-explicit-constructor)
    {
    }
    T* allocate(std::size_t /*n*/)
    {
        ++refusedRequests;
        throw std::bad_alloc();
    }
    void deallocate(T* /*p*/, std::size_t /*n*/) noexcept { }
    bool operator==(const Refusing& /*other*/) const noexcept { return true; }
    bool operator!=(const Refusing& /*other*/) const noexcept { return false; }
};

// The table indexes at most 2^30 ids, B + C: up to there reserve() asks the
// allocator, one past it fails without asking. (Updates that scan need no
// table: reserve(2^31, 0) asks for nothing and succeeds.)
TEST(AllocationFailure, ReserveFailsExactlyPastTheLargestTable)
{
    constexpr std::size_t most = std::size_t {1} << 30U;
    const std::vector<std::tuple<std::size_t, std::size_t, bool>> cases {{most - 20, 20, true},
        {most - 19, 20, false}, {20, most - 20, true}, {20, most - 19, false}};
    // Where std::size_t has 32 bits, no list holds 2^29 ids of 4 bytes: those
    // sizes fail before the table is asked.
    constexpr std::size_t mostListed = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(std::int32_t);
    for (const auto& [listed, candidates, asks] : cases) {
        SCOPED_TRACE("reserve(" + std::to_string(listed) + ", " + std::to_string(candidates) + ")");
        attack_boost::BasicFrameUpdater<std::int32_t, Refusing<std::int32_t>> updater;
        refusedRequests = 0;
        EXPECT_THROW(updater.reserve(listed, candidates), std::bad_alloc);
        const bool fits = listed <= mostListed && candidates <= mostListed;
        EXPECT_EQ(refusedRequests, asks && fits ? 1U : 0U);
    }
}

// reserve() gives the strong guarantee: if it cannot allocate, the object is
// as it was, its memory and its report too.
TEST(AllocationFailure, AFailedReserveChangesNothing)
{
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
    Ids list = fixtures::iota(1, 500);
    updater.update(list, fixtures::iota(250, 750), changes);
    const Ids entered = changes.entered().toVector();
    const Ids left = changes.left().toVector();
    for (std::size_t k = 1;; ++k) {
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        const std::size_t updaterBytes = updater.retainedBytes();
        const std::size_t reportBytes = changes.retainedBytes();
        counting_allocator::failAfter(k);
        bool threw = false;
        try {
            updater.reserve(40000, 30000);
            changes.reserve(30000, 40000);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        counting_allocator::failAfter(0);
        EXPECT_EQ(changes.entered().toVector(), entered);
        EXPECT_EQ(changes.left().toVector(), left);
        if (!threw) {
            EXPECT_GE(changes.retainedBytes(), 70000 * sizeof(std::int32_t));
            EXPECT_GE(updater.retainedBytes(), 70000 * 2 * 7U);
            EXPECT_GT(k, 2U) << "reserve allocated too little: the test proves nothing";
            break;
        }
        if (updater.retainedBytes() != updaterBytes) {
            // The updater's reserve succeeded; the report's failed.
            EXPECT_EQ(changes.retainedBytes(), reportBytes);
        }
    }
}

// Sizes that no list can hold fail as an allocation would, whichever path
// the sizes would choose (the scan's, a few candidates, reserves nothing),
// and leave the updater as it was.
TEST(AllocationFailure, ReserveOfImpossibleSizesThrows)
{
    const std::size_t quarter = std::size_t {1} << (8 * sizeof(std::size_t) - 2);
    struct Case {
        const char* name;
        std::size_t listed;
        std::size_t candidates;
    };
    std::vector<Case> cases {
        {"a quarter of the address space listed, one candidate", quarter, 1},
        {"the same, 100 candidates", quarter, 100},
        {"the most listed, no candidates", SIZE_MAX, 0},
        {"no entries, the most candidates", 0, SIZE_MAX},
        {"more than a table indexes", std::size_t {1} << 30U, std::size_t {1} << 30U},
    };
    if (sizeof(std::size_t) == 4) {
        // 2^28 slots of 7 bytes: the buffer's size in words wraps 32 bits.
        cases.push_back({"a table larger than a 32-bit size_t counts", std::size_t {1} << 26U,
            std::size_t {1} << 26U});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attack_boost::FrameUpdater updater;
        updater.reserve(100, 100);
        const std::size_t bytes = updater.retainedBytes();
        EXPECT_THROW(updater.reserve(c.listed, c.candidates), std::bad_alloc);
        EXPECT_EQ(updater.retainedBytes(), bytes);
    }
}

// The largest list a std::vector holds, with no candidates, takes the scan:
// reserve() accepts it and allocates nothing; one entry more fails.
TEST(AllocationFailure, ReserveAcceptsTheLargestListWithoutCandidates)
{
    const std::size_t mostIds = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(std::int32_t);
    attack_boost::FrameUpdater updater;
    updater.reserve(100, 100);
    const std::size_t bytes = updater.retainedBytes();
    EXPECT_NO_THROW(updater.reserve(mostIds, 0));
    EXPECT_EQ(updater.retainedBytes(), bytes);
    EXPECT_THROW(updater.reserve(mostIds + 1, 0), std::bad_alloc);
    EXPECT_EQ(updater.retainedBytes(), bytes);
}

// A report's reserve() at its arithmetic edges: sizes past what a list can
// hold, and sizes whose sum (plus the one the compaction may write) wraps.
// Each throws, and leaves the report as it was.
TEST(AllocationFailure, ReportReserveOfImpossibleSizesThrowsAndKeepsTheReport)
{
    const std::size_t mostIds = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(std::int32_t);
    struct Case {
        const char* name;
        std::size_t entered;
        std::size_t left;
    };
    const std::vector<Case> cases {
        {"a sum that wraps", SIZE_MAX / 2 + 1, SIZE_MAX / 2 + 1},
        {"a sum that wraps by the one more", SIZE_MAX / 2, SIZE_MAX / 2 + 1},
        {"the most entered", SIZE_MAX, 0},
        {"the most left", 0, SIZE_MAX},
        {"as many entered as a list can hold", mostIds, 0},
        {"as many in all, with the one more", mostIds - 1, 1},
        {"as many left as a list can hold", 0, mostIds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attack_boost::MembershipChanges changes = primedChanges();
        changes.reserve(10, 10);
        const std::size_t bytes = changes.retainedBytes();
        const std::int32_t* const data = changes.entered().data();
        EXPECT_THROW(changes.reserve(c.entered, c.left), std::bad_alloc);
        EXPECT_EQ(changes.entered().toVector(), Ids {3});
        EXPECT_EQ(changes.left().toVector(), Ids {1});
        EXPECT_EQ(changes.retainedBytes(), bytes);
        EXPECT_EQ(changes.entered().data(), data);
    }
}

const std::vector<Input>& injectionInputs()
{
    static const std::vector<Input> inputs {
        {"mixed fixture", {10, 20, 30, 40, 50}, {20, 30, 60, 70, 80}},
        {"empty candidates", {1, 2, 3, 4, 5}, {}},
        {"empty list", {}, {3, 1, 3, 2}},
        {"duplicates", {5, 5, 7, 7, 9, 5}, {7, 7, 1, 1, 2, 5, 2}},
        {"2,000-unit fixture", fixtures::selfCheckList(), fixtures::selfCheckCandidates()},
        {"a few hundred, overlapping", duplicated(150, 300), fixtures::iota(100, 399)},
        {"a few hundred appended to an empty list", {}, fixtures::iota(-150, 149)},
    };
    return inputs;
}

// The candidates that an update appends, in order: those not listed before,
// once each, in order of first occurrence.
Ids additions(const Input& input)
{
    const std::set<std::int32_t> listed(input.list.begin(), input.list.end());
    std::set<std::int32_t> seen;
    Ids added;
    for (const std::int32_t id : input.candidates) {
        if (listed.count(id) == 0 && seen.insert(id).second) {
            added.push_back(id);
        }
    }
    return added;
}

// Live allocations, not counting the list's own buffer.
std::size_t liveBesidesList(const std::vector<std::int32_t>& list)
{
    return counting_allocator::live() - (list.capacity() > 0 ? 1 : 0);
}

template <class Updater>
class AllocationFailureTest : public ::testing::Test {
};

TYPED_TEST_SUITE(AllocationFailureTest, Updaters, UpdaterNames);

// Fails each allocation of an update in turn. Every failure must leak nothing,
// and leave a list from which a clean update gives the reference result.
// AttackBoostFixed and FrameUpdater, by every path, give the strong guarantee:
// every failure, a failure while a set is rebuilt with the keyed hash
// included, propagates as std::bad_alloc and leaves the list exactly as it
// was: its entries, its capacity and its data(); and FrameUpdater's report as
// it was too. FrameUpdater may keep the scratch it has grown, which is not a
// leak: it is released before the count. AttackBoostDefective keeps the old
// entries and the additions made so far.
TYPED_TEST(AllocationFailureTest, EveryAllocationMayFail)
{
    constexpr bool isDefective = std::is_same_v<TypeParam, AttackBoostDefective>;
    std::vector<Input> inputs = injectionInputs();
    if constexpr (!isDefective && !std::is_same_v<TypeParam, FixedByScan>) {
        // Outgrows the arena's first chunk, so that a failure also strikes in
        // the middle of a set insertion or rehash. Too slow for the scans.
        inputs.push_back({"100,000 appended to an empty list", {}, fixtures::iota(1, 100000)});
        // Candidates in one bucket: the candidate set is rebuilt keyed, in
        // memory beyond the arena's first chunk.
        const Ids colliding = fixtures::collidingInReservedSet(3000);
        inputs.push_back({"3,000 colliding ids", colliding, colliding});
        // A long list that must grow to take the additions.
        inputs.push_back({"40,000 listed, 30,000 of them replaced, 20,000 more added",
            fixtures::iota(1, 40000), fixtures::iota(30001, 90000)});
    }
    std::size_t thrown = 0;
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const std::size_t points = allocationsOfOneUpdate<TypeParam>(input);
        const Ids added = additions(input);

        for (std::size_t k = 1; k <= points; ++k) {
            SCOPED_TRACE(
                "failing allocation " + std::to_string(k) + " of " + std::to_string(points));
            TypeParam updater;
            updater.currentAttackBoostUnits = input.list;
            const Ids enteredBefore {3}; // as primed
            const Ids leftBefore {1};
            const std::size_t capacityBefore = updater.currentAttackBoostUnits.capacity();
            const std::int32_t* const dataBefore = updater.currentAttackBoostUnits.data();

            const std::size_t liveBefore = liveBesidesList(updater.currentAttackBoostUnits);
            bool threw = false;
            counting_allocator::failAfter(k);
            try {
                updater.updateBoost(input.candidates);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            counting_allocator::failAfter(0);
            ASSERT_TRUE(threw);
            ++thrown;
            if constexpr (reportsChanges<TypeParam>) {
                EXPECT_EQ(updater.changes.entered().toVector(), enteredBefore)
                    << "the report was changed";
                EXPECT_EQ(updater.changes.left().toVector(), leftBefore)
                    << "the report was changed";
                updater.releaseMemory();
            }
            EXPECT_EQ(liveBesidesList(updater.currentAttackBoostUnits), liveBefore)
                << "the update leaked";
            const Ids left = updater.currentAttackBoostUnits;

            if constexpr (isDefective) {
                ASSERT_GE(left.size(), input.list.size());
                const std::size_t completed = left.size() - input.list.size();
                ASSERT_LE(completed, added.size());
                EXPECT_TRUE(std::equal(input.list.begin(), input.list.end(), left.begin()))
                    << "the old entries were changed";
                EXPECT_TRUE(std::equal(added.begin(),
                    added.begin() + static_cast<std::ptrdiff_t>(completed),
                    left.begin() + static_cast<std::ptrdiff_t>(input.list.size())))
                    << "the list holds more than the old entries and the additions made so far";
            } else {
                EXPECT_EQ(left, input.list) << "std::bad_alloc left a changed list";
                EXPECT_EQ(updater.currentAttackBoostUnits.capacity(), capacityBefore);
                EXPECT_EQ(updater.currentAttackBoostUnits.data(), dataBefore)
                    << "the list was moved: pointers into it dangle";
            }

            updater.updateBoost(input.candidates);
            EXPECT_EQ(updater.currentAttackBoostUnits, referenceUpdate(left, input.candidates));
        }
    }
    EXPECT_GT(thrown, 0U);
}

// A list that must grow grows as push_back would grow it from full, by each
// of FrameUpdater's paths and AttackBoostFixed's hash paths: to what one more
// push_back gives (twice, on both standard libraries) where the result fits,
// and to the result where it is longer still. So sizes that drift settle, as
// a vector's do. (AttackBoostFixed's scan grows once, to hold every candidate
// still to come.)
template <class Update>
void expectPushBackGrowth(const std::string& name, Update update)
{
    for (const std::int32_t capacity : {1, 7, 40, 1000}) {
        Ids full;
        full.reserve(static_cast<std::size_t>(capacity));
        full = fixtures::iota(1, capacity);
        full.push_back(0);
        const std::size_t pushBackGrowth = full.capacity();
        for (const std::int32_t added : {1, capacity, 2 * capacity + 3}) {
            SCOPED_TRACE(name + ", capacity " + std::to_string(capacity) + ", "
                + std::to_string(added) + " added");
            Ids list;
            list.reserve(static_cast<std::size_t>(capacity));
            list = fixtures::iota(1, capacity);
            ASSERT_EQ(list.capacity(), static_cast<std::size_t>(capacity));
            const Ids candidates = fixtures::iota(1, capacity + added);
            update(list, candidates);
            ASSERT_EQ(list, candidates);
            EXPECT_EQ(list.capacity(), std::max(pushBackGrowth, candidates.size()));
        }
    }
}

TEST(AllocationCount, TheListGrowsAsPushBackWouldGrowIt)
{
    using attack_boost::detail::FramePath;
    using attack_boost::detail::Path;
    for (const FramePath path : {FramePath::scan, FramePath::table, FramePath::keyedTable}) {
        expectPushBackGrowth(
            "frame path " + std::to_string(static_cast<int>(path)), [&](Ids& list, const Ids& c) {
                attack_boost::detail::FlatTable table;
                attack_boost::detail::frameUpdate(table, list, c.data(), c.size(), nullptr, path);
            });
    }
    for (const Path path : {Path::identityHash, Path::keyedHash}) {
        expectPushBackGrowth("AttackBoostFixed's path " + std::to_string(static_cast<int>(path)),
            [&](Ids& list, const Ids& c) { attack_boost::detail::update(list, c, path); });
    }
}

// A report that must grow grows to at least twice its old room, on either
// path, even where the update itself needs less: R = e0 + l0 + 1 from
// reserve(), then an update that keeps one listed id and enters and removes
// one more than R holds, so that B + C < 2R.
TEST(AllocationCount, AReportThatMustGrowAtLeastDoubles)
{
    using attack_boost::detail::FramePath;
    struct Case {
        const char* name;
        std::size_t reserveEntered;
        std::size_t reserveLeft;
        std::int32_t left; // and B = left + 1
        std::int32_t entered; // and C = entered + 1
        FramePath path;
    };
    const std::vector<Case> cases {
        {"scan", 2, 2, 2, 3, FramePath::scan},
        {"table", 50, 50, 50, 51, FramePath::table},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ids list = fixtures::iota(1, c.left + 1);
        const Ids candidates = fixtures::iota(c.left + 1, c.left + 1 + c.entered);
        ASSERT_EQ(attack_boost::detail::chooseFramePath(candidates.size(), list.size()), c.path);
        attack_boost::FrameUpdater updater;
        attack_boost::MembershipChanges changes;
        changes.reserve(c.reserveEntered, c.reserveLeft);
        const std::size_t before = changes.retainedBytes();
        ASSERT_EQ(before, (c.reserveEntered + c.reserveLeft + 1) * sizeof(std::int32_t));
        Ids updated = list;
        updater.update(updated, candidates, changes);
        EXPECT_EQ(updated, referenceUpdate(list, candidates));
        EXPECT_EQ(changes.entered().size() + changes.left().size(),
            static_cast<std::size_t>(c.entered + c.left));
        EXPECT_GE(changes.retainedBytes(), 2 * before);
    }
}

// A clean update gives back all it took: the arena's chunks too, where the
// update outgrew its first one (a set rebuilt keyed, or grown past its
// estimate, by colliding ids), by the identity hash. The list has room, so that
// every allocation counted is the arena's.
template <class Updater>
void expectNothingKeptAfterAnUpdate()
{
    SCOPED_TRACE(updaterName<Updater>());
    const std::vector<Input> inputs {
        {"20,000 listed, as many colliding candidates", fixtures::iota(1, 20000),
            fixtures::collidingInReservedSet(20000)},
        {"an empty list, 200,000 colliding candidates", {},
            fixtures::concat(
                fixtures::collidingInReservedSet(100000), fixtures::collidingInGrownSet(100000))},
    };
    // Which inputs outgrow the first chunk depends on the standard library's
    // bucket counts: at least one must, on each.
    std::size_t mostChunks = 0;
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        Updater updater;
        updater.currentAttackBoostUnits = input.list;
        updater.currentAttackBoostUnits.reserve(input.list.size() + input.candidates.size());
        const std::size_t live = counting_allocator::live();
        const std::size_t before = counting_allocator::allocations();
        updater.updateBoost(input.candidates);
        mostChunks = std::max(mostChunks, counting_allocator::allocations() - before);
        EXPECT_EQ(counting_allocator::live(), live) << "a chunk was kept";
        EXPECT_EQ(updater.currentAttackBoostUnits, referenceUpdate(input.list, input.candidates));
    }
    EXPECT_GE(mostChunks, 2U) << "one chunk sufficed for every input: this test sees nothing";
}

TEST(AllocationCount, AnUpdateKeepsNothingButTheList)
{
    // Not the keyed path: it never rebuilds a set, and one chunk serves it.
    expectNothingKeptAfterAnUpdate<AttackBoostFixed>();
    expectNothingKeptAfterAnUpdate<FixedByIdentityHash>();
}

// AttackBoostFixed by each path, with a list of every size of room for the
// additions: none, a few, all but one, all. Each allocation of the update
// fails in turn, and the list keeps its entries, its capacity and its data():
// a list that grew in two steps would have lost them at the second.
template <class Updater>
void expectFixedFailsCleanlyWhateverTheListsRoom()
{
    SCOPED_TRACE(updaterName<Updater>());
    const std::vector<Input> inputs {
        {"20 listed, 40 added", fixtures::iota(1, 40), fixtures::iota(21, 80)},
        {"8 listed, 8 added", fixtures::iota(1, 8), fixtures::iota(5, 20)},
        {"2,000 listed, 3,000 added", fixtures::iota(1, 2000), fixtures::iota(1001, 5000)},
    };
    for (const Input& input : inputs) {
        const std::size_t added = additions(input).size();
        for (const std::size_t room : {std::size_t {0}, std::size_t {3}, added - 1, added}) {
            SCOPED_TRACE(input.name + ", room for " + std::to_string(room));
            const auto prepare = [&](Updater& updater) {
                updater.currentAttackBoostUnits = input.list;
                updater.currentAttackBoostUnits.shrink_to_fit();
                updater.currentAttackBoostUnits.reserve(input.list.size() + room);
            };
            std::size_t points = 0;
            {
                Updater updater;
                prepare(updater);
                const std::size_t before = counting_allocator::allocations();
                updater.updateBoost(input.candidates);
                points = counting_allocator::allocations() - before;
            }
            for (std::size_t k = 1; k <= points; ++k) {
                SCOPED_TRACE("failing allocation " + std::to_string(k));
                Updater updater;
                prepare(updater);
                const std::size_t capacity = updater.currentAttackBoostUnits.capacity();
                const std::int32_t* const data = updater.currentAttackBoostUnits.data();
                counting_allocator::failAfter(k);
                EXPECT_THROW(updater.updateBoost(input.candidates), std::bad_alloc);
                counting_allocator::failAfter(0);
                EXPECT_EQ(updater.currentAttackBoostUnits, input.list);
                EXPECT_EQ(updater.currentAttackBoostUnits.capacity(), capacity);
                EXPECT_EQ(updater.currentAttackBoostUnits.data(), data);
            }
        }
    }
}

TEST(AllocationFailure, FixedFailsCleanlyWhateverRoomTheListHas)
{
    expectFixedFailsCleanlyWhateverTheListsRoom<AttackBoostFixed>();
    expectFixedFailsCleanlyWhateverTheListsRoom<FixedByScan>();
    expectFixedFailsCleanlyWhateverTheListsRoom<FixedByIdentityHash>();
    expectFixedFailsCleanlyWhateverTheListsRoom<FixedByKeyedHash>();
}

// FrameUpdater by each path, with a list and a report of every size of room:
// none, enough for what enters but not for what leaves, enough for all. Each
// allocation of the update fails in turn, and leaves the list and the report
// exactly as they were, their memory included, and nothing leaked.
TEST(AllocationFailure, FrameUpdatesFailCleanlyWhateverRoomTheListAndReportHave)
{
    using attack_boost::detail::FramePath;
    using attack_boost::detail::ReportAccess;
    struct Room {
        const char* name;
        bool list;
        std::size_t report; // reserved beyond the primed report: 0, C or B + C
    };
    std::vector<Input> inputs = injectionInputs();
    inputs.push_back(
        {"3,000 listed, 2,000 replaced", fixtures::iota(1, 3000), fixtures::iota(2001, 5000)});
    for (const FramePath path : {FramePath::scan, FramePath::table, FramePath::keyedTable}) {
        for (const Input& input : inputs) {
            const std::size_t b = input.list.size();
            const std::size_t c = input.candidates.size();
            const std::array<Room, 5> rooms {
                {{"no room", false, 0}, {"room for what enters", false, c},
                    {"room in the report for all, none in the list", false, b + c + 1},
                    {"room in the list, in the report for what enters", true, c},
                    {"room for all", true, b + c + 1}}};
            for (const Room& room : rooms) {
                SCOPED_TRACE(input.name + std::string(", ") + room.name + ", path "
                    + std::to_string(static_cast<int>(path)));
                // The state before the update: a warm table, a list and a report.
                const auto prepare = [&](attack_boost::detail::FlatTable& table, Ids& list,
                                         attack_boost::MembershipChanges& changes) {
                    Ids warm = fixtures::iota(1, 50);
                    attack_boost::detail::frameUpdate(table, warm, input.candidates.data(),
                        std::min<std::size_t>(c, 100), nullptr, path);
                    list = input.list;
                    list.shrink_to_fit();
                    if (room.list) {
                        list.reserve(b + c);
                    }
                    changes = primedChanges();
                    changes.reserve(room.report, 0);
                };
                std::size_t points = 0;
                {
                    attack_boost::detail::FlatTable table;
                    Ids list;
                    attack_boost::MembershipChanges changes;
                    prepare(table, list, changes);
                    const std::size_t before = counting_allocator::allocations();
                    attack_boost::detail::frameUpdate(table, list, input.candidates.data(), c,
                        ReportAccess::buffer(&changes), path);
                    points = counting_allocator::allocations() - before;
                    ASSERT_EQ(list, referenceUpdate(input.list, input.candidates));
                }
                for (std::size_t k = 1; k <= points; ++k) {
                    SCOPED_TRACE("failing allocation " + std::to_string(k) + " of "
                        + std::to_string(points));
                    attack_boost::detail::FlatTable table;
                    Ids list;
                    attack_boost::MembershipChanges changes;
                    prepare(table, list, changes);
                    const std::size_t capacity = list.capacity();
                    const std::int32_t* const data = list.data();
                    const std::size_t reportBytes = changes.retainedBytes();
                    const std::int32_t* const reportData = changes.entered().data();
                    const std::size_t live = counting_allocator::live();
                    // The buffers of the warm table, which it may replace by
                    // larger ones: counted on a table prepared the same way.
                    const std::size_t tableBuffers = [&] {
                        attack_boost::detail::FlatTable same;
                        Ids sameList;
                        attack_boost::MembershipChanges sameChanges;
                        prepare(same, sameList, sameChanges);
                        const std::size_t all = counting_allocator::live();
                        same.release();
                        return all - counting_allocator::live();
                    }();
                    bool threw = false;
                    counting_allocator::failAfter(k);
                    try {
                        attack_boost::detail::frameUpdate(table, list, input.candidates.data(), c,
                            ReportAccess::buffer(&changes), path);
                    } catch (const std::bad_alloc&) {
                        threw = true;
                    }
                    counting_allocator::failAfter(0);
                    ASSERT_TRUE(threw);
                    EXPECT_EQ(list, input.list);
                    EXPECT_EQ(list.capacity(), capacity);
                    EXPECT_EQ(list.data(), data);
                    EXPECT_EQ(changes.entered().toVector(), Ids {3});
                    EXPECT_EQ(changes.left().toVector(), Ids {1});
                    EXPECT_EQ(changes.retainedBytes(), reportBytes);
                    EXPECT_EQ(changes.entered().data(), reportData);
                    table.release();
                    EXPECT_EQ(counting_allocator::live(), live - tableBuffers)
                        << "the update leaked";
                }
            }
        }
    }
}

// Every combination of the states an update's strong guarantee must hold
// in: the list has room for the result or must grow; the report has room or
// must grow; the list holds copies of an id or not; the candidates are apart,
// are the list itself (or part of it), or are the report's own entered().
// By each of FrameUpdater's paths, each allocation of the update fails in
// turn and must leave the list and the report exactly as they were.
TEST(AllocationFailure, EveryCombinationOfRoomCopiesAndAliasingFailsCleanly)
{
    using attack_boost::detail::FramePath;
    using attack_boost::detail::ReportAccess;
    enum class Source { apart, theList, theReport };
    struct Size {
        const char* name;
        Ids distinct; // the listed ids, each once
        // Candidates: a few listed ids kept, more removed, and more new ones
        // than removed, so that the list and the report both grow.
        Ids replacing;
        std::vector<FramePath> paths;
    };
    const std::vector<Size> sizes {
        {"small", {1, 2, 3, 4, 5, 6}, {5, 6, 7, 8, 9, 10, 11, 12},
            {FramePath::scan, FramePath::table, FramePath::keyedTable}},
        {"large", fixtures::iota(1, 3000), fixtures::iota(2501, 6000),
            {FramePath::table, FramePath::keyedTable}},
    };
    for (const Size& size : sizes) {
        for (const bool copies : {false, true}) {
            // Copies: the last few ids, which stay, listed again.
            Ids list = size.distinct;
            if (copies) {
                list.insert(list.end(),
                    size.distinct.end()
                        - static_cast<std::ptrdiff_t>(size.distinct.size() / 300 + 1),
                    size.distinct.end());
            }
            for (const Source source : {Source::apart, Source::theList, Source::theReport}) {
                for (const bool listRoom : {false, true}) {
                    for (const bool reportRoom : {false, true}) {
                        for (const FramePath path : size.paths) {
                            SCOPED_TRACE(std::string(size.name) + (copies ? ", copies" : "")
                                + ", candidates "
                                + (source == Source::apart          ? "apart"
                                        : source == Source::theList ? "the list"
                                                                    : "the report")
                                + (listRoom ? ", list has room" : ", list must grow")
                                + (reportRoom ? ", report has room" : ", report must grow")
                                + ", path " + std::to_string(static_cast<int>(path)));
                            // The state before the update. The report holds
                            // the candidates as its entered() where they are
                            // taken from it, else {3} and {1}.
                            struct State {
                                attack_boost::detail::FlatTable table;
                                Ids list;
                                attack_boost::MembershipChanges changes;
                                Ids apart;
                            };
                            const auto prepare = [&](State& state) {
                                // A warm table, too small for the update.
                                Ids warm = fixtures::iota(1, 20);
                                const Ids warmCandidates = fixtures::iota(11, 30);
                                attack_boost::detail::frameUpdate(state.table, warm,
                                    warmCandidates.data(), warmCandidates.size(), nullptr, path);
                                if (source == Source::theReport) {
                                    Ids empty;
                                    attack_boost::FrameUpdater().update(
                                        empty, size.replacing, state.changes);
                                } else {
                                    state.changes = primedChanges();
                                }
                                if (reportRoom) {
                                    state.changes.reserve(
                                        list.size() + size.replacing.size() + 1, 0);
                                }
                                state.list = list;
                                state.list.shrink_to_fit();
                                if (listRoom) {
                                    state.list.reserve(list.size() + size.replacing.size());
                                }
                                state.apart = size.replacing;
                            };
                            const auto candidates
                                = [&](State& state) -> std::pair<const std::int32_t*, std::size_t> {
                                switch (source) {
                                case Source::apart:
                                    return {state.apart.data(), state.apart.size()};
                                case Source::theList: // its first quarter
                                    return {state.list.data(), state.list.size() / 4};
                                case Source::theReport:
                                    return {state.changes.entered().data(),
                                        state.changes.entered().size()};
                                }
                                return {nullptr, 0};
                            };
                            std::size_t points = 0;
                            {
                                State state;
                                prepare(state);
                                const auto [from, count] = candidates(state);
                                const Ids given(from, from + count);
                                const std::size_t listCapacity = state.list.capacity();
                                const std::size_t reportBytes = state.changes.retainedBytes();
                                const std::size_t before = counting_allocator::allocations();
                                attack_boost::detail::frameUpdate(state.table, state.list, from,
                                    count, ReportAccess::buffer(&state.changes), path);
                                points = counting_allocator::allocations() - before;
                                // Each cell is the state it names.
                                ASSERT_EQ(state.list.capacity() != listCapacity,
                                    !listRoom && source != Source::theList);
                                ASSERT_EQ(
                                    state.changes.retainedBytes() != reportBytes, !reportRoom);
                                ASSERT_EQ(state.list, referenceUpdate(list, given));
                                ASSERT_EQ(state.changes.left().toVector(),
                                    referenceChanges(list, given).left);
                            }
                            for (std::size_t k = 1; k <= points; ++k) {
                                SCOPED_TRACE("failing allocation " + std::to_string(k) + " of "
                                    + std::to_string(points));
                                State state;
                                prepare(state);
                                const auto [from, count] = candidates(state);
                                const std::size_t capacity = state.list.capacity();
                                const std::int32_t* const data = state.list.data();
                                const Ids entered = state.changes.entered().toVector();
                                const Ids left = state.changes.left().toVector();
                                const std::size_t reportBytes = state.changes.retainedBytes();
                                const std::int32_t* const reportData
                                    = state.changes.entered().data();
                                counting_allocator::failAfter(k);
                                bool threw = false;
                                try {
                                    attack_boost::detail::frameUpdate(state.table, state.list, from,
                                        count, ReportAccess::buffer(&state.changes), path);
                                } catch (const std::bad_alloc&) {
                                    threw = true;
                                }
                                counting_allocator::failAfter(0);
                                ASSERT_TRUE(threw);
                                EXPECT_EQ(state.list, list);
                                EXPECT_EQ(state.list.capacity(), capacity);
                                EXPECT_EQ(state.list.data(), data);
                                EXPECT_EQ(state.changes.entered().toVector(), entered);
                                EXPECT_EQ(state.changes.left().toVector(), left);
                                EXPECT_EQ(state.changes.retainedBytes(), reportBytes);
                                EXPECT_EQ(state.changes.entered().data(), reportData);
                            }
                        }
                    }
                }
            }
        }
    }
}

// The arena's fit check counts the padding that aligns a block: a block that
// fits only without it goes to a new chunk, one that fits with it stays.
// Each block is written whole, which AddressSanitizer checks against the
// chunk it lies in, and the room left must never wrap.
TEST(Arena, BlocksAfterAMisalignedOffsetFitWithTheirPadding)
{
    using attack_boost::detail::MonotonicArena;
    struct Case {
        const char* name;
        std::size_t chunk; // the first chunk's bytes
        std::size_t first; // bytes at alignment 1, which misalign what follows
        std::size_t second; // bytes at alignment 8
        bool sameChunk;
    };
    const std::vector<Case> cases {
        {"fits exactly with its padding", 32, 1, 24, true},
        {"fits only without its padding", 32, 1, 31, false},
        {"one byte over with its padding", 32, 3, 25, false},
        {"aligned already", 32, 8, 24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonotonicArena arena(c.chunk);
        auto* const first = static_cast<unsigned char*>(arena.allocate(c.first, 1));
        std::memset(first, 0xA5, c.first);
        const std::size_t left = arena.available();
        // The cases assume a chunk whose room starts 8-aligned, as on 64-bit
        // targets; where it does not (a 4-byte header), the padding is worked
        // out from the addresses instead.
        const auto start = reinterpret_cast<std::uintptr_t>(first);
        const std::size_t pad = (8 - (start + c.first) % 8) % 8;
        const bool fits = c.first + pad + c.second <= c.chunk;
        auto* const second = static_cast<unsigned char*>(arena.allocate(c.second, 8));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 8, 0U);
        std::memset(second, 0x5A, c.second);
        EXPECT_LE(arena.available(), 2 * c.chunk + c.second + 8) << "the room left wrapped";
        const bool same = second > first && second < first + c.chunk;
        EXPECT_EQ(same, start % 8 == 0 ? c.sameChunk : fits);
        if (same) {
            const auto padding = static_cast<std::size_t>(second - first) - c.first;
            EXPECT_EQ(arena.available(), left - padding - c.second);
        }
    }
}

// A set rebuilt with the keyed hash while it is still filling keeps the room
// it was reserved for: it takes the rest of its ids without a rehash, which
// would cost the walk and a bucket array more of the arena.
TEST(IdSetRekey, ASetRekeyedEarlyKeepsItsReservation)
{
    using attack_boost::detail::ArenaAllocator;
    using attack_boost::detail::IdSet;
    using attack_boost::detail::MonotonicArena;
    for (const std::size_t early : {0U, 1U, 20U, 1999U}) {
        SCOPED_TRACE("rekeyed after " + std::to_string(early) + " of 2000 ids");
        MonotonicArena arena(1U << 16U);
        IdSet<std::equal_to<std::int32_t>> set(ArenaAllocator<std::int32_t>(arena), false);
        set.reserve(2000);
        const auto buckets
            = [&] { return set.visit([](const auto& s) { return s.bucket_count(); }); };
        std::int32_t id = 0;
        for (; static_cast<std::size_t>(id) < early; ++id) {
            set.visit([id](auto& s) { s.insert(id); });
        }
        set.rekey();
        ASSERT_TRUE(set.keyed());
        const std::size_t reserved = buckets();
        for (; id < 2000; ++id) {
            set.visit([id](auto& s) { s.insert(id); });
        }
        EXPECT_EQ(buckets(), reserved) << "the keyed set rehashed while it filled";
        EXPECT_TRUE(set.contains(0) && set.contains(1999));
    }
}

// A rebuild with the keyed hash that cannot allocate lets std::bad_alloc out
// and leaves the set as it was, with the identity hash and every id: the
// update then ends with the list as it was, and never goes on with its
// defence off. Whether the failure strikes the rebuild's reserve or one of its
// insertions: the arena is left either with no room, or with room for the
// bucket array and not for the nodes.
TEST(AllocationFailure, AFailedKeyedRebuildLeavesTheSetAsItWas)
{
    using attack_boost::detail::ArenaAllocator;
    using attack_boost::detail::IdSet;
    using attack_boost::detail::MonotonicArena;

    const Ids ids = fixtures::iota(1, 1000);
    // The bucket array of a set reserved for the ids, as the rebuild makes it.
    std::unordered_set<std::int32_t> probe;
    probe.reserve(ids.size());
    const std::size_t bucketBytes = (probe.bucket_count() + 2) * sizeof(void*);
    for (const bool inInsertions : {false, true}) {
        SCOPED_TRACE(inInsertions ? "failing in the insertions" : "failing in the reserve");
        for (std::size_t k = 1;; ++k) {
            SCOPED_TRACE("failing allocation " + std::to_string(k) + " of the rebuild");
            MonotonicArena arena(1024);
            IdSet<std::equal_to<std::int32_t>> set(ArenaAllocator<std::int32_t>(arena), false);
            set.visit([&ids](auto& s) { s.insert(ids.begin(), ids.end()); });
            // The rebuild must take the heap's memory: for its buckets, or,
            // with room for them here, for its nodes.
            const std::size_t keep = inInsertions ? bucketBytes + 64 : 0;
            if (arena.available() < keep) {
                arena.allocate(arena.available(), 1);
                arena.allocate(keep, 1); // a new chunk, of which keep is used
                arena.allocate(arena.available() - keep, 1);
            } else {
                arena.allocate(arena.available() - keep, 1);
            }
            const auto holdsEveryId = [&set, &ids] {
                return set.visit([](const auto& s) { return s.size(); }) == ids.size()
                    && std::all_of(ids.begin(), ids.end(),
                        [&set](std::int32_t id) { return set.contains(id); });
            };
            counting_allocator::failAfter(k);
            bool threw = false;
            try {
                set.rekey();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            counting_allocator::failAfter(0);
            ASSERT_TRUE(holdsEveryId());
            if (!threw) {
                EXPECT_TRUE(set.keyed());
                EXPECT_GT(k, 1U) << "the rebuild allocated nothing: the test proves nothing";
                break;
            }
            EXPECT_FALSE(set.keyed());
        }
    }
}

} // namespace
