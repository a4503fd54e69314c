// BasicFrameUpdater for every kind of id type: integers of 32 and 64 bits,
// signed and unsigned, and the types engines hand out (id_kinds.hpp): a
// scoped enumeration, a struct of three fields, object pointers, a handle
// whose key leaves out its tag, and one of 3 bytes, smaller than the table's
// slot indices. The named cases and seeded random inputs
// against the reference model, ids crafted for each width, every kind of
// candidate range, and memory from the caller's allocator only, never from
// the global operator new behind its back.
#include "arena_allocator.hpp"
#include "counting_allocator.hpp"
#include "every_path.hpp"
#include "fixtures.hpp"
#include "id_kinds.hpp"
#include "reference_model.hpp"

#include <membership/detail/table/frame_passes.hpp>
#include <membership/frame_updater.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__has_include)
#if __has_include(<memory_resource>)
#include <memory_resource>
#endif
#endif
#if defined(__cpp_lib_span) && __cpp_lib_span >= 202002L
#include <span>
#endif

namespace {

using attack_boost::detail::FramePath;

template <class T>
class FrameIds : public ::testing::Test {
};

using id_kinds::idOf;

// Built against the compiled library (FRAME_IDS_COMPILED_LIBRARY), the suite
// runs on the integer ids that the library compiles, and on one other kind, a
// 4-byte enumeration, to show that the others still instantiate the engines
// where they are called. Header-only, it is built twice, so that the two
// halves compile side by side: on the integers (FRAME_IDS_INTEGERS_ONLY,
// frame_ids_test) and on the other kinds (FRAME_IDS_KINDS_ONLY,
// frame_ids_kinds_test), which the legs that repeat a build of every kind
// leave out.
#if defined(FRAME_IDS_COMPILED_LIBRARY)
using IdTypes
    = ::testing::Types<std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, id_kinds::Entity>;
#elif defined(FRAME_IDS_INTEGERS_ONLY)
using IdTypes = ::testing::Types<std::int32_t, std::uint32_t, std::int64_t, std::uint64_t>;
#elif defined(FRAME_IDS_KINDS_ONLY)
using IdTypes = ::testing::Types<id_kinds::Entity, id_kinds::ShapeId, id_kinds::UnitPointer,
    id_kinds::TaggedHandle, id_kinds::SmallHandle>;
#else
using IdTypes
    = ::testing::Types<std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, id_kinds::Entity,
        id_kinds::ShapeId, id_kinds::UnitPointer, id_kinds::TaggedHandle, id_kinds::SmallHandle>;
#endif

struct IdTypeNames {
    template <class T>
    static std::string GetName(int /*index*/)
    {
        return id_kinds::kindName<T>();
    }
};

TYPED_TEST_SUITE(FrameIds, IdTypes, IdTypeNames);

template <class Id>
using IdList = std::vector<Id>;

// The int32 ids of a case as Id: the same values where they fit; negative
// ones wrap, as they do when a game stores them unsigned.
template <class Id>
IdList<Id> as(const fixtures::Ids& ids)
{
    IdList<Id> out;
    out.reserve(ids.size());
    for (const std::int32_t id : ids) {
        out.push_back(idOf<Id>(static_cast<std::uint64_t>(std::int64_t {id})));
    }
    return out;
}

// The largest and smallest ids of each type, and the values next to them:
// for the other kinds, those of the signed integer of their key's width.
template <class Id>
IdList<Id> extremes()
{
    if constexpr (std::is_integral_v<Id>) {
        constexpr Id low = std::numeric_limits<Id>::min();
        constexpr Id high = std::numeric_limits<Id>::max();
        return {low, static_cast<Id>(low + 1), 0, 1, static_cast<Id>(high - 1), high};
    } else {
        const unsigned bits = 8 * sizeof(Id);
        const std::uint64_t low = std::uint64_t {1} << (bits - 1);
        const std::uint64_t high = low - 1;
        return {idOf<Id>(low), idOf<Id>(low + 1), idOf<Id>(0), idOf<Id>(1), idOf<Id>(high - 1),
            idOf<Id>(high)};
    }
}

TYPED_TEST(FrameIds, NamedCasesAndTheTypesExtremes)
{
    using Id = TypeParam;
    struct Case {
        const char* name;
        fixtures::Ids list;
        fixtures::Ids candidates;
    };
    const std::vector<Case> cases {
        {"mixed fixture", {10, 20, 30, 40, 50}, {20, 30, 60, 70, 80}},
        {"empty candidates", {1, 2, 3, 4, 5}, {}},
        {"repeated candidates", {}, {3, 1, 3, 2}},
        {"listed copies stay copies", {5, 5, 7}, {5}},
        {"kept entries keep the list's order", {4, 9}, {9, 4}},
        {"zero and negative ids", {0, -1, -2, 3}, {-2, 0, -5, -5}},
        {"2,000-unit fixture", fixtures::selfCheckList(), fixtures::selfCheckCandidates()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEveryPathAgrees(as<Id>(c.list), as<Id>(c.candidates));
    }
    SCOPED_TRACE("the type's extremes");
    const IdList<Id> edges = extremes<Id>();
    expectEveryPathAgrees(edges, IdList<Id> {edges[5], edges[2], edges[0], edges[5], edges[3]});
}

TYPED_TEST(FrameIds, MatchesTheReferenceOnRandomInputs)
{
    using Id = TypeParam;
    std::mt19937_64 engine(51);
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Few distinct values, so that copies and overlaps are common, at a
        // base that uses the type's high bits.
        const std::uint64_t width = std::uniform_int_distribution<std::uint64_t>(1, 300)(engine);
        const std::uint64_t base = engine();
        const auto draw = [&](std::size_t maxSize) {
            IdList<Id> ids;
            const std::size_t size = std::uniform_int_distribution<std::size_t>(0, maxSize)(engine);
            for (std::size_t k = 0; k < size; ++k) {
                ids.push_back(idOf<Id>(
                    base + std::uniform_int_distribution<std::uint64_t>(0, width)(engine)));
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

// Ids crafted for each width. For 64 bits: ids equal in their low 32 bits,
// ids equal in their high 32 bits, and ids equal in their low half whose
// high halves are multiples of the table's size, which collide wherever the
// index is taken from. Whatever the table does with them, the list is the
// reference's and the work stays under a bound linear in B + C.
TYPED_TEST(FrameIds, CraftedIdsOfEachWidthStayLinear)
{
    using Id = TypeParam;
    constexpr unsigned bits = 8 * sizeof(Id);
    const std::size_t n = 6000;
    const unsigned tableBits = fixtures::frameTableBits(2 * n);
    std::vector<std::pair<std::string, IdList<Id>>> sets;
    const auto fill = [&](const std::string& name, auto id) {
        IdList<Id> ids;
        for (std::uint64_t k = 1; k <= 2 * n; ++k) {
            ids.push_back(idOf<Id>(id(k)));
        }
        sets.emplace_back(name, ids);
    };
    fill("multiples of the table's size", [&](std::uint64_t k) { return k << tableBits; });
    fill("multiples of 2^(bits - 8)", [&](std::uint64_t k) { return k << (bits - 8U); });
    if constexpr (bits == 64) {
        fill("equal in the low 32 bits", [](std::uint64_t k) { return (k << 32U) | 7U; });
        fill("equal in the high 32 bits",
            [](std::uint64_t k) { return (std::uint64_t {0xABCDU} << 32U) | k; });
        fill("equal low halves, high halves a table apart",
            [&](std::uint64_t k) { return ((k << tableBits) << 32U) | 7U; });
        fill("64 varying low bits of a 32-bit table's index",
            [&](std::uint64_t k) { return ((k / 32) << (tableBits + 32U)) | (k % 32); });
    }
    for (const auto& [name, ids] : sets) {
        SCOPED_TRACE(name);
        const IdList<Id> list(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n));
        IdList<Id> candidates(ids.begin() + static_cast<std::ptrdiff_t>(n / 2), ids.end());
        candidates.resize(n);
        attack_boost::detail::BasicFlatTable<Id, std::allocator<Id>> table;
        attack_boost::detail::FrameReport report;
        IdList<Id> updated = list;
        attack_boost::detail::frameUpdate(table, updated, candidates.data(), candidates.size(),
            nullptr, FramePath::table, &report);
        EXPECT_EQ(updated, referenceUpdate(list, candidates));
        // Up to three budgets given up, then a pass at half load.
        EXPECT_LE(report.table.probes, 3 * (4 * std::uint64_t {2 * n} + 64) + 4 * n);
    }
}

// Every kind of contiguous candidates gives the same list, as C++17 and C++20
// both take them.
TYPED_TEST(FrameIds, TakesEveryKindOfContiguousCandidates)
{
    using Id = TypeParam;
    const IdList<Id> list = as<Id>({1, 2, 3, 4});
    const IdList<Id> expected = as<Id>({2, 3, 5});
    attack_boost::BasicFrameUpdater<Id> updater;
    attack_boost::BasicMembershipChanges<Id> changes;
    const auto check = [&](const char* kind, auto&& update) {
        SCOPED_TRACE(kind);
        IdList<Id> updated = list;
        update(updated);
        EXPECT_EQ(updated, expected);
    };
    const Id carray[] = {idOf<Id>(2), idOf<Id>(3), idOf<Id>(5)}; // NOLINT(modernize-avoid-c-arrays)
    const std::array<Id, 3> array {idOf<Id>(2), idOf<Id>(3), idOf<Id>(5)};
    test_arena::Arena arena;
    const std::vector<Id, test_arena::Allocator<Id>> otherAllocator(
        array.begin(), array.end(), test_arena::Allocator<Id>(arena));
    check("pointer and count", [&](IdList<Id>& l) { updater.update(l, array.data(), 3, changes); });
    check("C array", [&](IdList<Id>& l) {
        updater.update(l, carray, changes); // NOLINT(modernize-avoid-c-arrays)
    });
    check("std::array", [&](IdList<Id>& l) { updater.update(l, array); });
    check(
        "a vector of another allocator", [&](IdList<Id>& l) { updater.update(l, otherAllocator); });
    check("braced list", [&](IdList<Id>& l) {
        updater.update(l, {idOf<Id>(2), idOf<Id>(3), idOf<Id>(5)}, changes);
    });
    check("a report's view", [&](IdList<Id>& l) {
        attack_boost::BasicMembershipChanges<Id> source;
        IdList<Id> from;
        updater.update(from, array, source);
        updater.update(l, source.entered(), changes);
    });
#if defined(__cpp_lib_span) && __cpp_lib_span >= 202002L
    check("std::span", [&](IdList<Id>& l) { updater.update(l, std::span<const Id>(array)); });
#endif
}

// size ids of type Id, (k * step + size) << shift for k = 0 to size - 1: a
// strided run whose place in the id's bits follows the shift.
template <class Id>
IdList<Id> stridedIds(std::uint64_t size, std::uint64_t step, unsigned shift)
{
    IdList<Id> ids;
    for (std::uint64_t k = 0; k < size; ++k) {
        ids.push_back(idOf<Id>((k * step + size) << shift));
    }
    return ids;
}

// With std::allocator, every id type: frames of drifting sizes, the scan's
// and the table's, allocate while the memory grows; the same frames again,
// warm, allocate nothing.
TYPED_TEST(FrameIds, WarmUpdatesAllocateNothing)
{
    using Id = TypeParam;
    attack_boost::BasicFrameUpdater<Id> updater;
    attack_boost::BasicMembershipChanges<Id> changes;
    IdList<Id> list;
    std::vector<IdList<Id>> frames;
    for (const std::uint64_t size : {40U, 3000U, 8U, 20000U, 500U}) {
        frames.push_back(stridedIds<Id>(size, 5, 4 * sizeof(Id)));
    }
    for (const IdList<Id>& candidates : frames) {
        updater.update(list, candidates, changes);
    }
    for (const IdList<Id>& candidates : frames) {
        const std::size_t before = counting_allocator::allocations();
        updater.update(list, candidates, changes);
        EXPECT_EQ(counting_allocator::allocations(), before) << candidates.size() << " candidates";
    }
}

// The updater's memory, for M the largest B + C of its table updates: at most
// 28 M + 184 bytes for 32-bit ids, 52 M + 280 for 64-bit, whatever the sizes
// before; and it does not shrink.
TYPED_TEST(FrameIds, TheUpdaterKeepsWhatItsLargestUpdateNeeds)
{
    using Id = TypeParam;
    const std::size_t perId = sizeof(Id) == 4 ? 28 : 52;
    const std::size_t fixed = sizeof(Id) == 4 ? 184 : 280;
    attack_boost::BasicFrameUpdater<Id> updater;
    IdList<Id> list;
    std::size_t m = 0;
    for (const std::uint64_t size : {40U, 3000U, 8U, 20000U, 500U, 16385U, 70000U, 9U}) {
        const IdList<Id> candidates = stridedIds<Id>(size, 3, 4 * sizeof(Id) - 8);
        const bool table = attack_boost::detail::chooseFramePath(candidates.size(), list.size())
            != attack_boost::detail::FramePath::scan;
        m = table ? std::max(m, list.size() + candidates.size()) : m;
        const std::size_t before = updater.retainedBytes();
        updater.update(list, candidates);
        EXPECT_LE(updater.retainedBytes(), perId * m + fixed) << size << " candidates";
        EXPECT_GE(updater.retainedBytes(), before) << size << " candidates";
    }
}

// A game's frame loop, where the permissions meet the state changes: auras
// created as the game goes, moved out of their vector and back, some sharing
// one updater and some one report; sizes that drift; candidates that are
// runs, strided ids, ids crafted to make the table escalate, or the report's
// own entered() or left(), over a list that shares ids with them; updates
// with and without a report; and now and then an allocation that fails,
// which must leave the list and the report as they were. Each update that
// succeeds is checked against the reference model.
TYPED_TEST(FrameIds, AGameLoopWhereEveryPermissionMeetsEveryStateChange)
{
    using Id = TypeParam;
    using Allocator = test_arena::Allocator<Id>;
    using List = std::vector<Id, Allocator>;
    using Updater = attack_boost::BasicFrameUpdater<Id, Allocator>;
    using Changes = attack_boost::BasicMembershipChanges<Id, Allocator>;
    struct Aura {
        Updater updater;
        Changes changes;
        List list;
        std::size_t size;
        bool crafted; // the last update's candidates made the table escalate
    };
    const auto plain = [](auto view) { return IdList<Id>(view.begin(), view.end()); };
    test_arena::Arena arena;
    const Allocator allocator(arena);
    std::mt19937_64 engine(7);
    std::vector<Aura> auras;
    Updater shared(allocator);
    Changes sharedReport(allocator);
    std::size_t failed = 0;
    std::size_t fromReport = 0;
    for (int frame = 0; frame < 150; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (auras.size() < 24 && frame % 5 == 0) {
            auras.push_back({Updater(allocator), Changes(allocator), List(allocator), 1, false});
        }
        if (frame % 31 == 0) {
            Aura moved = std::move(auras.front());
            auras.erase(auras.begin());
            auras.push_back(std::move(moved));
        }
        for (std::size_t a = 0; a < auras.size(); ++a) {
            Aura& aura = auras[a];
            if (engine() % 4 == 0) {
                aura.size
                    = 1 + static_cast<std::size_t>(engine() % (engine() % 8 == 0 ? 1500 : 120));
            }
            Updater& updater = a % 5 == 0 ? shared : aura.updater;
            Changes& changes = a % 7 == 0 ? sharedReport : aura.changes;
            const bool withReport = engine() % 4 != 0;
            IdList<Id> candidates;
            const Id* from = nullptr;
            // Right after crafted ids, their report's entered() makes the
            // table escalate again, while the update writes into the report.
            const bool reuse = aura.crafted ? engine() % 4 != 0 : engine() % 4 == 0;
            const bool crafted = !reuse && engine() % 5 == 0 && aura.size >= 40;
            if (withReport && reuse && !(changes.entered().empty() && changes.left().empty())) {
                const auto view
                    = aura.crafted || engine() % 2 == 0 ? changes.entered() : changes.left();
                candidates = plain(view);
                from = view.data();
                for (std::size_t k = 0; k < candidates.size(); k += 2) {
                    aura.list.push_back(candidates[k]);
                }
                ++fromReport;
            } else if (crafted) {
                candidates = as<Id>(fixtures::collidingInFrameTable(
                    fixtures::frameTableBits(aura.list.size() + aura.size),
                    static_cast<std::int32_t>(aura.size)));
            } else {
                const std::uint64_t stride = std::uint64_t {1} << (engine() % 3 * 10);
                for (std::size_t k = 0; k < aura.size; ++k) {
                    candidates.push_back(idOf<Id>((engine() % (aura.size + 8)) * stride));
                }
            }
            if (from == nullptr) {
                from = candidates.data();
            }
            aura.crafted = withReport && crafted;
            // Room for the whole result, or not: the two ways an update goes.
            if (engine() % 2 == 0) {
                aura.list.reserve(aura.list.size() + candidates.size());
            }
            const IdList<Id> before = plain(aura.list);
            const IdList<Id> enteredBefore = plain(changes.entered());
            const IdList<Id> leftBefore = plain(changes.left());
            const std::size_t capacity = aura.list.capacity();
            arena.failAfter = engine() % 5 == 0 ? 1 + static_cast<std::size_t>(engine() % 3) : 0;
            try {
                if (withReport) {
                    updater.update(aura.list, from, candidates.size(), changes);
                } else {
                    updater.update(aura.list, from, candidates.size());
                }
            } catch (const std::bad_alloc&) {
                ++failed;
                arena.failAfter = 0;
                ASSERT_EQ(plain(aura.list), before) << "a failed update changed the list";
                ASSERT_EQ(aura.list.capacity(), capacity);
                ASSERT_EQ(plain(changes.entered()), enteredBefore)
                    << "a failed update changed the report";
                ASSERT_EQ(plain(changes.left()), leftBefore);
                continue;
            }
            arena.failAfter = 0;
            ASSERT_EQ(plain(aura.list), referenceUpdate(before, candidates));
            if (withReport) {
                const BasicReferenceChanges<Id> expected = referenceChanges(before, candidates);
                ASSERT_EQ(plain(changes.entered()), expected.entered);
                ASSERT_EQ(plain(changes.left()), expected.left);
            }
        }
    }
    EXPECT_GT(failed, 0U);
    EXPECT_GT(fromReport, 0U);
}

// All the memory of the updater, the report and the list comes from their
// allocators: from the first update on, the global operator new is never
// called, growth included; and once warm, the arena is not called either.
// Each allocation of an update may fail, and leaves the list and the report
// as they were.
TYPED_TEST(FrameIds, AllMemoryComesFromTheCallersAllocators)
{
    using Id = TypeParam;
    using Arena = test_arena::Allocator<Id>;
    test_arena::Arena arena;
    attack_boost::BasicFrameUpdater<Id, Arena> updater {Arena(arena)};
    attack_boost::BasicMembershipChanges<Id, test_arena::Allocator<std::byte>> changes {
        test_arena::Allocator<std::byte>(arena)};
    std::vector<Id, Arena> list {Arena(arena)};
    std::vector<IdList<Id>> frames;
    for (std::uint64_t size : {40U, 2000U, 300U, 20000U, 9000U}) {
        IdList<Id> candidates;
        for (std::uint64_t k = 0; k < size; ++k) {
            candidates.push_back(idOf<Id>((k * 3 + size) << (4 * sizeof(Id) - 8)));
        }
        frames.push_back(candidates);
    }
    for (const IdList<Id>& candidates : frames) {
        const IdList<Id> previous(list.begin(), list.end());
        const std::size_t before = counting_allocator::allocations();
        updater.update(list, candidates, changes);
        EXPECT_EQ(counting_allocator::allocations(), before)
            << "memory from the global operator new";
        ASSERT_EQ(IdList<Id>(list.begin(), list.end()), referenceUpdate(previous, candidates));
    }
    EXPECT_GT(arena.allocations, 3U);
    const std::size_t warm = arena.allocations;
    for (const IdList<Id>& candidates : frames) {
        updater.update(list, candidates, changes);
    }
    EXPECT_EQ(arena.allocations, warm) << "a warm update allocated";

    // A failure at every allocation of a cold update leaves everything as
    // it was.
    const IdList<Id> candidates = frames[3];
    for (std::size_t k = 1;; ++k) {
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        attack_boost::BasicFrameUpdater<Id, Arena> cold {Arena(arena)};
        std::vector<Id, Arena> small {Arena(arena)};
        small.assign(frames[0].begin(), frames[0].end());
        const Id* const data = small.data();
        const std::size_t capacity = small.capacity();
        const IdList<Id> entered = changes.entered().toVector();
        arena.failAfter = k;
        bool threw = false;
        try {
            cold.update(small, candidates, changes);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        arena.failAfter = 0;
        if (!threw) {
            EXPECT_GT(k, 1U);
            break;
        }
        EXPECT_EQ(IdList<Id>(small.begin(), small.end()), frames[0]);
        EXPECT_EQ(small.data(), data);
        EXPECT_EQ(small.capacity(), capacity);
        EXPECT_EQ(changes.entered().toVector(), entered);
    }
    list = std::vector<Id, Arena>(Arena(arena));
    updater.releaseMemory();
    changes.releaseMemory();
    EXPECT_EQ(arena.live, 0U) << "the arena's memory was not all given back";
}

// An allocator whose converting constructor is explicit, as the allocator
// requirements allow (std::list takes one): the updater and the report
// rebind it for their arrays and must convert it explicitly.
template <class T>
class ExplicitArena : public test_arena::Allocator<T> {
public:
    using value_type = T;
    explicit ExplicitArena(test_arena::Arena& arena) noexcept
        : test_arena::Allocator<T>(arena)
    {
    }
    template <class U>
    explicit ExplicitArena(const ExplicitArena<U>& other) noexcept
        : test_arena::Allocator<T>(*other.arena())
    {
    }
};

TYPED_TEST(FrameIds, AnAllocatorThatConvertsOnlyExplicitlyServesEveryPath)
{
    using Id = TypeParam;
    using Allocator = ExplicitArena<Id>;
    static_assert(!std::is_convertible_v<ExplicitArena<std::byte>, Allocator>);
    test_arena::Arena arena;
    attack_boost::BasicFrameUpdater<Id, Allocator> updater {Allocator(arena)};
    attack_boost::BasicMembershipChanges<Id, Allocator> changes {Allocator(arena)};
    std::vector<Id, Allocator> list {Allocator(arena)};
    // The scan, then tables that grow, with the report growing too.
    for (const std::uint64_t size : {5U, 300U, 5000U}) {
        IdList<Id> candidates;
        for (std::uint64_t k = 0; k < size; ++k) {
            candidates.push_back(idOf<Id>(k * 3));
        }
        const IdList<Id> previous(list.begin(), list.end());
        updater.update(list, candidates, changes);
        ASSERT_EQ(IdList<Id>(list.begin(), list.end()), referenceUpdate(previous, candidates));
        ASSERT_EQ(changes.left().toVector(), referenceChanges(previous, candidates).left);
    }
    EXPECT_EQ(updater.get_allocator(), Allocator(arena));
    EXPECT_EQ(changes.get_allocator(), Allocator(arena));
}

// A moved-from updater or report is empty, its memory given back, whatever
// its allocator: one the target can take memory from (the same arena), and
// one it cannot (another arena, and the allocator neither propagates on move
// assignment nor compares equal).
TYPED_TEST(FrameIds, MovedFromObjectsKeepNoMemoryWhateverTheAllocators)
{
    using Id = TypeParam;
    using Allocator = test_arena::Allocator<Id>;
    IdList<Id> candidates;
    for (std::uint64_t k = 0; k < 3000; ++k) {
        candidates.push_back(idOf<Id>(k * 5));
    }
    for (const bool sameArena : {true, false}) {
        SCOPED_TRACE(sameArena ? "equal allocators" : "unequal allocators");
        test_arena::Arena sourceArena;
        test_arena::Arena otherArena;
        test_arena::Arena& targetArena = sameArena ? sourceArena : otherArena;
        attack_boost::BasicFrameUpdater<Id, Allocator> source {Allocator(sourceArena)};
        attack_boost::BasicMembershipChanges<Id, Allocator> sourceChanges {Allocator(sourceArena)};
        IdList<Id> list;
        source.update(list, candidates, sourceChanges);
        ASSERT_GT(source.retainedBytes(), 0U);

        attack_boost::BasicFrameUpdater<Id, Allocator> target {Allocator(targetArena)};
        attack_boost::BasicMembershipChanges<Id, Allocator> targetChanges {Allocator(targetArena)};
        IdList<Id> other {idOf<Id>(1), idOf<Id>(2), idOf<Id>(3)};
        target.update(
            other, IdList<Id>(candidates.begin(), candidates.begin() + 200), targetChanges);
        target = std::move(source);
        targetChanges = std::move(sourceChanges);
        EXPECT_EQ(source.retainedBytes(), 0U); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(sourceChanges.retainedBytes(), 0U); // NOLINT(bugprone-use-after-move)
        EXPECT_TRUE(sourceChanges.entered().empty() && sourceChanges.left().empty());
        EXPECT_EQ(targetChanges.entered().size(), candidates.size());
        if (!sameArena) {
            EXPECT_EQ(sourceArena.live, 0U) << "the moved-from objects kept memory";
        }

        // Both carry on.
        IdList<Id> again;
        source.update(again, candidates, sourceChanges);
        EXPECT_EQ(again, candidates);
        target.update(list, {candidates[0]}, targetChanges);
        EXPECT_EQ(list, IdList<Id> {candidates[0]});
        EXPECT_EQ(targetChanges.left().size(), candidates.size() - 1);

        // Moved by construction too.
        attack_boost::BasicFrameUpdater<Id, Allocator> constructed(std::move(source));
        EXPECT_EQ(source.retainedBytes(), 0U); // NOLINT(bugprone-use-after-move)
        EXPECT_GT(constructed.retainedBytes(), 0U);
    }
}

#if defined(__cpp_lib_memory_resource) && __cpp_lib_memory_resource >= 201603L
// A std::pmr list and a polymorphic allocator of any value type for the
// updater and the report: all their memory from the memory resource given.
TYPED_TEST(FrameIds, PolymorphicAllocatorsTakeTheirResourcesMemory)
{
    using Id = TypeParam;
    class Counting : public std::pmr::memory_resource {
    public:
        std::size_t allocations = 0;

    private:
        void* do_allocate(std::size_t bytes, std::size_t alignment) override
        {
            // From malloc, not new_delete_resource(): that one calls the
            // global operator new, which the test counts apart.
            ++allocations;
            EXPECT_LE(alignment, alignof(std::max_align_t));
            void* const p = std::malloc(bytes);
            if (p == nullptr) {
                throw std::bad_alloc();
            }
            return p;
        }
        void do_deallocate(void* p, std::size_t /*bytes*/, std::size_t /*alignment*/) override
        {
            std::free(p);
        }
        [[nodiscard]] bool do_is_equal(const memory_resource& other) const noexcept override
        {
            return this == &other;
        }
    };
    Counting resource;
    attack_boost::BasicFrameUpdater<Id, std::pmr::polymorphic_allocator<std::byte>> updater {
        &resource};
    attack_boost::BasicMembershipChanges<Id, std::pmr::polymorphic_allocator<Id>> changes {
        &resource};
    std::pmr::vector<Id> list {&resource};
    IdList<Id> candidates;
    for (std::uint64_t k = 0; k < 3000; ++k) {
        candidates.push_back(idOf<Id>(k * 7));
    }
    const std::size_t before = counting_allocator::allocations();
    updater.update(list, candidates, changes);
    EXPECT_EQ(counting_allocator::allocations(), before);
    EXPECT_GE(resource.allocations, 3U); // the table, the report, the list
    EXPECT_EQ(IdList<Id>(list.begin(), list.end()), candidates);
    EXPECT_EQ(changes.entered().size(), candidates.size());
}
#endif

} // namespace
