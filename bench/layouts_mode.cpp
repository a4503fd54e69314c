// compare layouts: FrameUpdater on each id layout of layouts.hpp, warm, against
// the best peer, itself on dense runs, the last earlier release and
// AttackBoostFixed, in interleaved rounds.
#include "contestants.hpp"
#include "layouts.hpp"
#include "modes.hpp"
#include "release_jobs.hpp"
#include "timing.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace compare;

// Times the contestants on each id layout at three sizes and two candidate orders, 54 rows in all,
// and prints a line per row, then the extremes over the rows. A row's figures are medians of
// ratios taken within one round, not ratios of medians, so a slowdown that hits a whole round
// largely cancels out. Entry 0 of the contestants is read as FrameUpdater throughout, so their
// order matters here.
void compare::layoutsMode(int rounds)
{
    std::vector<Contestant> all = contestants();
    const int fixedAt = indexOf(all, "AttackBoostFixed");
    // Negative when this release is not among the contestants; the ratio below tests for that
    // before indexing.
    const int releaseAt = indexOf(all, release_jobs::name(release_jobs::Release::r1_7_0));
    printReleasesLeftOut();
    // FrameUpdater once more, on dense runs of the same size and order, in the
    // same rounds.
    Contestant dense = contestant<frame_jobs::FrameJob<true>>("FrameUpdater on dense runs", false);
    const std::string heading = "FrameUpdater on each layout, warm, with its report: medians of "
                                "the ratios in "
        + std::to_string(rounds) + " interleaved rounds; the best peer of:";
    printPeers(heading.c_str(), all);
    // Each seed lies beyond any plausible ratio, so the first row replaces it.
    double worstPeer = 0;
    double bestPeer = 1e9;
    double worstDense = 0;
    double worstFixed = 1e9;
    double worstRelease = 0;
    double bestRelease = 1e9;
    for (const std::uint32_t n : {2000U, 20000U, 256000U}) {
        for (const bool shuffled : {false, true}) {
            // Relies on dense runs being the first layout. On that layout's own rows both inputs
            // are equal, so the ratio to dense shows only noise.
            const layouts::Input denseInput = layouts::update(layouts::all().front(), n, shuffled);
            for (const layouts::Layout& layout : layouts::all()) {
                const layouts::Input input = layouts::update(layout, n, shuffled);
                // Parallel arrays: inputs[k] is what list[k] runs on. The pointers refer into all,
                // which must not grow while they are in use.
                std::vector<Contestant*> list;
                std::vector<const layouts::Input*> inputs;
                for (Contestant& c : all) {
                    list.push_back(&c);
                    inputs.push_back(&input);
                }
                // Added last, so that round.back() is its time and indices below all.size() still
                // match all.
                list.push_back(&dense);
                inputs.push_back(&denseInput);
                const std::vector<std::vector<double>> t = interleaved(list, inputs, rounds);
                std::vector<double> toPeer;
                std::vector<double> toDense;
                std::vector<double> fixed;
                std::vector<double> toRelease;
                std::vector<double> microseconds;
                for (const std::vector<double>& round : t) {
                    // 0 means no peer seen yet. The best peer is chosen anew in each round: with
                    // peers at 40 and 50 us and FrameUpdater at 30, the ratio is 30 / 40 = 0.75.
                    double best = 0;
                    for (std::size_t k = 0; k < all.size(); ++k) {
                        if (all[k].peer && (best == 0 || round[k] < best)) {
                            best = round[k];
                        }
                    }
                    toPeer.push_back(best != 0 ? round[0] / best : 0);
                    toDense.push_back(round[0] / round.back());
                    // Inverted, unlike the other ratios: higher is better for FrameUpdater, which
                    // is why its worst case is kept with min.
                    fixed.push_back(round[static_cast<std::size_t>(fixedAt)] / round[0]);
                    toRelease.push_back(
                        releaseAt < 0 ? 0 : round[0] / round[static_cast<std::size_t>(releaseAt)]);
                    microseconds.push_back(round[0] * 1e6);
                }
                const double peer = median(toPeer);
                std::printf("%-44s N = %-6u %-8s %9.1f us; / best peer %s; / dense %.2f; "
                            "AttackBoostFixed / it %.1f; / release 1.7.0 %.2f\n",
                    layout.name.c_str(), n, shuffled ? "shuffled" : "ordered", median(microseconds),
                    peerRatio(peer).c_str(), median(toDense), median(fixed), median(toRelease));
                std::fflush(stdout);
                // A median of 0 marks a row without peers; letting it in would pull bestPeer down
                // to 0.
                if (peer != 0) {
                    worstPeer = std::max(worstPeer, peer);
                    bestPeer = std::min(bestPeer, peer);
                }
                worstDense = std::max(worstDense, median(toDense));
                worstFixed = std::min(worstFixed, median(fixed));
                worstRelease = std::max(worstRelease, median(toRelease));
                bestRelease = std::min(bestRelease, median(toRelease));
            }
        }
    }
    // Without peers, bestPeer and worstPeer still hold their seeds, so a label is printed instead.
    if (anyPeer(all)) {
        std::printf("FrameUpdater / best peer: %.2f to %.2f; ", bestPeer, worstPeer);
    } else {
        std::printf("FrameUpdater / best peer: %s; ", noPeer);
    }
    std::printf("/ dense runs: at most %.2f; AttackBoostFixed / FrameUpdater: at least %.1f; / "
                "release 1.7.0: %.2f to %.2f\n",
        worstDense, worstFixed, bestRelease, worstRelease);
}
