// The flat table's compaction (flat_table.hpp): once nothing can fail any
// more, the listed entries that the passes found among the candidates stay in
// place, in order, and the others go to the report.
#pragma once

#include "../id_key.hpp"
#include "../language.hpp"
#include "table_probe.hpp"

#include <cstddef>
#include <cstdint>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// Entries are compacted in groups: a group whose entries all stay, or all
// go, as most do in a game's frame, costs one store stream, not two, and
// none at all while nothing before it has gone. (Every entry the branch-free
// way, in tables that fit the cache, cost 13% more instructions on updates of
// 2,000 ids in runs, and no less time on random ones.)
// Its loops are unrolled (ATTACK_BOOST_UNROLL(8) below): that took a third
// off the compaction of 2,000 entries of which half stay, at random.
inline constexpr std::size_t compactionGroup = 8;

// Compacts entries[0, b) in place after the passes, marked[slotOf[j]] the
// marks of entry j's slot: the entries that are candidates stay, in order;
// returns their number. With keepRemoved, the others go in order to removed,
// which has room for them and, while any entry stays, one more: the
// branch-free way writes each entry where the next removed one would go.
// With prefetch, the marks are prefetched ahead.
template <bool keepRemoved, bool prefetch, class Id>
std::size_t compactEntries(Id* entries, std::size_t b, Id* removed, const SlotMark* marked,
    const std::uint32_t* slotOf) noexcept
{
    constexpr std::size_t group = compactionGroup;
    const auto keeps = [&](std::size_t j) {
        return (static_cast<unsigned>(marked[slotOf[j]]) & candidateMark) >> 1U;
    };
    // Branch-free: which entries stay follows no pattern the processor
    // could predict. j - kept entries went before this one: its place in
    // removed if it goes, overwritten by the next one if it stays.
    std::size_t kept = 0;
    const auto move = [&](std::size_t j, unsigned keep) {
        const IdWord<Id> id = loadId(entries + j);
        storeId(entries + kept, id); // kept <= j: an entry already read
        if constexpr (keepRemoved) {
            storeId(removed + (j - kept), id);
        }
        kept += keep;
    };
    std::size_t j = 0;
    for (; j + group <= b; j += group) {
        if constexpr (prefetch) {
            for (std::size_t k = 0; k < group && j + k + prefetchDistance < b; ++k) {
                ATTACK_BOOST_PREFETCH(marked + slotOf[j + k + prefetchDistance]);
            }
        }
        unsigned mask = 0;
        ATTACK_BOOST_UNROLL(8)
        for (std::size_t k = 0; k < group; ++k) {
            mask |= keeps(j + k) << k;
        }
        if (mask == (1U << group) - 1) {
            if (kept != j) {
                for (std::size_t k = 0; k < group; ++k) {
                    storeId(entries + kept + k, loadId(entries + j + k));
                }
            }
            kept += group;
        } else if (mask == 0) {
            if constexpr (keepRemoved) {
                for (std::size_t k = 0; k < group; ++k) {
                    storeId(removed + (j - kept + k), loadId(entries + j + k));
                }
            }
        } else {
            ATTACK_BOOST_UNROLL(8)
            for (std::size_t k = 0; k < group; ++k) {
                move(j + k, (mask >> k) & 1U);
            }
        }
    }
    for (; j < b; ++j) {
        move(j, keeps(j));
    }
    if constexpr (!keepRemoved) {
        static_cast<void>(removed);
    }
    return kept;
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
