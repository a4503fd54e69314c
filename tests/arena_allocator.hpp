// A stateful allocator over an arena of the test's, as engines route memory
// through theirs: it counts what it hands out and takes back, can be told to
// fail the k-th allocation, and cannot be made without its arena. Any value
// type; copies and rebinds share the arena, and compare equal when they do.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace test_arena {

struct Arena {
    std::size_t allocations = 0;
    std::size_t live = 0; // allocations not yet returned
    std::size_t bytes = 0; // handed out, in all
    std::size_t failAfter = 0; // 0: never fails; k: the k-th from now fails
};

template <class T>
class Allocator {
public:
    using value_type = T;

    explicit Allocator(Arena& arena) noexcept
        : arena_(&arena)
    {
    }
    template <class U>
    Allocator(const Allocator<U>& other) noexcept // NOLINT(google-explicit-constructor)
        : arena_(other.arena())
    {
    }

    T* allocate(std::size_t n)
    {
        if (arena_->failAfter != 0 && --arena_->failAfter == 0) {
            throw std::bad_alloc();
        }
        ++arena_->allocations;
        ++arena_->live;
        arena_->bytes += n * sizeof(T);
        // From malloc, not operator new: a test that counts the global
        // operator new sees only what did not come through the arena.
        void* const p = std::malloc(n * sizeof(T));
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t /*n*/) noexcept
    {
        --arena_->live;
        std::free(p);
    }

    [[nodiscard]] Arena* arena() const noexcept { return arena_; }

    template <class U>
    bool operator==(const Allocator<U>& other) const noexcept
    {
        return arena_ == other.arena();
    }
    template <class U>
    bool operator!=(const Allocator<U>& other) const noexcept
    {
        return arena_ != other.arena();
    }

private:
    Arena* arena_;
};

} // namespace test_arena
