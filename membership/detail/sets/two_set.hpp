// The two-set hash passes: AttackBoostFixed's identity-hash and keyed-hash
// paths. The two sets of the standard library (id_set.hpp), their nodes and
// the staged new list in one per-call arena (arena.hpp), each set under a
// chain watch (chain_watch.hpp) that rebuilds it with the keyed hash
// (id_hash.hpp) once its operations walk long chains. The list is read, and
// written only at the end: growing it is the last step that can fail, so a
// failure leaves it as it was, its capacity and data() included.
#pragma once

#include "../id_hash.hpp"
#include "../language.hpp"
#include "arena.hpp"
#include "chain_watch.hpp"
#include "id_set.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

using Ids = std::vector<std::int32_t>;

// Called by the hash passes before each operation on a set, with the standard
// set itself and the id: a way for tests to measure the work that the
// operations do. The default measures nothing and compiles to nothing.
struct NoMeter {
    template <class StdSet>
    void operator()(const StdSet& /*set*/, std::int32_t /*id*/) const noexcept
    {
    }
};

// The loops of the hash paths, one block of operations at a time. They take
// the sets with their own types, and stay out of line: inlined next to the
// watches, they compiled to code that ran up to 30% slower on honest ids.
//
// The two that insert into a set come in two kinds. Unlimited, for a block of
// no more operations than the set has room for, so that it cannot rehash:
// nothing but the set's operations. Limited, for a nearly full set: they stop
// before the operation that would add an id beyond room, that is before the
// insertion that would make the set rehash, and return how many operations
// they ran. At room 0 they run the operations that find their id, and stop at
// the first that does not; the caller runs that one on its own.

template <bool limited, class Set, class Meter>
ATTACK_BOOST_NOINLINE std::size_t insertBlock(
    Set& set, const std::int32_t* ids, std::size_t count, std::size_t room, Meter& meter)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t id = ids[i];
        if constexpr (limited) {
            if (room == 0) {
                if (set.find(id) == set.end()) {
                    return i;
                }
                meter(set, id);
                continue;
            }
        }
        meter(set, id);
        if (set.insert(id).second) {
            --room;
        }
    }
    return count;
}

// Inserting an appended id into currentSet keeps a repeated candidate from
// being appended twice. The additions go to added, which moves past them.
template <bool limited, class CandidateSet, class CurrentSet, class Meter>
ATTACK_BOOST_NOINLINE std::size_t addBlock(CandidateSet& candidateSet, CurrentSet& currentSet,
    const std::int32_t* ids, std::size_t count, std::size_t room, std::int32_t*& added,
    Meter& meter)
{
    std::int32_t* out = added;
    std::size_t i = 0;
    for (; i < count; ++i) {
        const std::int32_t id = ids[i];
        if constexpr (limited) {
            if (room == 0) {
                if (currentSet.find(id) == currentSet.end()) {
                    break;
                }
                meter(candidateSet, id);
                candidateSet.insert(id);
                meter(currentSet, id);
                continue;
            }
        }
        meter(candidateSet, id);
        candidateSet.insert(id);
        meter(currentSet, id);
        if (currentSet.insert(id).second) {
            *out++ = id;
            --room;
        }
    }
    added = out;
    return i;
}

// Copies the entries of [entries, entries + count) that are candidates to
// kept and on, in order; returns where the next one goes.
template <class CandidateSet, class Meter>
ATTACK_BOOST_NOINLINE std::int32_t* keepBlock(const CandidateSet& candidateSet,
    const std::int32_t* entries, std::size_t count, std::int32_t* kept, Meter& meter)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t id = entries[i];
        meter(candidateSet, id);
        if (candidateSet.count(id) != 0) {
            *kept++ = id;
        }
    }
    return kept;
}

// Makes the list the kept entries followed by the additions. Growing the list
// is the one step that can fail, and it comes first: std::vector::reserve
// either succeeds or leaves the list as it was, and what follows, within the
// capacity, cannot fail. The list grows as push_back would grow it, at least
// doubling, so that a list that grows frame after frame seldom reallocates.
inline void commit(Ids& list, const std::int32_t* kept, std::size_t keptCount,
    const std::int32_t* added, std::size_t addedCount)
{
    const std::size_t size = keptCount + addedCount;
    if (size > list.capacity()) {
        const std::size_t doubled
            = list.capacity() <= list.max_size() / 2 ? 2 * list.capacity() : list.max_size();
        list.reserve(size > doubled ? size : doubled);
    }
    list.assign(kept, kept + keptCount);
    list.insert(list.end(), added, added + addedCount);
}

// The two passes over two plain sets, given candidateSet empty and reserved
// for the candidates and currentSet holding the ids of the list, unwatched:
// for the benchmark, to run the very same loops on other sets, and for tests.
// Candidates must not be the list itself.
template <class Set, class Meter = NoMeter>
void addAndCompact(
    Ids& list, const Ids& candidates, Set& candidateSet, Set& currentSet, Meter meter = Meter())
{
    std::vector<std::int32_t> staged(candidates.size() + list.size());
    std::int32_t* const added = staged.data();
    std::int32_t* addedEnd = added;
    addBlock<false>(
        candidateSet, currentSet, candidates.data(), candidates.size(), SIZE_MAX, addedEnd, meter);
    std::int32_t* const kept = added + candidates.size();
    const std::int32_t* const keptEnd
        = keepBlock(candidateSet, list.data(), list.size(), kept, meter);
    commit(list, kept, static_cast<std::size_t>(keptEnd - kept), added,
        static_cast<std::size_t>(addedEnd - added));
}

