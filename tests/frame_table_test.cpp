// FrameUpdater's flat table: probes counted against ids crafted to collide in
// it, the switch to the keyed hash and back, a table reused across updates of
// every size, larger and smaller than the table; and FrameUpdater's
// face: its candidate ranges, candidates taken from the list, and its memory.
#include "fixtures.hpp"
#include "reference_model.hpp"

#include <membership/detail/table/frame_passes.hpp>
#include <membership/frame_updater.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using attack_boost::detail::FlatTable;
using attack_boost::detail::FramePath;
using attack_boost::detail::FrameReport;
using attack_boost::detail::ProbePasses;
using attack_boost::detail::SlotHash;
using fixtures::Ids;

struct Outcome {
    Ids list;
    FrameReport report;
};

// The table path, with its candidate pass forced unless passes is chosen.
Outcome tableUpdate(
    FlatTable& table, Ids list, const Ids& candidates, ProbePasses passes = ProbePasses::chosen)
{
    table.forcePasses(passes);
    FrameReport report;
    attack_boost::detail::frameUpdate(
        table, list, candidates.data(), candidates.size(), nullptr, FramePath::table, &report);
    return {std::move(list), report};
}

Ids scaled(Ids ids, std::int32_t factor, std::int32_t offset = 0)
{
    for (std::int32_t& id : ids) {
        id = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(id) * static_cast<std::uint32_t>(factor)
            + static_cast<std::uint32_t>(offset));
    }
    return ids;
}

struct CraftedCase {
    std::string name;
    Ids list;
    Ids candidates;
    // Crafted ids: the hash they must drive the table to, if they are aimed
    // at it. Honest ids: whether they must keep the identity.
    SlotHash endsWith = SlotHash::identity;
    bool collidesHere = false;
};

std::vector<CraftedCase> craftedCases(std::int32_t n)
{
    const Ids half = fixtures::iota(1, n / 2);
    // B = n, C = n: the table's size is known to whoever picks the ids.
    const Ids both = fixtures::collidingInFrameTable(
        fixtures::frameTableBits(2 * static_cast<std::size_t>(n)), n + n / 2);
    const Ids bothList(both.begin(), both.begin() + n);
    const Ids bothNew(both.begin() + n, both.end());
    const auto nn = static_cast<std::size_t>(n);
    return {
        // Ids that the rotation, chosen from a sample, puts at one index.
        {"aimed at the rotation", fixtures::aimedAtTheRotation(nn, 0),
            fixtures::aimedAtTheRotation(nn, static_cast<std::uint32_t>(n / 2)), SlotHash::folded,
            true},
        {"colliding with and without the fold", bothList,
            fixtures::concat(Ids(bothList.begin(), bothList.begin() + n / 2), bothNew),
            SlotHash::keyed, true},
        {"the standard set's reserved-bucket collisions", fixtures::collidingInReservedSet(n),
            fixtures::collidingInReservedSet(n)},
        {"the standard set's grown-bucket collisions", fixtures::collidingInGrownSet(n),
            fixtures::concat(half, fixtures::collidingInGrownSet(n))},
        {"timed to the standard set's rehashes", fixtures::rehashTimed(n, n / 16),
            fixtures::concat(half, fixtures::rehashTimed(n, n / 16))},
    };
}

