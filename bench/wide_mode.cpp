// compare wide: BasicFrameUpdater<std::uint64_t> on the honest shapes made
// 64-bit, against the best peer keyed by std::uint64_t, then the game loop on
// 64-bit handles.
#include "contestants.hpp"
#include "game_frames.hpp"
#include "layouts.hpp"
#include "modes.hpp"
#include "shapes.hpp"
#include "timing.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace compare;

namespace {

// 64-bit ids made from the benchmark's 32-bit ones, one to one, as engines
// hand them out.
struct WideLayout {
    const char* name;
    // A plain function pointer, so the layouts' lambdas may capture nothing; they can still call
    // generation because it is a static local.
    std::uint64_t (*id)(std::int32_t id);
};

const std::vector<WideLayout>& wideLayouts()
{
    // A unit's generation, 1 to 4, the same for the same id.
    static const auto generation
        = [](std::int32_t id) { return 1U + layouts::mix(static_cast<std::uint32_t>(id)) % 4U; };
    static const std::vector<WideLayout> list {
        {"handles, index low, generation high",
            [](std::int32_t id) {
                // Id 5 with generation 3 becomes 0x300000005. The cast to 32 bits comes first
                // because a negative id, widened directly, would fill the high half with ones and
                // wipe out the generation.
                return (generation(id) << 32U) | std::uint64_t {static_cast<std::uint32_t>(id)};
            }},
        {"handles, index high, generation low",
            [](std::int32_t id) {
                // The same unit is 0x500000003 here: the low half takes only the values 1 to 4, so
                // units differ mainly in their high bits.
                return (std::uint64_t {static_cast<std::uint32_t>(id)} << 32U) | generation(id);
            }},
        {"random 64-bit ids",
            [](std::int32_t id) { return layouts::mix(static_cast<std::uint32_t>(id)); }},
    };
    return list;
}

} // namespace

void compare::wideMode(int rounds, int frames)
{
    // The order matters: entry 0 is the one measured, and the search for the fastest peer starts
    // at entry 1.
    std::vector<BasicContestant<std::uint64_t>> all = wideContestants();
    const std::string heading = "FrameUpdater on 64-bit ids, warm, with its report: medians of "
                                "the ratios in "
        + std::to_string(rounds) + " interleaved rounds to the best peer of:";
    printPeers(heading.c_str(), all);
    double worst = 0;
    double best = 1e9;
    for (const std::int32_t n : {2000, 20000, 256000}) {
        for (const shapes::Shape& shape : shapes::honest()) {
            const shapes::Input narrow = shape.make(n);
            // Each layout maps the same narrow input, so order and repeated ids carry over and
            // only the bits of the ids change.
            for (const WideLayout& layout : wideLayouts()) {
                layouts::BasicInput<std::uint64_t> input;
                for (const std::int32_t id : narrow.list) {
                    input.list.push_back(layout.id(id));
                }
                for (const std::int32_t id : narrow.candidates) {
                    input.candidates.push_back(layout.id(id));
                }
                std::vector<BasicContestant<std::uint64_t>*> list;
                std::vector<const layouts::BasicInput<std::uint64_t>*> inputs;
                // Both vectors follow the order of all, which lets round[k] below be matched with
                // all[k]. They hold pointers, so all and input must stay in place while the rounds
                // run.
                for (auto& c : all) {
                    list.push_back(&c);
                    inputs.push_back(&input);
                }
                std::vector<double> toPeer;
                std::vector<double> microseconds;
                for (const std::vector<double>& round : interleaved(list, inputs, rounds)) {
                    double fastest = 0;
                    for (std::size_t k = 1; k < all.size(); ++k) {
                        // A fastest of 0 means that no peer has been seen yet; contestants not
                        // marked as peers are skipped.
                        if (all[k].peer && (fastest == 0 || round[k] < fastest)) {
                            fastest = round[k];
                        }
                    }
                    // The ratio is taken within the round, before any median: 3 us against peers
                    // at 4 and 6 us gives 0.75. Without a peer it is 0.
                    toPeer.push_back(fastest != 0 ? round[0] / fastest : 0);
                    microseconds.push_back(round[0] * 1e6);
                }
                const double peer = median(toPeer);
                std::printf("%-14s %-38s N = %-6d %9.1f us; / best peer %s\n", shape.name.c_str(),
                    layout.name, n, median(microseconds), peerRatio(peer).c_str());
                std::fflush(stdout);
                // A 0 stands for no peer and would otherwise become the best ratio.
                if (peer != 0) {
                    worst = std::max(worst, peer);
                    best = std::min(best, peer);
                }
            }
        }
    }
    if (anyPeer(all)) {
        std::printf("FrameUpdater on 64-bit ids / best peer: %.2f to %.2f\n", best, worst);
    } else {
        std::printf("FrameUpdater on 64-bit ids / best peer: %s\n", noPeer);
    }
    // The game loop takes the first layout, so reordering the list changes its ids and its
    // heading.
    const WideLayout& handles = wideLayouts().front();
    const std::string what
        = std::string("The game loop on 64-bit handles (") + handles.name + "): ";
    gameLines(all, frames, handles.id, what.c_str());
}
