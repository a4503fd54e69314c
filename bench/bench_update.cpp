// Time per update against N for both updaters, for AttackBoostFixed's paths
// forced, for the release 1.0 AttackBoostFixed, and for the same two-set
// algorithm on other containers, over several input shapes; and the time of a
// steady game-loop frame.
#include "../tests/path_updaters.hpp"
#include "frame_jobs.hpp"
#include "release_jobs.hpp"
#include "shapes.hpp"
#include "two_set_updater.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>
#include <membership/frame_updater.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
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

const std::vector<std::int32_t> smallSizes {1, 2, 4, 8, 16, 32, 64};
const std::vector<std::int32_t> largeSizes {
    256, 1024, 2000, 4096, 16384, 32768, 65536, 256000, 1 << 20};

// The scan-based class stops where one update takes about a second.
constexpr std::int32_t scanMaxN = 32768;

// One iteration is what the self-check times: a fresh updater, the list
// assigned, one update. Each iteration takes the next of the shape's
// different updates (shapes::variants), or, repeated, the first one each
// time. The inputs are built once, outside the loop.
template <class Updater>
void bmUpdate(benchmark::State& state, const shapes::Shape* shape, bool repeated)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<shapes::Input> inputs = shapes::variants(*shape, n);
    if (repeated) {
        inputs.resize(1);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const shapes::Input& input = inputs[next];
        next = next + 1 == inputs.size() ? 0 : next + 1;
        Updater updater;
        updater.currentAttackBoostUnits = input.list;
        updater.updateBoost(input.candidates);
        benchmark::DoNotOptimize(updater.currentAttackBoostUnits.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations()
        * static_cast<std::int64_t>(inputs[0].list.size() + inputs[0].candidates.size()));
}

template <class Updater>
shapes::Ids updated(const shapes::Input& input)
{
    Updater updater;
    updater.currentAttackBoostUnits = input.list;
    updater.updateBoost(input.candidates);
    return updater.currentAttackBoostUnits;
}

// Which shapes and sizes an updater is run on.
struct Coverage {
    std::int32_t minN = 1;
    std::int32_t maxN = INT32_MAX;
    bool crafted = true; // the colliding_* shapes
    bool smallUpdateShapesOnly = false; // the five shapes of a game's small updates
};

struct Updater {
    std::string name;
    Coverage coverage;
    benchmark::internal::Benchmark* (*registerShape)(
        const std::string& name, const shapes::Shape* shape, bool repeated);
    shapes::Ids (*run)(const shapes::Input& input);
};

template <class T>
Updater updater(std::string name, Coverage coverage = {})
{
    return {std::move(name), coverage,
        [](const std::string& benchmarkName, const shapes::Shape* shape, bool repeated) {
            return benchmark::RegisterBenchmark(
                benchmarkName.c_str(), bmUpdate<T>, shape, repeated);
        },
        updated<T>};
}

std::vector<Updater> updaters()
{
    std::vector<Updater> list {
        updater<AttackBoostDefective>("defective", {1, scanMaxN}),
        updater<AttackBoostFixed>("fixed"),
        // The paths forced, around where AttackBoostFixed switches.
        updater<FixedByScan>("scan_path", {1, 4096, false, true}),
        updater<FixedByIdentityHash>("hash_path", {1, 4096, false, true}),
        // The same algorithm with the global heap instead of the arena.
        updater<TwoSetUpdater<std::unordered_set<std::int32_t>>>(
            "std_heap", {256, INT32_MAX, false}),
    };
    // Releases 1.0's and 1.1's AttackBoostFixed, at the sizes where they are
    // compared, where they were built from the history (release_jobs.hpp).
    using release_jobs::Release;
    if (release_jobs::built(Release::r1_0_0)) {
        list.push_back(updater<release_jobs::FixedOf<Release::r1_0_0>>("previous", {2000, 256000}));
    }
    if (release_jobs::built(Release::r1_1_0)) {
        list.push_back(
            updater<release_jobs::FixedOf<Release::r1_1_0>>("previous_1_1", {2000, 256000}));
    }
#ifdef ATTACK_BOOST_BENCH_BOOST
    list.push_back(updater<TwoSetUpdater<boost::unordered_flat_set<std::int32_t>>>(
        "boost_flat", {256, INT32_MAX, false}));
#endif
#ifdef ATTACK_BOOST_BENCH_ABSL
    list.push_back(updater<TwoSetUpdater<absl::flat_hash_set<std::int32_t>>>(
        "absl_flat", {256, INT32_MAX, false}));
#endif
    return list;
}

