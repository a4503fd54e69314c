// compare game: the game loop of game_loop.hpp for every contestant, warm and
// cold (game_frames.hpp), then the memory that FrameUpdater and the maps of
// marks keep between frames.
#include "frame_jobs.hpp"
#include "game_frames.hpp"
#include "game_loop.hpp"
#include "modes.hpp"
#include "shapes.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#ifdef ATTACK_BOOST_BENCH_BOOST
#include <boost/unordered/unordered_flat_map.hpp>
#endif
#ifdef ATTACK_BOOST_BENCH_ABSL
#include <absl/container/flat_hash_map.h>
#endif

using namespace compare;

namespace {

// The memory a job keeps in the game loop, after `frames` frames: bytes per
// aura, and the most per id of an aura's largest B + C, over auras whose
// largest update had 64 ids or more.
struct GameMemory {
    // The mean over all auras, small ones included.
    double perAura = 0;
    // Stays 0 if no aura reaches 64 ids.
    double worstPerId = 0;
};

// Plays the game loop untimed with one job, list and report per aura, then reads what each job
// retains. Job needs run() and a retainedBytes() that takes the report.
template <class Job>
GameMemory gameMemory(int frames)
{
    // The same seed as in gameLoop(), so the units move as they do in the timed runs.
    game_loop::World world(2027);
    std::vector<shapes::Ids> candidates;
    std::vector<Job> jobs(game_loop::auraCount);
    std::vector<frame_jobs::Changes> changes(game_loop::auraCount);
    std::vector<shapes::Ids> lists(game_loop::auraCount);
    std::vector<std::size_t> largest(game_loop::auraCount);
    for (int f = 0; f < frames; ++f) {
        world.step(candidates);
        for (std::size_t a = 0; a < candidates.size(); ++a) {
            // Taken before run(), which replaces the list with the new members: 40 listed and 50
            // candidates count as 90.
            largest[a] = std::max(largest[a], lists[a].size() + candidates[a].size());
            jobs[a].run(lists[a], candidates[a], changes[a]);
        }
    }
    GameMemory memory;
    std::size_t total = 0;
    for (std::size_t a = 0; a < jobs.size(); ++a) {
        const std::size_t bytes = jobs[a].retainedBytes(changes[a]);
        total += bytes;
        // Below 64 ids, fixed costs divided by a few ids would decide the maximum.
        if (largest[a] >= 64) {
            memory.worstPerId = std::max(
                memory.worstPerId, static_cast<double>(bytes) / static_cast<double>(largest[a]));
        }
    }
    memory.perAura = static_cast<double>(total) / static_cast<double>(jobs.size());
    return memory;
}

void memoryLine(const char* name, const GameMemory& m)
{
    std::printf(
        "%-20s %7.0f bytes per aura, at most %5.1f bytes per id\n", name, m.perAura, m.worstPerId);
}

} // namespace

// Times all contestants first, then measures memory in separate runs of the same number of frames,
// so the counting allocator is never part of the timed loop.
void compare::gameMode(int frames)
{
    printReleasesLeftOut();
    std::vector<Contestant> list = contestants();
    gameLines(
        list, frames, [](std::int32_t unit) { return unit; }, "");
    std::printf("Memory kept between frames, the report's included, after %d frames:\n", frames);
    // The job is the reporting one, so its figure includes the report, as the map's does.
    const GameMemory frame = gameMemory<frame_jobs::FrameJob<true>>(frames);
    memoryLine("FrameUpdater", frame);
#ifdef ATTACK_BOOST_BENCH_BOOST
    using Counted = frame_jobs::CountingAllocator<std::pair<const std::int32_t, std::uint8_t>>;
    // Each job's map is default-constructed with its own allocator and so its own byte counter;
    // copies and rebound allocators share it. The job adds its pointer and report vectors itself.
    const GameMemory map = gameMemory<frame_jobs::MarksJob<boost::unordered_flat_map<std::int32_t,
        std::uint8_t, boost::hash<std::int32_t>, std::equal_to<>, Counted>>>(frames);
    memoryLine("boost map of marks", map);
    // Below 1, FrameUpdater keeps less. The second figure divides two maxima, which may come from
    // different auras.
    std::printf("FrameUpdater / the map of marks: %.2f per aura, %.2f at most per id\n",
        frame.perAura / map.perAura, frame.worstPerId / map.worstPerId);
#endif
#ifdef ATTACK_BOOST_BENCH_ABSL
    using AbslCounted = frame_jobs::CountingAllocator<std::pair<const std::int32_t, std::uint8_t>>;
    // Only the absolute figures are printed for this map, without a ratio.
    memoryLine("absl map of marks",
        gameMemory<frame_jobs::MarksJob<absl::flat_hash_map<std::int32_t, std::uint8_t,
            absl::container_internal::hash_default_hash<std::int32_t>, std::equal_to<>,
            AbslCounted>>>(frames));
#endif
}
