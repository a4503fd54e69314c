// The hash-based updater as released in 1.0.0, kept unchanged but for its
// names, so that the benchmark can time today's AttackBoostFixed against it in
// one process: the "previous" updater of bench_update.
// AttackBoostFixed: the hash-based attack-boost membership updater, a drop-in
// replacement for AttackBoostDefective that gives the same list, entry for
// entry and in the same order, for every input.
//
// Contract: after updateBoost(candidates) the list holds, first, every entry it
// held before whose id occurs in candidates, in its old order and with its old
// number of copies; then every candidate id that was not listed before, once
// each, in the order of its first occurrence in candidates.
//
// Cost: O(C + B) expected set operations for C candidates and B listed units,
// plus one pass over the list to compact it.
//
// Memory: both sets are std::unordered_set<std::int32_t> with the standard
// hash, equality and load factor, whose nodes and bucket arrays come from one
// arena that lives for the call. A node is a few bytes, and taking each from
// the global heap would cost more than the hashing itself. With the arena, one
// update makes a small, constant number of heap allocations (the arena's
// chunks, usually one, and any growth of the list), and frees them at once.
//
// Failure: an allocation failure propagates as std::bad_alloc; the sets and the
// arena are released, and the list keeps the additions done before it (removals
// happen in a final pass that does not allocate). One thread at a time per object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

namespace attack_boost_v1::detail {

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
                throw std::bad_alloc();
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
            throw std::bad_array_new_length();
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

using IdSet = std::unordered_set<std::int32_t, std::hash<std::int32_t>, std::equal_to<std::int32_t>,
    ArenaAllocator<std::int32_t>>;

// Roughly what libstdc++'s sets take per element, a node and its share of the
// bucket arrays with rehashes included: 20 to 35 bytes, measured.
inline constexpr std::size_t arenaBytesPerElement = 32;

// The two passes of the update, given candidateSet empty and reserved for the
// candidates and currentSet holding the ids of the list. A template over the
// set type so that the benchmark can run the very same passes on other sets.
template <class Set>
void addAndCompact(std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates,
    Set& candidateSet, Set& currentSet)
{
    const std::size_t listedBefore = list.size();

    // Inserting an appended id into currentSet keeps a repeated candidate
    // from being appended twice. Candidates may be this very list, so it is
    // indexed, its length re-read every round.
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::int32_t id = candidates[i];
        candidateSet.insert(id);
        if (currentSet.insert(id).second) {
            list.push_back(id);
        }
    }

    // One stable compaction keeps the entries that are candidates, in order:
    // the same list as erasing the others one by one, in O(B). Only the
    // entries listed before the call are tested: those appended above are
    // candidates by construction, and slide down unchanged.
    const auto appended = list.begin() + static_cast<std::ptrdiff_t>(listedBefore);
    const auto kept = std::remove_if(list.begin(), appended,
        [&candidateSet](std::int32_t id) { return !candidateSet.contains(id); });
    list.erase(kept, appended);
}

} // namespace attack_boost_v1::detail

class AttackBoostFixedV1 {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        using attack_boost_v1::detail::IdSet;

        // Declared before the sets, so it outlives them. Sized for the up to
        // 2C + B elements that both sets hold in the end.
        attack_boost_v1::detail::MonotonicArena arena(attack_boost_v1::detail::arenaBytesPerElement
            * (2 * candidates.size() + currentAttackBoostUnits.size() + 1));
        const attack_boost_v1::detail::ArenaAllocator<std::int32_t> allocator(arena);

        // Reserved so that it never rehashes while the candidates go in.
        IdSet candidateSet(0, IdSet::hasher(), IdSet::key_equal(), allocator);
        candidateSet.reserve(candidates.size());
        // Built from the list without a size hint; declared after candidateSet,
        // so it is released first.
        IdSet currentSet(currentAttackBoostUnits.begin(), currentAttackBoostUnits.end(), 0,
            IdSet::hasher(), IdSet::key_equal(), allocator);

        attack_boost_v1::detail::addAndCompact(
            currentAttackBoostUnits, candidates, candidateSet, currentSet);
    }
};
