// The passes of AttackBoostFixed::updateBoost and the choice between them.
//
// Three paths give the same list:
// - scan: linear scans, for small lists, where a scan of a few cache lines is
//   cheaper than building any set, and nothing is allocated;
// - identity hash: the two sets of the standard library with the identity hash,
//   under a chain watch that rebuilds either set with the keyed hash once its
//   operations walk long chains;
// - keyed hash: the same passes with both sets keyed from the start.
// Every path appends the additions at the tail first and then removes with one
// stable compaction that cannot fail, so an exception leaves the old entries
// untouched and the update can put the list back with a truncation.
#pragma once

#include "arena.hpp"
#include "chain_watch.hpp"
#include "id_hash.hpp"
#include "id_set.hpp"
#include <membership/detail/language.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace attack_boost_v1_1::detail {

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

// Keeps, in order, the entries before listedBefore for which keep(id) holds,
// and every entry after it: the same list as erasing the others one by one,
// in one pass and without allocating.
template <class Keep>
void compact(Ids& list, std::size_t listedBefore, Keep keep)
{
    const auto appended = list.begin() + static_cast<std::ptrdiff_t>(listedBefore);
    list.erase(
        std::remove_if(list.begin(), appended, [&keep](std::int32_t id) { return !keep(id); }),
        appended);
}

// Whether ids holds id. The search starts at ids[from], runs to the end, and
// then goes on from the start: the same answer as a plain scan, but ids that
// are looked up in the order they are stored, as a frame's candidates usually
// come in the order of last frame's list, are found at once. On a match, from
// moves past it.
inline bool containsFrom(const Ids& ids, std::size_t& from, std::int32_t id) noexcept
{
    const auto start = ids.begin() + static_cast<std::ptrdiff_t>(from);
    auto found = std::find(start, ids.end(), id);
    if (found == ids.end()) {
        found = std::find(ids.begin(), start, id);
        if (found == start) {
            return false;
        }
    }
    from = static_cast<std::size_t>(found - ids.begin()) + 1;
    return true;
}

// Candidates must not be the list itself.
inline void scanPasses(Ids& list, const Ids& candidates)
{
    const std::size_t listedBefore = list.size();
    // The search covers the entries appended so far, so a repeated candidate
    // is appended once. A full list grows once, to hold every candidate still
    // to come, rather than doubling again and again from a small size.
    std::size_t listFrom = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::int32_t id = candidates[i];
        if (!containsFrom(list, listFrom, id)) {
            if (list.size() == list.capacity()) {
                list.reserve(list.size() + candidates.size() - i);
            }
            list.push_back(id);
        }
    }
    // Entries appended above are candidates by construction: only the old ones
    // are looked up.
    std::size_t candidateFrom = 0;
    compact(list, listedBefore, [&candidates, &candidateFrom](std::int32_t id) {
        return containsFrom(candidates, candidateFrom, id);
    });
}

// The loops of the hash paths, one block of operations at a time. They take
// the sets with their own types, and stay out of line: inlined next to the
// watches, they compiled to code that ran up to 30% slower on honest ids.

template <class Set>
ATTACK_BOOST_NOINLINE void insertBlock(Set& set, const std::int32_t* ids, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        set.insert(ids[i]);
    }
}

// Inserting an appended id into currentSet keeps a repeated candidate from
// being appended twice. ids must not point into the list.
template <class CandidateSet, class CurrentSet>
ATTACK_BOOST_NOINLINE void addBlock(CandidateSet& candidateSet, CurrentSet& currentSet,
    const std::int32_t* ids, std::size_t count, Ids& list)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t id = ids[i];
        candidateSet.insert(id);
        if (currentSet.insert(id).second) {
            list.push_back(id);
        }
    }
}

// Moves the entries of [first, last) that are candidates down to kept and on,
// in order; returns where the next one goes.
template <class CandidateSet>
ATTACK_BOOST_NOINLINE std::size_t compactBlock(const CandidateSet& candidateSet,
    std::int32_t* entries, std::size_t first, std::size_t last, std::size_t kept)
{
    for (std::size_t i = first; i < last; ++i) {
        const std::int32_t id = entries[i];
        if (candidateSet.count(id) != 0) {
            entries[kept++] = id;
        }
    }
    return kept;
}

// The two passes over two plain sets, given candidateSet empty and reserved
// for the candidates and currentSet holding the ids of the list, unwatched:
// for the benchmark, to run the very same loops on other sets, and for tests.
// Candidates must not be the list itself.
template <class Set>
void addAndCompact(Ids& list, const Ids& candidates, Set& candidateSet, Set& currentSet)
{
    const std::size_t listedBefore = list.size();
    addBlock(candidateSet, currentSet, candidates.data(), candidates.size(), list);
    const std::size_t kept = compactBlock(candidateSet, list.data(), 0, listedBefore, 0);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept),
        list.begin() + static_cast<std::ptrdiff_t>(listedBefore));
}

