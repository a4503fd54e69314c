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
//                              shapes and in the game loop (bench/kinds_mode.hpp)
// Each round times a batch of updates by one and then by the other, alternating
// which goes first; each line gives the median and quartiles of the per-round
// ratios (below 1: the first is faster). One update is what the self-check
// times: a fresh object, the list assigned, one update; in the frame mode, the
// job kept from update to update (bench/frame_jobs.hpp), the list assigned
// within its capacity, one update.
#include "frame_jobs.hpp"
#include "game_loop.hpp"
#include "kinds_mode.hpp"
#include "layouts.hpp"
#include "previous/attack_boost_fixed_v1.hpp"
#include "previous/attack_boost_fixed_v1_1.hpp"
#include "release_jobs.hpp"
#include "shapes.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef ATTACK_BOOST_BENCH_BOOST
#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#endif
#ifdef ATTACK_BOOST_BENCH_ABSL
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#endif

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
template <class Job, class Id = std::int32_t>
struct Kept {
    Job job;
    frame_jobs::ChangesFor<Id> changes;
    std::vector<Id> list;

    template <class Input>
    double secondsFor(const Input& input, int updates)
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
    double latest = 0;
    double latestBest = 1e9;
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
            const Ratio release
                = warmRatio<Report, release_jobs::LastRelease>(input, input, rounds);
            print(label + " / release 1.7.0", release);
            latest = std::max(latest, release.median);
            latestBest = std::min(latestBest, release.median);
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
    std::printf(
        "largest medians: report / none %.3f; / release 1.3.1 %.3f (smallest %.3f); / "
        "release 1.7.0 %.3f (smallest %.3f); / AttackBoostFixed %.3f (it is %.1f times "
        "as fast at least); / AttackBoostDefective at N <= 64 %.3f; crafted / random %.3f\n",
        report, previous, previousBest, latest, latestBest, fixed, 1 / fixed, small, crafted);
}

// A job of the layouts, game and wide modes, by name, behind one interface,
// so that peers found at configure time join the same rounds.
template <class Id>
struct BasicContestant {
    using Lists = std::vector<std::vector<Id>>;
    std::string name;
    bool peer; // one of the flat maps and sets: FrameUpdater is measured against the best
    std::function<double(const layouts::BasicInput<Id>&, int)> secondsFor;
    // The game loop: a fresh state for every aura, and all auras' updates
    // of one frame, returning the seconds they took and the lists after.
    std::function<void()> resetAuras;
    std::function<double(const Lists&)> frame;
    std::function<const Lists&()> members;
};
using Contestant = BasicContestant<std::int32_t>;

template <class Job, class Id = std::int32_t>
BasicContestant<Id> contestant(std::string name, bool peer)
{
    using Lists = typename BasicContestant<Id>::Lists;
    auto kept = std::make_shared<Kept<Job, Id>>();
    struct Auras {
        std::vector<Job> jobs;
        std::vector<frame_jobs::ChangesFor<Id>> changes;
        Lists lists;
    };
    auto auras = std::make_shared<Auras>();
    return {std::move(name), peer,
        [kept](const layouts::BasicInput<Id>& input, int updates) {
            return kept->secondsFor(input, updates);
        },
        [auras] {
            auras->jobs = std::vector<Job>(game_loop::auraCount);
            auras->changes = std::vector<frame_jobs::ChangesFor<Id>>(game_loop::auraCount);
            auras->lists = Lists(game_loop::auraCount);
        },
        [auras](const Lists& candidates) {
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t a = 0; a < candidates.size(); ++a) {
                auras->jobs[a].run(auras->lists[a], candidates[a], auras->changes[a]);
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        },
        [auras]() -> const Lists& { return auras->lists; }};
}

// COMPARE_WITHOUT_PEERS=1 leaves the peers out, as a build without Boost
// and Abseil does: a test runs the modes that way.
template <class Id>
std::vector<BasicContestant<Id>> withoutPeersIfAsked(std::vector<BasicContestant<Id>> list)
{
    const char* const without = std::getenv("COMPARE_WITHOUT_PEERS");
    if (without != nullptr && std::strcmp(without, "1") == 0) {
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& c) { return c.peer; }),
            list.end());
    }
    return list;
}

