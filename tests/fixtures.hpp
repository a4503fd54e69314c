// Id lists shared by the test binaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <unordered_set>
#include <vector>

namespace fixtures {

using Ids = std::vector<std::int32_t>;

// n ids drawn uniformly from [0, width] by engine, so that small widths give
// many copies of few ids.
inline Ids uniformIds(std::mt19937& engine, std::size_t n, std::int32_t width)
{
    std::uniform_int_distribution<std::int32_t> pick(0, width);
    Ids ids(n);
    for (std::int32_t& id : ids) {
        id = pick(engine);
    }
    return ids;
}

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

// [m, 2m, ..., count * m], wrapping at 2^32 as unsigned ids do.
inline Ids multiplesOf(std::int32_t m, std::int32_t count)
{
    Ids ids = iota(1, count);
    for (std::int32_t& id : ids) {
        id = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(id) * static_cast<std::uint32_t>(m));
    }
    return ids;
}

// The self-check's timing fixture: 2,000 listed, the first half kept and the
// second half replaced by 1,000 new ids.
inline Ids selfCheckList() { return iota(1, 2000); }
inline Ids selfCheckCandidates() { return concat(iota(1, 1000), iota(2001, 3000)); }

// Ids chosen to share buckets of a standard set. libstdc++ and libc++ hash an
// id to its own value, as a size_t, and take it modulo the bucket count (or
// mask it, for libc++'s powers of two), so ids congruent modulo the bucket
// count m share a bucket. sharingBuckets(m, count) gives m, 2m, 3m, ... below
// 2^31, then m + 1, 2m + 1, ..., and so on: as few buckets as non-negative
// 32-bit ids allow. (MSVC's library hashes with FNV-1a, and these do not
// collide there.)
inline Ids sharingBuckets(std::int32_t m, std::int32_t count)
{
    Ids ids;
    ids.reserve(static_cast<std::size_t>(count));
    for (std::int64_t residue = 0; static_cast<std::int32_t>(ids.size()) < count; ++residue) {
        for (std::int64_t id = m + residue;
             id <= INT32_MAX && static_cast<std::int32_t>(ids.size()) < count; id += m) {
            ids.push_back(static_cast<std::int32_t>(id));
        }
    }
    return ids;
}

// m: the bucket count of a set reserved for n elements, as the candidate set is.
inline Ids collidingInReservedSet(std::int32_t n)
{
    std::unordered_set<std::int32_t> probe;
    probe.reserve(static_cast<std::size_t>(n));
    return sharingBuckets(static_cast<std::int32_t>(probe.bucket_count()), n);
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
    return sharingBuckets(static_cast<std::int32_t>(probe.bucket_count()), n);
}

// A list timed to the current set's rehashes, as it grows from empty: the
// last `window` insertions before each rehash share one bucket of the table
// that they go into, and so walk a chain that grows with each, while every
// other id is honest. The next rehash spreads them, so a chain read after it
// sees nothing. The schedule of bucket counts is the standard library's own,
// followed here by a set of the same kind that takes the same insertions.
inline Ids rehashTimed(std::int32_t n, std::int32_t window)
{
    std::unordered_set<std::int32_t> probe;
    Ids ids;
    ids.reserve(static_cast<std::size_t>(n));
    std::int32_t honest = 1 << 30; // above every colliding id below
    std::size_t lastBuckets = 0;
    std::int64_t next = 0;
    while (static_cast<std::int32_t>(ids.size()) < n) {
        const std::size_t buckets = probe.bucket_count();
        const auto limit = static_cast<std::size_t>(
            static_cast<double>(buckets) * static_cast<double>(probe.max_load_factor()));
        const std::size_t room = limit > probe.size() ? limit - probe.size() : 0;
        std::int32_t id = honest;
        if (room >= 1 && room <= static_cast<std::size_t>(window)) {
            if (buckets != lastBuckets) {
                lastBuckets = buckets;
                next = static_cast<std::int64_t>(buckets);
            }
            id = static_cast<std::int32_t>(next);
            next += static_cast<std::int64_t>(buckets);
        } else {
            ++honest;
        }
        probe.insert(id);
        ids.push_back(id);
    }
    return ids;
}