// The same passes over two IdSets, a block at a time, each set watched: before
// and after every block its watch looks at the chain of one of the block's
// ids (chain_watch.hpp), and may have the set rebuilt keyed before the next.
template <class KeyEqual>
void hashPasses(Ids& list, const Ids& candidates, bool keyed, PathReport* report)
{
    using Set = IdSet<KeyEqual>;

    // Declared before the sets, so it outlives them. Sized for the up to
    // 2C + B elements that both sets hold in the end.
    MonotonicArena arena(arenaBytesPerElement * (2 * candidates.size() + list.size() + 1));
    const ArenaAllocator<std::int32_t> allocator(arena);

    // Reserved so that it never rehashes while the candidates go in.
    Set candidateSet(allocator, keyed);
    candidateSet.reserve(candidates.size());
    // Grown by the set's own policy, without a size hint; declared after
    // candidateSet, so it is released first.
    Set currentSet(allocator, keyed);

    const std::uint64_t budget = chainBudget(candidates.size(), list.size());
    ChainWatch candidateWatch(candidateSet, budget);
    ChainWatch currentWatch(currentSet, budget);
    SampleRandom random(keyed ? 1 : nextSamplingSeed());

    // Runs block(first, count) over [0, total) a block at a time; ids[i] is
    // the id that operation i is for, read before its block runs, which may
    // overwrite it. A block that inserts into currentSet ends with the insert
    // that may make it rehash, so that the next block's first operation is
    // looked at in the new buckets.
    const auto inBlocks = [&random](const std::int32_t* ids, std::size_t total, auto&& room,
                              auto&& before, auto&& block, auto&& after) {
        for (std::size_t first = 0; first < total;) {
            const std::size_t count = std::min({watchBlock, total - first, room() + 1});
            before(ids[first]);
            const std::int32_t sampled = ids[first + random.below(count)];
            block(first, count);
            after(sampled, count);
            first += count;
        }
    };
    const auto currentRoom = [&currentSet] { return currentSet.roomBeforeRehash(); };

    inBlocks(
        list.data(), list.size(), currentRoom,
        [&](std::int32_t id) { currentWatch.beforeBlock(currentSet, id); },
        [&](std::size_t first, std::size_t count) {
            currentSet.visit(
                [&](auto& current) { insertBlock(current, list.data() + first, count); });
        },
        [&](std::int32_t id, std::size_t count) {
            currentWatch.afterBlock(currentSet, id, count);
        });

    const std::size_t listedBefore = list.size();
    inBlocks(
        candidates.data(), candidates.size(), currentRoom,
        [&](std::int32_t id) {
            candidateWatch.beforeBlock(candidateSet, id);
            currentWatch.beforeBlock(currentSet, id);
        },
        [&](std::size_t first, std::size_t count) {
            candidateSet.visit([&](auto& candidate) {
                currentSet.visit([&](auto& current) {
                    addBlock(candidate, current, candidates.data() + first, count, list);
                });
            });
        },
        [&](std::int32_t id, std::size_t count) {
            candidateWatch.afterBlock(candidateSet, id, count);
            currentWatch.afterBlock(currentSet, id, count);
        });

    // One stable compaction keeps the old entries that are candidates, in
    // order: the same list as erasing the others one by one, in one pass and
    // without allocating. The appended entries are candidates by construction.
    std::size_t kept = 0;
    inBlocks(
        list.data(), listedBefore, [] { return watchBlock; },
        [&](std::int32_t id) { candidateWatch.beforeBlock(candidateSet, id); },
        [&](std::size_t first, std::size_t count) {
            kept = candidateSet.visit([&](const auto& candidate) {
                return compactBlock(candidate, list.data(), first, first + count, kept);
            });
        },
        [&](std::int32_t id, std::size_t count) {
            candidateWatch.afterBlock(candidateSet, id, count);
        });
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept),
        list.begin() + static_cast<std::ptrdiff_t>(listedBefore));

    if (report != nullptr) {
        report->candidateSetRekeyed = !keyed && candidateSet.keyed();
        report->currentSetRekeyed = !keyed && currentSet.keyed();
    }
}

// Truncates the list back to its old length unless dismissed: the additions
// stand at the tail, and nothing that can fail runs after the compaction starts.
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
// is as it was before the call.
template <class KeyEqual = std::equal_to<std::int32_t>>
void update(Ids& list, const Ids& candidates, Path path, PathReport* report = nullptr)
{
    if (report != nullptr) {
        *report = PathReport {path};
    }
    // Every entry is a candidate and every candidate is listed: nothing changes.
    if (&candidates == &list) {
        return;
    }
    RestoreOnUnwind restore(list);
    if (path == Path::scan) {
        scanPasses(list, candidates);
    } else {
        hashPasses<KeyEqual>(list, candidates, path == Path::keyedHash, report);
    }
    restore.dismiss();
}

inline void update(Ids& list, const Ids& candidates)
{
    update(list, candidates, choosePath(candidates.size(), list.size()));
}

} // namespace attack_boost_v1_1::detail
