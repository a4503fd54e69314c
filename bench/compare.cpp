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
//                              release 1.3.1's with and without its report, and /
//                              AttackBoostFixed kept warm, at N = 2,000 and 256,000 on
//                              the honest shapes; / AttackBoostDefective kept warm at
//                              N = 1 to 64; on crafted ids / on random ids at N = 2,000
//                              and 16,000
// Each round times a batch of updates by one and then by the other, alternating
// which goes first; each line gives the median and quartiles of the per-round
// ratios (below 1: the first is faster). One update is what the self-check
// times: a fresh object, the list assigned, one update; in the frame mode, the
// job kept from update to update (bench/frame_jobs.hpp), the list assigned
// within its capacity, one update.
#include "frame_jobs.hpp"
#include "previous/attack_boost_fixed_v1.hpp"
#include "previous/attack_boost_fixed_v1_1.hpp"
#include "shapes.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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

struct Ratio {
    double median;
    double lower;
    double upper;
};

// first / second, each a callable that times a number of updates, in
// batches of about 2 ms, alternating which goes first.
template <class First, class Second>
Ratio alternate(First first, Second second, int rounds)
{
    const double once = std::max(first(1), second(1));
    const int updates = std::max(1, static_cast<int>(2e-3 / std::max(once, 1e-9)));
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double x = 0;
        double y = 0;
        if (round % 2 == 0) {
            x = first(updates);
            y = second(updates);
        } else {
            y = second(updates);
            x = first(updates);
        }
        ratios.push_back(x / y);
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t size = ratios.size();
    return {ratios[size / 2], ratios[size / 4], ratios[3 * size / 4]};
}

// A / B on the inputs a and b, A on a and B on b, each a fresh object.
template <class A, class B>
Ratio ratio(const shapes::Input& a, const shapes::Input& b, int rounds)
{
    return alternate([&a](int updates) { return secondsFor<A>(a, updates); },
        [&b](int updates) { return secondsFor<B>(b, updates); }, rounds);
}

// A kept job: its updater, report and list live from batch to batch.
template <class Job>
struct Kept {
    Job job;
    frame_jobs::Changes changes;
    shapes::Ids list;

