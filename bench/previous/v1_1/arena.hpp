// The per-call arena of the hash-based updater's sets. Their nodes are a few
// bytes each, and taking every one from the global heap would cost more than
// the hashing: here a node costs a pointer bump, and the whole arena goes back
// to the heap at once when the update returns.
#pragma once

#include <membership/detail/language.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>

namespace attack_boost_v1_1::detail {

[[noreturn]] inline void throwBadAlloc()
{
#if ATTACK_BOOST_EXCEPTIONS
    throw std::bad_alloc();
#else
    std::abort();
#endif
}

// Hands out memory by bumping a pointer through chunks taken from the global
// heap, and returns all of it when destroyed. The first chunk is taken on the
// first request, sized by the hint; later ones at least double.
class MonotonicArena {
public:
    explicit MonotonicArena(std::size_t initialBytes) noexcept
        : nextChunkBytes_(initialBytes)
    {
    }
    MonotonicArena(const MonotonicArena&) = delete;
    MonotonicArena& operator=(const MonotonicArena&) = delete;

    ~MonotonicArena()
    {
        while (chunks_ != nullptr) {
            Chunk* const previous = chunks_->previous;
            ::operator delete(chunks_);
            chunks_ = previous;
        }
    }

    void* allocate(std::size_t bytes, std::size_t alignment)
    {
        void* p = next_;
        std::size_t space = available_;
        if (std::align(alignment, bytes, p, space) == nullptr) {
            if (bytes > std::numeric_limits<std::size_t>::max() / 2 - alignment) {
                throwBadAlloc();
            }
            addChunk(bytes + alignment);
            p = next_;
            space = available_;
            std::align(alignment, bytes, p, space);
        }
        next_ = static_cast<std::byte*>(p) + bytes;
        available_ = space - bytes;
        return p;
    }

private:
    struct Chunk {
        Chunk* previous;
    };

    void addChunk(std::size_t minimumBytes)
    {
        const std::size_t bytes = std::max(minimumBytes, nextChunkBytes_);
        void* const raw = ::operator new(sizeof(Chunk) + bytes); // may throw; nothing to undo
        chunks_ = ::new (raw) Chunk {chunks_};
        next_ = static_cast<std::byte*>(raw) + sizeof(Chunk);
        available_ = bytes;
        nextChunkBytes_ = bytes <= std::numeric_limits<std::size_t>::max() / 4 ? 2 * bytes : bytes;
    }

    Chunk* chunks_ = nullptr;
    std::byte* next_ = nullptr;
    std::size_t available_ = 0;
    std::size_t nextChunkBytes_;
};

// A standard allocator over a MonotonicArena. Deallocation does nothing: the
// arena returns everything at once. Non-virtual, so the containers' node
// allocations inline to a pointer bump.
template <class T>
class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(MonotonicArena& arena) noexcept
        : arena_(&arena)
    {
    }
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept
        : arena_(other.arena_)
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / elementBytes) {
            throwBadAlloc();
        }
        return static_cast<T*>(arena_->allocate(n * elementBytes, alignof(T)));
    }

    void deallocate(T* /*p*/, std::size_t /*n*/) noexcept { }

    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept
    {
        return arena_ == other.arena_;
    }

private:
    template <class U>
    friend class ArenaAllocator;

    // The containers rebind to their nodes and to bucket pointers: for the
    // latter T is a pointer, and its own size is the one wanted.
    static constexpr std::size_t elementBytes = sizeof(T); // NOLINT(bugprone-sizeof-expression)

    MonotonicArena* arena_;
};

// Roughly what libstdc++'s sets take per element, a node and its share of the
// bucket arrays with rehashes included: 20 to 35 bytes, measured.
inline constexpr std::size_t arenaBytesPerElement = 32;

} // namespace attack_boost_v1_1::detail
