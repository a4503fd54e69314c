// FrameUpdater as a game uses it: the report's own views, the list or part of
// it given back as candidates while the table escalates; moved and shared
// objects; and the memory each object keeps, over sequences of updates of
// drifting sizes, with and without a report.
#include "fixtures.hpp"
#include "reference_model.hpp"

#include <membership/detail/table/frame_passes.hpp>
#include <membership/frame_updater.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using attack_boost::FrameUpdater;
using attack_boost::MembershipChanges;
using attack_boost::detail::FlatTable;
using attack_boost::detail::FramePath;
using attack_boost::detail::FrameReport;
using attack_boost::detail::ReportAccess;
using attack_boost::detail::SlotHash;
using fixtures::Ids;

// Where the candidates of the update under test come from.
enum class Source { entered, left, wholeList, partOfList };

// What the table does in that update: finish with the identity, or give it up
// midway and start again, folded, or folded and then keyed.
enum class Restart { none, toFolded, toKeyed };

// n distinct ids that drive a fresh table of 2^bits slots to the given hash.
Ids idsFor(Restart restart, unsigned bits, std::int32_t n)
{
    switch (restart) {
    case Restart::none:
        return fixtures::iota(1000, 1000 + n - 1);
    case Restart::toFolded: // 32 slots under the identity, spread when folded
        return fixtures::sharingLowBits(bits, n);
    case Restart::toKeyed:
        break;
    }
    return fixtures::collidingInFrameTable(bits, n);
}

struct AliasCase {
    Source source;
    Restart restart;
    bool roomy; // the list and the report have room for B + C: no allocation
};

std::string nameOf(const AliasCase& c)
{
    static constexpr std::array<const char*, 4> sources {
        "entered()", "left()", "the whole list", "part of the list"};
    static constexpr std::array<const char*, 3> restarts {
        "no restart", "restart folded", "restart keyed"};
    return std::string(sources[static_cast<std::size_t>(c.source)]) + ", "
        + restarts[static_cast<std::size_t>(c.restart)]
        + (c.roomy ? ", room to spare" : ", no room");
}

std::vector<AliasCase> aliasCases()
{
    std::vector<AliasCase> cases;
    for (const Source source :
        {Source::entered, Source::left, Source::wholeList, Source::partOfList}) {
        for (const Restart restart : {Restart::none, Restart::toFolded, Restart::toKeyed}) {
            for (const bool roomy : {false, true}) {
                cases.push_back({source, restart, roomy});
            }
        }
    }
    return cases;
}

// One update by the given path on a fresh table, whose hash starts at the
// identity; the public FrameUpdater for FramePath::scan's neighbour, below.
struct PathUnderTest {
    const char* name;
    FramePath path;
    std::int32_t n; // the crafted ids: the scan takes at most 128 candidates
};

// The candidates of the update under test are the report's views, the list,
// or part of it, while the crafted ids in them make the table start over:
// every id that the passes stage must be written where no candidate still to
// be read lies. The list and the report must be the reference's.
TEST(FrameAliasing, CandidatesFromTheReportOrTheListSurviveEveryRestart)
{
    const std::array<PathUnderTest, 2> paths {{
        {"scan", FramePath::scan, 100},
        {"table", FramePath::table, 300},
    }};
    for (const PathUnderTest& path : paths) {
        for (const AliasCase& c : aliasCases()) {
            SCOPED_TRACE(std::string(path.name) + ": " + nameOf(c));
            const std::int32_t n = path.n;
            // B + C of the update under test, for the table the crafted ids aim at.
            const bool fromList = c.source == Source::wholeList || c.source == Source::partOfList;
            const std::size_t ids
                = fromList ? 2 * static_cast<std::size_t>(n) + 8 : static_cast<std::size_t>(n) + 4;
            const Ids crafted = idsFor(c.restart, fixtures::frameTableBits(ids), n);
            // A list that shares ids with the candidates, the first among them.
            Ids list {crafted.front(), -1, -2, crafted[crafted.size() / 2]};
            if (fromList) {
                list = fixtures::concat(list, crafted);
            }

            MembershipChanges changes;
            if (c.source == Source::entered || c.source == Source::left) {
                // The report of another updater's update: entered() or
                // left() is then the crafted ids, in order.
                FrameUpdater other;
                Ids primed = c.source == Source::left ? crafted : Ids {};
                other.update(primed, c.source == Source::entered ? crafted : Ids {}, changes);
            }
            if (c.roomy) {
                changes.reserve(2 * ids, 2 * ids);
                list.reserve(2 * ids);
            } else {
                list.shrink_to_fit();
            }
            const std::int32_t* candidates = nullptr;
            std::size_t count = 0;
            switch (c.source) {
            case Source::entered:
                candidates = changes.entered().data();
                count = changes.entered().size();
                break;
            case Source::left:
                candidates = changes.left().data();
                count = changes.left().size();
                break;
            case Source::wholeList:
                candidates = list.data();
                count = list.size();
                break;
            case Source::partOfList:
                candidates = list.data() + 1;
                count = list.size() - 1;
                break;
            }
            ASSERT_GT(count, 0U);
            const Ids before = list;
            const Ids given(candidates, candidates + count);

            FlatTable table;
            FrameReport report;
            attack_boost::detail::frameUpdate(
                table, list, candidates, count, ReportAccess::buffer(&changes), path.path, &report);
            EXPECT_EQ(list, referenceUpdate(before, given));
            const ReferenceChanges expected = referenceChanges(before, given);
            EXPECT_EQ(changes.entered().toVector(), expected.entered);
            EXPECT_EQ(changes.left().toVector(), expected.left);
            if (path.path == FramePath::table) { // the fixture does what it says
                constexpr std::array<SlotHash, 3> hashes {
                    SlotHash::identity, SlotHash::folded, SlotHash::keyed};
                EXPECT_EQ(report.table.hash, hashes[static_cast<std::size_t>(c.restart)]);
                EXPECT_EQ(report.table.escalations, static_cast<unsigned>(c.restart));
            }
        }
    }
}