    double secondsFor(const shapes::Input& input, int updates)
    {
        list.reserve(input.list.size() + input.candidates.size());
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < updates; ++i) {
            list.assign(input.list.begin(), input.list.end());
            job.run(list, input.candidates, changes);
            sink = list.size();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// A / B, both kept warm, A on a and B on b.
template <class A, class B>
Ratio warmRatio(const shapes::Input& a, const shapes::Input& b, int rounds)
{
    Kept<A> first;
    Kept<B> second;
    return alternate([&](int updates) { return first.secondsFor(a, updates); },
        [&](int updates) { return second.secondsFor(b, updates); }, rounds);
}

void print(const std::string& label, const Ratio& r)
{
    std::printf("%-36s %.3f (%.3f to %.3f)\n", label.c_str(), r.median, r.lower, r.upper);
}

void small(int rounds)
{
    std::printf(
        "AttackBoostFixed / AttackBoostDefective, median (quartiles) of %d rounds\n", rounds);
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

void previous(int rounds)
{
    std::printf(
        "AttackBoostFixed / releases 1.1 and 1.0, median (quartiles) of %d rounds\n", rounds);
    for (const std::int32_t n : {2000, 256000}) {
        for (const shapes::Shape& shape : shapes::honest()) {
            const shapes::Input input = shape.make(n);
            const std::string label = shape.name + " N = " + std::to_string(n);
            print(label + " / 1.1",
                ratio<AttackBoostFixed, AttackBoostFixedV1Point1>(input, input, rounds));
            print(label + " / 1.0",
                ratio<AttackBoostFixed, AttackBoostFixedV1>(input, input, rounds));
        }
    }
}

void crafted(int rounds)
{
    std::printf("AttackBoostFixed on crafted ids / on random ids of the same size, median "
                "(quartiles) of %d rounds\n",
        rounds);
    double worst = 0;
    for (const std::int32_t n : {2000, 16000, 100000}) {
        const shapes::Input random = shapes::random(n);
        for (const shapes::Shape& shape : shapes::crafted()) {
            const Ratio r
                = ratio<AttackBoostFixed, AttackBoostFixed>(shape.make(n), random, rounds);
            print(shape.name + " N = " + std::to_string(n), r);
            worst = std::max(worst, r.median);
        }
    }
    std::printf("largest median: %.3f\n", worst);
}

// The cost per id at n / at near.
template <class Updater>
double perIdRatio(const shapes::Shape& shape, std::int32_t n, std::int32_t near, int rounds)
{
    const Ratio r = ratio<Updater, Updater>(shape.make(n), shape.make(near), rounds);
    return r.median * near / n;
}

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

void sweep(int rounds)
{
    std::printf("Cost per id around each bucket count, median of %d rounds\n", rounds);
    for (const shapes::Shape& shape : shapes::all()) {
        if (shape.name != "unchanged" && shape.name != "self_check") {
            continue;
        }
        const double fixed = sweepOne<AttackBoostFixed>("fixed", shape, rounds);
        const double previous = sweepOne<AttackBoostFixedV1Point1>("release 1.1", shape, rounds);
        std::printf(
            "largest, %s: fixed %.3f, release 1.1 %.3f\n", shape.name.c_str(), fixed, previous);
    }
}

void frame(int rounds)
{
    using Report = frame_jobs::FrameJob<true>;
    using NoReport = frame_jobs::FrameJob<false>;
    using PreviousReport = frame_jobs::PreviousFrameJob<true>;
    using PreviousNoReport = frame_jobs::PreviousFrameJob<false>;
    using Fixed = frame_jobs::ClassJob<AttackBoostFixed>;
    using Defective = frame_jobs::ClassJob<AttackBoostDefective>;
    std::printf("FrameUpdater, warm, median (quartiles) of %d rounds\n", rounds);
    double report = 0;
    double fixed = 0;
    double previous = 0;
    double previousBest = 1e9;
    for (const std::int32_t n : {2000, 256000}) {
        for (const shapes::Shape& shape : shapes::honest()) {
            const shapes::Input input = shape.make(n);
            const std::string label = shape.name + " N = " + std::to_string(n);
            const Ratio r = warmRatio<Report, NoReport>(input, input, rounds);
            print(label + " report / none", r);
            const Ratio withReport = warmRatio<Report, PreviousReport>(input, input, rounds);
            print(label + " / release 1.3.1", withReport);
            const Ratio without = warmRatio<NoReport, PreviousNoReport>(input, input, rounds);
            print(label + " no report / release 1.3.1", without);
            for (const double median : {withReport.median, without.median}) {
                previous = std::max(previous, median);
                previousBest = std::min(previousBest, median);
            }
            const Ratio f = warmRatio<Report, Fixed>(input, input, rounds);
            print(label + " / AttackBoostFixed", f);
            report = std::max(report, r.median);
            fixed = std::max(fixed, f.median);
        }
    }
    double small = 0;
    for (const shapes::Shape& shape : shapes::all()) {
        for (std::int32_t n = 1; n <= 64; n *= 2) {
            const shapes::Input input = shape.make(n);
            const Ratio r = warmRatio<Report, Defective>(input, input, rounds);
            print(shape.name + " N = " + std::to_string(n) + " / AttackBoostDefective", r);
            small = std::max(small, r.median);
        }
    }
    double crafted = 0;
    for (const std::int32_t n : {2000, 16000}) {
        const shapes::Input random = shapes::random(n);
        for (const shapes::Shape& shape : shapes::crafted()) {
            const Ratio r = warmRatio<Report, Report>(shape.make(n), random, rounds);
            print(shape.name + " N = " + std::to_string(n) + " / random ids", r);
            crafted = std::max(crafted, r.median);
        }
    }
    std::printf("largest medians: report / none %.3f; / release 1.3.1 %.3f (smallest %.3f); / "
                "AttackBoostFixed %.3f (it is %.1f times as fast at least); / "
                "AttackBoostDefective at N <= 64 %.3f; crafted / random %.3f\n",
        report, previous, previousBest, fixed, 1 / fixed, small, crafted);
}

} // namespace

// An allocation failure ends the program uncaught, as it should here.
int main(int argc, char** argv) // NOLINT(bugprone-exception-escape)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 21;
    if (mode == "small") {
        small(rounds);
    } else if (mode == "previous") {
        previous(rounds);
    } else if (mode == "crafted") {
        crafted(rounds);
    } else if (mode == "sweep") {
        sweep(rounds);
    } else if (mode == "frame") {
        frame(rounds);
    } else {
        std::fprintf(stderr, "usage: compare small|previous|crafted|sweep|frame [rounds]\n");
        return 2;
    }
    return 0;
}
