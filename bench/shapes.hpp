// Benchmark inputs: a list and a candidate list of N ids each, in a few shapes:
// honest ones, as games hand out ids, and ids crafted to share a bucket.
#pragma once

#include "../tests/fixtures.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace shapes {

using Ids = std::vector<std::int32_t>;

struct Input {
    Ids list;
    Ids candidates;
};

// count ids from first upwards.
inline Ids iota(std::int32_t first, std::int32_t count)
{
    return fixtures::iota(first, first + count - 1);
}

using fixtures::concat;

// The self-check's shape: the first half of the list kept, the second half
// replaced by new ids.
inline Input selfCheck(std::int32_t n)
{
    return {iota(1, n), concat(iota(1, n / 2), iota(n + 1, n - n / 2))};
}

// Nothing in common: every entry is removed and every candidate is new.
inline Input disjoint(std::int32_t n) { return {iota(1, n), iota(n + 1, n)}; }

// The steady state: the candidates are the list, nothing changes.
inline Input unchanged(std::int32_t n) { return {iota(1, n), iota(1, n)}; }

// The front half of the list removed, the back half kept, new ids appended:
// every removal shifts what follows it.
inline Input frontRemovals(std::int32_t n)
{
    return {iota(1, n), concat(iota(n / 2 + 1, n - n / 2), iota(n + 1, n / 2))};
}

// About 16 copies of each id on both sides, half the ids shared.
inline Input duplicates(std::int32_t n)
{
    std::mt19937 engine(7);
    const std::int32_t distinct = std::max(1, n / 16);
    std::uniform_int_distribution<std::int32_t> pick(0, distinct - 1);
    Input input {Ids(static_cast<std::size_t>(n)), Ids(static_cast<std::size_t>(n))};
    for (std::int32_t& id : input.list) {
        id = pick(engine);
    }
    for (std::int32_t& id : input.candidates) {
        id = pick(engine) + distinct / 2;
    }
    return input;
}

// Ids drawn over the whole 32-bit range; the candidates are a shuffled half of
// the list and as many fresh ids.
inline Input random(std::int32_t n)
{
    std::mt19937 engine(11);
    std::uniform_int_distribution<std::int32_t> pick(INT32_MIN, INT32_MAX);
    Input input {Ids(static_cast<std::size_t>(n)), {}};
    for (std::int32_t& id : input.list) {
        id = pick(engine);
    }
    input.candidates.assign(input.list.begin(), input.list.begin() + n / 2);
    while (input.candidates.size() < static_cast<std::size_t>(n)) {
        input.candidates.push_back(pick(engine));
    }
    std::shuffle(input.candidates.begin(), input.candidates.end(), engine);
    return input;
}

// A new user's first update: an empty list, N new candidates.
inline Input fromEmpty(std::int32_t n) { return {{}, iota(1, n)}; }

// A frame in which one unit of N leaves and another enters.
inline Input oneChanged(std::int32_t n)
{
    Input input {iota(1, n), iota(1, n)};
    input.candidates[static_cast<std::size_t>(n / 2)] = n + 1;
    return input;
}

// Crafted ids (tests/fixtures.hpp says how they collide).

// The list and the candidates in one bucket of the candidate set.
inline Input collidingCandidates(std::int32_t n)
{
    const Ids ids = fixtures::collidingInReservedSet(n);
    return {ids, ids};
}

// The list in one bucket of the current set once it has grown to hold them;
// half of it kept, as in the self-check's shape.
inline Input collidingList(std::int32_t n)
{
    Input input {fixtures::collidingInGrownSet(n), {}};
    // The new ids are below the bucket count, so none shares the list's buckets.
    input.candidates.assign(input.list.begin(), input.list.begin() + n / 2);
    input.candidates = concat(std::move(input.candidates), iota(1, n - n / 2));
    return input;
}

// 16 of the candidates in one bucket of the candidate set, and the listed ids,
// none a candidate, in the same bucket as far as 32-bit ids allow: each such
// look-up of the removal pass walks the 16-long chain, as long as the chain
// watch lets any one reading be, so it is the budget that stops them.
inline Input collidingLookups(std::int32_t n)
{
    const Ids chain = fixtures::collidingInReservedSet(n);
    const std::int32_t m = chain.front();
    const std::int32_t shared = std::min(n, 16);
    Input input {fixtures::sharingBuckets(m, shared + n), {}};
    input.list.erase(input.list.begin(), input.list.begin() + shared);
    input.candidates.assign(chain.begin(), chain.begin() + shared);
    // The other candidates are below m, so none shares the listed ids' bucket.
    input.candidates = concat(std::move(input.candidates), iota(1, n - shared));
    return input;
}

// The list timed to the current set's rehashes: the last N / 16 insertions
// before each share a bucket of the table they go into. The self-check's
// shape: half of it kept, as many new honest ids.
inline Input rehashTimed(std::int32_t n)
{
    Input input {fixtures::rehashTimed(n, std::max(1, n / 16)), {}};
    input.candidates.assign(input.list.begin(), input.list.begin() + n / 2);
    input.candidates = concat(std::move(input.candidates), iota(-n, n - n / 2));
    return input;
}

// Crafted against FrameUpdater's table (tests/fixtures.hpp): B = C = N, so
// that whoever picks the ids knows the table's size.

