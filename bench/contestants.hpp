// compare's contestants for the modes that time several jobs in the same
// rounds (layouts, game, wide): FrameUpdater, AttackBoostFixed, the last
// earlier release built, and the peer jobs found at configure time, each
// behind one interface; and the interleaved rounds that time them.
#pragma once

#include "frame_jobs.hpp"
#include "game_loop.hpp"
#include "layouts.hpp"
#include "release_jobs.hpp"
#include "timing.hpp"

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

namespace compare {

// The seconds of one frame's updates: the banners' and the small auras'.
struct FrameSeconds {
    double banners = 0;
    double small = 0;
};

// A job of the layouts, game and wide modes, by name, behind one interface,
// so that peers found at configure time join the same rounds.
template <class Id>
struct BasicContestant {
    using Lists = std::vector<std::vector<Id>>;
    std::string name;
    bool peer; // one of the flat maps and sets: FrameUpdater is measured against the best
    std::function<double(const layouts::BasicInput<Id>&, int)> secondsFor;
    // The same, a different update of these each time, in turn.
    std::function<double(const std::vector<layouts::BasicInput<Id>>&, int)> secondsForEach;
    // The game loop: a fresh state for every aura, and all auras' updates
    // of one frame, returning the seconds they took and the lists after.
    std::function<void()> resetAuras;
    std::function<FrameSeconds(const Lists&)> frame;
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
        void run(const Lists& candidates, std::size_t from, std::size_t to)
        {
            for (std::size_t a = from; a < to; ++a) {
                jobs[a].run(lists[a], candidates[a], changes[a]);
            }
        }
    };
    auto auras = std::make_shared<Auras>();
    return {std::move(name), peer,
        [kept](const layouts::BasicInput<Id>& input, int updates) {
            return kept->secondsFor(input, updates);
        },
        [kept](const std::vector<layouts::BasicInput<Id>>& inputs, int updates) {
            return kept->secondsFor(inputs, updates);
        },
        [auras] {
            auras->jobs = std::vector<Job>(game_loop::auraCount);
            auras->changes = std::vector<frame_jobs::ChangesFor<Id>>(game_loop::auraCount);
            auras->lists = Lists(game_loop::auraCount);
        },
        [auras](const Lists& candidates) {
            // The banners are the first auras.
            using Clock = std::chrono::steady_clock;
            const auto start = Clock::now();
            auras->run(candidates, 0, game_loop::bannerCount);
            const auto banners = Clock::now();
            auras->run(candidates, game_loop::bannerCount, candidates.size());
            const auto end = Clock::now();
            return FrameSeconds {std::chrono::duration<double>(banners - start).count(),
                std::chrono::duration<double>(end - banners).count()};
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

inline std::vector<Contestant> contestants()
{
    std::vector<Contestant> list {
        contestant<frame_jobs::FrameJob<true>>("FrameUpdater", false),
        contestant<frame_jobs::ClassJob<AttackBoostFixed>>("AttackBoostFixed", false),
    };
    if (release_jobs::built(release_jobs::Release::r1_7_0)) {
        list.push_back(contestant<release_jobs::FrameJobOf<release_jobs::Release::r1_7_0>>(
            release_jobs::name(release_jobs::Release::r1_7_0), false));
    }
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
inline std::vector<BasicContestant<std::uint64_t>> wideContestants()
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
inline constexpr const char* noPeer
    = "no peer built (tools/install-deps bench installs Boost and Abseil)";

// A ratio to the best peer, or "absent" where there is none.
inline std::string peerRatio(double ratio, const char* format = "%.2f")
{
    if (ratio <= 0) {
        return "absent";
    }
    std::array<char, 32> text {};
    std::snprintf(text.data(), text.size(), format, ratio);
    return text.data();
}

// Seconds for one update by each of `count` contestants in every round, where
// time(k, updates) times contestant k: each times a batch of about 2 ms, of
// `least` updates at least, in an order that turns from round to round, so
// that the ratios of one round compare what ran under one load.
template <class Time>
std::vector<std::vector<double>> interleavedRounds(
    std::size_t count, Time time, int least, int rounds)
{
    std::vector<int> batch(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double once = time(k, least) / least;
        batch[k] = std::max(least, static_cast<int>(2e-3 / std::max(once, 1e-9)));
    }
    std::vector<std::vector<double>> seconds(static_cast<std::size_t>(rounds));
    for (int round = 0; round < rounds; ++round) {
        std::vector<double>& t = seconds[static_cast<std::size_t>(round)];
        t.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t k = (i + static_cast<std::size_t>(round)) % count;
            t[k] = time(k, batch[k]) / batch[k];
        }
    }
    return seconds;
}

// The same, each contestant on its input.
template <class Id>
std::vector<std::vector<double>> interleaved(std::vector<BasicContestant<Id>*>& list,
    const std::vector<const layouts::BasicInput<Id>*>& inputs, int rounds)
{
    return interleavedRounds(
        list.size(),
        [&](std::size_t k, int updates) { return list[k]->secondsFor(*inputs[k], updates); }, 1,
        rounds);
}

// The names of the peers among them, after a heading, on one line.
template <class Id>
void printPeers(const char* heading, const std::vector<BasicContestant<Id>>& list)
{
    std::printf("%s", heading);
    for (const BasicContestant<Id>& c : list) {
        if (c.peer) {
            std::printf(" %s;", c.name.c_str());
        }
    }
    std::printf("\n");
}

// The index of the contestant of that name, or -1.
template <class Id>
int indexOf(const std::vector<BasicContestant<Id>>& list, const std::string& name)
{
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k].name == name) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

} // namespace compare
