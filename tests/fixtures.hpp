// Id lists shared by the test binaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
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

// The self-check's timing fixture: 2,000 listed, the first half kept and the
// second half replaced by 1,000 new ids.
inline Ids selfCheckList() { return iota(1, 2000); }
inline Ids selfCheckCandidates() { return concat(iota(1, 1000), iota(2001, 3000)); }

} // namespace fixtures
