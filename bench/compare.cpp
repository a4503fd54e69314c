// Two updaters timed against each other in one program, without Google
// Benchmark, so that it builds with any compiler, standard library and flags:
//   compare small [rounds]     AttackBoostFixed / AttackBoostDefective, N = 1 to 64,
//                              every shape
//   compare previous [rounds]  AttackBoostFixed / release 1.1 and / release 1.0, at
//                              N = 2,000 and 256,000, on the honest shapes
//   compare crafted [rounds]   AttackBoostFixed on each crafted shape / on random ids
//                              of the same size, at N = 2,000, 16,000 and 100,000
//   compare sweep [rounds]     the cost per id at N, around every bucket count that
//                              libstdc++ or libc++ gives a set grown to between 1,000
//                              and 50,000 ids, / the cost per id at 0.9 and 1.1 times
//                              that count, for AttackBoostFixed and release 1.1
//   compare frame [rounds]     FrameUpdater, warm: with its report / without, /
//                              release 1.3.1's with and without its report, / release
//                              1.7.0's with its report, and /
//                              AttackBoostFixed kept warm, at N = 2,000 and 256,000 on
//                              the honest shapes; / AttackBoostDefective kept warm at
//                              N = 1 to 64; on crafted ids / on random ids at N = 2,000
//                              and 16,000
//   compare layouts [rounds]   FrameUpdater on each id layout of layouts.hpp, at N =
//                              2,000, 20,000 and 256,000, with the candidates in list
//                              order and shuffled: / the best of the peer jobs (one
//                              map of marks and two flat sets, on boost and on absl,
//                              where found), / itself on dense runs, /
//                              release 1.7.0's, and AttackBoostFixed / it, all kept
//                              warm
//   compare churn [rounds]     random churn: N = 58, 2,000 and 20,000 random ids listed,
//                              half of them among as many candidates, shuffled, a
//                              different update each time and one repeated: / the
//                              best peer (churn_mode.cpp)
//   compare game [frames]      the game loop of game_loop.hpp: all 200 auras' updates
//                              in a frame, FrameUpdater / each peer job, /
//                              AttackBoostFixed and / release 1.7.0's, each aura's
//                              state kept
//   compare reads [rounds]     FrameUpdater on random 32-bit ids at N = 256,000 / B + C
//                              independent random reads of a table as large as its
//                              array of ids, the loads summed; then the memory work
//                              alone of such an update (each operation's id and mark
//                              written, the compaction's reads) / the read loop, and
//                              FrameUpdater / it; and that work with marks of 2 bits,
//                              with ids and marks in one line, and on slots in order
//   compare wide [rounds]      BasicFrameUpdater<std::uint64_t> on the honest shapes at
//                              N = 2,000, 20,000 and 256,000, their ids made 64-bit
//                              handles (the index low or high) or random 64-bit ids, /
//                              the best of the peer jobs keyed by std::uint64_t; then
//                              the game loop on 64-bit handles
//   compare kinds [rounds]     FrameUpdater on a scoped enum, a 4-byte struct, an
//                              8-byte struct and object pointers / on the integer of
//                              the same width with the same bits, on the honest
//                              shapes and in the game loop (kinds_mode.cpp)
// Each round times a batch of updates by one and then by the other, alternating
// which goes first; each line gives the median and quartiles of the per-round
// ratios (below 1: the first is faster). One update is what the self-check
// times: a fresh object, the list assigned, one update; in the frame mode, the
// job kept from update to update (bench/frame_jobs.hpp), the list assigned
// within its capacity, one update.
// This file is the driver; each mode is in the file that modes.hpp names, the
// timing in timing.hpp, the contestants in contestants.hpp.
#include "modes.hpp"
#include "release_jobs.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

void compare::printReleasesLeftOut()
{
    if (const char* const why = release_jobs::leftOut()) {
        std::printf("%s\n", why);
    }
}

// An allocation failure ends the program uncaught, as it should here.
int main(int argc, char** argv) // NOLINT(bugprone-exception-escape)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 21;
    if (mode == "small") {
        compare::smallMode(rounds);
    } else if (mode == "previous") {
        compare::previousMode(rounds);
    } else if (mode == "crafted") {
        compare::craftedMode(rounds);
    } else if (mode == "sweep") {
        compare::sweepMode(rounds);
    } else if (mode == "frame") {
        compare::frameMode(rounds);
    } else if (mode == "layouts") {
        compare::layoutsMode(argc > 2 ? rounds : 11);
    } else if (mode == "churn") {
        compare::churnMode(argc > 2 ? rounds : 11);
    } else if (mode == "game") {
        compare::gameMode(argc > 2 ? rounds : 300);
    } else if (mode == "reads") {
        compare::readsMode(rounds);
    } else if (mode == "wide") {
        compare::wideMode(argc > 2 ? rounds : 11, 300);
    } else if (mode == "kinds") {
        compare::kindsMode(argc > 2 ? rounds : 11, 300);
    } else {
        std::fprintf(stderr,
            "usage: compare "
            "small|previous|crafted|sweep|frame|layouts|churn|game|reads|wide|kinds "
            "[rounds]\n");
        return 2;
    }
    return 0;
}
