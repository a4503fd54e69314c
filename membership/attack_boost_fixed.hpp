// AttackBoostFixed: the attack-boost membership updater to use. A drop-in for
// AttackBoostDefective that gives the same list, entry for entry and in the
// same order, for every input, and is never much slower on any of them.
//
// Contract: after updateBoost(candidates) the list holds, first, every entry it
// held before whose id occurs in candidates, in its old order and with its old
// number of copies; then every candidate id that was not listed before, once
// each, in the order of its first occurrence in candidates.
//
// Cost, for C candidates and B listed units:
// - C and B both at most 64: linear scans, at most C * (B + C) + B * C
//   comparisons of a few cache lines, and no heap allocation beyond the list's
//   own growth;
// - otherwise O(C + B) expected operations on two std::unordered_set, their
//   nodes in one per-call arena (about two heap allocations per update), and
//   one compaction pass. The sets hash ids by their identity; if chosen ids
//   make their chains long, the update notices within a budget of O(C + B)
//   walked nodes and goes on with a hash keyed by a secret drawn once per
//   process, so no choice of ids makes it quadratic.
//
// Failure: strong guarantee. If an allocation fails, std::bad_alloc propagates
// and the list is exactly as it was before the call. Built without exceptions,
// an allocation failure ends the program, as in the standard containers.
//
// One thread at a time per object; separate objects may be used on separate
// threads. The first update that hashes draws the secret from std::random_device.
#pragma once

#include "detail/language.hpp"
#include "detail/passes.hpp"

#include <cstdint>
#include <vector>

class AttackBoostFixed {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        attack_boost::detail::update(currentAttackBoostUnits, candidates);
    }
};
