// The instruction record's workloads: fixed, seeded updates, run once each.
// Built twice or more from this one file, against today's headers and against
// an earlier release's (bench/record/CMakeLists.txt), and run under callgrind
// by tools/record, which counts the instructions of each workload's updates
// and nothing else: the inputs are made, and the lists copied, with
// collection off. Each workload is a different update each time (the ids
// move, or are drawn anew), as a game's frames are, so that no count comes
// from one update the branch predictor has learnt.
//
// Run on its own it prints, for each workload, a checksum of every list the
// updates left, which the tool compares between the builds: the releases
// must agree on every result, not only on the cost.
#include "../game_loop.hpp"
#include "../shapes.hpp"

#include <membership/attack_boost_fixed.hpp>
#include <membership/frame_updater.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define RECORD_HAS_CALLGRIND 1
#endif
#endif
#if !defined(RECORD_HAS_CALLGRIND)
// Without valgrind's headers the program still runs, and checks results.
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) static_cast<void>(name)
#endif

namespace {

using Ids = std::vector<std::int32_t>;

// FNV-1a over the lists, in order.
class Checksum {
public:
    void add(const Ids& list)
    {
        mix(static_cast<std::uint32_t>(list.size()));
        for (const std::int32_t id : list) {
            mix(static_cast<std::uint32_t>(id));
        }
    }
    [[nodiscard]] std::uint64_t value() const { return hash_; }

private:
    void mix(std::uint32_t word)
    {
        for (int b = 0; b < 4; ++b) {
            hash_ = (hash_ ^ ((word >> (8 * b)) & 0xFFU)) * 0x100000001B3ULL;
        }
    }
    std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

struct Shape {
    const char* name;
    shapes::Input (*make)(std::int32_t n);
};

const Shape recordedShapes[] = {
    {"self_check", shapes::selfCheck},
    {"disjoint", shapes::disjoint},
    {"unchanged", shapes::unchanged},
    {"from_empty", shapes::fromEmpty},
    {"one_changed", shapes::oneChanged},
    {"front_removals", shapes::frontRemovals},
    {"duplicates", shapes::duplicates},
    {"random", shapes::random},
};

// Updates enough for a few hundred thousand ids at each size.
int updatesAt(std::int32_t n) { return n <= 64 ? 256 : (n <= 2000 ? 32 : 4); }

void report(const std::string& name, const Checksum& sum)
{
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    std::printf("%s %016llx\n", name.c_str(), static_cast<unsigned long long>(sum.value()));
}

// Each workload is a function of its own, not inlined into main(), so that
// the code of one workload does not move another's count: with all three
// inlined, the table's code grew and the compiler laid out AttackBoostFixed's
// small scans with 3% more instructions.
#if defined(__GNUC__)
#define RECORD_APART __attribute__((noinline))
#else
#define RECORD_APART
#endif

// FrameUpdater with its report, warm: one object for all the updates, which
// a first update, not counted, has sized.
RECORD_APART void frame(const Shape& shape, std::int32_t n)
{
    const shapes::Input base = shape.make(n);
    const int count = updatesAt(n);
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
    {
        Ids warm = base.list;
        updater.update(warm, base.candidates, changes);
    }
    Checksum sum;
    for (int k = 1; k <= count; ++k) {
        shapes::Input input = shapes::moved(base, n, k);
        CALLGRIND_TOGGLE_COLLECT;
        updater.update(input.list, input.candidates, changes);
        CALLGRIND_TOGGLE_COLLECT;
        sum.add(input.list);
        sum.add(changes.entered().toVector());
        sum.add(changes.left().toVector());
    }
    report(std::string("frame/") + shape.name + "/" + std::to_string(n), sum);
}

// AttackBoostFixed as the self-check uses it: an object, its list, one update.
RECORD_APART void fixed(const Shape& shape, std::int32_t n)
{
    const shapes::Input base = shape.make(n);
    const int count = updatesAt(n);
    Checksum sum;
    for (int k = 1; k <= count; ++k) {
        shapes::Input input = shapes::moved(base, n, k);
        attack_boost::AttackBoostFixed updater;
        updater.currentAttackBoostUnits = std::move(input.list);
        CALLGRIND_TOGGLE_COLLECT;
        updater.updateBoost(input.candidates);
        CALLGRIND_TOGGLE_COLLECT;
        sum.add(updater.currentAttackBoostUnits);
    }
    report(std::string("fixed/") + shape.name + "/" + std::to_string(n), sum);
}

// The game loop's small auras (radius 16 to 64, a few to a few dozen units
// each), each with an updater and a report of its own, over frames in which
// the units move; the banners are left out, as the shapes above cover large
// lists.
RECORD_APART void gameLoop()
{
    constexpr int frames = 40;
    game_loop::World world(2026);
    std::vector<Ids> candidates;
    std::vector<Ids> lists(game_loop::auraCount);
    std::vector<attack_boost::FrameUpdater> updaters(game_loop::auraCount);
    std::vector<attack_boost::MembershipChanges> reports(game_loop::auraCount);
    Checksum sum;
    for (int f = 0; f < frames; ++f) {
        world.step(candidates);
        CALLGRIND_TOGGLE_COLLECT;
        for (std::size_t a = game_loop::bannerCount; a < lists.size(); ++a) {
            updaters[a].update(lists[a], candidates[a], reports[a]);
        }
        CALLGRIND_TOGGLE_COLLECT;
        for (std::size_t a = game_loop::bannerCount; a < lists.size(); ++a) {
            sum.add(lists[a]);
        }
    }
    report("game/small_auras/190", sum);
}

} // namespace

int main(int argc, char** argv)
{
    // With a name, only the workloads whose names start with it.
    const char* only = argc > 1 ? argv[1] : "";
    const auto wanted
        = [only](const std::string& name) { return name.compare(0, std::strlen(only), only) == 0; };
    for (const std::int32_t n : {2000, 20000}) {
        for (const Shape& shape : recordedShapes) {
            if (wanted(std::string("frame/") + shape.name)) {
                frame(shape, n);
            }
        }
    }
    for (const std::int32_t n : {64, 2000, 20000}) {
        for (const Shape& shape : recordedShapes) {
            if (wanted(std::string("fixed/") + shape.name)) {
                fixed(shape, n);
            }
        }
    }
    if (wanted("game/")) {
        gameLoop();
    }
    return 0;
}