// Honest ids: one run anywhere, across 0 too, aligned, tagged or handles, and
// random ids, which must keep the identity; several runs far apart, which are
// placed apart as their blocks hash, and may then meet, but must cost no more
// than crafted ids.
std::vector<CraftedCase> honestCases(std::int32_t n)
{
    const Ids half = fixtures::iota(1, n / 2);
    std::mt19937 engine(5);
    Ids random(static_cast<std::size_t>(n));
    for (std::int32_t& id : random) {
        id = static_cast<std::int32_t>(engine());
    }
    const std::size_t slots = std::size_t {1}
        << fixtures::frameTableBits(2 * static_cast<std::size_t>(n));
    const auto apart = static_cast<std::int32_t>(slots);
    const auto runs = [](std::int32_t count, std::int32_t length, std::int32_t distance) {
        Ids ids;
        for (std::int32_t k = 0; k < count; ++k) {
            ids = fixtures::concat(
                std::move(ids), fixtures::iota(k * distance + 1, k * distance + length));
        }
        return ids;
    };
    // Handles: an index above 8 bits of generation, from 0 to 2.
    const auto handles = [](std::int32_t first, std::int32_t count) {
        Ids ids = fixtures::iota(first, first + count - 1);
        for (std::int32_t& id : ids) {
            id = (id << 8) | (id * 7 % 3);
        }
        return ids;
    };
    return {
        {"one run", fixtures::iota(1, n),
            fixtures::concat(fixtures::iota(n / 2, n), fixtures::iota(n + 1, n + n / 2)),
            SlotHash::identity, true},
        {"one run sharing the high bits", fixtures::iota(0x7FFF0000, 0x7FFF0000 + n - 1),
            fixtures::iota(0x7FFF0000 + n / 2, 0x7FFF0000 + n + n / 2), SlotHash::identity, true},
        {"one run across 0", fixtures::iota(-n, -1), fixtures::iota(-n / 2, n / 2),
            SlotHash::identity, true},
        // Low bits that no id differs in, or a generation field under the
        // index, are rotated out: the index is a run again.
        {"multiples of 2^16", scaled(fixtures::iota(1, n), 1 << 16),
            scaled(fixtures::iota(n / 2, n + n / 2), 1 << 16), SlotHash::identity, true},
        {"multiples of 2^24, plus one, wrapping", scaled(fixtures::iota(1, n), 1 << 24, 1),
            scaled(half, 1 << 24, 1), SlotHash::identity, true},
        {"tag bits: 16 k + 5", scaled(fixtures::iota(1, n), 16, 5),
            scaled(fixtures::iota(n / 2, n + n / 2), 16, 5), SlotHash::identity, true},
        {"handles with a generation in the low 8 bits", handles(1, n), handles(n / 2, n),
            SlotHash::identity, true},
        {"random 32-bit ids", random, Ids(random.begin(), random.begin() + n / 2),
            SlotHash::identity, true},
        {"two runs one table apart", runs(2, n / 2, apart), runs(2, n / 4, apart)},
        {"four runs 2^20 apart", runs(4, n / 4, 1 << 20), fixtures::iota(1, n)},
        {"sixteen runs 2^16 apart", runs(16, n / 16, 1 << 16), runs(16, n / 32, 1 << 16)},
    };
}

// The work a table may do: the budget of each hash it gives up, and the
// passes it finishes, which at half load read about 1.5 slots past the home
// slot per miss; one more budget is a bound that a correct table meets with a
// wide margin.
std::uint64_t probeBound(std::size_t ids) { return 3 * (4 * std::uint64_t {ids} + 64) + 2 * ids; }

// Ids crafted to collide: the work stays linear, and ids that collide in the
// table itself make it go on keyed. Probes are counted, not timed.
TEST(FrameTable, CraftedIdsSwitchToTheKeyedHashWithinTheBudget)
{
    for (const std::int32_t n : {1000, 20000}) {
        for (const CraftedCase& c : craftedCases(n)) {
            for (const ProbePasses passes : {ProbePasses::branching, ProbePasses::branchFree}) {
                SCOPED_TRACE(c.name + ", N = " + std::to_string(n) + ", passes "
                    + std::to_string(static_cast<int>(passes)));
                FlatTable table;
                const Outcome outcome = tableUpdate(table, c.list, c.candidates, passes);
                EXPECT_EQ(outcome.list, referenceUpdate(c.list, c.candidates));
                const std::size_t ids = c.list.size() + c.candidates.size();
                EXPECT_LE(outcome.report.table.probes, probeBound(ids));
                if (c.collidesHere) {
                    EXPECT_EQ(outcome.report.table.hash, c.endsWith);
                    EXPECT_GE(outcome.report.table.escalations, 1U);
                }
            }
        }
    }
}

