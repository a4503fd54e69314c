// An aura in a game: a carrier boosts the attack of every unit within its
// radius. Each frame the units move, the units in range are found through a
// grid, FrameUpdater updates the aura's membership, and the boost is applied
// to each unit that entered and taken off each unit that left. After every
// frame the program checks, in every build, that the boosted units are exactly
// the listed ones, and that those are the units in range.
//
//   aura_simulation [frames]      (300 by default)
#include <membership/frame_updater.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr float worldSize = 1000.0F;
constexpr int unitCount = 4000;
constexpr float auraRadius = 120.0F;
constexpr float baseAttack = 10.0F;
constexpr float boostedAttack = 15.0F;

struct Unit {
    float x;
    float y;
    float vx;
    float vy;
    float attack;
    bool boosted;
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
    explicit Grid(float cellSize)
        : cellSize_(cellSize)
        , side_(static_cast<int>(std::ceil(worldSize / cellSize)))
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
        std::vector<std::int32_t> next(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < units.size(); ++i) {
            order_[static_cast<std::size_t>(next[cellOf_[i]]++)] = static_cast<std::int32_t>(i);
        }
    }

    // The ids of the units within radius of (x, y), cell by cell.
    void unitsWithin(float x, float y, float radius, const std::vector<Unit>& units,
        std::vector<std::int32_t>& out) const
    {
        out.clear();
        const int x0 = clampCell((x - radius) / cellSize_);
        const int x1 = clampCell((x + radius) / cellSize_);
        const int y0 = clampCell((y - radius) / cellSize_);
        const int y1 = clampCell((y + radius) / cellSize_);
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
        return index(clampCell(x / cellSize_), clampCell(y / cellSize_));
    }

    float cellSize_;
    int side_;
    std::vector<std::int32_t> start_;
    std::vector<std::size_t> cellOf_;
    std::vector<std::int32_t> order_;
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

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    require(frames > 0, "the number of frames must be positive");

    std::mt19937 engine(2026);
    std::uniform_real_distribution<float> position(0.0F, worldSize);
    std::uniform_real_distribution<float> velocity(-3.0F, 3.0F);
    std::vector<Unit> units(unitCount);
    for (Unit& unit : units) {
        unit = {position(engine), position(engine), velocity(engine), velocity(engine), baseAttack,
            false};
    }
    Grid grid(auraRadius);
    std::vector<std::int32_t> inRange;

    // The aura's state, kept from frame to frame: its members, the updater's
    // scratch and the report.
    std::vector<std::int32_t> members;
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;

    std::size_t entered = 0;
    std::size_t left = 0;
    std::size_t listed = 0;
    std::chrono::steady_clock::duration updating {};
    for (int frame = 0; frame < frames; ++frame) {
        for (Unit& unit : units) {
            move(unit);
        }
        const float angle = 0.01F * static_cast<float>(frame);
        const float carrierX = 500.0F + 300.0F * std::cos(angle);
        const float carrierY = 500.0F + 300.0F * std::sin(angle);
        grid.build(units);
        grid.unitsWithin(carrierX, carrierY, auraRadius, units, inRange);

        const auto start = std::chrono::steady_clock::now();
        // Each frame: update the members, then apply the boost to the units
        // that entered and take it off the units that left.
        updater.update(members, inRange, changes);
        for (const std::int32_t id : changes.entered()) {
            Unit& unit = units[static_cast<std::size_t>(id)];
            unit.boosted = true;
            unit.attack = boostedAttack;
        }
        for (const std::int32_t id : changes.left()) {
            Unit& unit = units[static_cast<std::size_t>(id)];
            unit.boosted = false;
            unit.attack = baseAttack;
        }
        updating += std::chrono::steady_clock::now() - start;

        entered += changes.entered().size();
        left += changes.left().size();
        listed += members.size();
        // The boosted units are exactly the members, and the members exactly
        // the units in range.
        std::size_t boosted = 0;
        std::size_t within = 0;
        for (const Unit& unit : units) {
            boosted += unit.boosted ? 1U : 0U;
            within += Grid::inRange(unit, carrierX, carrierY, auraRadius) ? 1U : 0U;
            require(unit.attack == (unit.boosted ? boostedAttack : baseAttack),
                "a unit's attack does not match its boost");
        }
        for (const std::int32_t id : members) {
            const Unit& unit = units[static_cast<std::size_t>(id)];
            require(unit.boosted, "a member of the aura is not boosted");
            require(
                Grid::inRange(unit, carrierX, carrierY, auraRadius), "a member is out of range");
        }
        require(boosted == members.size(), "a unit is boosted that is not a member");
        require(within == members.size(), "a unit in range is not a member");
    }

    const double perFrame = 1.0 / frames;
    const double microseconds
        = std::chrono::duration<double, std::micro>(updating).count() * perFrame;
    std::printf("%d frames, %d units: %.1f members, %.2f entered and %.2f left per frame; "
                "%.2f us per update and boost\n",
        frames, unitCount, static_cast<double>(listed) * perFrame,
        static_cast<double>(entered) * perFrame, static_cast<double>(left) * perFrame,
        microseconds);
    return 0;
}
