#include <membership/attack_boost_fixed.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

int main()
{
    AttackBoostFixed boost;
    boost.updateBoost({7, 3, 9}); // three units enter the aura
    boost.updateBoost({9, 4, 7}); // 3 leaves, 4 enters
    for (const std::int32_t unit : boost.currentAttackBoostUnits) {
        std::printf("%d ", unit); // 7 9 4
    }
    std::printf("\n");
    return boost.currentAttackBoostUnits == std::vector<std::int32_t> {7, 9, 4} ? 0 : 1;
}
