// AttackBoostFixed: the hash-based attack-boost membership updater, a drop-in
// replacement for AttackBoostDefective that gives the same list, entry for
// entry and in the same order, for every input.
//
// Contract: after updateBoost(candidates) the list holds, first, every entry it
// held before whose id occurs in candidates, in its old order and with its old
// number of copies; then every candidate id that was not listed before, once
// each, in the order of its first occurrence in candidates.
//
// Cost: O(C + B) expected set operations for C candidates and B listed units,
// plus one pass over the list to compact it.
//
// Failure: an allocation failure propagates as std::bad_alloc; both sets are
// released, and the list keeps the additions done before it (removals happen
// in a final pass that does not allocate). One thread at a time per object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class AttackBoostFixed {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        // Reserved so that it never rehashes while the candidates go in.
        std::unordered_set<std::int32_t> candidateSet;
        candidateSet.reserve(candidates.size());
        // Declared after candidateSet, so it is released first.
        std::unordered_set<std::int32_t> currentSet(currentAttackBoostUnits.begin(),
                                                    currentAttackBoostUnits.end());

        // Inserting an appended id into currentSet keeps a repeated candidate
        // from being appended twice; the bound is re-read every round.
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const std::int32_t id = candidates[i];
            candidateSet.insert(id);
            if (currentSet.insert(id).second) {
                currentAttackBoostUnits.push_back(id);
            }
        }

        // One stable compaction keeps the entries that are candidates, in
        // order: the same list as erasing the others one by one, in O(B).
        std::erase_if(currentAttackBoostUnits,
                      [&candidateSet](std::int32_t id) { return !candidateSet.contains(id); });
    }
};