// The arena's first chunk: both sets' nodes and bucket arrays, as the
// standard library lays them out, and the staged list, so that an update on
// honest ids takes one chunk from the heap.
inline std::size_t arenaBytes(std::size_t candidates, std::size_t listed)
{
    const std::size_t bucket = sizeof(void*);
    const std::size_t candidateSet
        = candidates * (setNodeBytes + reservedBucketsPerElement * bucket);
    // The current set ends with at most the list's ids and the candidates'.
    const std::size_t currentSet
        = (listed + candidates) * (setNodeBytes + grownBucketsPerElement * bucket);
    const std::size_t staged = (listed + candidates) * sizeof(std::int32_t);
    return candidateSet + currentSet + staged + 256;
}

// Which sets an update rebuilt with the keyed hash.
struct Rekeyed {
    bool candidateSet = false;
    bool currentSet = false;
};

// The same passes over two IdSets, a block at a time, each set watched
// (chain_watch.hpp): after every block its watch reads the chain of one of the
// block's ids, and may have the set rebuilt keyed before the next. The list is
// read, and written only at the end.
template <class KeyEqual, class Meter>
Rekeyed hashPasses(Ids& list, const Ids& candidates, bool keyed, Meter& meter)
{
    using Set = IdSet<KeyEqual>;
    const std::size_t c = candidates.size();
    const std::size_t b = list.size();

    // Declared before the sets, so it outlives them.
    MonotonicArena arena(arenaBytes(c, b));
    const ArenaAllocator<std::int32_t> allocator(arena);
    auto* const added = arena.allocateArray<std::int32_t>(c);
    auto* const kept = arena.allocateArray<std::int32_t>(b);

    // Reserved so that it never rehashes while the candidates go in.
    Set candidateSet(allocator, keyed);
    candidateSet.reserve(c);
    // Grown by the set's own policy, without a size hint; declared after
    // candidateSet, so it is released first.
    Set currentSet(allocator, keyed);

    const std::uint64_t budget = chainBudget(c, b);
    ChainWatch candidateWatch(candidateSet, budget);
    ChainWatch currentWatch(currentSet, budget);
    SampleRandom random(keyed ? 1 : nextSamplingSeed());

    // Runs the operations for ids[0, total) a block at a time: block(first,
    // count, room) runs up to count of them from first and returns how many it
    // ran (insertBlock, addBlock), and read(id, n) reads the chain of one of
    // them, drawn at random, for all n. In the passes that insert into
    // currentSet, an insertion that makes it rehash runs alone, its chains
    // read before it, in the buckets that it walks.
    const auto inBlocks = [&random, &currentSet](const std::int32_t* ids, std::size_t total,
                              bool inserts, auto&& before, auto&& block, auto&& read) {
        for (std::size_t first = 0; first < total;) {
            before(ids[first]);
            const std::size_t count = total - first < watchBlock ? total - first : watchBlock;
            const std::size_t room = inserts ? currentSet.roomBeforeRehash() : count;
            if (room == 0 && !currentSet.contains(ids[first])) {
                read(ids[first], 1);
                block(first, 1, 1);
                ++first;
                continue;
            }
            const std::size_t done = block(first, count, room);
            read(ids[first + random.below(done)], done);
            first += done;
        }
    };

    inBlocks(
        list.data(), b, true, [&](std::int32_t id) { currentWatch.beforeBlock(currentSet, id); },
        [&](std::size_t first, std::size_t count, std::size_t room) {
            return currentSet.visit([&](auto& current) {
                return count <= room
                    ? insertBlock<false>(current, list.data() + first, count, room, meter)
                    : insertBlock<true>(current, list.data() + first, count, room, meter);
            });
        },
        [&](std::int32_t id, std::size_t n) { currentWatch.read(currentSet, id, n); });

    std::int32_t* addedEnd = added;
    inBlocks(
        candidates.data(), c, true,
        [&](std::int32_t id) {
            candidateWatch.beforeBlock(candidateSet, id);
            currentWatch.beforeBlock(currentSet, id);
        },
        [&](std::size_t first, std::size_t count, std::size_t room) {
            return candidateSet.visit([&](auto& candidate) {
                return currentSet.visit([&](auto& current) {
                    const std::int32_t* const ids = candidates.data() + first;
                    return count <= room
                        ? addBlock<false>(candidate, current, ids, count, room, addedEnd, meter)
                        : addBlock<true>(candidate, current, ids, count, room, addedEnd, meter);
                });
            });
        },
        [&](std::int32_t id, std::size_t n) {
            candidateWatch.read(candidateSet, id, n);
            currentWatch.read(currentSet, id, n);
        });

    // The old entries that are candidates, in order; the appended ones are
    // candidates by construction.
    std::int32_t* keptEnd = kept;
    inBlocks(
        list.data(), b, false,
        [&](std::int32_t id) { candidateWatch.beforeBlock(candidateSet, id); },
        [&](std::size_t first, std::size_t count, std::size_t /*room*/) {
            keptEnd = candidateSet.visit([&](const auto& candidate) {
                return keepBlock(candidate, list.data() + first, count, keptEnd, meter);
            });
            return count;
        },
        [&](std::int32_t id, std::size_t n) { candidateWatch.read(candidateSet, id, n); });

    commit(list, kept, static_cast<std::size_t>(keptEnd - kept), added,
        static_cast<std::size_t>(addedEnd - added));

    return {!keyed && candidateSet.keyed(), !keyed && currentSet.keyed()};
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
