// Auras updated in parallel, boosts applied on one thread. 4,000 units carry
// 64-bit handles, a 32-bit index and a 32-bit generation that grows each time
// a unit dies and its slot is reused, and 64 auras boost the units within
// their radius. Each frame the units move (some die and respawn with a new
// handle), then worker threads update the auras, each aura's members with its
// report, and the main thread, after joining them, applies every aura's
// report: a boost to each unit that entered, one taken off each unit that left
// whose handle is still alive (a dead unit's boosts went with it).
//
// The frames run twice: once with a FrameUpdater per aura, once with one per
// thread shared by that thread's auras. Each run checks, every frame, that
// every aura's members are the live units in range and that each unit's
// boosts are the auras that list it; and both runs must end the same.
//
//   parallel_auras [frames] [threads]      (200 frames, 4 threads by default)
#include <membership/frame_updater.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using Handle = std::uint64_t;

constexpr float worldSize = 600.0F;
constexpr std::size_t unitCount = 4000;
constexpr std::size_t auraCount = 64;

// Checked in every build, unlike assert.
void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "parallel_auras: %s\n", what);
        std::abort();
    }
}

struct Unit {
    float x;
    float y;
    float vx;
    float vy;
    std::uint32_t generation;
    int boosts;
};

Handle handleOf(std::size_t index, const Unit& unit)
{
    return (Handle {unit.generation} << 32U) | Handle {static_cast<std::uint32_t>(index)};
}

std::size_t indexOf(Handle handle) { return static_cast<std::size_t>(handle & 0xFFFFFFFFU); }

struct Aura {
    std::size_t carrier;
    float radius;
    std::vector<Handle> members;
    attack_boost::BasicMembershipChanges<Handle> changes; // kept until applied
    attack_boost::BasicFrameUpdater<Handle> updater; // used when each aura has its own
    std::vector<Handle> inRange; // this frame's candidates
};

enum class Sharing { perAura, perThread };

struct Result {
    std::vector<Handle> members; // every aura's, one after the other
    std::vector<int> boosts;
    std::size_t entered = 0;
    std::size_t left = 0;
    std::size_t respawns = 0;
};

// The units in range of an aura. A plain loop: the example is about the
// threads, not the search.
void findInRange(Aura& aura, const std::vector<Unit>& units)
{
    const Unit& at = units[aura.carrier];
    aura.inRange.clear();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const float dx = units[i].x - at.x;
        const float dy = units[i].y - at.y;
        if (dx * dx + dy * dy <= aura.radius * aura.radius) {
            aura.inRange.push_back(handleOf(i, units[i]));
        }
    }
}

Result run(int frames, unsigned threads, Sharing sharing)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> position(0.0F, worldSize);
    std::uniform_real_distribution<float> velocity(-4.0F, 4.0F);
    std::vector<Unit> units(unitCount);
    for (Unit& unit : units) {
        unit = {position(engine), position(engine), velocity(engine), velocity(engine), 1, 0};
    }
    std::vector<Aura> auras(auraCount);
    std::uniform_real_distribution<float> radius(20.0F, 90.0F);
    for (std::size_t a = 0; a < auras.size(); ++a) {
        auras[a].carrier = a * (unitCount / auraCount);
        auras[a].radius = radius(engine);
    }
    // One updater per thread, for the run that shares them.
    std::vector<attack_boost::BasicFrameUpdater<Handle>> perThread(threads);
    std::uniform_int_distribution<std::size_t> anyUnit(0, unitCount - 1);
    Result result;
    std::vector<int> listedBy(unitCount);

    for (int frame = 0; frame < frames; ++frame) {
        for (Unit& unit : units) {
            unit.x = std::clamp(unit.x + unit.vx, 0.0F, worldSize);
            unit.y = std::clamp(unit.y + unit.vy, 0.0F, worldSize);
            unit.vx = unit.x <= 0.0F || unit.x >= worldSize ? -unit.vx : unit.vx;
            unit.vy = unit.y <= 0.0F || unit.y >= worldSize ? -unit.vy : unit.vy;
        }
        // A few units die and their slots are reused: same index, new handle.
        for (int k = 0; k < 20; ++k) {
            Unit& unit = units[anyUnit(engine)];
            unit.generation += 1;
            unit.boosts = 0;
            unit.x = position(engine);
            unit.y = position(engine);
            ++result.respawns;
        }

        // Update: thread t takes auras t, t + threads, ... The units are only
        // read; each aura's members and report are written by one thread.
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (std::size_t a = t; a < auras.size(); a += threads) {
                    Aura& aura = auras[a];
                    findInRange(aura, units);
                    auto& updater = sharing == Sharing::perAura ? aura.updater : perThread[t];
                    updater.update(aura.members, aura.inRange, aura.changes);
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join(); // what the threads wrote is visible from here on
        }

        // Apply, on this thread, every aura's report.
        for (const Aura& aura : auras) {
            for (const Handle h : aura.changes.entered()) {
                units[indexOf(h)].boosts += 1;
            }
            for (const Handle h : aura.changes.left()) {
                Unit& unit = units[indexOf(h)];
                if (handleOf(indexOf(h), unit) == h) { // still alive
                    unit.boosts -= 1;
                }
            }
            result.entered += aura.changes.entered().size();
            result.left += aura.changes.left().size();
        }

        // Each aura lists exactly the live units in range, once; each unit is
        // boosted by exactly the auras that list it.
        std::fill(listedBy.begin(), listedBy.end(), 0);
        for (Aura& aura : auras) {
            std::vector<Handle> members = aura.members;
            std::sort(members.begin(), members.end());
            std::sort(aura.inRange.begin(), aura.inRange.end());
            require(members == aura.inRange, "an aura's members are not the live units in range");
            for (const Handle h : members) {
                ++listedBy[indexOf(h)];
            }
        }
        for (std::size_t i = 0; i < units.size(); ++i) {
            require(units[i].boosts == listedBy[i], "a unit's boosts differ from its auras");
        }
    }
    for (const Aura& aura : auras) {
        result.members.insert(result.members.end(), aura.members.begin(), aura.members.end());
    }
    for (const Unit& unit : units) {
        result.boosts.push_back(unit.boosts);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 4;
    require(frames > 0 && threads > 0, "frames and threads must be positive");
    std::printf("%d frames, %zu units with 64-bit handles, %zu auras, %d threads\n", frames,
        unitCount, auraCount, threads);
    const Result own = run(frames, static_cast<unsigned>(threads), Sharing::perAura);
    std::printf("an updater per aura:   %zu entered, %zu left, %zu respawns; every frame checked\n",
        own.entered, own.left, own.respawns);
    const Result shared = run(frames, static_cast<unsigned>(threads), Sharing::perThread);
    std::printf("an updater per thread: %zu entered, %zu left, %zu respawns; every frame checked\n",
        shared.entered, shared.left, shared.respawns);
    require(own.members == shared.members && own.boosts == shared.boosts,
        "the two ways of sharing the updaters ended differently");
    std::printf("both ended the same\n");
    return 0;
}
