// The hash-based update over any set type with reserve() and a range
// constructor: the same two-set algorithm as AttackBoostFixed, to compare
// containers with nothing else changed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class Set>
class TwoSetUpdater {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        Set candidateSet;
        candidateSet.reserve(candidates.size());
        Set currentSet(currentAttackBoostUnits.begin(), currentAttackBoostUnits.end());
        const std::size_t listedBefore = currentAttackBoostUnits.size();
        // Candidates may be this very list: indexed, never iterated.
        // NOLINTNEXTLINE(modernize-loop-convert)
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const std::int32_t id = candidates[i];
            candidateSet.insert(id);
            if (currentSet.insert(id).second) {
                currentAttackBoostUnits.push_back(id);
            }
        }
        const auto appended
            = currentAttackBoostUnits.begin() + static_cast<std::ptrdiff_t>(listedBefore);
        const auto kept = std::remove_if(currentAttackBoostUnits.begin(), appended,
            [&candidateSet](std::int32_t id) { return !candidateSet.contains(id); });
        currentAttackBoostUnits.erase(kept, appended);
    }
};