std::vector<Contestant> contestants()
{
    std::vector<Contestant> list {
        contestant<frame_jobs::FrameJob<true>>("FrameUpdater", false),
        contestant<frame_jobs::ClassJob<AttackBoostFixed>>("AttackBoostFixed", false),
        contestant<release_jobs::LastRelease>("release 1.7.0", false),
    };
#ifdef ATTACK_BOOST_BENCH_BOOST
    list.push_back(
        contestant<frame_jobs::MarksJob<boost::unordered_flat_map<std::int32_t, std::uint8_t>>>(
            "boost map of marks", true));
    list.push_back(contestant<frame_jobs::FlatSetsJob<boost::unordered_flat_set<std::int32_t>>>(
        "boost flat sets", true));
#endif
#ifdef ATTACK_BOOST_BENCH_ABSL
    list.push_back(
        contestant<frame_jobs::MarksJob<absl::flat_hash_map<std::int32_t, std::uint8_t>>>(
            "absl map of marks", true));
    list.push_back(contestant<frame_jobs::FlatSetsJob<absl::flat_hash_set<std::int32_t>>>(
        "absl flat sets", true));
#endif
    return withoutPeersIfAsked(std::move(list));
}

// The same jobs on 64-bit ids: FrameUpdater's, and the peers keyed by
// std::uint64_t.
std::vector<BasicContestant<std::uint64_t>> wideContestants()
{
    using Id = std::uint64_t;
    std::vector<BasicContestant<Id>> list {
        contestant<frame_jobs::FrameJob<true, Id>, Id>("FrameUpdater", false),
    };
#ifdef ATTACK_BOOST_BENCH_BOOST
    list.push_back(
        contestant<frame_jobs::MarksJob<boost::unordered_flat_map<Id, std::uint8_t>>, Id>(
            "boost map of marks", true));
    list.push_back(contestant<frame_jobs::FlatSetsJob<boost::unordered_flat_set<Id>>, Id>(
        "boost flat sets", true));
#endif
#ifdef ATTACK_BOOST_BENCH_ABSL
    list.push_back(contestant<frame_jobs::MarksJob<absl::flat_hash_map<Id, std::uint8_t>>, Id>(
        "absl map of marks", true));
    list.push_back(
        contestant<frame_jobs::FlatSetsJob<absl::flat_hash_set<Id>>, Id>("absl flat sets", true));
#endif
    return withoutPeersIfAsked(std::move(list));
}

// Whether any peer was built in: Boost and Abseil are optional. Without one,
// the ratios to the best peer are shown as absent, never against nothing.
template <class Id>
bool anyPeer(const std::vector<BasicContestant<Id>>& list)
{
    return std::any_of(list.begin(), list.end(), [](const auto& c) { return c.peer; });
}
constexpr const char* noPeer = "no peer built (tools/install-deps bench installs Boost and Abseil)";

// A ratio to the best peer, or "absent" where there is none.
std::string peerRatio(double ratio, const char* format = "%.2f")
{
    if (ratio <= 0) {
        return "absent";
    }
    std::array<char, 32> text {};
    std::snprintf(text.data(), text.size(), format, ratio);
    return text.data();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds for one update by each contestant, on its input, in every round:
// each times a batch of about 2 ms, in an order that turns from round to
// round, so that the ratios of one round compare what ran under one load.
template <class Id>
std::vector<std::vector<double>> interleaved(std::vector<BasicContestant<Id>*>& list,
    const std::vector<const layouts::BasicInput<Id>*>& inputs, int rounds)
{
    std::vector<int> batch(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        const double once = list[k]->secondsFor(*inputs[k], 1);
        batch[k] = std::max(1, static_cast<int>(2e-3 / std::max(once, 1e-9)));
    }
    std::vector<std::vector<double>> seconds(static_cast<std::size_t>(rounds));
    for (int round = 0; round < rounds; ++round) {
        std::vector<double>& t = seconds[static_cast<std::size_t>(round)];
        t.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::size_t k = (i + static_cast<std::size_t>(round)) % list.size();
            t[k] = list[k]->secondsFor(*inputs[k], batch[k]) / batch[k];
        }
    }
    return seconds;
}

