// The updater and its report under every allocator: each propagation trait
// (on move assignment, copy assignment and swap) true and false, times
// always-equal, equal and unequal instances. Moves must be noexcept where
// they cannot fail, carry a propagating allocator over, leave the moved-from
// object holding no memory, and leave every block with the allocator it came
// from.
#include <membership/frame_updater.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

enum class Equality { always, byPool };

// Where an allocator's blocks come from: counted, so that a block given back
// through another pool's allocator shows as one pool short and one over.
struct Pool {
    long live = 0;
    bool fails = false; // every allocation from it throws
};

template <class T, bool MovePropagates, bool CopyPropagates, bool SwapPropagates, Equality E>
class MatrixAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::bool_constant<MovePropagates>;
    using propagate_on_container_copy_assignment = std::bool_constant<CopyPropagates>;
    using propagate_on_container_swap = std::bool_constant<SwapPropagates>;
    using is_always_equal = std::bool_constant<E == Equality::always>;
    template <class U>
    struct rebind {
        using other = MatrixAllocator<U, MovePropagates, CopyPropagates, SwapPropagates, E>;
    };

    explicit MatrixAllocator(Pool& pool) noexcept
        : pool_(&pool)
    {
    }
    template <class U>
    MatrixAllocator( // NOLINT(google-explicit-constructor)
        const MatrixAllocator<U, MovePropagates, CopyPropagates, SwapPropagates, E>& other) noexcept
        : pool_(other.pool())
    {
    }

    T* allocate(std::size_t n)
    {
        if (pool_->fails) {
            throw std::bad_alloc();
        }
        void* const p = std::malloc(n * sizeof(T));
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        ++pool_->live;
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t /*n*/) noexcept
    {
        --pool_->live;
        std::free(p);
    }

    [[nodiscard]] Pool* pool() const noexcept { return pool_; }

    template <class U>
    bool operator==(
        const MatrixAllocator<U, MovePropagates, CopyPropagates, SwapPropagates, E>& other)
        const noexcept
    {
        return E == Equality::always || pool_ == other.pool();
    }
    template <class U>
    bool operator!=(
        const MatrixAllocator<U, MovePropagates, CopyPropagates, SwapPropagates, E>& other)
        const noexcept
    {
        return !(*this == other);
    }

private:
    Pool* pool_;
};

using Ids = std::vector<std::int32_t>;

Ids iota(std::int32_t from, std::int32_t to)
{
    Ids ids;
    for (std::int32_t id = from; id <= to; ++id) {
        ids.push_back(id);
    }
    return ids;
}

// One cell of the matrix. samePool: the source and the target are made on one
// pool (equal allocators); otherwise on two (unequal, unless always equal).
template <bool MovePropagates, bool CopyPropagates, bool SwapPropagates, Equality E>
void checkCell(bool samePool)
{
    using Allocator
        = MatrixAllocator<std::int32_t, MovePropagates, CopyPropagates, SwapPropagates, E>;
    using Updater = attack_boost::BasicFrameUpdater<std::int32_t, Allocator>;
    using Changes = attack_boost::BasicMembershipChanges<std::int32_t, Allocator>;
    constexpr bool takes = MovePropagates || E == Equality::always;
    SCOPED_TRACE(std::string("propagates on move ") + (MovePropagates ? "yes" : "no") + ", on copy "
        + (CopyPropagates ? "yes" : "no") + ", on swap " + (SwapPropagates ? "yes" : "no") + ", "
        + (E == Equality::always ? "always equal"
                : samePool       ? "equal"
                                 : "unequal"));

    static_assert(std::is_nothrow_move_constructible_v<Updater>);
    static_assert(std::is_nothrow_move_constructible_v<Changes>);
    // The updater drops what it cannot take; the report copies it, which may
    // throw, as std::vector's move assignment may.
    static_assert(std::is_nothrow_move_assignable_v<Updater>);
    static_assert(std::is_nothrow_move_assignable_v<Changes> == takes);
    static_assert(!std::is_copy_assignable_v<Changes> && !std::is_copy_assignable_v<Updater>);

    Pool sourcePool;
    Pool otherPool;
    Pool& targetPool = samePool || E == Equality::always ? sourcePool : otherPool;
    const Ids start = iota(1, 3000);
    const Ids next = iota(1501, 4500);
    Ids expectedList = start;
    Ids entered;
    Ids left;
    {
        Updater source {Allocator(sourcePool)};
        Changes sourceChanges {Allocator(sourcePool)};
        Ids list = start;
        source.update(list, next, sourceChanges);
        entered = sourceChanges.entered().toVector();
        left = sourceChanges.left().toVector();
        expectedList = list;

        Updater target {Allocator(targetPool)};
        Changes targetChanges {Allocator(targetPool)};
        Ids other = iota(7000, 7200);
        target.update(other, iota(7100, 7400), targetChanges);

        target = std::move(source);
        targetChanges = std::move(sourceChanges);
        EXPECT_EQ(source.retainedBytes(), 0U); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(sourceChanges.retainedBytes(), 0U); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(targetChanges.entered().toVector(), entered);
        EXPECT_EQ(targetChanges.left().toVector(), left);
        Pool* const carried = MovePropagates ? &sourcePool : &targetPool;
        EXPECT_EQ(target.get_allocator().pool(), carried);
        EXPECT_EQ(targetChanges.get_allocator().pool(), carried);
        // Each pool holds just the target's two blocks, its table and its
        // report, or none.
        if (&sourcePool == &targetPool) {
            EXPECT_EQ(sourcePool.live, 2);
        } else {
            EXPECT_EQ(carried->live, takes ? 2 : 1); // an untaken table is dropped
            EXPECT_EQ((carried == &sourcePool ? otherPool : sourcePool).live, 0);
        }

        // Both carry on, the target from where the source was.
        target.update(list, start, targetChanges);
        Ids kept = iota(1501, 3000);
        const Ids back = iota(1, 1500);
        kept.insert(kept.end(), back.begin(), back.end());
        EXPECT_EQ(list, kept);
        EXPECT_EQ(targetChanges.left().toVector(), iota(3001, 4500));
        Ids again = start;
        source.update(again, next, sourceChanges);
        EXPECT_EQ(again, expectedList);
        EXPECT_EQ(sourceChanges.entered().toVector(), entered);

        // Moved by construction: the memory and the allocator go along.
        Changes constructed(std::move(targetChanges));
        EXPECT_EQ(targetChanges.retainedBytes(), 0U); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(constructed.get_allocator().pool(), carried);
        EXPECT_EQ(constructed.left().toVector(), iota(3001, 4500));
    }
    EXPECT_EQ(sourcePool.live, 0) << "a block went back to another pool, or leaked";
    EXPECT_EQ(otherPool.live, 0) << "a block went back to another pool, or leaked";
}

