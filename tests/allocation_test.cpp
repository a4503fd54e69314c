// Heap use of one update, with the global allocator replaced by a counting one
// that can fail the k-th allocation.
#include "counting_allocator.hpp"
#include "fixtures.hpp"
#include "reference_model.hpp"
#include "typed_updaters.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>
#include <membership/detail/arena.hpp>
#include <membership/detail/id_set.hpp>
#include <membership/frame_updater.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <type_traits>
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

// A rebuild with the keyed hash that cannot allocate lets std::bad_alloc out
// and leaves the set as it was, with the identity hash and every id: the
// update then ends with the list as it was, and never goes on with its
// defence off.
TEST(AllocationFailure, AFailedKeyedRebuildLeavesTheSetAsItWas)
{
    using attack_boost::detail::ArenaAllocator;
    using attack_boost::detail::IdSet;
    using attack_boost::detail::MonotonicArena;

    MonotonicArena arena(1024);
    IdSet<std::equal_to<std::int32_t>> set(ArenaAllocator<std::int32_t>(arena), false);
    const Ids ids = fixtures::iota(1, 1000);
    set.visit([&ids](auto& s) { s.insert(ids.begin(), ids.end()); });
    arena.allocate(arena.available(), 1); // the rebuild must take the heap's memory
    const auto holdsEveryId = [&set, &ids] {
        return set.visit([](const auto& s) { return s.size(); }) == ids.size()
            && std::all_of(
                ids.begin(), ids.end(), [&set](std::int32_t id) { return set.contains(id); });
    };

    for (std::size_t k = 1;; ++k) {
        SCOPED_TRACE("failing allocation " + std::to_string(k) + " of the rebuild");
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

} // namespace
