// Auras in a game: 10,000 units move on a plane, and 200 of them carry an aura
// that boosts the attack of every unit within its radius: 190 small ones of
// radius 16 to 64 and 10 banners of radius 150 to 250. Each frame the units
// move, each aura finds the units in range through a grid, cell by cell, its
// FrameUpdater updates its membership, and the boost is applied to each unit
// that entered and taken off each unit that left.
//
// After every frame the program checks, in every build, each aura's members
// against the units in range, and each unit's boosts against the auras that
// list it. It counts the heap allocations made inside update(), and runs the
// same frames twice: once as the auras come, whose memory grows as their sizes
// drift, and once with each aura's FrameUpdater, report and list reserved for
// the largest sizes the first run saw, which must allocate nothing.
//
//   aura_simulation [frames]      (1,000 by default)
#include <membership/frame_updater.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {

// Heap allocations are counted while `counting` is set: around update().
std::size_t allocations = 0;
bool counting = false;

} // namespace

// Neither inlined: inlined, g++ -O3 sees memory from malloc given to
// operator delete, or from operator new given to std::free, and warns
// (-Wmismatched-new-delete), not knowing that the one is the other.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    allocations += counting ? 1 : 0;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t /*size*/) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t /*size*/) noexcept { std::free(p); }

namespace {

constexpr float worldSize = 1000.0F;
constexpr int unitCount = 10000;
constexpr int auraCount = 200;
constexpr int bannerCount = 10;
constexpr float cellSize = 32.0F;
constexpr int warmFrames = 10; // allocations are counted after these

struct Unit {
    float x;
    float y;
    float vx;
    float vy;
    int boosts; // the auras that boost it, by their reports
};

struct Aura {
    std::size_t carrier; // the unit that carries it
    float radius;
    std::vector<std::int32_t> members;
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
    // The largest sizes seen: listed, candidates, entered, left, members.
    std::size_t maxListed = 0;
    std::size_t maxCandidates = 0;
    std::size_t maxEntered = 0;
    std::size_t maxLeft = 0;
    std::size_t maxMembers = 0;
    std::size_t allocations = 0; // inside update(), after the warm frames
};

// Checked in every build, unlike assert.
void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "aura_simulation: %s\n", what);
        std::abort();
    }
}

// A uniform grid over the world, rebuilt each frame: the units of each cell
// stand together in one array, found through the cell's start.
class Grid {
public:
    Grid()
        : side_(static_cast<int>(std::ceil(worldSize / cellSize)))
        , start_(static_cast<std::size_t>(side_ * side_) + 1)
    {
    }

