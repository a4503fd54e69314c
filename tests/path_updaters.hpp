// AttackBoostFixed with one of its paths forced, as updater classes of the same
// shape, so that every test, the fuzz target and the benchmark can reach each
// path directly rather than through the sizes that happen to choose it.
#pragma once

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>
#include <membership/detail/passes.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

template <attack_boost::detail::Path path>
class FixedBy {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        attack_boost::detail::update(currentAttackBoostUnits, candidates, path);
    }
};

using FixedByScan = FixedBy<attack_boost::detail::Path::scan>;
using FixedByIdentityHash = FixedBy<attack_boost::detail::Path::identityHash>;
using FixedByKeyedHash = FixedBy<attack_boost::detail::Path::keyedHash>;

template <class Updater>
std::string updaterName()
{
    if constexpr (std::is_same_v<Updater, AttackBoostDefective>) {
        return "Defective";
    } else if constexpr (std::is_same_v<Updater, AttackBoostFixed>) {
        return "Fixed";
    } else if constexpr (std::is_same_v<Updater, FixedByScan>) {
        return "FixedByScan";
    } else if constexpr (std::is_same_v<Updater, FixedByIdentityHash>) {
        return "FixedByIdentityHash";
    } else {
        static_assert(std::is_same_v<Updater, FixedByKeyedHash>);
        return "FixedByKeyedHash";
    }
}
