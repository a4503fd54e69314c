// compare's timing, shared by its modes: batches of updates by two updaters
// (or by several contestants, contestants.hpp) in alternating order, and the
// medians of their ratios. An updater class is timed as the self-check times
// it, a fresh object each update; a job (frame_jobs.hpp) kept from batch to
// batch, warm.
#pragma once

#include "frame_jobs.hpp"
#include "shapes.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace compare {

// Where timed loops store a result, so that the compiler keeps their work.
inline volatile std::size_t sink = 0;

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
        // One update untimed first, so that every job's batch starts with its
        // state and the input in the caches, whatever ran before it.
        list.assign(input.list.begin(), input.list.end());
        job.run(list, input.candidates, changes);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < updates; ++i) {
            list.assign(input.list.begin(), input.list.end());
            job.run(list, input.candidates, changes);
            sink = list.size();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The same, stepping through different updates (shapes::variants), one
    // each time, so that no branch predictor learns one update's course.
    template <class Input>
    double secondsFor(const std::vector<Input>& inputs, int updates)
    {
        list.reserve(inputs[0].list.size() + inputs[0].candidates.size());
        list.assign(inputs[0].list.begin(), inputs[0].list.end());
        job.run(list, inputs[0].candidates, changes);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < updates; ++i) {
            const Input& input = inputs[static_cast<std::size_t>(i) % inputs.size()];
            list.assign(input.list.begin(), input.list.end());
            job.run(list, input.candidates, changes);
            sink = list.size();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// A / B, both kept warm, A on a and B on b: inputs, or vectors of the
// different updates to step through.
template <class A, class B, class Inputs>
Ratio warmRatio(const Inputs& a, const Inputs& b, int rounds)
{
    Kept<A> first;
    Kept<B> second;
    return alternate([&](int updates) { return first.secondsFor(a, updates); },
        [&](int updates) { return second.secondsFor(b, updates); }, rounds);
}

inline void print(const std::string& label, const Ratio& r)
{
    std::printf("%-36s %.3f (%.3f to %.3f)\n", label.c_str(), r.median, r.lower, r.upper);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace compare
