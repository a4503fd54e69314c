// Built with -fno-exceptions: the same updater as with_exceptions.cpp uses,
// so that this translation unit brings its own copies of every inline
// function of the headers into the program, as a plugin or a third-party
// module built without exceptions would.
#include <membership/attack_boost_fixed.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

std::size_t updateWithoutExceptions(
    const std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates)
{
    AttackBoostFixed updater;
    updater.currentAttackBoostUnits = list;
    updater.updateBoost(candidates);
    return updater.currentAttackBoostUnits.size();
}