    void build(const std::vector<Unit>& units)
    {
        std::fill(start_.begin(), start_.end(), 0);
        cellOf_.resize(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            cellOf_[i] = cell(units[i].x, units[i].y);
            ++start_[cellOf_[i] + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c) {
            start_[c] += start_[c - 1];
        }
        order_.resize(units.size());
        next_.assign(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < units.size(); ++i) {
            order_[static_cast<std::size_t>(next_[cellOf_[i]]++)] = static_cast<std::int32_t>(i);
        }
    }

    // The ids of the units within radius of (x, y), cell by cell.
    void unitsWithin(float x, float y, float radius, const std::vector<Unit>& units,
        std::vector<std::int32_t>& out) const
    {
        out.clear();
        const int x0 = clampCell((x - radius) / cellSize);
        const int x1 = clampCell((x + radius) / cellSize);
        const int y0 = clampCell((y - radius) / cellSize);
        const int y1 = clampCell((y + radius) / cellSize);
        for (int cy = y0; cy <= y1; ++cy) {
            for (int cx = x0; cx <= x1; ++cx) {
                const std::size_t c = index(cx, cy);
                for (std::int32_t k = start_[c]; k < start_[c + 1]; ++k) {
                    const std::int32_t id = order_[static_cast<std::size_t>(k)];
                    if (inRange(units[static_cast<std::size_t>(id)], x, y, radius)) {
                        out.push_back(id);
                    }
                }
            }
        }
    }

    static bool inRange(const Unit& unit, float x, float y, float radius)
    {
        const float dx = unit.x - x;
        const float dy = unit.y - y;
        return dx * dx + dy * dy <= radius * radius;
    }

private:
    [[nodiscard]] int clampCell(float coordinate) const
    {
        const int c = static_cast<int>(coordinate);
        return c < 0 ? 0 : (c >= side_ ? side_ - 1 : c);
    }

    // Cells are numbered row by row; cx and cy are within the grid.
    [[nodiscard]] std::size_t index(int cx, int cy) const
    {
        return static_cast<std::size_t>(cy) * static_cast<std::size_t>(side_)
            + static_cast<std::size_t>(cx);
    }

    [[nodiscard]] std::size_t cell(float x, float y) const
    {
        return index(clampCell(x / cellSize), clampCell(y / cellSize));
    }

    int side_;
    std::vector<std::int32_t> start_;
    std::vector<std::size_t> cellOf_;
    std::vector<std::int32_t> order_;
    std::vector<std::int32_t> next_;
};

void move(Unit& unit)
{
    unit.x += unit.vx;
    unit.y += unit.vy;
    if (unit.x < 0.0F || unit.x >= worldSize) {
        unit.vx = -unit.vx;
        unit.x += 2.0F * unit.vx;
    }
    if (unit.y < 0.0F || unit.y >= worldSize) {
        unit.vy = -unit.vy;
        unit.y += 2.0F * unit.vy;
    }
}

struct Totals {
    std::size_t members = 0;
    std::size_t entered = 0;
    std::size_t left = 0;
    std::size_t allocations = 0; // inside update(), after the warm frames
    std::size_t worstAura = 0; // the most that one aura made
    double updateSeconds = 0; // all auras' updates and boosts
};

// The same world from the same seed every run: units, carriers and radii.
Totals run(int frames, std::vector<Aura>& auras, bool reserved)
{
    std::mt19937 engine(2026);
    std::uniform_real_distribution<float> position(0.0F, worldSize);
    std::uniform_real_distribution<float> velocity(-3.0F, 3.0F);
    std::vector<Unit> units(unitCount);
    for (Unit& unit : units) {
        unit = {position(engine), position(engine), velocity(engine), velocity(engine), 0};
    }
    std::uniform_int_distribution<std::size_t> carrier(0, unitCount - 1);
    std::uniform_real_distribution<float> small(16.0F, 64.0F);
    std::uniform_real_distribution<float> banner(150.0F, 250.0F);
    for (std::size_t a = 0; a < auras.size(); ++a) {
        auras[a].carrier = carrier(engine);
        auras[a].radius = a < bannerCount ? banner(engine) : small(engine);
    }
    if (reserved) {
        for (Aura& aura : auras) {
            aura.updater.reserve(aura.maxListed, aura.maxCandidates);
            aura.changes.reserve(aura.maxEntered, aura.maxLeft);
            aura.members.reserve(aura.maxMembers);
        }
    }

    Grid grid;
    std::vector<std::int32_t> inRange;
    std::vector<std::int32_t> sortedMembers;
    std::vector<int> listedBy(unitCount);
    Totals totals;
    for (int frame = 0; frame < frames; ++frame) {
        for (Unit& unit : units) {
            move(unit);
        }
        grid.build(units);
        for (Aura& aura : auras) {
            const Unit& at = units[aura.carrier];
            grid.unitsWithin(at.x, at.y, aura.radius, units, inRange);
            aura.maxListed = std::max(aura.maxListed, aura.members.size());
            aura.maxCandidates = std::max(aura.maxCandidates, inRange.size());

            const std::size_t before = allocations;
            const auto start = std::chrono::steady_clock::now();
            counting = frame >= warmFrames;
            // Each frame: update the members, then apply the boost to the units
            // that entered and take it off the units that left.
            aura.updater.update(aura.members, inRange, aura.changes);
            for (const std::int32_t id : aura.changes.entered()) {
                units[static_cast<std::size_t>(id)].boosts += 1;
            }
            for (const std::int32_t id : aura.changes.left()) {
                units[static_cast<std::size_t>(id)].boosts -= 1;
            }
            counting = false;
            totals.updateSeconds
                += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            aura.allocations += allocations - before;

            aura.maxEntered = std::max(aura.maxEntered, aura.changes.entered().size());
            aura.maxLeft = std::max(aura.maxLeft, aura.changes.left().size());
            aura.maxMembers = std::max(aura.maxMembers, aura.members.size());
            totals.members += aura.members.size();
            totals.entered += aura.changes.entered().size();
            totals.left += aura.changes.left().size();

            // The members are exactly the units in range (the grid gives
            // each once).
            sortedMembers.assign(aura.members.begin(), aura.members.end());
            std::sort(sortedMembers.begin(), sortedMembers.end());
            std::sort(inRange.begin(), inRange.end());
            require(sortedMembers == inRange, "an aura's members are not the units in range");
        }
        // Each unit is boosted by exactly the auras that list it.
        std::fill(listedBy.begin(), listedBy.end(), 0);
        for (const Aura& aura : auras) {
            for (const std::int32_t id : aura.members) {
                ++listedBy[static_cast<std::size_t>(id)];
            }
        }
        for (std::size_t i = 0; i < units.size(); ++i) {
            require(units[i].boosts == listedBy[i], "a unit's boosts differ from its auras");
        }
    }
    for (const Aura& aura : auras) {
        totals.allocations += aura.allocations;
        totals.worstAura = std::max(totals.worstAura, aura.allocations);
    }
    return totals;
}

void print(const char* what, int frames, const Totals& totals)
{
    const double perFrame = 1.0 / frames;
    std::printf("%s: %.0f members, %.1f entered and %.1f left per frame; %.1f us per frame for "
                "all updates and boosts; %zu allocations inside update() after frame %d, at most "
                "%zu for one aura\n",
        what, static_cast<double>(totals.members) * perFrame,
        static_cast<double>(totals.entered) * perFrame, static_cast<double>(totals.left) * perFrame,
        totals.updateSeconds * 1e6 * perFrame, totals.allocations, warmFrames, totals.worstAura);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1000;
    require(frames > warmFrames, "the number of frames must be above 10");
    std::printf(
        "%d frames, %d units, %d auras (%d banners)\n", frames, unitCount, auraCount, bannerCount);

    std::vector<Aura> grown(auraCount);
    const Totals first = run(frames, grown, false);
    print("as they come", frames, first);

    // The same frames, each aura reserved for the largest sizes it saw.
    std::vector<Aura> reserved(auraCount);
    for (std::size_t a = 0; a < reserved.size(); ++a) {
        reserved[a].maxListed = grown[a].maxListed;
        reserved[a].maxCandidates = grown[a].maxCandidates;
        reserved[a].maxEntered = grown[a].maxEntered;
        reserved[a].maxLeft = grown[a].maxLeft;
        reserved[a].maxMembers = grown[a].maxMembers;
    }
    const Totals second = run(frames, reserved, true);
    print("reserved", frames, second);
    require(second.allocations == 0, "an update allocated after reserve()");
    return 0;
}
