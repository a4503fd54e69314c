// A game's frame loop, for the benchmark: 10,000 units move on a plane, and
// 200 of them carry an aura, 190 of radius 16 to 64 and 10 banners of radius
// 150 to 250; each frame each aura's candidates are the units within its
// radius, found through a grid cell by cell, so in cell order, not id order.
// Seeds and radii of its own, not the example's.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace game_loop {

using Ids = std::vector<std::int32_t>;

// Positions run from 0 up to worldSize. With cells of 32 the side is 1000 / 32 = 31.25, rounded up
// to 32 cells, so the grid has 1024 cells and the last row and column reach past the edge.
inline constexpr float worldSize = 1000.0F;
inline constexpr int unitCount = 10000;
inline constexpr int auraCount = 200;
inline constexpr int bannerCount = 10;
inline constexpr float cellSize = 32.0F;

// Velocity is distance per step; there is no time factor.
struct Unit {
    float x;
    float y;
    float vx;
    float vy;
};

// The state depends only on the seed and the number of steps, so two worlds built with one seed in
// the same program give the same candidates frame by frame.
class World {
public:
    explicit World(unsigned seed)
    {
        std::mt19937 engine(seed);
        std::uniform_real_distribution<float> position(0.0F, worldSize);
        std::uniform_real_distribution<float> velocity(-3.0F, 3.0F);
        for (int i = 0; i < unitCount; ++i) {
            // Braced initializers are evaluated left to right, which fixes the order of the draws:
            // x, y, vx, vy.
            units_.push_back(
                {position(engine), position(engine), velocity(engine), velocity(engine)});
        }
        // Both bounds are inclusive, hence the - 1. Carriers are drawn independently, so one unit
        // may carry several auras.
        std::uniform_int_distribution<std::size_t> carrier(0, unitCount - 1);
        std::uniform_real_distribution<float> small(16.0F, 64.0F);
        std::uniform_real_distribution<float> banner(150.0F, 250.0F);
        for (int a = 0; a < auraCount; ++a) {
            carriers_.push_back(carrier(engine));
            // The banners are auras 0 to 9. Only the chosen distribution draws from the engine.
            radii_.push_back(a < bannerCount ? banner(engine) : small(engine));
        }
    }

    // Moves every unit, rebuilds the grid and finds each aura's candidates.
    void step(std::vector<Ids>& candidates)
    {
        for (Unit& u : units_) {
            u.x += u.vx;
            u.y += u.vy;
            // A unit that leaves turns back and ends one step inside its old place: from 999 with
            // velocity 2 it reaches 1001, then 1001 - 4 = 997.
            if (u.x < 0.0F || u.x >= worldSize) {
                u.vx = -u.vx;
                u.x += 2.0F * u.vx;
            }
            if (u.y < 0.0F || u.y >= worldSize) {
                u.vy = -u.vy;
                u.y += 2.0F * u.vy;
            }
        }
        // A counting sort by cell. The extra entry lets each count go one place after its cell, so
        // the running sum turns start_[c] into the cell's first position and start_[c + 1] into
        // its end: counts 2, 0, 3 give 0, 2, 2, 5.
        start_.assign(static_cast<std::size_t>(side_ * side_) + 1, 0);
        cellOf_.resize(units_.size());
        for (std::size_t i = 0; i < units_.size(); ++i) {
            cellOf_[i] = index(clamp(units_[i].x / cellSize), clamp(units_[i].y / cellSize));
            ++start_[cellOf_[i] + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c) {
            start_[c] += start_[c - 1];
        }
        order_.resize(units_.size());
        // A write position per cell, advanced as units are placed; start_ must stay unchanged for
        // query(). Units are placed in id order, so ids ascend within a cell.
        next_.assign(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < units_.size(); ++i) {
            order_[static_cast<std::size_t>(next_[cellOf_[i]]++)] = static_cast<std::int32_t>(i);
        }
        candidates.resize(auraCount);
        for (std::size_t a = 0; a < carriers_.size(); ++a) {
            query(a, candidates[a]);
        }
    }

private:
    // Units and query bounds both go through this, so a circle that crosses the world's edge scans
    // the edge cells instead of indexing outside the grid.
    [[nodiscard]] int clamp(float coordinate) const
    {
        const int c = static_cast<int>(coordinate);
        return c < 0 ? 0 : (c >= side_ ? side_ - 1 : c);
    }

    [[nodiscard]] std::size_t index(int cx, int cy) const
    {
        return static_cast<std::size_t>(cy) * static_cast<std::size_t>(side_)
            + static_cast<std::size_t>(cx);
    }

    // Scans the cells of the circle's bounding box, row by row, then tests each unit's distance.
    // At x = 100 with radius 50 the columns are 1 to 4. The carrier is at distance 0, so it is
    // among its own candidates.
    void query(std::size_t a, Ids& out) const
    {
        out.clear();
        const Unit& at = units_[carriers_[a]];
        const float r = radii_[a];
        for (int cy = clamp((at.y - r) / cellSize); cy <= clamp((at.y + r) / cellSize); ++cy) {
            for (int cx = clamp((at.x - r) / cellSize); cx <= clamp((at.x + r) / cellSize); ++cx) {
                const std::size_t c = index(cx, cy);
                for (std::int32_t k = start_[c]; k < start_[c + 1]; ++k) {
                    const std::int32_t id = order_[static_cast<std::size_t>(k)];
                    const Unit& u = units_[static_cast<std::size_t>(id)];
                    const float dx = u.x - at.x;
                    const float dy = u.y - at.y;
                    // Squares are compared to avoid a root; a unit exactly on the circle counts as
                    // inside.
                    if (dx * dx + dy * dy <= r * r) {
                        out.push_back(id);
                    }
                }
            }
        }
    }

    std::vector<Unit> units_;
    // carriers_ and radii_ are parallel, indexed by aura.
    std::vector<std::size_t> carriers_;
    std::vector<float> radii_;
    int side_ = static_cast<int>(std::ceil(worldSize / cellSize));
    // The grid, rebuilt by each step(); as members the vectors keep their memory between steps.
    std::vector<std::int32_t> start_;
    std::vector<std::size_t> cellOf_;
    std::vector<std::int32_t> order_;
    std::vector<std::int32_t> next_;
};

} // namespace game_loop
