// Time per update against N for both updaters and for the same two-set
// algorithm on other containers, over several input shapes.
#include "shapes.hpp"
#include "two_set_updater.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#ifdef ATTACK_BOOST_BENCH_BOOST
#include <boost/unordered/unordered_flat_set.hpp>
#endif
#ifdef ATTACK_BOOST_BENCH_ABSL
#include <absl/container/flat_hash_set.h>
#endif

namespace {

const std::vector<std::int32_t> sizes {
    64, 256, 1024, 2000, 4096, 16384, 32768, 65536, 256000, 1 << 20};

// The scan-based class stops where one update takes about a second.
constexpr std::int32_t scanMaxN = 32768;

// One iteration is what the self-check times: a fresh updater, the list
// assigned, one update. The inputs are built once, outside the loop.
template <class Updater>
void bmUpdate(benchmark::State& state, const shapes::Shape* shape)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const shapes::Input input = shape->make(n);
    for (auto _ : state) {
        Updater updater;
        updater.currentAttackBoostUnits = input.list;
        updater.updateBoost(input.candidates);
        benchmark::DoNotOptimize(updater.currentAttackBoostUnits.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations()
        * static_cast<std::int64_t>(input.list.size() + input.candidates.size()));
}

template <class Updater>
shapes::Ids updated(const shapes::Input& input)
{
    Updater updater;
    updater.currentAttackBoostUnits = input.list;
    updater.updateBoost(input.candidates);
    return updater.currentAttackBoostUnits;
}

struct Updater {
    std::string name;
    std::int32_t maxN;
    benchmark::internal::Benchmark* (*registerShape)(
        const std::string& name, const shapes::Shape* shape);
    shapes::Ids (*run)(const shapes::Input& input);
};

template <class T>
Updater updater(std::string name, std::int32_t maxN = INT32_MAX)
{
    return {std::move(name), maxN,
        [](const std::string& benchmarkName, const shapes::Shape* shape) {
            return benchmark::RegisterBenchmark(benchmarkName.c_str(), bmUpdate<T>, shape);
        },
        updated<T>};
}

std::vector<Updater> updaters()
{
    std::vector<Updater> list {
        updater<AttackBoostDefective>("defective", scanMaxN),
        updater<AttackBoostFixed>("fixed"),
        // The same algorithm with the global heap instead of the arena.
        updater<TwoSetUpdater<std::unordered_set<std::int32_t>>>("std_heap"),
    };
#ifdef ATTACK_BOOST_BENCH_BOOST
    list.push_back(updater<TwoSetUpdater<boost::unordered_flat_set<std::int32_t>>>("boost_flat"));
#endif
#ifdef ATTACK_BOOST_BENCH_ABSL
    list.push_back(updater<TwoSetUpdater<absl::flat_hash_set<std::int32_t>>>("absl_flat"));
#endif
    return list;
}

// Before anything is timed: every updater gives the scan's list on every shape.
bool updatersAgree(const std::vector<Updater>& list)
{
    bool agree = true;
    for (const shapes::Shape& shape : shapes::all()) {
        for (const std::int32_t n : {64, 2000}) {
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
    for (const Updater& u : list) {
        for (const shapes::Shape& shape : shapes::all()) {
            benchmark::internal::Benchmark* b = u.registerShape(u.name + "/" + shape.name, &shape);
            for (const std::int32_t n : sizes) {
                if (n <= std::min(u.maxN, shape.maxN)) {
                    b->Arg(n);
                }
            }
            b->Complexity()->Unit(benchmark::kMicrosecond);
        }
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
    const std::vector<Updater> list = updaters();
    if (!updatersAgree(list)) {
        return 1;
    }
    registerAll(list);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
