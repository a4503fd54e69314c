// The choice between AttackBoostFixed's paths, and the update by each.
//
// Three paths give the same list:
// - scan (scan.hpp): linear scans, for small lists, where a scan of a few
//   cache lines is cheaper than building any set, and nothing is allocated;
// - identity hash (two_set.hpp): the two sets of the standard library with
//   std::hash (the identity in libstdc++ and libc++), under a chain watch that
//   rebuilds either set with the keyed hash once its operations walk long
//   chains;
// - keyed hash: the same passes with both sets keyed from the start.
// Strong guarantee, capacity and data() included. The scan appends at the tail,
// grows the list at most once, and then removes with one stable compaction that
// cannot fail, so a failure leaves the old entries in place and a truncation
// puts the list back. The hash paths stage the new list in their arena and
// write it into the list at the end, after growing it if it must grow: that
// growth is the last step that can fail, and it either happens whole or not.
#pragma once

#include "../language.hpp"
#include "../scan.hpp"
#include "two_set.hpp"

#include <cstddef>
#include <cstdint>
#include <unordered_set> // std::equal_to, as the set's default equality
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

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
        scanPasses(list, candidates);
        return;
    }
    const Rekeyed rekeyed = hashPasses<KeyEqual>(list, candidates, path == Path::keyedHash, meter);
    if (report != nullptr) {
        report->candidateSetRekeyed = rekeyed.candidateSet;
        report->currentSetRekeyed = rekeyed.currentSet;
    }
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
