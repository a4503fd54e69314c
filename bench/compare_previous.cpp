// AttackBoostFixed against release 1.0's AttackBoostFixed, and nothing else, in
// one program: a second view of the comparison that bench_update makes among
// many updaters, where the code of the hot loops lands elsewhere. Each round
// times a batch of updates by one and then by the other, alternating which goes
// first; each line gives the median and quartiles of the per-round ratios.
//   compare_previous [rounds]
#include "previous/attack_boost_fixed_v1.hpp"
#include "shapes.hpp"

#include <membership/attack_boost_fixed.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

volatile std::size_t sink = 0;

template <class Updater>
double secondsFor(const shapes::Input& input, int updates)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < updates; ++i) {
        Updater updater;
        updater.currentAttackBoostUnits = input.list;
        updater.updateBoost(input.candidates);
        sink = updater.currentAttackBoostUnits.size();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// An allocation failure ends the program uncaught, as it should here.
int main(int argc, char** argv) // NOLINT(bugprone-exception-escape)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 31;
    std::printf("AttackBoostFixed / release 1.0, median (quartiles) of %d rounds\n", rounds);
    for (const std::int32_t n : {2000, 256000}) {
        for (const shapes::Shape& shape : shapes::all()) {
            if (shape.name != "self_check" && shape.name != "disjoint" && shape.name != "unchanged"
                && shape.name != "random") {
                continue;
            }
            const shapes::Input input = shape.make(n);
            // A batch takes about 3 ms.
            const int updates
                = std::max(1, static_cast<int>(3e-3 / secondsFor<AttackBoostFixedV1>(input, 1)));
            std::vector<double> ratios;
            for (int round = 0; round < rounds; ++round) {
                double fixed = 0;
                double previous = 0;
                if (round % 2 == 0) {
                    fixed = secondsFor<AttackBoostFixed>(input, updates);
                    previous = secondsFor<AttackBoostFixedV1>(input, updates);
                } else {
                    previous = secondsFor<AttackBoostFixedV1>(input, updates);
                    fixed = secondsFor<AttackBoostFixed>(input, updates);
                }
                ratios.push_back(fixed / previous);
            }
            std::sort(ratios.begin(), ratios.end());
            const std::size_t size = ratios.size();
            std::printf("%-12s N = %-7d %.3f (%.3f to %.3f)\n", shape.name.c_str(), n,
                ratios[size / 2], ratios[size / 4], ratios[3 * size / 4]);
        }
    }
    return 0;
}
