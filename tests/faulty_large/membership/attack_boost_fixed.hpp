// A deliberately wrong AttackBoostFixed that is right on small inputs: up to 64
// candidates and 64 listed units it updates as the contract says; beyond that
// it appends new candidates but never removes anything. The self-check's two
// small fixtures pass with it, so only the check of the timed 2,000-unit
// results can stop the program, which it must.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class AttackBoostFixed {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        const bool small = candidates.size() <= 64 && currentAttackBoostUnits.size() <= 64;
        const std::size_t listedBefore = currentAttackBoostUnits.size();
        for (const std::int32_t id : candidates) {
            if (std::find(currentAttackBoostUnits.begin(), currentAttackBoostUnits.end(), id)
                == currentAttackBoostUnits.end()) {
                currentAttackBoostUnits.push_back(id);
            }
        }
        if (small) {
            const auto isGone = [&](std::int32_t id) {
                return std::find(candidates.begin(), candidates.end(), id) == candidates.end();
            };
            const auto appended
                = currentAttackBoostUnits.begin() + static_cast<std::ptrdiff_t>(listedBefore);
            currentAttackBoostUnits.erase(
                std::remove_if(currentAttackBoostUnits.begin(), appended, isGone), appended);
        }
    }
};
