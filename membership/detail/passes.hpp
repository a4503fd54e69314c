// The passes of AttackBoostFixed::updateBoost and the choice between them.
//
// Three paths give the same list:
// - scan: linear scans, for small lists, where a scan of a few cache lines is
//   cheaper than building any set, and nothing is allocated;
// - identity hash: the two sets of the standard library with std::hash (the
//   identity in libstdc++ and libc++), under a chain watch that rebuilds
//   either set with the keyed hash once its operations walk long chains;
// - keyed hash: the same passes with both sets keyed from the start.
// Strong guarantee, capacity and data() included. The scan appends at the tail,
// grows the list at most once, and then removes with one stable compaction that
// cannot fail, so a failure leaves the old entries in place and a truncation
// puts the list back. The hash paths stage the new list in their arena and
// write it into the list at the end, after growing it if it must grow: that
// growth is the last step that can fail, and it either happens whole or not.
#pragma once

#include "arena.hpp"
#include "chain_watch.hpp"
#include "id_hash.hpp"
#include "id_set.hpp"
#include "language.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

using Ids = std::vector<std::int32_t>;

enum class Path { scan, identityHash, keyedHash };

// The scan path is taken while its worst case, C * (2B + C) comparisons, is
// at most 64 comparisons per set operation that the hash paths would make,
// 2C + B. A comparison costs a fraction of a nanosecond, a set operation
// several, plus the arena. Measured here, the two paths cross near that line
// on the scan's worst shapes (disjoint ids, or candidates in reverse order:
// at C = B = 64, and at C = 32 with B = 2,000 or 100,000, within 15% either
// way), and well inside it the scan wins: at C = 8, B = 2,000 it takes a third
// of the time. The line admits every C, B <= 64, so small updates allocate
// nothing, and every B while C <= 32.
inline constexpr std::uint64_t scanComparisonsPerSetOperation = 64;

constexpr Path choosePath(std::size_t candidates, std::size_t listed) noexcept
{
    const std::uint64_t c = candidates;
    const std::uint64_t b = listed;
    // Past 2 * 64 candidates the scan loses whatever B is; the test also keeps
    // the product below from overflowing.
    if (c > 2 * scanComparisonsPerSetOperation) {
        return Path::identityHash;
    }
    return c * (2 * b + c) <= scanComparisonsPerSetOperation * (2 * c + b) ? Path::scan
                                                                           : Path::identityHash;
}

// What an update did, for tests.
struct PathReport {
    Path path = Path::scan;
    bool candidateSetRekeyed = false;
    bool currentSetRekeyed = false;
};

// Called by the hash passes before each operation on a set, with the standard
// set itself and the id: a way for tests to measure the work that the
// operations do. The default measures nothing and compiles to nothing.
struct NoMeter {
    template <class StdSet>
    void operator()(const StdSet& /*set*/, std::int32_t /*id*/) const noexcept
    {
    }
};

// The index of the first id in ids[0, size), or size. Four entries a round,
// as libstdc++'s std::find does: the same loop on every standard library, and
// one whose code does not depend on the caller it is inlined into.
inline std::size_t findId(const std::int32_t* ids, std::size_t size, std::int32_t id) noexcept
{
    std::size_t k = 0;
    for (; k + 4 <= size; k += 4) {
        if (ids[k] == id) {
            return k;
        }
        if (ids[k + 1] == id) {
            return k + 1;
        }
        if (ids[k + 2] == id) {
            return k + 2;
        }
        if (ids[k + 3] == id) {
            return k + 3;
        }
    }
    for (; k < size; ++k) {
        if (ids[k] == id) {
            return k;
        }
    }
    return size;
}

// Whether ids[0, size) holds id. ids[from] is tried first, then the whole
// range from the start: the same answer as a plain scan, at one comparison
// more, but ids that are looked up in the order they are stored, as a frame's
// candidates usually come in the order of last frame's list, are found at
// once. On a match, from moves past it.
inline bool containsFrom(
    const std::int32_t* ids, std::size_t size, std::size_t& from, std::int32_t id) noexcept
{
    if (from < size && ids[from] == id) {
        ++from;
        return true;
    }
    const std::size_t found = findId(ids, size, id);
    if (found == size) {
        return false;
    }
    from = found + 1;
    return true;
}

