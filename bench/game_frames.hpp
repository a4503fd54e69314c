// compare's game loop: every contestant's updates of all 200 auras, frame
// by frame, warm or cold, for the game and wide modes.
#pragma once

#include "contestants.hpp"
#include "game_loop.hpp"
#include "shapes.hpp"
#include "timing.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace compare {

// Evicts everything from the caches: writes a line in every 64 bytes of a
// buffer twice the size of the largest last-level cache it is run on.
inline void flushCaches()
{
    static std::vector<std::uint64_t> buffer(std::size_t {64} << 20U >> 3U);
    for (std::size_t i = 0; i < buffer.size(); i += 8) {
        buffer[i] += 1;
    }
    sink = static_cast<std::size_t>(buffer[buffer.size() / 2]);
}

enum class CacheState { warm, cold };

// The game loop's figures for one cache state: FrameUpdater / the best peer,
// over whole frames, the banners' updates alone and the small auras' alone.
struct GameRatios {
    double frame = 0;
    double banners = 0;
    double small = 0;
};

// The game loop for each contestant, the units' ids given as Id by idOf,
// in one cache state for all:
// - warm: the frames go in blocks, and each contestant runs a block's frames
//   one after another, the first untimed: its state is then in the caches as
//   in a game that runs only it. Not the same frame twice, the first run
//   untimed: the branch predictors learn an update's exact course from the
//   first run, which made FrameUpdater's second run 20% faster and the map's
//   12%.
// - cold: the caches are flushed before each contestant's frame.
// The contestants take turns in an order that rotates. Prints each one's
// time per frame and FrameUpdater's (the first's) ratio to it, and returns
// the ratios to the best peer.
template <class Id, class IdOf>
GameRatios gameLoop(std::vector<BasicContestant<Id>>& list, int frames, IdOf idOf, CacheState state)
{
    for (BasicContestant<Id>& c : list) {
        c.resetAuras();
    }
    game_loop::World world(2027);
    std::vector<shapes::Ids> units;
    constexpr int warm = 10;
    constexpr int block = 10; // frames, the first untimed, when warm
    std::vector<typename BasicContestant<Id>::Lists> candidates(block);
    // Per contestant, frame by frame: the seconds of the banners' and of the
    // small auras' updates.
    std::vector<std::vector<FrameSeconds>> seconds(list.size());
    int turn = 0;
    for (int f = 0; f < frames + warm; f += block, ++turn) {
        for (auto& frame : candidates) {
            world.step(units);
            frame.resize(units.size());
            for (std::size_t a = 0; a < units.size(); ++a) {
                frame[a].clear();
                for (const std::int32_t unit : units[a]) {
                    frame[a].push_back(idOf(unit));
                }
            }
        }
        std::vector<std::vector<FrameSeconds>> t(list.size());
        const auto turnOf = [&](std::size_t i, int at) {
            return (i + static_cast<std::size_t>(at)) % list.size();
        };
        if (state == CacheState::warm) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::size_t k = turnOf(i, turn);
                for (int b = 0; b < block; ++b) {
                    const FrameSeconds s = list[k].frame(candidates[static_cast<std::size_t>(b)]);
                    if (b != 0) {
                        t[k].push_back(s);
                    }
                }
            }
        } else {
            for (int b = 0; b < block; ++b) {
                for (std::size_t i = 0; i < list.size(); ++i) {
                    const std::size_t k = turnOf(i, turn * block + b);
                    flushCaches();
                    t[k].push_back(list[k].frame(candidates[static_cast<std::size_t>(b)]));
                }
            }
        }
        for (std::size_t k = 1; k < list.size(); ++k) {
            if (list[k].members() != list[0].members()) {
                std::fprintf(stderr, "%s and FrameUpdater disagree in frame %d\n",
                    list[k].name.c_str(), f + block - 1);
                std::exit(1);
            }
        }
        if (f >= warm) {
            for (std::size_t k = 0; k < list.size(); ++k) {
                seconds[k].insert(seconds[k].end(), t[k].begin(), t[k].end());
            }
        }
    }
    // FrameUpdater / contestant k, frame by frame, on the part of the frame
    // that part() gives.
    const auto ratios = [&](std::size_t k, auto part) {
        std::vector<double> r;
        for (std::size_t f = 0; f < seconds[k].size(); ++f) {
            r.push_back(part(seconds[0][f]) / part(seconds[k][f]));
        }
        return median(r);
    };
    const auto whole = [](const FrameSeconds& s) { return s.banners + s.small; };
    const auto banners = [](const FrameSeconds& s) { return s.banners; };
    const auto small = [](const FrameSeconds& s) { return s.small; };
    std::printf("The game loop, %s, %zu frames after %d: all auras' updates in a frame, medians "
                "of the frames' ratios\n",
        state == CacheState::warm ? "warm" : "cold", seconds[0].size(), warm);
    GameRatios worst;
    for (std::size_t k = 0; k < list.size(); ++k) {
        std::vector<double> us;
        for (const FrameSeconds& s : seconds[k]) {
            us.push_back(whole(s) * 1e6);
        }
        const GameRatios r {ratios(k, whole), ratios(k, banners), ratios(k, small)};
        std::printf("%-20s %8.1f us per frame; FrameUpdater / it %.3f (banners %.3f, small "
                    "auras %.3f)\n",
            list[k].name.c_str(), median(us), r.frame, r.banners, r.small);
        if (list[k].peer) {
            worst.frame = std::max(worst.frame, r.frame);
            worst.banners = std::max(worst.banners, r.banners);
            worst.small = std::max(worst.small, r.small);
        }
    }
    return worst;
}

// The game loop's line of ratios to the best peer, warm and cold.
template <class Id, class IdOf>
void gameLines(std::vector<BasicContestant<Id>>& list, int frames, IdOf idOf, const char* what)
{
    const GameRatios warm = gameLoop(list, frames, idOf, CacheState::warm);
    const GameRatios cold = gameLoop(list, frames, idOf, CacheState::cold);
    if (!anyPeer(list)) {
        std::printf("%sFrameUpdater / the best peer: %s\n", what, noPeer);
        return;
    }
    std::printf("%sFrameUpdater / the best peer: warm %.3f (banners %.3f, small auras %.3f); "
                "cold %.3f (banners %.3f, small auras %.3f)\n",
        what, warm.frame, warm.banners, warm.small, cold.frame, cold.banners, cold.small);
}

} // namespace compare
