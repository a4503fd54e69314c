// compare frame: FrameUpdater, warm, against itself without its report,
// earlier releases' FrameUpdater, and the updater classes kept warm.
#include "frame_jobs.hpp"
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
#include <vector>

using namespace compare;

// Every ratio puts FrameUpdater's time on top, so a figure below 1 means it was the faster. Three
// sweeps run in turn: large honest shapes, sizes up to 64 on all shapes, and crafted ids. Each
// prints its ratios as it goes and folds the medians into running extremes, which the last line
// reports.
void compare::frameMode(int rounds)
{
    using Report = frame_jobs::FrameJob<true>;
    using NoReport = frame_jobs::FrameJob<false>;
    using release_jobs::Release;
    using PreviousReport = release_jobs::FrameJobOf<Release::r1_3_1, true>;
    using PreviousNoReport = release_jobs::FrameJobOf<Release::r1_3_1, false>;
    using LastRelease = release_jobs::FrameJobOf<Release::r1_7_0, true>;
    // One flag covers both releases: with either one not built, neither is compared, and their
    // extremes keep the starting values below.
    const bool releases
        = release_jobs::built(Release::r1_3_1) && release_jobs::built(Release::r1_7_0);
    printReleasesLeftOut();
    using Fixed = frame_jobs::ClassJob<AttackBoostFixed>;
    using Defective = frame_jobs::ClassJob<AttackBoostDefective>;
    std::printf("FrameUpdater, warm, median (quartiles) of %d rounds\n", rounds);
    double report = 0;
    double fixed = 0;
    double previous = 0;
    // The smallest figures start far above a plausible ratio, so that the first median replaces
    // them; the largest start at 0 for the same reason.
    double previousBest = 1e9;
    double latest = 0;
    double latestBest = 1e9;
    for (const std::int32_t n : {2000, 256000}) {
        for (const shapes::Shape& shape : shapes::honest()) {
            const shapes::Input input = shape.make(n);
            const std::string label = shape.name + " N = " + std::to_string(n);
            // The same job and input on both sides but for the report, so this is the report's own
            // cost: 1.05 means it adds 5%.
            const Ratio r = warmRatio<Report, NoReport>(input, input, rounds);
            print(label + " report / none", r);
            if (releases) {
                const Ratio withReport = warmRatio<Report, PreviousReport>(input, input, rounds);
                print(label + " / release 1.3.1", withReport);
                const Ratio without = warmRatio<NoReport, PreviousNoReport>(input, input, rounds);
                print(label + " no report / release 1.3.1", without);
                const Ratio release = warmRatio<Report, LastRelease>(input, input, rounds);
                print(label + " / release 1.7.0", release);
                // A different update in each timing, as a game's frames are.
                const std::vector<shapes::Input> inputs = shapes::variants(shape, n);
                const Ratio different = warmRatio<Report, LastRelease>(inputs, inputs, rounds);
                print(label + " / release 1.7.0, different updates", different);
                // Repeated and changing updates share one pair of extremes, so the summary's range
                // for this release spans both.
                for (const double median : {release.median, different.median}) {
                    latest = std::max(latest, median);
                    latestBest = std::min(latestBest, median);
                }
                for (const double median : {withReport.median, without.median}) {
                    previous = std::max(previous, median);
                    previousBest = std::min(previousBest, median);
                }
            }
            // ClassJob ignores the changes it is handed, so here FrameUpdater's time includes a
            // report and the class's does not.
            const Ratio f = warmRatio<Report, Fixed>(input, input, rounds);
            print(label + " / AttackBoostFixed", f);
            report = std::max(report, r.median);
            fixed = std::max(fixed, f.median);
        }
    }
    double small = 0;
    for (const shapes::Shape& shape : shapes::all()) {
        // Doubles from 1 to 64, seven sizes for each shape.
        for (std::int32_t n = 1; n <= 64; n *= 2) {
            const shapes::Input input = shape.make(n);
            const Ratio r = warmRatio<Report, Defective>(input, input, rounds);
            print(shape.name + " N = " + std::to_string(n) + " / AttackBoostDefective", r);
            small = std::max(small, r.median);
        }
    }
    double crafted = 0;
    for (const std::int32_t n : {2000, 16000}) {
        // Made once for each size, so all crafted shapes of that size are measured against the
        // same random ids.
        const shapes::Input random = shapes::random(n);
        for (const shapes::Shape& shape : shapes::crafted()) {
            // The job is the same on both sides and only the ids differ: 1.5 would mean that
            // crafted ids take half as long again as random ones.
            const Ratio r = warmRatio<Report, Report>(shape.make(n), random, rounds);
            print(shape.name + " N = " + std::to_string(n) + " / random ids", r);
            crafted = std::max(crafted, r.median);
        }
    }
    // The speed-up inverts the largest ratio, hence "at least": a worst median of 0.25 prints as
    // 4.0 times.
    std::printf(
        "largest medians: report / none %.3f; / release 1.3.1 %.3f (smallest %.3f); / "
        "release 1.7.0 %.3f (smallest %.3f); / AttackBoostFixed %.3f (it is %.1f times "
        "as fast at least); / AttackBoostDefective at N <= 64 %.3f; crafted / random %.3f\n",
        report, previous, previousBest, latest, latestBest, fixed, 1 / fixed, small, crafted);
}