void layoutsMode(int rounds)
{
    std::vector<Contestant> all = contestants();
    // FrameUpdater once more, on dense runs of the same size and order, in the
    // same rounds.
    Contestant dense = contestant<frame_jobs::FrameJob<true>>("FrameUpdater on dense runs", false);
    std::printf("FrameUpdater on each layout, warm, with its report: medians of the ratios in "
                "%d interleaved rounds; the best peer of:",
        rounds);
    for (const Contestant& c : all) {
        if (c.peer) {
            std::printf(" %s;", c.name.c_str());
        }
    }
    std::printf("\n");
    double worstPeer = 0;
    double bestPeer = 1e9;
    double worstDense = 0;
    double worstFixed = 1e9;
    double worstRelease = 0;
    double bestRelease = 1e9;
    for (const std::uint32_t n : {2000U, 20000U, 256000U}) {
        for (const bool shuffled : {false, true}) {
            const layouts::Input denseInput = layouts::update(layouts::all().front(), n, shuffled);
            for (const layouts::Layout& layout : layouts::all()) {
                const layouts::Input input = layouts::update(layout, n, shuffled);
                std::vector<Contestant*> list;
                std::vector<const layouts::Input*> inputs;
                for (Contestant& c : all) {
                    list.push_back(&c);
                    inputs.push_back(&input);
                }
                list.push_back(&dense);
                inputs.push_back(&denseInput);
                const std::vector<std::vector<double>> t = interleaved(list, inputs, rounds);
                std::vector<double> toPeer;
                std::vector<double> toDense;
                std::vector<double> fixed;
                std::vector<double> toRelease;
                std::vector<double> microseconds;
                for (const std::vector<double>& round : t) {
                    double best = 0;
                    for (std::size_t k = 0; k < all.size(); ++k) {
                        if (all[k].peer && (best == 0 || round[k] < best)) {
                            best = round[k];
                        }
                    }
                    toPeer.push_back(best != 0 ? round[0] / best : 0);
                    toDense.push_back(round[0] / round.back());
                    fixed.push_back(round[1] / round[0]);
                    toRelease.push_back(round[0] / round[2]);
                    microseconds.push_back(round[0] * 1e6);
                }
                const double peer = median(toPeer);
                std::printf("%-44s N = %-6u %-8s %9.1f us; / best peer %s; / dense %.2f; "
                            "AttackBoostFixed / it %.1f; / release 1.7.0 %.2f\n",
                    layout.name.c_str(), n, shuffled ? "shuffled" : "ordered", median(microseconds),
                    peerRatio(peer).c_str(), median(toDense), median(fixed), median(toRelease));
                std::fflush(stdout);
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
    if (anyPeer(all)) {
        std::printf("FrameUpdater / best peer: %.2f to %.2f; ", bestPeer, worstPeer);
    } else {
        std::printf("FrameUpdater / best peer: %s; ", noPeer);
    }
    std::printf("/ dense runs: at most %.2f; AttackBoostFixed / FrameUpdater: at least %.1f; / "
                "release 1.7.0: %.2f to %.2f\n",
        worstDense, worstFixed, bestRelease, worstRelease);
}

// The game loop for each contestant, the units' ids given as Id by idOf;
// prints each one's time per frame and FrameUpdater's (the first's) ratio to
// it, and returns the ratio to the best peer.
template <class Id, class IdOf>
double gameLoop(std::vector<BasicContestant<Id>>& list, int frames, IdOf idOf)
{
    for (BasicContestant<Id>& c : list) {
        c.resetAuras();
    }
    game_loop::World world(2027);
    std::vector<shapes::Ids> units;
    typename BasicContestant<Id>::Lists candidates;
    constexpr int warm = 10;
    std::vector<std::vector<double>> seconds(list.size());
    std::vector<std::vector<double>> ratios(list.size());
    for (int f = 0; f < frames + warm; ++f) {
        world.step(units);
        candidates.resize(units.size());
        for (std::size_t a = 0; a < units.size(); ++a) {
            candidates[a].clear();
            for (const std::int32_t unit : units[a]) {
                candidates[a].push_back(idOf(unit));
            }
        }
        std::vector<double> t(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::size_t k = (i + static_cast<std::size_t>(f)) % list.size();
            t[k] = list[k].frame(candidates);
        }
        for (std::size_t k = 1; k < list.size(); ++k) {
            if (list[k].members() != list[0].members()) {
                std::fprintf(
                    stderr, "%s and FrameUpdater disagree in frame %d\n", list[k].name.c_str(), f);
                std::exit(1);
            }
        }
        if (f >= warm) {
            for (std::size_t k = 0; k < list.size(); ++k) {
                seconds[k].push_back(t[k]);
                ratios[k].push_back(t[0] / t[k]);
            }
        }
    }
    std::printf("The game loop, %d frames after %d: all auras' updates in a frame, medians\n",
        frames, warm);
    double worst = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const double r = median(ratios[k]);
        std::printf("%-20s %8.1f us per frame; FrameUpdater / it %.3f\n", list[k].name.c_str(),
            median(seconds[k]) * 1e6, r);
        if (list[k].peer) {
            worst = std::max(worst, r);
        }
    }
    return worst;
}

void gameMode(int frames)
{
    std::vector<Contestant> list = contestants();
    const double worst = gameLoop(list, frames, [](std::int32_t unit) { return unit; });
    std::printf("FrameUpdater / the best peer: %s\n",
        anyPeer(list) ? peerRatio(worst, "%.3f").c_str() : noPeer);
}

// 64-bit ids made from the benchmark's 32-bit ones, one to one, as engines
// hand them out.
struct WideLayout {
    const char* name;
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
                return (generation(id) << 32U) | std::uint64_t {static_cast<std::uint32_t>(id)};
            }},
        {"handles, index high, generation low",
            [](std::int32_t id) {
                return (std::uint64_t {static_cast<std::uint32_t>(id)} << 32U) | generation(id);
            }},
        {"random 64-bit ids",
            [](std::int32_t id) { return layouts::mix(static_cast<std::uint32_t>(id)); }},
    };
    return list;
}

