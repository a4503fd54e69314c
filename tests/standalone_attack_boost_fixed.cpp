// Compiles only if the header brings in everything it uses. updateBoost is a
// member of a class template, compiled only where it is called: it is called
// here, so that its code is compiled too.
#include <membership/attack_boost_fixed.hpp>

inline void updateOnce(AttackBoostFixed& updater, const std::vector<std::int32_t>& candidates)
{
    updater.updateBoost(candidates);
}
