// Ids as engines type them: an entity registry in the style of an
// entity-component library, whose entities are a scoped enumeration over 32
// bits, an index in the low 20 and a version above; and units kept by
// pointer. The auras' lists and reports hold the engine's own ids: nothing is
// converted. Prints what each aura saw and checks it; aborts if it is wrong.
//   entities
#include <membership/frame_updater.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// An entity: index in the low 20 bits, version in the 12 above. Two entities
// are the same entity when their bits are: a destroyed entity's index comes
// back with a new version, as another entity.
enum class Entity : std::uint32_t {};
constexpr std::uint32_t indexBits = 20;

std::uint32_t indexOf(Entity e) { return static_cast<std::uint32_t>(e) & ((1U << indexBits) - 1); }
std::uint32_t versionOf(Entity e) { return static_cast<std::uint32_t>(e) >> indexBits; }

// Hands out entities, and indices of destroyed ones again, one version on.
class Registry {
public:
    Entity create()
    {
        if (!free_.empty()) {
            const std::uint32_t index = free_.back();
            free_.pop_back();
            return static_cast<Entity>(index | (++versions_[index] << indexBits));
        }
        versions_.push_back(0);
        return static_cast<Entity>(static_cast<std::uint32_t>(versions_.size() - 1));
    }
    void destroy(Entity e) { free_.push_back(indexOf(e)); }

private:
    std::vector<std::uint32_t> versions_;
    std::vector<std::uint32_t> free_;
};

void expect(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "entities: %s\n", what);
        std::abort();
    }
}

void entities()
{
    Registry registry;
    std::vector<Entity> all;
    all.reserve(8);
    for (int k = 0; k < 8; ++k) {
        all.push_back(registry.create());
    }
    attack_boost::BasicFrameUpdater<Entity> updater;
    attack_boost::BasicMembershipChanges<Entity> changes;
    std::vector<Entity> boosted; // the aura's list: entities, as the engine keeps them

    // Frame 1: entities 0 to 4 stand in the aura.
    updater.update(boosted, {all[0], all[1], all[2], all[3], all[4]}, changes);
    expect(changes.entered().size() == 5 && changes.left().empty(), "frame 1");

    // Entity 2 dies; its index is reused at once by a new entity, which walks
    // into the aura where 2 stood. Same index, new version: another entity,
    // so the old one leaves and the new one enters.
    registry.destroy(all[2]);
    const Entity reborn = registry.create();
    expect(indexOf(reborn) == indexOf(all[2]) && versionOf(reborn) == 1, "index reused");
    updater.update(boosted, {all[0], all[1], reborn, all[3], all[4]}, changes);
    expect(changes.entered().size() == 1 && changes.entered()[0] == reborn, "frame 2 entered");
    expect(changes.left().size() == 1 && changes.left()[0] == all[2], "frame 2 left");
    for (const Entity e : changes.left()) {
        std::printf("left: entity %u, version %u\n", indexOf(e), versionOf(e));
    }
    for (const Entity e : changes.entered()) {
        std::printf("entered: entity %u, version %u\n", indexOf(e), versionOf(e));
    }
}

struct Unit {
    const char* name;
    int attack;
};

void units()
{
    // Units kept by pointer: an overlap query returns pointers, and so do
    // the aura's list and report.
    std::vector<Unit> army {{"archer", 3}, {"knight", 5}, {"healer", 1}, {"scout", 2}};
    attack_boost::BasicFrameUpdater<Unit*> updater;
    attack_boost::BasicMembershipChanges<Unit*> changes;
    std::vector<Unit*> boosted;
    updater.update(boosted, {&army[0], &army[1], &army[2]}, changes);
    for (Unit* unit : changes.entered()) {
        unit->attack += 10; // apply the boost
    }
    updater.update(boosted, {&army[1], &army[3]}, changes);
    for (Unit* unit : changes.left()) {
        unit->attack -= 10; // take it off
    }
    for (Unit* unit : changes.entered()) {
        unit->attack += 10;
    }
    for (const Unit& unit : army) {
        std::printf("%s: attack %d\n", unit.name, unit.attack);
    }
    expect(
        army[0].attack == 3 && army[1].attack == 15 && army[2].attack == 1 && army[3].attack == 12,
        "the boosts applied and taken off");
    expect(boosted == std::vector<Unit*> {&army[1], &army[3]}, "the list of units");
}

} // namespace

int main()
{
    entities();
    units();
    return 0;
}
