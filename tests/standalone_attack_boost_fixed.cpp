// Compiles only if the header brings in everything it uses. updateBoost is a
// member of a class template, compiled only where it is called: it is called
// here, so that its code is compiled too, as AttackBoostDefective's would be:
// on an object initialized with a list, and through a member pointer.
#include <membership/attack_boost_fixed.hpp>

inline std::vector<std::int32_t> updateOnce(
    const std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates)
{
    AttackBoostFixed updater {list};
    void (AttackBoostFixed::*update)(const std::vector<std::int32_t>&)
        = &AttackBoostFixed::updateBoost;
    (updater.*update)(candidates);
    return updater.currentAttackBoostUnits;
}