template <bool MovePropagates, bool CopyPropagates, bool SwapPropagates>
void checkRow()
{
    checkCell<MovePropagates, CopyPropagates, SwapPropagates, Equality::always>(true);
    checkCell<MovePropagates, CopyPropagates, SwapPropagates, Equality::byPool>(true);
    checkCell<MovePropagates, CopyPropagates, SwapPropagates, Equality::byPool>(false);
}

TEST(AllocatorMatrix, MovesUnderEveryPropagationAndEquality)
{
    checkRow<false, false, false>();
    checkRow<false, false, true>();
    checkRow<false, true, false>();
    checkRow<false, true, true>();
    checkRow<true, false, false>();
    checkRow<true, false, true>();
    checkRow<true, true, false>();
    checkRow<true, true, true>();
}

// Under unequal allocators that do not propagate, a report's move assignment
// copies into the target's memory; if that allocation fails, the target is
// left empty, not with its old contents, and the source as it was.
TEST(AllocatorMatrix, AReportMoveThatCannotAllocateLeavesTheTargetEmpty)
{
    using Allocator = MatrixAllocator<std::int32_t, false, false, false, Equality::byPool>;
    using Changes = attack_boost::BasicMembershipChanges<std::int32_t, Allocator>;
    Pool sourcePool;
    Pool targetPool;
    {
        attack_boost::BasicFrameUpdater<std::int32_t, Allocator> updater {Allocator(sourcePool)};
        Changes source {Allocator(sourcePool)};
        Changes target {Allocator(targetPool)};
        Ids other = iota(1, 300);
        updater.update(other, iota(201, 400), target); // both views hold ids
        Ids list = iota(1, 100);
        updater.update(list, iota(51, 600), source); // more than the target has room for
        const Ids entered = source.entered().toVector();
        const Ids left = source.left().toVector();
        ASSERT_FALSE(target.entered().empty());
        ASSERT_FALSE(target.left().empty());
        targetPool.fails = true;
        EXPECT_THROW(target = std::move(source), std::bad_alloc);
        targetPool.fails = false;
        EXPECT_TRUE(target.entered().empty());
        EXPECT_TRUE(target.left().empty());
        EXPECT_EQ(source.entered().toVector(), entered); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(source.left().toVector(), left);
        // Both go on.
        updater.update(list, iota(1, 10), target);
        EXPECT_EQ(target.entered().toVector(), iota(1, 10));
        EXPECT_EQ(target.left().toVector(), iota(51, 600));
    }
    EXPECT_EQ(sourcePool.live, 0);
    EXPECT_EQ(targetPool.live, 0);
}

// A stateless allocator that declares neither is_always_equal nor any
// propagation: std::allocator_traits takes it as always equal, since it is
// empty, so moves take the memory and cannot throw.
template <class T>
struct Stateless {
    using value_type = T;
    Stateless() = default;
    template <class U>
    Stateless(const Stateless<U>& /*other*/) noexcept // NOLINT(google-explicit-constructor)
    {
    }
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U>
    bool operator==(const Stateless<U>& /*other*/) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const Stateless<U>& /*other*/) const noexcept
    {
        return false;
    }
};

