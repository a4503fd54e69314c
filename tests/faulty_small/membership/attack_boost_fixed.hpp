// A deliberately wrong AttackBoostFixed: it appends new candidates but never
// removes anything. Found before the real header by the failure-path build of
// the self-check program, which must then abort.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class AttackBoostFixed {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        for (const std::int32_t id : candidates) {
            if (std::find(currentAttackBoostUnits.begin(), currentAttackBoostUnits.end(), id)
                == currentAttackBoostUnits.end()) {
                currentAttackBoostUnits.push_back(id);
            }
        }
    }
};