// The same for ids of 64 bits: ids aimed at the rotation, whose low bits
// repeat a table's size apart, are told apart by the fold of the bits above
// the index, and the table finishes folded, not keyed, for ids in the low
// half and for ids lifted into the high half.
TEST(FrameTable, WideIdsAimedAtTheRotationFinishFolded)
{
    using WideTable
        = attack_boost::detail::BasicFlatTable<std::uint64_t, std::allocator<std::uint64_t>>;
    for (const std::int32_t n : {1000, 20000}) {
        for (const unsigned lift : {0U, 16U}) {
            SCOPED_TRACE("N = " + std::to_string(n) + ", lifted by " + std::to_string(lift));
            const auto wide = [&](const Ids& ids) {
                std::vector<std::uint64_t> out;
                for (const std::int32_t id : ids) {
                    out.push_back(std::uint64_t {static_cast<std::uint32_t>(id)} << lift);
                }
                return out;
            };
            const auto nn = static_cast<std::size_t>(n);
            const std::vector<std::uint64_t> list = wide(fixtures::aimedAtTheRotation(nn, 0));
            const std::vector<std::uint64_t> candidates
                = wide(fixtures::aimedAtTheRotation(nn, static_cast<std::uint32_t>(n / 2)));
            WideTable table;
            std::vector<std::uint64_t> updated = list;
            FrameReport report;
            attack_boost::detail::frameUpdate(table, updated, candidates.data(), candidates.size(),
                nullptr, FramePath::table, &report);
            EXPECT_EQ(updated, referenceUpdate(list, candidates));
            EXPECT_EQ(report.table.hash, SlotHash::folded);
            EXPECT_GE(report.table.escalations, 1U);
            EXPECT_LE(report.table.probes, probeBound(2 * nn));
        }
    }
}

// The report's room at its exact edges: a report whose memory an earlier
// update sized exactly (to its B + C), then an update of every small count
// of listed, kept and entered ids, by both hashes. The compaction writes each
// kept entry where the next removed one would go, so a report one id short
// is written past its end, which AddressSanitizer sees.
TEST(FrameTable, ReportsSizedExactlyByEarlierUpdatesTakeEveryUpdate)
{
    for (const FramePath path : {FramePath::table, FramePath::keyedTable}) {
        for (const ProbePasses passes : {ProbePasses::branching, ProbePasses::branchFree}) {
            for (std::int32_t room = 1; room <= 6; ++room) {
                for (std::int32_t b = 1; b <= 5; ++b) {
                    for (std::int32_t kept = 0; kept <= b; ++kept) {
                        for (std::int32_t entered = 0; entered <= 3; ++entered) {
                            SCOPED_TRACE("room " + std::to_string(room)
                                + ", B = " + std::to_string(b) + ", kept " + std::to_string(kept)
                                + ", entered " + std::to_string(entered) + ", passes "
                                + std::to_string(static_cast<int>(passes)));
                            FlatTable table;
                            table.forcePasses(passes);
                            attack_boost::MembershipChanges changes;
                            auto* const report
                                = attack_boost::detail::ReportAccess::buffer(&changes);
                            Ids first;
                            const Ids sized = fixtures::iota(100, 100 + room - 1);
                            attack_boost::detail::frameUpdate(
                                table, first, sized.data(), sized.size(), report, path);
                            Ids list = fixtures::iota(1, b);
                            const Ids candidates = fixtures::concat(
                                fixtures::iota(1, kept), fixtures::iota(1000, 1000 + entered - 1));
                            const BasicReferenceChanges<std::int32_t> expected
                                = referenceChanges(list, candidates);
                            const Ids result = referenceUpdate(list, candidates);
                            attack_boost::detail::frameUpdate(
                                table, list, candidates.data(), candidates.size(), report, path);
                            ASSERT_EQ(list, result);
                            ASSERT_EQ(changes.entered().toVector(), expected.entered);
                            ASSERT_EQ(changes.left().toVector(), expected.left);
                        }
                    }
                }
            }
        }
    }
}