// Candidates must not be the list itself.
inline void scanPasses(Ids& list, const Ids& candidates)
{
    const std::size_t listedBefore = list.size();
    const std::int32_t* const candidateIds = candidates.data();
    const std::size_t c = candidates.size();
    // The search covers the entries appended so far, so a repeated candidate
    // is appended once. A full list grows once, to hold every candidate still
    // to come, rather than doubling again and again from a small size.
    std::size_t listFrom = 0;
    for (std::size_t i = 0; i < c; ++i) {
        const std::int32_t id = candidateIds[i];
        if (!containsFrom(list.data(), list.size(), listFrom, id)) {
            if (list.size() == list.capacity()) {
                list.reserve(list.size() + c - i);
            }
            list.push_back(id);
        }
    }
    // One stable compaction keeps the old entries that are candidates, in
    // order, and moves the appended ones, candidates by construction, after
    // them: the same list as erasing the others one by one, in one pass and
    // without allocating.
    // Copies of an id often stand together: the answer for the previous
    // entry is kept.
    std::int32_t* const entries = list.data();
    std::size_t candidateFrom = 0;
    std::size_t kept = 0;
    bool keep = false;
    for (std::size_t j = 0; j < listedBefore; ++j) {
        const std::int32_t id = entries[j];
        if (j == 0 || id != entries[j - 1]) { // entries[j - 1] is not yet overwritten
            keep = containsFrom(candidateIds, c, candidateFrom, id);
        }
        if (keep) {
            entries[kept++] = id;
        }
    }
    if (kept != listedBefore) {
        const std::size_t appended = list.size() - listedBefore;
        std::copy(entries + listedBefore, entries + listedBefore + appended, entries + kept);
        list.resize(kept + appended);
    }
}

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
        list.reserve(std::max(size, std::min(2 * list.capacity(), list.max_size())));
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
    addBlock<false>(candidateSet, currentSet, candidates.data(), candidates.size(),
        std::numeric_limits<std::size_t>::max(), addedEnd, meter);
    std::int32_t* const kept = added + candidates.size();
    const std::int32_t* const keptEnd
        = keepBlock(candidateSet, list.data(), list.size(), kept, meter);
    commit(list, kept, static_cast<std::size_t>(keptEnd - kept), added,
        static_cast<std::size_t>(addedEnd - added));
}

// The arena's first chunk: both sets' nodes and bucket arrays, as the
// standard library lays them out, and the staged list, so that an update on
// honest ids takes one chunk from the heap.
template <class KeyEqual>
std::size_t arenaBytes(std::size_t candidates, std::size_t listed, bool keyed)
{
    const std::size_t node = keyed
        ? nodeBytes<KeyedIdHash, KeyEqual>(KeyedIdHash(secretKey()))
        : nodeBytes<std::hash<std::int32_t>, KeyEqual>(std::hash<std::int32_t>());
    const std::size_t bucket = sizeof(void*);
    const std::size_t candidateSet = candidates * (node + reservedBucketsPerElement * bucket);
    // The current set ends with at most the list's ids and the candidates'.
    const std::size_t currentSet = (listed + candidates) * (node + grownBucketsPerElement * bucket);
    const std::size_t staged = (listed + candidates) * sizeof(std::int32_t);
    return candidateSet + currentSet + staged + 256;
}

// The same passes over two IdSets, a block at a time, each set watched
// (chain_watch.hpp): after every block its watch reads the chain of one of the
// block's ids, and may have the set rebuilt keyed before the next. The list is
// read, and written only at the end.
template <class KeyEqual, class Meter>
void hashPasses(Ids& list, const Ids& candidates, bool keyed, PathReport* report, Meter& meter)
{
    using Set = IdSet<KeyEqual>;
    const std::size_t c = candidates.size();
    const std::size_t b = list.size();

    // Declared before the sets, so it outlives them.
    MonotonicArena arena(arenaBytes<KeyEqual>(c, b, keyed));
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
            const std::size_t count = std::min(watchBlock, total - first);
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

    if (report != nullptr) {
        report->candidateSetRekeyed = !keyed && candidateSet.keyed();
        report->currentSetRekeyed = !keyed && currentSet.keyed();
    }
}

// Truncates the list back to its old length unless dismissed: the scan's
// additions stand at the tail, and nothing that can fail runs after its
// compaction starts.
class RestoreOnUnwind {
public:
    explicit RestoreOnUnwind(Ids& list) noexcept
        : list_(&list)
        , size_(list.size())
    {
    }
    RestoreOnUnwind(const RestoreOnUnwind&) = delete;
    RestoreOnUnwind& operator=(const RestoreOnUnwind&) = delete;
    ~RestoreOnUnwind()
    {
        if (list_ != nullptr) {
            list_->resize(size_);
        }
    }
    void dismiss() noexcept { list_ = nullptr; }

private:
    Ids* list_;
    std::size_t size_;
};

// The update by the given path. Strong guarantee: if anything throws, the list
// is as it was before the call, its capacity and data() included.
template <class KeyEqual = std::equal_to<std::int32_t>, class Meter = NoMeter>
void update(Ids& list, const Ids& candidates, Path path, PathReport* report = nullptr,
    Meter meter = Meter())
{
    if (report != nullptr) {
        *report = PathReport {path};
    }
    // Every entry is a candidate and every candidate is listed: nothing changes.
    if (&candidates == &list) {
        return;
    }
    if (path == Path::scan) {
        RestoreOnUnwind restore(list);
        scanPasses(list, candidates);
        restore.dismiss();
    } else {
        hashPasses<KeyEqual>(list, candidates, path == Path::keyedHash, report, meter);
    }
}

inline void update(Ids& list, const Ids& candidates)
{
    update(list, candidates, choosePath(candidates.size(), list.size()));
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