TEST(AllocatorMatrix, AStatelessAllocatorWithoutTraitsMovesWithoutThrowing)
{
    using Updater = attack_boost::BasicFrameUpdater<std::int32_t, Stateless<std::int32_t>>;
    using Changes = attack_boost::BasicMembershipChanges<std::int32_t, Stateless<std::int32_t>>;
    static_assert(std::is_nothrow_move_constructible_v<Updater>);
    static_assert(std::is_nothrow_move_assignable_v<Updater>);
    static_assert(std::is_nothrow_move_constructible_v<Changes>);
    static_assert(std::is_nothrow_move_assignable_v<Changes>);
    Updater updater;
    Changes source;
    Changes target;
    Ids list = iota(1, 300);
    updater.update(list, iota(101, 500), source);
    updater.update(list, iota(1, 50), target);
    const std::int32_t* const memory = source.entered().data();
    target = std::move(source);
    EXPECT_EQ(target.entered().data(), memory) << "the memory was copied, not taken";
    EXPECT_EQ(target.entered().toVector(), iota(301, 500));
    EXPECT_EQ(source.retainedBytes(), 0U); // NOLINT(bugprone-use-after-move)
    Updater moved;
    const std::size_t bytes = updater.retainedBytes();
    moved = std::move(updater);
    EXPECT_EQ(moved.retainedBytes(), bytes);
}

// Every member the reference gives as noexcept is, whatever the id and the
// allocator: the constructors from an allocator (and the default ones, where
// the allocator's own is noexcept), the release, the memory and allocator
// queries, a report's views, and each member of a view but toVector.
template <class Id, class Allocator>
void expectTheDocumentedNoexcept()
{
    using Updater = attack_boost::BasicFrameUpdater<Id, Allocator>;
    using Changes = attack_boost::BasicMembershipChanges<Id, Allocator>;
    using Span = attack_boost::BasicIdSpan<Id>;
    static_assert(std::is_nothrow_constructible_v<Updater, const Allocator&>);
    static_assert(std::is_nothrow_constructible_v<Changes, const Allocator&>);
    if constexpr (std::is_nothrow_default_constructible_v<Allocator>) {
        static_assert(std::is_nothrow_default_constructible_v<Updater>);
        static_assert(std::is_nothrow_default_constructible_v<Changes>);
    }
    static_assert(noexcept(std::declval<Updater&>().releaseMemory()));
    static_assert(noexcept(std::declval<const Updater&>().retainedBytes()));
    static_assert(noexcept(std::declval<const Updater&>().get_allocator()));
    static_assert(noexcept(std::declval<Changes&>().releaseMemory()));
    static_assert(noexcept(std::declval<const Changes&>().retainedBytes()));
    static_assert(noexcept(std::declval<const Changes&>().get_allocator()));
    static_assert(noexcept(std::declval<const Changes&>().entered()));
    static_assert(noexcept(std::declval<const Changes&>().left()));
    static_assert(std::is_nothrow_default_constructible_v<Span>);
    static_assert(std::is_nothrow_constructible_v<Span, const Id*, std::size_t>);
    const Span span;
    static_assert(noexcept(span.data())&& noexcept(span.size())&& noexcept(span.empty()));
    static_assert(noexcept(span.begin())&& noexcept(span.end())&& noexcept(span[0]));
    static_assert(!noexcept(span.toVector()));
}

TEST(AllocatorMatrix, TheDocumentedMembersAreNoexcept)
{
    expectTheDocumentedNoexcept<std::int32_t, std::allocator<std::int32_t>>();
    expectTheDocumentedNoexcept<std::uint64_t, std::allocator<std::uint64_t>>();
    expectTheDocumentedNoexcept<std::int32_t, Stateless<std::int32_t>>();
    expectTheDocumentedNoexcept<std::int32_t,
        MatrixAllocator<std::int32_t, false, false, false, Equality::byPool>>();
}

// And constexpr, each but toVector: a view over a constant array is read in
// constant expressions.
constexpr std::array<std::int32_t, 3> constantIds {4, 5, 6};

TEST(AllocatorMatrix, AViewIsReadInConstantExpressions)
{
    static constexpr attack_boost::IdSpan view(constantIds.data(), constantIds.size());
    static_assert(view.data() == constantIds.data() && view.size() == 3 && !view.empty());
    static_assert(*view.begin() == 4 && view[1] == 5 && *(view.end() - 1) == 6);
    static_assert(attack_boost::IdSpan {}.empty() && attack_boost::IdSpan {}.size() == 0);
    EXPECT_EQ(view.toVector(), (std::vector<std::int32_t> {4, 5, 6}));
}

} // namespace
