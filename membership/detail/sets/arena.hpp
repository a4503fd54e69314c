// The per-call arena of the hash-based updater: its sets' nodes and bucket
// arrays, and the staged entries of the new list. A node is a few bytes, and
// taking every one from the global heap would cost more than the hashing: here
// a node costs a pointer bump, and the whole arena goes back to the heap at
// once when the update returns.
#pragma once

#include "../language.hpp"

#include <cstddef>
#include <cstdint>
#include <new>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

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
        std::size_t pad = padding(next_, alignment);
        if (pad > available_ || bytes > available_ - pad) {
            if (bytes > SIZE_MAX / 2 - alignment) {
                throwBadAlloc("the arena's block size overflows");
            }
            addChunk(bytes + alignment);
            pad = padding(next_, alignment);
        }
        std::byte* const p = next_ + pad;
        next_ = p + bytes;
        available_ -= pad + bytes;
        return p;
    }

    // Bytes left in the current chunk.
    [[nodiscard]] std::size_t available() const noexcept { return available_; }

    // Room for count values of T, left uninitialized (T is trivial).
    template <class T>
    T* allocateArray(std::size_t count)
    {
        if (count > SIZE_MAX / sizeof(T)) {
            throwBadAlloc("the arena's array size overflows");
        }
        return static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
    }

private:
    struct Chunk {
        Chunk* previous;
    };

    // Bytes to skip from p to the next multiple of alignment, a power of two.
    // A mask, not a remainder: this runs for every node, often out of line,
    // where a remainder by a run-time alignment is two divisions.
    static std::size_t padding(const std::byte* p, std::size_t alignment) noexcept
    {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        return narrowTo<std::size_t>((std::uintptr_t {0} - address) & (alignment - 1));
    }

    void addChunk(std::size_t minimumBytes)
    {
        const std::size_t bytes = minimumBytes > nextChunkBytes_ ? minimumBytes : nextChunkBytes_;
        void* const raw = ::operator new(sizeof(Chunk) + bytes); // may throw; nothing to undo
        chunks_ = ::new (raw) Chunk {chunks_};
        next_ = static_cast<std::byte*>(raw) + sizeof(Chunk);
        available_ = bytes;
        nextChunkBytes_ = bytes <= SIZE_MAX / 4 ? 2 * bytes : bytes;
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
        if (n > SIZE_MAX / elementBytes) {
            throwBadAlloc("the arena's node count overflows");
        }
        return static_cast<T*>(arena_->allocate(n * elementBytes, alignof(T)));
    }

    void deallocate(T* /*p*/, std::size_t /*n*/) noexcept { }

    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept
    {
        return arena_ == other.arena_;
    }
    template <class U>
    bool operator!=(const ArenaAllocator<U>& other) const noexcept
    {
        return arena_ != other.arena_;
    }

private:
    template <class U>
    friend class ArenaAllocator;

    // The containers rebind to their nodes and to bucket pointers: for the
    // latter T is a pointer, and its own size is the one wanted.
    static constexpr std::size_t elementBytes = sizeof(T); // NOLINT(bugprone-sizeof-expression)

    MonotonicArena* arena_;
};

// The bytes of one node of a std::unordered_set of ids, to size the arena's
// first chunk: two words in libstdc++, a link and the id, as it caches no
// hash code for a noexcept hash of ints; three elsewhere, as in libc++ (a
// link, the hash code and the id) and in MSVC's library (two links and the
// id). A figure too small would cost an update a second chunk, which the
// allocation test would see on the libraries it runs on.
#if defined(__GLIBCXX__)
inline constexpr std::size_t setNodeBytes = 2 * sizeof(void*);
#else
inline constexpr std::size_t setNodeBytes = 3 * sizeof(void*);
#endif

// Bucket pointers that a set takes per element, with the arrays that its
// rehashes left in the arena: a set reserved up front takes one array of about
// one bucket an element; one grown by doubling up to four, counting the
// arrays it outgrew.
inline constexpr std::size_t reservedBucketsPerElement = 1;
inline constexpr std::size_t grownBucketsPerElement = 4;

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
