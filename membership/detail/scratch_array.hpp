// The scratch memory of FrameUpdater and of its report: a buffer of trivial
// values from the caller's allocator, rebound to what the buffer stores, that
// grows by replacement and never shrinks on its own, so that it keeps its
// memory from update to update. Growing allocates the new buffer before it
// frees the old one: it either succeeds or leaves the buffer as it was, its
// values included.
#pragma once

#include "language.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector> // std::allocator: std::vector<T> works with <vector> alone

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// The few allocator traits that ScratchArray uses, with the answers that
// std::allocator_traits gives. They are spelled out here because <memory>,
// where std::allocator_traits lives, costs a translation unit more than all
// of this library's headers together (g++ 12 -O2: 70 ms, against 45 for
// ours). std::allocator's own answers are known; probing its members would
// touch ones deprecated in C++17 and C++20.
template <class Allocator, class T, class = void>
struct ReboundByTemplate {
};
template <template <class, class...> class Allocator, class U, class... Rest, class T>
struct ReboundByTemplate<Allocator<U, Rest...>, T, void> {
    using Type = Allocator<T, Rest...>;
};
template <class Allocator, class T, class = void>
struct Rebound : ReboundByTemplate<Allocator, T> {
};
template <class Allocator, class T>
struct Rebound<Allocator, T, std::void_t<typename Allocator::template rebind<T>::other>> {
    using Type = typename Allocator::template rebind<T>::other;
};
template <class U, class T>
struct Rebound<std::allocator<U>, T, void> {
    using Type = std::allocator<T>;
};

template <class Allocator, class = void>
struct MoveAssignmentPropagates : std::false_type {
};
template <class Allocator>
struct MoveAssignmentPropagates<Allocator,
    std::void_t<typename Allocator::propagate_on_container_move_assignment>>
    : Allocator::propagate_on_container_move_assignment {
};

template <class Allocator, class = void>
struct AlwaysEqual : std::is_empty<Allocator> {
};
template <class Allocator>
struct AlwaysEqual<Allocator, std::void_t<typename Allocator::is_always_equal>>
    : Allocator::is_always_equal {
};

template <class Allocator, class T, class = void>
struct AllocatorPointer {
    using Type = T*;
};
template <class Allocator, class T>
struct AllocatorPointer<Allocator, T, std::void_t<typename Allocator::pointer>> {
    using Type = typename Allocator::pointer;
};

template <class Allocator, class T>
struct AllocatorTraits {
    static constexpr bool propagatesOnMove = MoveAssignmentPropagates<Allocator>::value;
    static constexpr bool alwaysEqual = AlwaysEqual<Allocator>::value;
    using Pointer = typename AllocatorPointer<Allocator, T>::Type;
};
template <class T>
struct AllocatorTraits<std::allocator<T>, T> {
    static constexpr bool propagatesOnMove = true;
    static constexpr bool alwaysEqual = true;
    using Pointer = T*;
};

template <class T, class Allocator>
class ScratchArray {
public:
    using Alloc = typename Rebound<Allocator, T>::Type;
    using Traits = AllocatorTraits<Alloc, T>;
    static_assert(std::is_trivially_copyable_v<T>, "scratch holds trivial values");
    static_assert(std::is_same_v<typename Traits::Pointer, T*>,
        "the allocator's pointers must be plain pointers");

    ScratchArray() = default;
    // From the caller's allocator, or one rebound from it: the conversion may
    // be explicit, as the allocator requirements allow.
    explicit ScratchArray(const Allocator& allocator) noexcept
        : alloc_(allocator)
    {
    }
    template <class Other = Alloc, class = std::enable_if_t<!std::is_same_v<Other, Allocator>>>
    explicit ScratchArray(const Alloc& allocator) noexcept
        : alloc_(allocator)
    {
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    ScratchArray(ScratchArray&& other) noexcept
        : alloc_(std::move(other.alloc_))
    {
        take(other);
    }
    // Takes the other's memory where the allocators allow it; otherwise frees
    // its own and the other's, and keeps its allocator: a caller that must
    // keep the values copies them first (canTake()). Either way the other is
    // left empty, as a moved-from object should be.
    ScratchArray& operator=(ScratchArray&& other) noexcept
    {
        if (this != &other && canTake(other)) {
            release();
            if constexpr (Traits::propagatesOnMove) {
                alloc_ = std::move(other.alloc_);
            }
            take(other);
        } else if (this != &other) {
            release();
            other.release();
        }
        return *this;
    }
    ~ScratchArray() { release(); }

    // Whether move-assigning any array to this one takes its memory.
    static constexpr bool alwaysTakes = Traits::propagatesOnMove || Traits::alwaysEqual;

    // Whether move-assigning other to this array takes its memory.
    [[nodiscard]] bool canTake(const ScratchArray& other) const noexcept
    {
        return alwaysTakes || alloc_ == other.alloc_;
    }

    [[nodiscard]] T* data() const noexcept { return values_; }
    [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }
    [[nodiscard]] const Alloc& allocator() const noexcept { return alloc_; }

    // The capacity to grow to for count values, as std::vector grows: count,
    // and at least twice the old capacity, so that sizes that drift upwards
    // from update to update allocate a few times, not at every new maximum.
    [[nodiscard]] std::size_t grownCapacity(std::size_t count) const noexcept
    {
        if (count <= capacity_) {
            return capacity_;
        }
        const std::size_t doubled = capacity_ <= SIZE_MAX / sizeof(T) / 2 ? 2 * capacity_ : count;
        return count > doubled ? count : doubled;
    }

    // Room for at least count values, no more, keeping the first `keep`.
    void reserveExactly(std::size_t count, std::size_t keep = 0)
    {
        if (count > capacity_) {
            replace(count, keep);
        }
    }

    void release() noexcept
    {
        if (values_ != nullptr) { // most are empty: spares that were not needed
            alloc_.deallocate(values_, capacity_);
            values_ = nullptr;
            capacity_ = 0;
        }
    }

    // With an array of the same allocator.
    void swap(ScratchArray& other) noexcept
    {
        std::swap(values_, other.values_);
        std::swap(capacity_, other.capacity_);
    }

private:
    void take(ScratchArray& other) noexcept
    {
        values_ = std::exchange(other.values_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }

    void replace(std::size_t count, std::size_t keep)
    {
        if (count > SIZE_MAX / sizeof(T)) {
            throwBadAlloc("a scratch array size overflows");
        }
        ScratchArray grown(alloc_);
        grown.values_ = grown.alloc_.allocate(count);
        grown.capacity_ = count;
        if (keep != 0) {
            std::memcpy(static_cast<void*>(grown.values_), values_, keep * sizeof(T));
        }
        swap(grown);
    }

    Alloc alloc_ {};
    T* values_ = nullptr;
    std::size_t capacity_ = 0;
};

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
