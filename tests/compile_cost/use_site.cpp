// A game's translation unit that updates an aura and applies its report. With
// WITHOUT_LIBRARY, the include and the call are removed and a plain copy of
// the candidates stands in their place: tools/compile-cost compiles both, to
// tell what the library costs where it is used, header-only and with
// ATTACK_BOOST_COMPILED_LIB; the compiled_face test checks that under the
// latter this translation unit holds none of the engines' code.
#include <cstddef>
#include <cstdint>
#include <vector>
#ifndef WITHOUT_LIBRARY
#include <membership/frame_updater.hpp>
#endif

struct Aura {
    std::vector<std::int32_t> members;
#ifndef WITHOUT_LIBRARY
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
#endif
};

void frame(Aura& aura, const std::vector<std::int32_t>& inRange, std::vector<int>& boosts)
{
#ifndef WITHOUT_LIBRARY
    aura.updater.update(aura.members, inRange, aura.changes);
    for (const std::int32_t id : aura.changes.entered()) {
        boosts[static_cast<std::size_t>(id)] += 1;
    }
    for (const std::int32_t id : aura.changes.left()) {
        boosts[static_cast<std::size_t>(id)] -= 1;
    }
#else
    aura.members = inRange;
    for (const std::int32_t id : aura.members) {
        boosts[static_cast<std::size_t>(id)] += 1;
    }
#endif
}
