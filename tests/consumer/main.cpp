#include <membership/attack_boost_fixed.hpp>
#include <membership/frame_updater.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

int main()
{
    // The drop-in for the scan-based updater: the same list, in O(C + B).
    AttackBoostFixed boost;
    boost.updateBoost({7, 3, 9}); // three units enter the aura
    boost.updateBoost({9, 4, 7}); // 3 leaves, 4 enters: the list is 7 9 4

    // Each frame: your own list, and who entered and who left.
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
    std::vector<std::int32_t> members {7, 3, 9};
    updater.update(members, {9, 4, 7}, changes);
    for (const std::int32_t unit : changes.entered()) {
        std::printf("+%d ", unit); // +4: apply the boost
    }
    for (const std::int32_t unit : changes.left()) {
        std::printf("-%d ", unit); // -3: take it off
    }
    std::printf("\n");
    return members == boost.currentAttackBoostUnits ? 0 : 1;
}
