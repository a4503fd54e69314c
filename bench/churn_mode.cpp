// compare churn: updates whose outcomes follow no pattern. Half the list is
// kept and half the candidates are new, the ids are random 32-bit values in
// shuffled order, and each timing steps through different updates, so that
// no branch predictor learns which candidate is new. Every contestant is
// timed warm, in interleaved rounds, against the best peer; the same update
// repeated is shown beside it.
#include "contestants.hpp"
#include "layouts.hpp"
#include "modes.hpp"
#include "timing.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <unordered_set>
#include <vector>

using namespace compare;

namespace {

// count different updates of n listed ids and n candidates, half of them
// listed.
std::vector<layouts::Input> churnUpdates(std::size_t n, std::size_t count)
{
    std::mt19937 engine(static_cast<std::uint32_t>(n * 31 + count));
    std::vector<layouts::Input> inputs(count);
    for (layouts::Input& input : inputs) {
        std::unordered_set<std::uint32_t> seen;
        const auto fresh = [&] {
            for (;;) {
                const auto id = static_cast<std::uint32_t>(engine());
                if (seen.insert(id).second) {
                    return static_cast<std::int32_t>(id);
                }
            }
        };
        for (std::size_t k = 0; k < n; ++k) {
            input.list.push_back(fresh());
        }
        std::vector<std::int32_t> kept = input.list;
        std::shuffle(kept.begin(), kept.end(), engine);
        input.candidates.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n / 2));
        while (input.candidates.size() < n) {
            input.candidates.push_back(fresh());
        }
        std::shuffle(input.candidates.begin(), input.candidates.end(), engine);
    }
    return inputs;
}

// Seconds per update of each contestant in every round, a batch of about
// 2 ms each, the order turning from round to round; with `repeated`, the
// first update over and over.
std::vector<std::vector<double>> churnRounds(std::vector<Contestant>& list,
    const std::vector<layouts::Input>& inputs, bool repeated, int rounds)
{
    return interleavedRounds(
        list.size(),
        [&](std::size_t k, int updates) {
            return repeated ? list[k].secondsFor(inputs.front(), updates)
                            : list[k].secondsForEach(inputs, updates);
        },
        static_cast<int>(inputs.size()), rounds);
}

} // namespace

void compare::churnMode(int rounds)
{
    std::vector<Contestant> all = contestants();
    // FrameUpdater with each candidate pass forced, beside the one it chooses.
    using attack_boost::detail::ProbePasses;
    all.push_back(contestant<frame_jobs::ForcedPassJob<ProbePasses::branching>>(
        "FrameUpdater, branching", false));
    all.push_back(contestant<frame_jobs::ForcedPassJob<ProbePasses::branchFree>>(
        "FrameUpdater, branch-free", false));
    const std::size_t branching = all.size() - 2;
    printReleasesLeftOut();
    printPeers("Random churn, warm, with reports: medians of the ratios in interleaved "
               "rounds; the best peer of:",
        all);
    double worst = 0;
    double best = 1e9;
    for (const std::size_t n : {58U, 2000U, 20000U}) {
        // Enough different updates that their ids, 64 Ki of them at least,
        // are no sequence a predictor holds.
        const std::size_t count = std::max<std::size_t>(4, 65536 / n);
        const std::vector<layouts::Input> inputs = churnUpdates(n, count);
        for (const bool repeated : {false, true}) {
            const std::vector<std::vector<double>> t = churnRounds(all, inputs, repeated, rounds);
            std::vector<double> toPeer;
            std::vector<double> microseconds;
            std::vector<double> branchingToPeer;
            std::vector<double> branchFreeToPeer;
            for (const std::vector<double>& round : t) {
                double peer = 0;
                for (std::size_t k = 0; k < all.size(); ++k) {
                    if (all[k].peer && (peer == 0 || round[k] < peer)) {
                        peer = round[k];
                    }
                }
                toPeer.push_back(peer != 0 ? round[0] / peer : 0);
                microseconds.push_back(round[0] * 1e6);
                branchingToPeer.push_back(peer != 0 ? round[branching] / peer : 0);
                branchFreeToPeer.push_back(peer != 0 ? round[branching + 1] / peer : 0);
            }
            const double ratio = median(toPeer);
            std::printf("%-10s N = %-6zu FrameUpdater %9.2f us; / best peer %s (branching %s, "
                        "branch-free %s)\n",
                repeated ? "repeated" : "different", n, median(microseconds),
                peerRatio(ratio).c_str(), peerRatio(median(branchingToPeer)).c_str(),
                peerRatio(median(branchFreeToPeer)).c_str());
            std::fflush(stdout);
            if (!repeated && ratio != 0) {
                worst = std::max(worst, ratio);
                best = std::min(best, ratio);
            }
        }
    }
    if (anyPeer(all)) {
        std::printf("FrameUpdater / best peer, different updates: %.2f to %.2f\n", best, worst);
    } else {
        std::printf("FrameUpdater / best peer: %s\n", noPeer);
    }
}
