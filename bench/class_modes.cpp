// compare's modes on the updater classes, each update by a fresh object as
// the self-check times it: small, previous, crafted and sweep.
#include "modes.hpp"
#include "release_jobs.hpp"
#include "shapes.hpp"
#include "timing.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace compare;

// Both classes get the same input, so each ratio compares only the classes, and a median below 1
// means AttackBoostFixed took less time. Doubling n gives 1, 2, 4, 8, 16, 32 and 64 for each
// shape.
void compare::smallMode(int rounds)
{
    std::printf(
        "AttackBoostFixed / AttackBoostDefective, median (quartiles) of %d rounds\n", rounds);
    // Ratios of times are positive, so the first median replaces the 0. Only medians count here: a
    // high upper quartile shows on its own line but not in the summary.
    double worst = 0;
    for (const shapes::Shape& shape : shapes::all()) {
        for (std::int32_t n = 1; n <= 64; n *= 2) {
            const shapes::Input input = shape.make(n);
            const Ratio r = ratio<AttackBoostFixed, AttackBoostDefective>(input, input, rounds);
            print(shape.name + " N = " + std::to_string(n), r);
            worst = std::max(worst, r.median);
        }
    }
    std::printf("largest median: %.3f\n", worst);
}

void compare::previousMode(int rounds)
{
    using release_jobs::Release;
    // Each shape prints a pair of lines, so one release left out ends the whole mode before
    // anything is timed. The test runs at run time: FixedOf must still compile for a release that
    // was not built.
    if (!release_jobs::built(Release::r1_0_0) || !release_jobs::built(Release::r1_1_0)) {
        printReleasesLeftOut();
        return;
    }
    std::printf(
        "AttackBoostFixed / releases 1.1 and 1.0, median (quartiles) of %d rounds\n", rounds);
    for (const std::int32_t n : {2000, 256000}) {
        for (const shapes::Shape& shape : shapes::honest()) {
            const shapes::Input input = shape.make(n);
            const std::string label = shape.name + " N = " + std::to_string(n);
            print(label + " / 1.1",
                ratio<AttackBoostFixed, release_jobs::FixedOf<Release::r1_1_0>>(
                    input, input, rounds));
            print(label + " / 1.0",
                ratio<AttackBoostFixed, release_jobs::FixedOf<Release::r1_0_0>>(
                    input, input, rounds));
        }
    }
}

void compare::craftedMode(int rounds)
{
    std::printf("AttackBoostFixed on crafted ids / on random ids of the same size, median "
                "(quartiles) of %d rounds\n",
        rounds);
    double worst = 0;
    for (const std::int32_t n : {2000, 16000, 100000}) {
        const shapes::Input random = shapes::random(n);
        for (const shapes::Shape& shape : shapes::crafted()) {
            // The same class stands on both sides, so the ratio compares inputs: crafted ids over
            // random ones. The random input is made once per n, giving every crafted shape of that
            // size the same baseline.
            const Ratio r
                = ratio<AttackBoostFixed, AttackBoostFixed>(shape.make(n), random, rounds);
            print(shape.name + " N = " + std::to_string(n), r);
            worst = std::max(worst, r.median);
        }
    }
    std::printf("largest median: %.3f\n", worst);
}

namespace {

// The cost per id at n / at near.
template <class Updater>
double perIdRatio(const shapes::Shape& shape, std::int32_t n, std::int32_t near, int rounds)
{
    const Ratio r = ratio<Updater, Updater>(shape.make(n), shape.make(near), rounds);
    // The median is time(n) / time(near), and multiplying by near / n turns it into cost per id.
    // With n = 1000, near = 900 and a median of 1.2, the result is 1.2 * 900 / 1000 = 1.08, or 8%
    // more per id. The product with the double comes first, so near / n is never an integer
    // division.
    return r.median * near / n;
}

// Returns the largest of six ratios per bucket count. For 1031 buckets, the sizes 1030, 1031 and
// 1032 are each divided by 927 and by 1134, the casts dropping the fractions of 927.9 and 1134.1.
template <class Updater>
double sweepOne(const char* name, const shapes::Shape& shape, int rounds)
{
    double worst = 0;
    for (const std::int32_t buckets : shapes::sweepBucketCounts()) {
        const auto below = static_cast<std::int32_t>(buckets * 0.9);
        const auto above = static_cast<std::int32_t>(buckets * 1.1);
        for (const std::int32_t n : {buckets - 1, buckets, buckets + 1}) {
            const double toBelow = perIdRatio<Updater>(shape, n, below, rounds);
            const double toAbove = perIdRatio<Updater>(shape, n, above, rounds);
            std::printf("%-12s %-10s N = %-6d per id / at %d: %.3f, / at %d: %.3f\n", name,
                shape.name.c_str(), n, below, toBelow, above, toAbove);
            worst = std::max({worst, toBelow, toAbove});
        }
    }
    return worst;
}

} // namespace

void compare::sweepMode(int rounds)
{
    // Unlike previousMode, this goes on after the notice, since AttackBoostFixed can be swept
    // alone.
    printReleasesLeftOut();
    std::printf("Cost per id around each bucket count, median of %d rounds\n", rounds);
    for (const shapes::Shape& shape : shapes::all()) {
        // Shapes are picked by name, so one renamed in shapes.hpp would drop out of the sweep
        // silently.
        if (shape.name != "unchanged" && shape.name != "self_check") {
            continue;
        }
        const double fixed = sweepOne<AttackBoostFixed>("fixed", shape, rounds);
        if (!release_jobs::built(release_jobs::Release::r1_1_0)) {
            std::printf("largest, %s: fixed %.3f\n", shape.name.c_str(), fixed);
            continue;
        }
        const double previous = sweepOne<release_jobs::FixedOf<release_jobs::Release::r1_1_0>>(
            "release 1.1", shape, rounds);
        std::printf(
            "largest, %s: fixed %.3f, release 1.1 %.3f\n", shape.name.c_str(), fixed, previous);
    }
}