void wideMode(int rounds, int frames)
{
    std::vector<BasicContestant<std::uint64_t>> all = wideContestants();
    std::printf("FrameUpdater on 64-bit ids, warm, with its report: medians of the ratios in %d "
                "interleaved rounds to the best peer of:",
        rounds);
    for (const auto& c : all) {
        if (c.peer) {
            std::printf(" %s;", c.name.c_str());
        }
    }
    std::printf("\n");
    double worst = 0;
    double best = 1e9;
    for (const std::int32_t n : {2000, 20000, 256000}) {
        for (const shapes::Shape& shape : shapes::honest()) {
            const shapes::Input narrow = shape.make(n);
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
                for (auto& c : all) {
                    list.push_back(&c);
                    inputs.push_back(&input);
                }
                std::vector<double> toPeer;
                std::vector<double> microseconds;
                for (const std::vector<double>& round : interleaved(list, inputs, rounds)) {
                    double fastest = 0;
                    for (std::size_t k = 1; k < all.size(); ++k) {
                        if (all[k].peer && (fastest == 0 || round[k] < fastest)) {
                            fastest = round[k];
                        }
                    }
                    toPeer.push_back(fastest != 0 ? round[0] / fastest : 0);
                    microseconds.push_back(round[0] * 1e6);
                }
                const double peer = median(toPeer);
                std::printf("%-14s %-38s N = %-6d %9.1f us; / best peer %s\n", shape.name.c_str(),
                    layout.name, n, median(microseconds), peerRatio(peer).c_str());
                std::fflush(stdout);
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
    const WideLayout& handles = wideLayouts().front();
    const double game = gameLoop(all, frames, handles.id);
    std::printf("The game loop on 64-bit handles (%s): FrameUpdater / the best peer: %s\n",
        handles.name, anyPeer(all) ? peerRatio(game, "%.3f").c_str() : noPeer);
}

// B + C independent random reads of a table of FrameUpdater's size, the loads
// summed so that the processor may overlap them all, and the same list copy.
// Then, against it, the memory work alone of such an update: what any table
// of that layout must touch, with no hash, probe, comparison or branch.
void readsMode(int rounds)
{
    constexpr std::int32_t n = 256000;
    const shapes::Input input = shapes::random(n);
    const std::size_t b = input.list.size();
    const std::size_t operations = b + input.candidates.size();
    std::size_t slots = 16;
    while (slots < 2 * operations) {
        slots *= 2;
    }
    // The table's ids: 4 bytes a slot (its marks, a byte a slot, are left out).
    std::vector<std::uint32_t> table(slots, 1);
    std::mt19937 engine(3);
    std::uniform_int_distribution<std::size_t> pick(0, slots - 1);
    std::vector<std::uint32_t> reads(operations);
    for (std::uint32_t& read : reads) {
        read = static_cast<std::uint32_t>(pick(engine));
    }
    std::vector<std::uint32_t> consecutive(operations);
    for (std::size_t k = 0; k < operations; ++k) {
        consecutive[k] = static_cast<std::uint32_t>(k % b);
    }
    shapes::Ids list;
    list.reserve(operations);
    const auto timed = [&](int updates, auto&& update) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < updates; ++i) {
            list.assign(input.list.begin(), input.list.end());
            sink = update() + list.size();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto readLoop = [&](int updates) {
        return timed(updates, [&] {
            std::uint64_t sum = 0;
            for (const std::uint32_t read : reads) {
                sum += table[read];
            }
            return static_cast<std::size_t>(sum);
        });
    };
    Kept<frame_jobs::FrameJob<true>> updater;
    const auto update = [&](int updates) { return updater.secondsFor(input, updates); };
    print("random N = 256000 / B + C random reads", alternate(update, readLoop, rounds));

    // The memory work of an update at the given slots, with 2^shift marks to a
    // byte: the marks cleared; for each operation, in order, the slot's id and
    // mark written (prefetched ahead, as FrameUpdater does), the listed
    // entries' slots kept; then each listed entry's mark read.
    std::vector<unsigned char> marks(slots);
    std::vector<std::uint32_t> slotOf(b);
    const auto work = [&](const std::vector<std::uint32_t>& at, unsigned shift) {
        return [&, shift](int updates) {
            return timed(updates, [&] {
                std::memset(marks.data(), 0, marks.size() >> shift);
                const unsigned within = (1U << shift) - 1;
                const unsigned bitsPerMark = 8U >> shift;
                for (std::size_t k = 0; k < operations; ++k) {
                    if (k + 64 < operations) {
                        ATTACK_BOOST_PREFETCH(table.data() + at[k + 64]);
                        ATTACK_BOOST_PREFETCH(marks.data() + (at[k + 64] >> shift));
                    }
                    const std::uint32_t slot = at[k];
                    table[slot] += 1;
                    unsigned char& mark = marks[slot >> shift];
                    mark = static_cast<unsigned char>(
                        mark | (1U << ((slot & within) * bitsPerMark)));
                    if (k < b) {
                        slotOf[k] = slot;
                    }
                }
                std::size_t kept = 0;
                for (const std::uint32_t slot : slotOf) {
                    kept += (static_cast<unsigned>(marks[slot >> shift])
                                >> ((slot & within) * bitsPerMark))
                        & 1U;
                }
                return kept;
            });
        };
    };
    const auto byteMarks = work(reads, 0);
    print("its memory work alone / random reads", alternate(byteMarks, readLoop, rounds));
    print("FrameUpdater / its memory work alone", alternate(update, byteMarks, rounds));
    print("the same, marks 2 bits a slot / a byte", alternate(work(reads, 2), byteMarks, rounds));

    // One cache line for the ids and marks of 12 slots, so that each
    // operation touches one line; as many lines as the ids take, of which each
    // operation uses 8 slots.
    struct alignas(64) Line {
        std::array<std::uint32_t, 12> ids;
        std::array<unsigned char, 12> marks;
    };
    std::vector<Line> lines(slots / 16);
    const std::size_t lineMask = lines.size() - 1;
    const auto oneLine = [&](int updates) {
        return timed(updates, [&] {
            for (Line& line : lines) {
                line.marks.fill(0);
            }
            for (std::size_t k = 0; k < operations; ++k) {
                if (k + 64 < operations) {
                    ATTACK_BOOST_PREFETCH(&lines[(reads[k + 64] >> 3U) & lineMask]);
                }
                Line& line = lines[(reads[k] >> 3U) & lineMask];
                const std::uint32_t at = reads[k] & 7U;
                line.ids[at] += 1;
                line.marks[at] = 1;
                if (k < b) {
                    slotOf[k] = reads[k];
                }
            }
            std::size_t kept = 0;
            for (const std::uint32_t slot : slotOf) {
                kept += lines[(slot >> 3U) & lineMask].marks[slot & 7U];
            }
            return kept;
        });
    };
    print("the same, one line a slot / a byte", alternate(oneLine, byteMarks, rounds));
    print("the same, on the list's slots in order / at random",
        alternate(work(consecutive, 0), byteMarks, rounds));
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
    } else if (mode == "layouts") {
        layoutsMode(argc > 2 ? rounds : 11);
    } else if (mode == "game") {
        gameMode(argc > 2 ? rounds : 300);
    } else if (mode == "reads") {
        readsMode(rounds);
    } else if (mode == "wide") {
        wideMode(argc > 2 ? rounds : 11, 300);
    } else if (mode == "kinds") {
        kinds_mode::kindsMode(argc > 2 ? rounds : 11, 300);
    } else {
        std::fprintf(stderr,
            "usage: compare "
            "small|previous|crafted|sweep|frame|layouts|game|reads|wide|kinds "
            "[rounds]\n");
        return 2;
    }
    return 0;
}