bool isSmallUpdateShape(const shapes::Shape& shape)
{
    for (const char* name : {"self_check", "disjoint", "unchanged", "from_empty", "one_changed"}) {
        if (shape.name == name) {
            return true;
        }
    }
    return false;
}

bool covers(const Coverage& coverage, const shapes::Shape& shape, std::int32_t n)
{
    return n >= coverage.minN && n <= std::min(coverage.maxN, shape.maxN)
        && (coverage.crafted || !shapes::isCrafted(shape))
        && (!coverage.smallUpdateShapesOnly || isSmallUpdateShape(shape));
}

// A game loop: the same object updated frame after frame, one unit of N
// leaving and another entering, its list keeping its capacity.
template <class Updater>
void bmSteadyFrames(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const shapes::Input frame = shapes::oneChanged(n);
    Updater updater;
    updater.currentAttackBoostUnits = frame.list;
    bool odd = false;
    for (auto _ : state) {
        updater.updateBoost(odd ? frame.list : frame.candidates);
        odd = !odd;
        benchmark::DoNotOptimize(updater.currentAttackBoostUnits.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(n);
}

// The frame update, warm: the job and its report kept across iterations, the
// list assigned (within its capacity) and updated: each iteration the next of
// the shape's different updates, or, repeated, the first each time. The copy
// is the same for every job.
template <class Job>
void bmFrame(benchmark::State& state, const shapes::Shape* shape, bool repeated)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::vector<shapes::Input> inputs = shapes::variants(*shape, n);
    if (repeated) {
        inputs.resize(1);
    }
    Job job;
    shapes::Ids list;
    list.reserve(inputs[0].list.size() + inputs[0].candidates.size());
    frame_jobs::Changes changes;
    list.assign(inputs[0].list.begin(), inputs[0].list.end());
    job.run(list, inputs[0].candidates, changes);
    std::size_t next = 0;
    for (auto _ : state) {
        const shapes::Input& input = inputs[next];
        next = next + 1 == inputs.size() ? 0 : next + 1;
        list.assign(input.list.begin(), input.list.end());
        job.run(list, input.candidates, changes);
        benchmark::DoNotOptimize(list.data());
        benchmark::DoNotOptimize(&changes);
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations()
        * static_cast<std::int64_t>(inputs[0].list.size() + inputs[0].candidates.size()));
}

// What random ids at large N are bound by: as many independent random reads
// as FrameUpdater's table passes make (B + C insertions and B reads by the
// compaction), into a table of the same size, 8-byte slots at most half
// full, and the same list copy.
void bmRandomReads(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const shapes::Input input = shapes::random(static_cast<std::int32_t>(n));
    std::size_t slots = 16;
    while (slots < 2 * (input.list.size() + input.candidates.size())) {
        slots *= 2;
    }
    std::vector<std::uint64_t> table(slots, 1);
    std::mt19937 engine(3);
    std::uniform_int_distribution<std::size_t> pick(0, slots - 1);
    std::vector<std::uint32_t> reads(2 * input.list.size() + input.candidates.size());
    for (std::uint32_t& read : reads) {
        read = static_cast<std::uint32_t>(pick(engine));
    }
    shapes::Ids list;
    list.reserve(input.list.size() + input.candidates.size());
    for (auto _ : state) {
        list.assign(input.list.begin(), input.list.end());
        std::uint64_t sum = 0;
        for (const std::uint32_t read : reads) {
            sum += table[read];
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetComplexityN(static_cast<std::int64_t>(n));
}

struct FrameJobEntry {
    std::string name;
    Coverage coverage;
    std::vector<std::int32_t> sizes;
    benchmark::internal::Benchmark* (*registerShape)(
        const std::string& name, const shapes::Shape* shape, bool repeated);
    // The list after the job, and its report where it makes one.
    shapes::Ids (*run)(const shapes::Input& input, frame_jobs::Changes& changes);
    bool reports;
};

template <class Job>
FrameJobEntry frameJob(
    std::string name, Coverage coverage, std::vector<std::int32_t> sizes, bool reports)
{
    return {std::move(name), coverage, std::move(sizes),
        [](const std::string& benchmarkName, const shapes::Shape* shape, bool repeated) {
            return benchmark::RegisterBenchmark(
                benchmarkName.c_str(), bmFrame<Job>, shape, repeated);
        },
        [](const shapes::Input& input, frame_jobs::Changes& changes) {
            Job job;
            shapes::Ids list = input.list;
            job.run(list, input.candidates, changes);
            return list;
        },
        reports};
}

const std::vector<std::int32_t> frameSizes {256, 2000, 16384, 65536, 256000, 1 << 20};

std::vector<FrameJobEntry> frameJobs()
{
    const Coverage honest {1, INT32_MAX, false};
    std::vector<std::int32_t> everySize = smallSizes;
    everySize.insert(everySize.end(), frameSizes.begin(), frameSizes.end());
    std::vector<FrameJobEntry> list {
        frameJob<frame_jobs::FrameJob<true>>("frame", {}, everySize, true),
        frameJob<frame_jobs::FrameJob<false>>("frame_no_report", honest, {2000, 256000}, false),
        frameJob<frame_jobs::ClassJob<AttackBoostFixed>>("fixed_warm", {}, everySize, false),
        frameJob<frame_jobs::ClassJob<AttackBoostDefective>>(
            "defective_warm", {}, smallSizes, false),
    };
#ifdef ATTACK_BOOST_BENCH_BOOST
    list.push_back(frameJob<frame_jobs::FlatSetsJob<boost::unordered_flat_set<std::int32_t>>>(
        "boost_flat_warm", honest, frameSizes, true));
    list.push_back(
        frameJob<frame_jobs::MarksJob<boost::unordered_flat_map<std::int32_t, std::uint8_t>>>(
            "boost_marks_warm", honest, frameSizes, true));
#endif
#ifdef ATTACK_BOOST_BENCH_ABSL
    list.push_back(frameJob<frame_jobs::FlatSetsJob<absl::flat_hash_set<std::int32_t>>>(
        "absl_flat_warm", honest, frameSizes, true));
    list.push_back(frameJob<frame_jobs::MarksJob<absl::flat_hash_map<std::int32_t, std::uint8_t>>>(
        "absl_marks_warm", honest, frameSizes, true));
#endif
    return list;
}

// Before anything is timed: every frame job gives the scan's list on every
// shape, and every job that reports, the same report.
bool frameJobsAgree(const std::vector<FrameJobEntry>& jobs)
{
    bool agree = true;
    for (const shapes::Shape& shape : shapes::all()) {
        for (const std::int32_t n : {1, 7, 64, 2000}) {
            const shapes::Input input = shape.make(n);
            const shapes::Ids expected = updated<AttackBoostDefective>(input);
            shapes::Ids firstEntered;
            shapes::Ids firstLeft;
            bool haveFirst = false;
            for (const FrameJobEntry& job : jobs) {
                frame_jobs::Changes changes;
                bool same = job.run(input, changes) == expected;
                if (job.reports && haveFirst) {
                    same = same && changes.entered() == firstEntered && changes.left() == firstLeft;
                } else if (job.reports) {
                    firstEntered = changes.entered();
                    firstLeft = changes.left();
                    haveFirst = true;
                }
                if (!same) {
                    std::fprintf(stderr, "%s gives a different list or report on %s at N = %d\n",
                        job.name.c_str(), shape.name.c_str(), n);
                    agree = false;
                }
            }
        }
    }
    return agree;
}

void registerFrameJobs(const std::vector<FrameJobEntry>& jobs)
{
    for (const FrameJobEntry& job : jobs) {
        for (const shapes::Shape& shape : shapes::all()) {
            std::vector<std::int32_t> run;
            std::copy_if(job.sizes.begin(), job.sizes.end(), std::back_inserter(run),
                [&](std::int32_t n) { return covers(job.coverage, shape, n); });
            if (run.empty()) {
                continue;
            }
            benchmark::internal::Benchmark* b
                = job.registerShape(job.name + "/" + shape.name, &shape, false);
            for (const std::int32_t n : run) {
                b->Arg(n);
            }
            b->Complexity()->Unit(benchmark::kMicrosecond);
            // FrameUpdater and AttackBoostFixed, warm, also repeating one
            // update, at the headline sizes: what the branch predictor's
            // learning is worth.
            if ((job.name == "frame" || job.name == "fixed_warm") && !shapes::isCrafted(shape)) {
                job.registerShape(job.name + "_repeated/" + shape.name, &shape, true)
                    ->Arg(2000)
                    ->Arg(256000)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    benchmark::RegisterBenchmark("random_reads/random", bmRandomReads)
        ->Arg(2000)
        ->Arg(256000)
        ->Arg(1 << 20)
        ->Unit(benchmark::kMicrosecond);
}

// Before anything is timed: every updater gives the scan's list on every shape.
bool updatersAgree(const std::vector<Updater>& list)
{
    bool agree = true;
    for (const shapes::Shape& shape : shapes::all()) {
        for (const std::int32_t n : {1, 7, 64, 2000}) {
            const shapes::Input input = shape.make(n);
            const shapes::Ids expected = updated<AttackBoostDefective>(input);
            for (const Updater& u : list) {
                if (u.run(input) != expected) {
                    std::fprintf(stderr, "%s gives a different list on %s at N = %d\n",
                        u.name.c_str(), shape.name.c_str(), n);
                    agree = false;
                }
            }
        }
    }
    return agree;
}

void registerAll(const std::vector<Updater>& list)
{
    std::vector<std::int32_t> sizes = smallSizes;
    sizes.insert(sizes.end(), largeSizes.begin(), largeSizes.end());
    for (const Updater& u : list) {
        for (const shapes::Shape& shape : shapes::all()) {
            std::vector<std::int32_t> run;
            std::copy_if(sizes.begin(), sizes.end(), std::back_inserter(run),
                [&](std::int32_t n) { return covers(u.coverage, shape, n); });
            if (run.empty()) {
                continue;
            }
            benchmark::internal::Benchmark* b
                = u.registerShape(u.name + "/" + shape.name, &shape, false);
            for (const std::int32_t n : run) {
                b->Arg(n);
            }
            b->Complexity()->Unit(benchmark::kMicrosecond);
        }
    }
    // Around every bucket count of a grown set, where the current set is
    // exactly full: the cost per id must not jump there.
    std::vector<std::int32_t> sweep;
    for (const std::int32_t buckets : shapes::sweepBucketCounts()) {
        for (const std::int32_t n : {static_cast<std::int32_t>(buckets * 0.9), buckets - 1, buckets,
                 buckets + 1, static_cast<std::int32_t>(buckets * 1.1)}) {
            sweep.push_back(n);
        }
    }
    for (const Updater& u : list) {
        if (u.name != "fixed" && u.name != "previous_1_1") {
            continue;
        }
        for (const shapes::Shape& shape : shapes::all()) {
            if (shape.name != "unchanged" && shape.name != "self_check") {
                continue;
            }
            benchmark::internal::Benchmark* b
                = u.registerShape(u.name + "/size_sweep_" + shape.name, &shape, false);
            for (const std::int32_t n : sweep) {
                b->Arg(n);
            }
            b->Unit(benchmark::kMicrosecond);
        }
    }
    const std::array<std::pair<const char*, void (*)(benchmark::State&)>, 2> steady {{
        {"defective/steady_frames", bmSteadyFrames<AttackBoostDefective>},
        {"fixed/steady_frames", bmSteadyFrames<AttackBoostFixed>},
    }};
    for (const auto& [name, function] : steady) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, function);
        for (const std::int32_t n : smallSizes) {
            b->Arg(n);
        }
        b->Arg(256)->Arg(2000)->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("attack_boost_build_type", ATTACK_BOOST_BUILD_TYPE);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (const char* const why = release_jobs::leftOut()) {
        std::fprintf(stderr, "%s\n", why);
    }
    const std::vector<Updater> list = updaters();
    const std::vector<FrameJobEntry> jobs = frameJobs();
    if (!updatersAgree(list) || !frameJobsAgree(jobs)) {
        return 1;
    }
    registerAll(list);
    registerFrameJobs(jobs);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
