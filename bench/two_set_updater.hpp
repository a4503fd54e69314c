// AttackBoostFixed's passes over any set type with reserve() and a range
// constructor, on the global heap: to compare containers with nothing else
// changed.
#pragma once

#include <membership/detail/sets/passes.hpp>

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
        attack_boost::detail::addAndCompact(
            currentAttackBoostUnits, candidates, candidateSet, currentSet);
    }
};
