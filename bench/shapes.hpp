// Benchmark inputs: a list and a candidate list of N ids each, in a few shapes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace shapes {

using Ids = std::vector<std::int32_t>;

struct Input {
    Ids list;
    Ids candidates;
};

inline Ids iota(std::int32_t first, std::int32_t count)
{
    Ids ids(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = first + static_cast<std::int32_t>(i);
    }
    return ids;
}

inline Ids concat(Ids a, const Ids& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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

// Adversarial ids for the standard set: multiples of the bucket count that the
// candidate set reserves for N, so std::hash<int>, which is the identity, sends
// them all to one bucket. The list and the candidates are the same ids, so
// every set operation walks one long chain. Needs N * buckets < 2^31.
inline Input colliding(std::int32_t n)
{
    std::unordered_set<std::int32_t> probe;
    probe.reserve(static_cast<std::size_t>(n));
    const auto buckets = static_cast<std::int32_t>(probe.bucket_count());
    Ids ids(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = static_cast<std::int32_t>(i + 1) * buckets;
    }
    return {ids, ids};
}

struct Shape {
    std::string name;
    Input (*make)(std::int32_t n);
    std::int32_t maxN; // beyond this the shape is not run
};

inline const std::vector<Shape>& all()
{
    static const std::vector<Shape> list {
        {"self_check", selfCheck, INT32_MAX},
        {"disjoint", disjoint, INT32_MAX},
        {"unchanged", unchanged, INT32_MAX},
        {"front_removals", frontRemovals, INT32_MAX},
        {"duplicates", duplicates, INT32_MAX},
        {"random", random, INT32_MAX},
        {"colliding", colliding, 16384},
    };
    return list;
}

} // namespace shapes