// Multiples of the table's size, wrapping at 2^32 into the next slot: a slot
// or a few under the identity, until the bits above are folded in. The
// self-check's shape: half kept, as many new.
inline Input collidingTable(std::int32_t n)
{
    const std::uint64_t size = std::uint64_t {1}
        << fixtures::frameTableBits(2 * static_cast<std::size_t>(n));
    const auto multiple = [size](std::int32_t k) {
        const std::uint64_t value = static_cast<std::uint64_t>(k) * size;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value + (value >> 32U)));
    };
    Input input;
    for (std::int32_t k = 1; k <= n; ++k) {
        input.list.push_back(multiple(k));
    }
    input.candidates.assign(input.list.begin(), input.list.begin() + n / 2);
    for (std::int32_t k = n + 1; k <= n + n - n / 2; ++k) {
        input.candidates.push_back(multiple(k));
    }
    return input;
}

// Ids that collide with and without the fold, until the table goes keyed.
inline Input collidingFolded(std::int32_t n)
{
    const Ids ids = fixtures::collidingInFrameTable(
        fixtures::frameTableBits(2 * static_cast<std::size_t>(n)), n + n - n / 2);
    Input input {Ids(ids.begin(), ids.begin() + n), Ids(ids.begin(), ids.begin() + n / 2)};
    input.candidates.insert(input.candidates.end(), ids.begin() + n, ids.end());
    return input;
}

// Aimed at the table's rotation: multiples of 2^16 where it samples, ids that
// share one index once rotated everywhere else (tests/fixtures.hpp). Half of
// the list kept, as many new.
inline Input collidingRotation(std::int32_t n)
{
    const auto size = static_cast<std::size_t>(n);
    Input input {fixtures::aimedAtTheRotation(size, 0), {}};
    input.candidates.assign(input.list.begin(), input.list.begin() + n / 2);
    input.candidates = concat(std::move(input.candidates),
        fixtures::aimedAtTheRotation(size - size / 2, static_cast<std::uint32_t>(n)));
    return input;
}

struct Shape {
    std::string name;
    Input (*make)(std::int32_t n);
    std::int32_t maxN; // beyond this the shape is not run
};

// The benchmark runs crafted shapes up to here, where the scan-based baseline
// and release 1.0 take about a second; bench/compare.cpp goes further.
constexpr std::int32_t craftedMaxN = 32768;

inline const std::vector<Shape>& all()
{
    static const std::vector<Shape> list {
        {"self_check", selfCheck, INT32_MAX},
        {"disjoint", disjoint, INT32_MAX},
        {"unchanged", unchanged, INT32_MAX},
        {"from_empty", fromEmpty, INT32_MAX},
        {"one_changed", oneChanged, INT32_MAX},
        {"front_removals", frontRemovals, INT32_MAX},
        {"duplicates", duplicates, INT32_MAX},
        {"random", random, INT32_MAX},
        {"colliding_candidates", collidingCandidates, craftedMaxN},
        {"colliding_list", collidingList, craftedMaxN},
        {"colliding_lookups", collidingLookups, craftedMaxN},
        {"colliding_rehash_timed", rehashTimed, craftedMaxN},
        {"colliding_table", collidingTable, craftedMaxN},
        {"colliding_folded", collidingFolded, craftedMaxN},
        {"colliding_rotation", collidingRotation, craftedMaxN},
    };
    return list;
}

// The bucket counts, between 1,000 and 50,000, of a std::unordered_set of
// ids grown one insertion at a time, as the current set is: libstdc++'s and
// libc++'s. At N equal to one of them the set is exactly full.
inline const std::vector<std::int32_t>& sweepBucketCounts()
{
    static const std::vector<std::int32_t> counts {
        1109, 1597, 2357, 3203, 5087, 6421, 10273, 12853, 20753, 25717, 42043};
    return counts;
}

// The shapes crafted to collide are the ones named colliding_*.
inline bool isCrafted(const Shape& shape) { return shape.name.rfind("colliding", 0) == 0; }

// The k-th different update of a shape: its input with every id moved by k
// times 3N (wrapping as 32-bit ids do), so that each is new to a table or a
// set while its shape, and so the work it asks, stays the same.
inline Input moved(const Input& base, std::int32_t n, int k)
{
    const auto by = static_cast<std::uint32_t>(k) * 3U * static_cast<std::uint32_t>(n);
    Input input = base;
    for (Ids* ids : {&input.list, &input.candidates}) {
        for (std::int32_t& id : *ids) {
            id = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + by);
        }
    }
    return input;
}

// The different updates of one shape that a benchmark steps through, one per
// timing (moved()). Timed over and over, one update lets the branch predictor
// learn its course, as a game's frames, each a new update, do not. Crafted
// ids are aimed at one table or set size, which moving them would undo: they
// stay one update. Eight updates up to 65,536 ids, two above, where they no
// longer fit the cache anyway.
inline std::vector<Input> variants(const Shape& shape, std::int32_t n)
{
    const Input base = shape.make(n);
    const int count = isCrafted(shape) ? 1 : (n <= 65536 ? 8 : 2);
    std::vector<Input> inputs;
    inputs.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        inputs.push_back(moved(base, n, k));
    }
    return inputs;
}

// The shapes of all() that are crafted, or that are not, in their order.
inline std::vector<Shape> selected(bool crafted)
{
    std::vector<Shape> list;
    for (const Shape& shape : all()) {
        if (isCrafted(shape) == crafted) {
            list.push_back(shape);
        }
    }
    return list;
}

inline std::vector<Shape> crafted() { return selected(true); }
inline std::vector<Shape> honest() { return selected(false); }

} // namespace shapes