// Tables too large for the cache prefetch the slots of the ids a fixed
// distance ahead, in each pass: that look-ahead stops at the end of the list
// and of the candidates, whose lengths here are their allocations', so that
// AddressSanitizer sees a read one past either. B and C a few ids either
// side of each other, for the identity and the keyed hash, each in a table
// large enough to prefetch.
TEST(FrameTable, PrefetchingPassesReadNothingPastTheirRanges)
{
    for (const auto& [path, ids] : {std::pair {FramePath::table, std::int32_t {20'000}},
             std::pair {FramePath::keyedTable, std::int32_t {70'000}}}) {
        for (const std::int32_t tail : {-1, 0, 1, 63, 64, 65}) {
            for (const ProbePasses passes : {ProbePasses::branching, ProbePasses::branchFree}) {
                const std::int32_t b = ids + tail;
                const std::int32_t c = ids - tail;
                SCOPED_TRACE("B = " + std::to_string(b) + ", C = " + std::to_string(c) + ", passes "
                    + std::to_string(static_cast<int>(passes)));
                const Ids before = fixtures::iota(1, b);
                // The second half of the list kept, the rest of the candidates new.
                const Ids made = fixtures::concat(
                    fixtures::iota(b / 2 + 1, b), fixtures::iota(b + 1, b + c - (b - b / 2)));
                const Ids candidates(made.begin(), made.end()); // no room past its end
                ASSERT_EQ(candidates.size(), static_cast<std::size_t>(c));
                FlatTable table;
                table.forcePasses(passes);
                attack_boost::MembershipChanges changes;
                Ids list(before.begin(), before.end());
                attack_boost::detail::frameUpdate(table, list, candidates.data(), candidates.size(),
                    attack_boost::detail::ReportAccess::buffer(&changes), path);
                ASSERT_EQ(list, referenceUpdate(before, candidates));
                const BasicReferenceChanges<std::int32_t> expected
                    = referenceChanges(before, candidates);
                ASSERT_EQ(changes.entered().toVector(), expected.entered);
                ASSERT_EQ(changes.left().toVector(), expected.left);
            }
        }
    }
}

// The budget holds for small updates too, which the table serves above the
// scan's line: a few dozen ids aimed at one slot make it give up the
// identity within 4 probes an id plus 64, where they would otherwise read
// the whole run of slots they pile into, every one of them.
TEST(FrameTable, SmallUpdatesOfIdsThatShareOneSlotEscalate)
{
    for (const std::size_t n : {16U, 24U, 40U, 64U}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        const Ids list = fixtures::aimedAtTheRotation(n, 0);
        const Ids candidates = fixtures::aimedAtTheRotation(n, static_cast<std::uint32_t>(n / 2));
        ASSERT_EQ(attack_boost::detail::chooseFramePath(n, n), FramePath::table);
        for (const ProbePasses passes : {ProbePasses::branching, ProbePasses::branchFree}) {
            SCOPED_TRACE("passes " + std::to_string(static_cast<int>(passes)));
            FlatTable table;
            const Outcome outcome = tableUpdate(table, list, candidates, passes);
            EXPECT_EQ(outcome.list, referenceUpdate(list, candidates));
            EXPECT_GE(outcome.report.table.escalations, 1U);
            EXPECT_NE(outcome.report.table.hash, SlotHash::identity);
            EXPECT_LE(outcome.report.table.probes, probeBound(2 * n));
        }
    }
}

// The candidate pass is branch-free after an update in which the new
// candidates and the found ones were each at least a quarter of them,
// unless that update looked like the last such one before it (as many new
// candidates, as many slots probed past their homes: an update repeated, or
// its ids moved together, whose branches the processor learns); and
// branching otherwise. The first update branches.
TEST(FrameTable, TheCandidatePassFollowsThePreviousUpdatesOutcomes)
{
    struct Step {
        std::int32_t fresh; // of 64 candidates, the rest listed
        bool colliding; // the new ones aimed at the listed ones' slots
        bool branchFree; // the pass this update takes
    };
    const std::vector<Step> steps {{32, false, false}, {32, false, true}, {32, false, false},
        {16, false, false}, {15, false, true}, {49, false, false}, {48, false, false},
        {0, false, true}, {64, false, false}, {16, false, false}, {16, true, true},
        {16, true, true}, {16, true, false}};
    FlatTable table;
    const Ids listed = fixtures::iota(1, 64);
    std::int32_t next = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        SCOPED_TRACE("update " + std::to_string(k));
        // 64 + 64 ids take 256 slots, ids 256 apart share a home slot, and
        // the listed ones take slots 1 to 64. New ids go to slots 128 and
        // up, each update's of their own; where colliding, the first four,
        // the same in each such update, go to slots 1 to 4 instead and
        // probe past the listed run, short of the budget.
        Ids fresh;
        for (std::int32_t f = 0; f < step.fresh; ++f) {
            fresh.push_back(
                step.colliding && f < 4 ? 256 * (f + 1) + 1 + f : 256 * (++next) + 128 + f);
        }
        Ids candidates = fixtures::concat(fixtures::iota(1, 64 - step.fresh), fresh);
        std::mt19937 engine(static_cast<unsigned>(k));
        std::shuffle(candidates.begin(), candidates.end(), engine);
        const Outcome outcome = tableUpdate(table, listed, candidates);
        EXPECT_EQ(outcome.list, referenceUpdate(listed, candidates));
        EXPECT_EQ(outcome.report.table.branchFree, step.branchFree);
        EXPECT_EQ(outcome.report.table.hash, SlotHash::identity) << "the fixture escalated";
        EXPECT_EQ(outcome.report.table.probes > 0, step.colliding);
    }
}

// The keyed hash keeps linear probing linear for every key, not only on
// average: the standard set's crafted ids, progressions with a dense run of
// candidates beside them, under 200 keys drawn here. Multiply-add-shift
// alone, without its mixing round, let about one key in twenty pile them into
// long runs of slots.
TEST(FrameTable, EveryKeySpreadsProgressions)
{
    const std::int32_t n = 20000;
    const Ids list = fixtures::collidingInGrownSet(n);
    const Ids candidates = fixtures::concat(fixtures::iota(1, n / 2), list);
    const std::size_t ids = list.size() + candidates.size();
    std::mt19937_64 engine(99);
    std::uint64_t worst = 0;
    for (int k = 0; k < 200; ++k) {
        const attack_boost::detail::HashKey key {engine(), engine(), engine()};
        FlatTable table;
        table.useKey(key);
        Ids updated = list;
        FrameReport report;
        attack_boost::detail::frameUpdate(table, updated, candidates.data(), candidates.size(),
            nullptr, FramePath::keyedTable, &report);
        worst = std::max(worst, report.table.probes);
    }
    // Random slots at this load read about 1.5 past the home slot per miss.
    EXPECT_LE(worst, 3 * ids) << "the worst of 200 keys";
}

// The keyed hash depends on both words of its key: tables given keys that
// differ in one word only probe differently, measured by what they read past
// the home slots; and the slot function itself moves most ids when either
// word changes.
TEST(FrameTable, EachWordOfTheKeyChangesTheProbes)
{
    const Ids list = fixtures::iota(1, 3000);
    const Ids candidates = fixtures::iota(1501, 4500);
    const auto probesUnder = [&](const attack_boost::detail::HashKey& key) {
        FlatTable table;
        table.useKey(key);
        Ids updated = list;
        FrameReport report;
        attack_boost::detail::frameUpdate(table, updated, candidates.data(), candidates.size(),
            nullptr, FramePath::keyedTable, &report);
        EXPECT_EQ(updated, referenceUpdate(list, candidates));
        return report.table.probes;
    };
    std::mt19937_64 engine(37);
    const attack_boost::detail::HashKey base {engine(), engine(), engine()};
    std::set<std::uint64_t> byMultiplier {probesUnder(base)};
    std::set<std::uint64_t> byIncrement {probesUnder(base)};
    std::size_t movedByMultiplier = 0;
    std::size_t movedByIncrement = 0;
    for (int k = 0; k < 8; ++k) {
        attack_boost::detail::HashKey multiplied = base;
        multiplied.multiplier = engine();
        attack_boost::detail::HashKey incremented = base;
        incremented.increment = engine();
        byMultiplier.insert(probesUnder(multiplied));
        byIncrement.insert(probesUnder(incremented));
        for (std::uint32_t id = 1; id <= 64; ++id) {
            const std::size_t home
                = attack_boost::detail::keyedSlot(id, base.multiplier, base.increment, 12);
            movedByMultiplier += attack_boost::detail::keyedSlot(
                                     id, multiplied.multiplier, multiplied.increment, 12)
                != home;
            movedByIncrement += attack_boost::detail::keyedSlot(
                                    id, incremented.multiplier, incremented.increment, 12)
                != home;
        }
    }
    EXPECT_GT(byMultiplier.size(), 1U) << "the table ignores the key's multiplier";
    EXPECT_GT(byIncrement.size(), 1U) << "the table ignores the key's increment";
    EXPECT_GT(movedByMultiplier, 8U * 64 * 9 / 10);
    EXPECT_GT(movedByIncrement, 8U * 64 * 9 / 10);
}

// Ids as games hand them out: one run, or random ids, keep the identity hash
// and its locality, with next to no probes; several runs cost at most what
// crafted ids do.
TEST(FrameTable, HonestIdsKeepTheIdentityOrStayWithinTheBudget)
{
    for (const std::int32_t n : {1000, 20000}) {
        for (const CraftedCase& c : honestCases(n)) {
            SCOPED_TRACE(c.name + ", N = " + std::to_string(n));
            FlatTable table;
            const Outcome outcome = tableUpdate(table, c.list, c.candidates);
            EXPECT_EQ(outcome.list, referenceUpdate(c.list, c.candidates));
            const std::size_t ids = c.list.size() + c.candidates.size();
            if (c.collidesHere) { // here: must keep the identity
                EXPECT_EQ(outcome.report.table.escalations, 0U);
                EXPECT_EQ(outcome.report.table.hash, SlotHash::identity);
                EXPECT_LE(outcome.report.table.probes, ids);
            } else {
                EXPECT_LE(outcome.report.table.probes, probeBound(ids));
            }
        }
    }
}

// After an attack the table goes on with the hash it escalated to, wasting
// nothing on the identity, and after a while tries the identity again.
TEST(FrameTable, KeepsTheHashItEscalatedToThenTriesTheIdentityAgain)
{
    CraftedCase attack;
    for (const CraftedCase& c : craftedCases(1000)) {
        if (c.endsWith == SlotHash::keyed) {
            attack = c;
        }
    }
    const Ids honest = fixtures::iota(1, 1000);
    FlatTable table;
    ASSERT_EQ(tableUpdate(table, attack.list, attack.candidates).report.table.escalations, 2U);
    for (unsigned k = 0; k < FlatTable::updatesBeforeRetry; ++k) {
        const Outcome outcome = tableUpdate(table, honest, honest);
        EXPECT_EQ(outcome.report.table.hash, SlotHash::keyed) << "update " << k;
        EXPECT_EQ(outcome.report.table.escalations, 0U);
        EXPECT_EQ(outcome.list, honest);
    }
    const Outcome retried = tableUpdate(table, honest, honest);
    EXPECT_EQ(retried.report.table.hash, SlotHash::identity);
    EXPECT_EQ(retried.list, honest);

    // A second attack starts the count again.
    ASSERT_EQ(tableUpdate(table, attack.list, attack.candidates).report.table.escalations, 2U);
    for (unsigned k = 0; k < FlatTable::updatesBeforeRetry; ++k) {
        EXPECT_EQ(tableUpdate(table, honest, honest).report.table.hash, SlotHash::keyed)
            << "update " << k << " after the second attack";
    }
    EXPECT_EQ(tableUpdate(table, honest, honest).report.table.hash, SlotHash::identity);
}

// One table reused across inputs of every size and shape, growing and not: a
// slot left from an earlier update must never count in a later one.
TEST(FrameTable, AReusedTableForgetsEveryEarlierUpdate)
{
    std::mt19937 engine(17);
    FlatTable table;
    attack_boost::MembershipChanges changes;
    for (int round = 0; round < 400; ++round) {
        const std::size_t b
            = std::uniform_int_distribution<std::size_t>(0, round % 50 == 0 ? 5000 : 300)(engine);
        const std::size_t c = std::uniform_int_distribution<std::size_t>(0, 300)(engine);
        const std::int32_t width = std::uniform_int_distribution<std::int32_t>(1, 600)(engine);
        Ids list = fixtures::uniformIds(engine, b, width);
        const Ids candidates = fixtures::uniformIds(engine, c, width);
        const Ids before = list;
        attack_boost::detail::frameUpdate(table, list, candidates.data(), c,
            attack_boost::detail::ReportAccess::buffer(&changes), FramePath::table);
        ASSERT_EQ(list, referenceUpdate(before, candidates)) << "round " << round;
        const ReferenceChanges expected = referenceChanges(before, candidates);
        ASSERT_EQ(changes.entered().toVector(), expected.entered) << "round " << round;
        ASSERT_EQ(changes.left().toVector(), expected.left) << "round " << round;
    }
}

// Each update empties only the slots it uses, the front of a table sized for
// an earlier, larger update: the marks behind them must not leak into a later
// large update. A large update fills the whole table, small ones use its
// front, and a large one then reads every slot again: its ids were the
// earlier one's, marked taken and candidate, and each of them must be found as
// new.
TEST(FrameTable, UpdatesOfTheFrontOfTheTableLeaveNoMarksBehindIt)
{
    const Ids large = fixtures::iota(1, 4000);
    const Ids largeNext = fixtures::iota(2001, 6000);
    const Ids a = fixtures::iota(1, 500);
    const Ids b = fixtures::iota(250, 750);
    FlatTable table;
    EXPECT_EQ(tableUpdate(table, large, largeNext).list, referenceUpdate(large, largeNext));
    for (int k = 0; k < 6; ++k) { // in the front of the table only
        SCOPED_TRACE("update " + std::to_string(k));
        const Ids& list = k % 2 == 0 ? a : b;
        const Ids& candidates = k % 2 == 0 ? b : a;
        EXPECT_EQ(tableUpdate(table, list, candidates).list, referenceUpdate(list, candidates));
    }
    const Ids disjoint = fixtures::iota(6001, 8000);
    EXPECT_EQ(tableUpdate(table, largeNext, disjoint).list, disjoint);
    EXPECT_EQ(tableUpdate(table, disjoint, largeNext).list, largeNext);
}

// Where FrameUpdater switches from its scan to its table: C (2B + C) at most
// 16 (B + C), which only C <= 16 meets, and at most 128 candidates, whatever
// B is; each boundary on both sides, and sizes of B where the cost estimate
// would wrap.
TEST(FrameTable, ChooseFramePathScansSmallUpdatesOnly)
{
    using attack_boost::detail::chooseFramePath;
    constexpr std::size_t huge = std::numeric_limits<std::int32_t>::max();
    constexpr std::size_t wraps = std::numeric_limits<std::size_t>::max() / 4 + 1;
    const std::vector<std::tuple<std::size_t, std::size_t, FramePath>> table {
        {0, 0, FramePath::scan},
        {0, huge, FramePath::scan},
        {8, huge, FramePath::scan},
        {16, 0, FramePath::scan},
        {17, 0, FramePath::table},
        {9, 31, FramePath::scan},
        {9, 32, FramePath::table},
        {15, 1, FramePath::scan},
        {15, 2, FramePath::table},
        {128, 0, FramePath::table},
        {129, 0, FramePath::table},
        {huge, huge, FramePath::table},
        {8, wraps, FramePath::scan},
        {9, wraps, FramePath::table},
        {128, wraps, FramePath::table},
        {100, std::numeric_limits<std::size_t>::max(), FramePath::table},
        // 2B + C wraps to 2 where std::size_t has 64 bits: 10 * 2 would pass.
        {10, std::numeric_limits<std::size_t>::max() / 2 - 3, FramePath::table},
    };
    for (const auto& [c, b, path] : table) {
        EXPECT_EQ(chooseFramePath(c, b), path) << "C = " << c << ", B = " << b;
    }
}

// Every way to pass candidates gives the same list and report, candidates
// that are the list or part of it included.
TEST(FrameUpdater, TakesCandidatesAsPointerVectorOrSpanAndFromTheListItself)
{
    for (const std::size_t n : {std::size_t {40}, std::size_t {3000}}) { // the scan and the table
        SCOPED_TRACE("N = " + std::to_string(n));
        const Ids list = fixtures::concat(
            fixtures::iota(1, static_cast<std::int32_t>(n)), fixtures::iota(5, 9));
        const Ids part(list.begin() + static_cast<std::ptrdiff_t>(n / 2), list.end());
        const Ids expected = referenceUpdate(list, part);
        const ReferenceChanges changed = referenceChanges(list, part);

        attack_boost::FrameUpdater updater;
        attack_boost::MembershipChanges changes;
        Ids byPointer = list;
        updater.update(byPointer, part.data(), part.size(), changes);
        EXPECT_EQ(byPointer, expected);
        Ids byVector = list;
        updater.update(byVector, part, changes);
        EXPECT_EQ(byVector, expected);
        Ids bySpan = list;
        updater.update(bySpan, std::span<const std::int32_t>(part), changes);
        EXPECT_EQ(bySpan, expected);
        EXPECT_EQ(changes.entered().toVector(), changed.entered);
        EXPECT_EQ(changes.left().toVector(), changed.left);

        // Part of the list itself, and the whole of it.
        Ids aliased = list;
        updater.update(aliased, aliased.data() + n / 2, aliased.size() - n / 2, changes);
        EXPECT_EQ(aliased, expected);
        EXPECT_EQ(changes.left().toVector(), changed.left);
        Ids whole = list;
        updater.update(whole, whole, changes);
        EXPECT_EQ(whole, list);
        EXPECT_TRUE(changes.entered().empty());
        EXPECT_TRUE(changes.left().empty());
    }
}

// Candidates taken from the report itself: the ids that just entered, or that
// just left, given back as the next update's candidates, on both paths, with
// the list's capacity to spare and without.
TEST(FrameUpdater, TakesCandidatesFromItsOwnReport)
{
    for (const std::int32_t n : {40, 3000}) {
        for (const bool roomy : {false, true}) {
            SCOPED_TRACE("N = " + std::to_string(n) + (roomy ? ", room to spare" : ""));
            attack_boost::FrameUpdater updater;
            attack_boost::MembershipChanges changes;
            Ids list = fixtures::iota(1, n);
            updater.update(list, fixtures::iota(n / 2, n + n / 2), changes);
            ASSERT_FALSE(changes.entered().empty());
            ASSERT_FALSE(changes.left().empty());

            for (const bool entered : {true, false}) {
                const attack_boost::IdSpan from = entered ? changes.entered() : changes.left();
                const Ids candidates = from.toVector();
                Ids shrunk = list;
                shrunk.shrink_to_fit();
                Ids target = roomy ? list : shrunk;
                if (roomy) {
                    target.reserve(target.size() + candidates.size());
                }
                const Ids before = target;
                updater.update(target, from.data(), from.size(), changes);
                EXPECT_EQ(target, referenceUpdate(before, candidates))
                    << (entered ? "entered" : "left");
                EXPECT_EQ(
                    changes.entered().toVector(), referenceChanges(before, candidates).entered);
                EXPECT_EQ(changes.left().toVector(), referenceChanges(before, candidates).left);
                // Back to a report with both, for the next round.
                list = fixtures::iota(1, n);
                updater.update(list, fixtures::iota(n / 2, n + n / 2), changes);
            }
        }
    }
}

// The memory kept between updates is what the header says, and released on
// request; an update after the release works and allocates it again.
TEST(FrameUpdater, KeepsAndReleasesItsMemoryAsDocumented)
{
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
    EXPECT_EQ(updater.retainedBytes(), 0U);
    Ids list = fixtures::iota(1, 10000);
    updater.update(list, fixtures::iota(5001, 15000), changes);
    const std::size_t ids = 20000;
    EXPECT_GE(updater.retainedBytes(), 14 * ids);
    EXPECT_LE(updater.retainedBytes(), 28 * ids);
    EXPECT_EQ(changes.retainedBytes(), 4 * ids);

    static_assert(noexcept(updater.releaseMemory()));
    static_assert(noexcept(changes.releaseMemory()));
    ASSERT_FALSE(changes.left().empty());
    updater.releaseMemory();
    changes.releaseMemory();
    EXPECT_EQ(updater.retainedBytes(), 0U);
    EXPECT_EQ(changes.retainedBytes(), 0U);
    EXPECT_TRUE(changes.entered().empty());
    EXPECT_TRUE(changes.left().empty());
    const Ids before = list;
    updater.update(list, fixtures::iota(1, 7000), changes);
    EXPECT_EQ(list, referenceUpdate(before, fixtures::iota(1, 7000)));
    EXPECT_EQ(changes.left().toVector(), referenceChanges(before, fixtures::iota(1, 7000)).left);
}

} // namespace