// Candidates that are any stretch of the list, of entered() or of left(), on
// random inputs with many copies of few ids, so that what a path overwrites
// while it still reads the candidates would be found missing, on every path.
TEST(FrameAliasing, AnyStretchOfTheListOrTheReportOnRandomInputs)
{
    std::mt19937 engine(41);
    const auto draw = [&engine](std::size_t maxSize, std::int32_t width) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, maxSize)(engine);
        return fixtures::uniformIds(engine, n, width);
    };
    constexpr std::array<FramePath, 3> paths {
        FramePath::scan, FramePath::table, FramePath::keyedTable};
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto width = std::uniform_int_distribution<std::int32_t>(1, 40)(engine);
        const std::size_t maxSize = round % 2 == 0 ? 12 : 60;
        // A report that holds something, from another update.
        MembershipChanges changes;
        {
            Ids primed = draw(maxSize, width);
            FrameUpdater().update(primed, draw(maxSize, width), changes);
        }
        Ids list = draw(maxSize, width);
        if (std::uniform_int_distribution<int>(0, 1)(engine) == 0) {
            list.reserve(4 * maxSize);
            changes.reserve(2 * maxSize, 2 * maxSize);
        }
        // 0: the list, 1: entered(), 2: left()
        const int source = std::uniform_int_distribution<int>(0, 2)(engine);
        const FramePath path = paths[std::uniform_int_distribution<std::size_t>(0, 2)(engine)];
        const attack_boost::IdSpan view = source == 1 ? changes.entered() : changes.left();
        const std::int32_t* base = source == 0 ? list.data() : view.data();
        const std::size_t size = source == 0 ? list.size() : view.size();
        const std::size_t from = std::uniform_int_distribution<std::size_t>(0, size)(engine);
        const std::size_t count
            = std::uniform_int_distribution<std::size_t>(0, size - from)(engine);
        const std::int32_t* const candidates = base == nullptr ? nullptr : base + from;
        const Ids given(candidates, candidates + count);
        const Ids before = list;
        FlatTable table;
        attack_boost::detail::frameUpdate(
            table, list, candidates, count, ReportAccess::buffer(&changes), path);
        ASSERT_EQ(list, referenceUpdate(before, given));
        const ReferenceChanges expected = referenceChanges(before, given);
        ASSERT_EQ(changes.entered().toVector(), expected.entered);
        ASSERT_EQ(changes.left().toVector(), expected.left);
    }
}

// The case as a game meets it: the last report's entered() given to a fresh
// FrameUpdater, with handles that make its table start over.
TEST(FrameAliasing, EnteredOfTheLastReportAsCandidates)
{
    Ids first {1, 2, 3, 4};
    Ids handles {7};
    for (std::int32_t k = 1; k <= 300; ++k) {
        handles.push_back(k << 20);
    }
    MembershipChanges changes;
    FrameUpdater previous;
    previous.update(first, handles, changes);
    ASSERT_EQ(changes.entered().toVector(), handles);

    Ids list {7, 8, 9};
    list.reserve(list.size() + handles.size());
    FrameUpdater updater;
    updater.update(list, changes.entered(), changes);
    EXPECT_EQ(list, handles);
    EXPECT_EQ(changes.entered().toVector(), Ids(handles.begin() + 1, handles.end()));
    EXPECT_EQ(changes.left().toVector(), (Ids {8, 9}));
}