// FrameUpdater's table, at most half full, has the smallest power of two of
// slots, 16 or more, that holds 2 (B + C); these are its index bits.
inline unsigned frameTableBits(std::size_t ids)
{
    unsigned bits = 4;
    while ((std::size_t {1} << bits) < 2 * ids) {
        ++bits;
    }
    return bits;
}

// count ids that FrameUpdater's table, of 2^bits slots, puts in 32 slots with
// the identity, and in a window as small as 32-bit ids allow with the bits
// above folded in: in the blocks whose shift (the Fibonacci hash of the block)
// falls in the window, the ids with the same low bits. 32 low values, not
// fewer: a field of up to 4 varying low bits under constant ones is what the
// table's rotation takes out of its index. What someone who read the table's
// code would pick to make it walk long runs.
inline Ids collidingInFrameTable(unsigned bits, std::int32_t count)
{
    const std::uint32_t size = 1U << bits;
    for (std::uint32_t window = 64;; window *= 2) {
        Ids ids;
        for (std::uint32_t block = 1; block < (1U << (32U - bits)); ++block) {
            if ((block * 0x9E3779B1U) >> (32U - bits) >= window) {
                continue;
            }
            for (std::uint32_t low = 0; low < 32; ++low) {
                ids.push_back(static_cast<std::int32_t>(block * size + low));
            }
            if (static_cast<std::int32_t>(ids.size()) >= count) {
                ids.resize(static_cast<std::size_t>(count));
                return ids;
            }
        }
    }
}

// count ids that FrameUpdater's table, of 2^bits slots, puts in 32 slots with
// the identity, and spreads once the bits above are folded in: 32 low values
// in each of many table-sized blocks (32, so that the rotation leaves them be,
// as above).
inline Ids sharingLowBits(unsigned bits, std::int32_t count)
{
    Ids ids;
    for (std::uint32_t block = 1; static_cast<std::int32_t>(ids.size()) < count; ++block) {
        for (std::uint32_t low = 0; low < 32 && static_cast<std::int32_t>(ids.size()) < count;
             ++low) {
            ids.push_back(static_cast<std::int32_t>((block << bits) | low));
        }
    }
    return ids;
}

// The positions of ids[0, n) that FrameUpdater's table samples to choose the
// low bits it rotates out of its index: splitmix64's outputs for 1 to 16,
// high halves, as fractions of n.
inline std::vector<std::size_t> sampledPositions(std::size_t n)
{
    std::vector<std::size_t> positions;
    for (std::uint64_t k = 1; k <= 16 && n != 0; ++k) {
        std::uint64_t x = k + 0x9E3779B97F4A7C15U;
        x = (x ^ (x >> 30U)) * 0xBF58476D1CE4E5B9U;
        x = (x ^ (x >> 27U)) * 0x94D049BB133111EBU;
        x ^= x >> 31U;
        positions.push_back(static_cast<std::size_t>(((x >> 32U) * n) >> 32U));
    }
    return positions;
}

// n ids for the list or the candidates of an update, aimed at the table's
// rotation: at the positions it samples (and the first), multiples of 2^16,
// so that it rotates 16 bits out; everywhere else ids with the same bits
// above bit 16 and distinct low bits, which all share one index once
// rotated. What someone who read the table's code would pick. `salt` keeps
// the list's ids and the new candidates' apart.
inline Ids aimedAtTheRotation(std::size_t n, std::uint32_t salt)
{
    Ids ids(n);
    std::vector<bool> sampled(n, false);
    for (const std::size_t at : sampledPositions(n)) {
        sampled[at] = true;
    }
    if (n != 0) {
        sampled[0] = true;
    }
    for (std::size_t j = 0; j < n; ++j) {
        const auto k = static_cast<std::uint32_t>(j) + salt;
        ids[j] = static_cast<std::int32_t>(
            sampled[j] ? (k + 1U) << 16U : (0x1234U << 16U) | (k & 0xFFFFU));
    }
    return ids;
}

} // namespace fixtures
