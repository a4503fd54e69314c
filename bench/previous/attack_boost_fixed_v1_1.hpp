// AttackBoostFixed as released in 1.1.0, its machinery in previous/v1_1/ kept
// unchanged but for its namespace, so that the benchmark can time today's
// AttackBoostFixed against it in one process: the "previous_1_1" updater.
#pragma once

#include "v1_1/passes.hpp"

#include <cstdint>
#include <vector>

class AttackBoostFixedV1Point1 {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        attack_boost_v1_1::detail::update(currentAttackBoostUnits, candidates);
    }
};
