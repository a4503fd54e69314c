// Id lists shared by the test binaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <unordered_set>
#include <vector>

namespace fixtures {

using Ids = std::vector<std::int32_t>;

// [first, first + 1, ..., last]; empty when last < first.
inline Ids iota(std::int32_t first, std::int32_t last)
{
    Ids ids(
        last < first ? 0 : static_cast<std::size_t>(static_cast<std::int64_t>(last) - first + 1));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

inline Ids concat(Ids a, const Ids& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// [m, 2m, ..., count * m].
inline Ids multiplesOf(std::int32_t m, std::int32_t count)
{
    Ids ids = iota(1, count);
    for (std::int32_t& id : ids) {
        id *= m;
    }
    return ids;
}

// The self-check's timing fixture: 2,000 listed, the first half kept and the
// second half replaced by 1,000 new ids.
inline Ids selfCheckList() { return iota(1, 2000); }
inline Ids selfCheckCandidates() { return concat(iota(1, 1000), iota(2001, 3000)); }

// Ids chosen to share one bucket of a standard set, which hashes an id to its
// own value and takes it modulo a prime bucket count: i * m for i = 1..n, with
// m the bucket count that the set has where the attack is aimed. Each needs
// n * m < 2^31.

// m: the bucket count of a set reserved for n elements, as the candidate set is.
inline Ids collidingInReservedSet(std::int32_t n)
{
    std::unordered_set<std::int32_t> probe;
    probe.reserve(static_cast<std::size_t>(n));
    return multiplesOf(static_cast<std::int32_t>(probe.bucket_count()), n);
}

// m: the bucket count of a set that n ids were inserted into one by one, as
// the current set is built from the list. Every id inserted after the set's
// last rehash walks one chain.
inline Ids collidingInGrownSet(std::int32_t n)
{
    std::unordered_set<std::int32_t> probe;
    for (std::int32_t id = 0; id < n; ++id) {
        probe.insert(id);
    }
    return multiplesOf(static_cast<std::int32_t>(probe.bucket_count()), n);
}

} // namespace fixtures