// A moved-from report is empty and may be used again; so is a moved-from
// FrameUpdater. The moved-to ones carry on where the others were.
TEST(FrameMoves, MovedFromObjectsAreEmptyAndUsable)
{
    for (const std::int32_t n : {6, 3000}) { // the scan and the table
        SCOPED_TRACE("N = " + std::to_string(n));
        const Ids start = fixtures::iota(1, n);
        const Ids next = fixtures::iota(n / 2, n + n / 2);
        FrameUpdater updater;
        MembershipChanges changes;
        Ids list = start;
        updater.update(list, next, changes);
        const Ids entered = changes.entered().toVector();
        const Ids left = changes.left().toVector();
        ASSERT_FALSE(left.empty());

        // A report moved from, by construction or assignment, then used again.
        const auto checkMove = [&](MembershipChanges& target, MembershipChanges& source) {
            EXPECT_EQ(target.entered().toVector(), entered);
            EXPECT_EQ(target.left().toVector(), left);
            EXPECT_TRUE(source.entered().empty());
            EXPECT_TRUE(source.left().empty());
            std::size_t seen = 0;
            for (const std::int32_t id : source.left()) {
                seen += static_cast<std::size_t>(id != 0);
            }
            EXPECT_EQ(seen, 0U);
            EXPECT_EQ(source.retainedBytes(), 0U);
            Ids reused = start;
            FrameUpdater fresh;
            fresh.update(reused, next, source);
            EXPECT_EQ(source.left().toVector(), left);
        };
        {
            SCOPED_TRACE("move-constructed");
            MembershipChanges source;
            Ids again = start;
            FrameUpdater().update(again, next, source);
            MembershipChanges target(std::move(source));
            checkMove(target, source); // NOLINT(bugprone-use-after-move)
        }
        {
            SCOPED_TRACE("move-assigned");
            MembershipChanges source;
            Ids again = start;
            FrameUpdater().update(again, next, source);
            MembershipChanges target;
            Ids some {5};
            FrameUpdater().update(some, Ids {6}, target); // not empty before the move
            target = std::move(source);
            checkMove(target, source); // NOLINT(bugprone-use-after-move)
        }

        FrameUpdater moved(std::move(updater));
        FrameUpdater assigned;
        assigned = std::move(moved);
        for (FrameUpdater* u : {&updater, &moved, &assigned}) { // NOLINT(bugprone-use-after-move)
            Ids fresh = start;
            u->update(fresh, next, changes);
            EXPECT_EQ(fresh, referenceUpdate(start, next));
            EXPECT_EQ(changes.left().toVector(), left);
        }
    }
}

// The memory each object keeps, for M the largest B + C it has seen: a
// FrameUpdater at most 28 M + 184 bytes, a report under 8 M. Checked after every
// update of random sequences of all sizes, with and without a report, on both
// paths, and one report shared by two updaters of different sizes.
TEST(FrameMemory, EachObjectKeepsWhatItsOwnLargestUpdateNeeds)
{
    std::mt19937 engine(23);
    FrameUpdater small;
    FrameUpdater large;
    MembershipChanges shared;
    MembershipChanges own;
    std::size_t smallM = 0;
    std::size_t largeM = 0;
    std::size_t sharedM = 0;
    std::size_t ownM = 0;
    for (int round = 0; round < 300; ++round) {
        const bool big = round % 3 == 0;
        const std::size_t top = big ? 6000 : 200;
        std::uniform_int_distribution<std::size_t> size(0, top);
        const std::size_t b = round % 7 == 0 ? top : size(engine);
        const std::size_t c = round % 11 == 0 ? top : size(engine);
        const auto width = static_cast<std::int32_t>(2 * (b + c) + 1);
        Ids list = fixtures::uniformIds(engine, b, width);
        const Ids candidates = fixtures::uniformIds(engine, c, width);
        FrameUpdater& updater = big ? large : small;
        std::size_t& m = big ? largeM : smallM;
        const bool table = attack_boost::detail::chooseFramePath(c, b) != FramePath::scan;
        if (table) {
            m = std::max(m, b + c);
        }
        MembershipChanges* changes = nullptr;
        switch (round % 4) {
        case 0:
            changes = &shared;
            sharedM = std::max(sharedM, b + c);
            break;
        case 1:
            changes = &own;
            ownM = std::max(ownM, b + c);
            break;
        default:
            break;
        }
        const Ids before = list;
        if (changes != nullptr) {
            updater.update(list, candidates, *changes);
        } else {
            updater.update(list, candidates);
        }
        ASSERT_EQ(list, referenceUpdate(before, candidates)) << "round " << round;
        ASSERT_LE(updater.retainedBytes(), 28 * m + 184) << "round " << round;
        ASSERT_LE(shared.retainedBytes(), 8 * sharedM) << "round " << round;
        ASSERT_LE(own.retainedBytes(), 8 * ownM) << "round " << round;
    }
    EXPECT_LE(small.retainedBytes(), 28 * 400 + 184) << "the large updater's memory moved here";
}

} // namespace
