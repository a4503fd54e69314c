// AttackBoostDefective: the scan-based attack-boost membership updater, kept as
// the baseline that AttackBoostFixed is measured and checked against.
//
// Contract: after updateBoost(candidates) the list holds, first, every entry it
// held before whose id occurs in candidates, in its old order and with its old
// number of copies; then every candidate id that was not listed before, once
// each, in the order of its first occurrence in candidates.
//
// Cost: O(C * B) comparisons for C candidates and B listed units: one linear
// scan of the list per candidate, one scan of the candidates per entry, and one
// tail shift per erased entry.
//
// Failure: an allocation failure propagates as std::bad_alloc; the working copy
// is released, and the list keeps the additions and removals done before it.
// One thread at a time per object. Like AttackBoostFixed, it lives in an
// inline namespace named after the exception setting.
//
// Use AttackBoostFixed (attack_boost_fixed.hpp), which gives the same lists;
// this class is kept as the baseline that it is checked and measured against.
#pragma once

#include "detail/language.hpp"
#include "detail/scan.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {

class AttackBoostDefective {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        std::vector<std::int32_t> candidateList;
        candidateList.reserve(candidates.size());

        // The scan includes the entries appended earlier in this pass: that
        // keeps a repeated candidate from being appended twice. Candidates may
        // be this very list, so it is indexed, its length re-read every round.
        // NOLINTNEXTLINE(modernize-loop-convert)
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const std::int32_t id = candidates[i];
            candidateList.push_back(id);
            if (!detail::contains(currentAttackBoostUnits, id)) {
                currentAttackBoostUnits.push_back(id);
            }
        }

        // Walking from the back, an erase only moves entries already visited.
        for (std::size_t i = currentAttackBoostUnits.size(); i-- > 0;) {
            if (!detail::contains(candidateList, currentAttackBoostUnits[i])) {
                currentAttackBoostUnits.erase(
                    currentAttackBoostUnits.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
};

} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost

using attack_boost::AttackBoostDefective;
