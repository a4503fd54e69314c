// Ids chosen to share buckets make the identity-hash path rebuild the set they
// attack with the keyed hash, and keep the update's work within its budget.
// Work is the sum, over the sets' operations, of the length of the chain that
// each walks, read through the bucket interface just before it: a measure that
// holds on libstdc++ and libc++ alike (libc++ compares stored hashes before it
// calls KeyEqual, so counting comparisons would see nothing there). Nothing
// here is timed.
#include "fixtures.hpp"
#include "reference_model.hpp"

#include <membership/detail/sets/chain_watch.hpp>
#include <membership/detail/sets/passes.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using attack_boost::detail::Path;
using attack_boost::detail::PathReport;
using fixtures::Ids;

// Adds the chain that each operation walks to *walked.
struct ChainMeter {
    std::uint64_t* walked;

    template <class StdSet>
    void operator()(const StdSet& set, std::int32_t id) const noexcept
    {
        *walked += attack_boost::detail::chainLength(set, id);
    }
};

enum class Target { candidateSet, currentSet };

struct Attack {
    std::string name;
    Ids list;
    Ids candidates;
    Target target;
};

// Listed ids that are not candidates but share the candidates' bucket: every
// look-up of the removal pass walks the whole chain of candidates.
Attack lookupsIntoOneChain(std::int32_t candidates, std::int32_t listed)
{
    const Ids candidateIds = fixtures::collidingInReservedSet(candidates);
    Ids list = fixtures::multiplesOf(candidateIds.front(), candidates + listed);
    list.erase(list.begin(), list.begin() + candidates);
    return {"a few candidates, many listed ids in their residue", list, candidateIds,
        Target::candidateSet};
}

// The self-check's shape over a given list: its first half kept, as many new
// honest ids.
Ids halfKept(const Ids& list)
{
    Ids candidates(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2));
    for (std::int32_t id = -1; candidates.size() < list.size(); --id) {
        candidates.push_back(id);
    }
    return candidates;
}

// The last N / 16 insertions before each rehash share a bucket.
Attack rehashTimed(std::int32_t n)
{
    const Ids list = fixtures::rehashTimed(n, n / 16);
    return {"timed to the rehashes, N = " + std::to_string(n), list, halfKept(list),
        Target::currentSet};
}

// Ids in one bucket of the candidate set everywhere but at the first
// operation of each of the watch's blocks, which is an id of a bucket of its
// own: a watch that read a fixed operation of each block, not one drawn from
// its secret seed, would see only short chains.
Attack longWalksButAtEachBlocksStart(std::int32_t n)
{
    const Ids reserved = fixtures::collidingInReservedSet(n);
    Ids candidates;
    std::size_t next = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const bool starts = static_cast<std::size_t>(k) % attack_boost::detail::watchBlock == 0;
        candidates.push_back(starts ? reserved.front() + 1 + k : reserved[next++]);
    }
    return {"one bucket of the candidate set, but at each block's first operation", candidates,
        candidates, Target::candidateSet};
}

std::vector<Attack> attacks()
{
    const Ids reserved = fixtures::collidingInReservedSet(4000);
    return {
        {"list and candidates in one bucket of the candidate set", reserved, reserved,
            Target::candidateSet},
        longWalksButAtEachBlocksStart(4000),
        {"listed ids in one bucket of the grown current set", fixtures::collidingInGrownSet(8000),
            fixtures::iota(1, 1000), Target::currentSet},
        // A chain longer than any one reading may be.
        lookupsIntoOneChain(256, 40000),
        // A chain as long as a reading may be: the budget stops it.
        lookupsIntoOneChain(static_cast<std::int32_t>(attack_boost::detail::longChain), 40000),
        rehashTimed(2000),
        rehashTimed(16000),
        rehashTimed(100000),
    };
}

// What the same passes cost on the standard set with nothing watching.
std::uint64_t unguardedWork(const Attack& attack)
{
    std::uint64_t walked = 0;
    Ids list = attack.list;
    std::unordered_set<std::int32_t> candidateSet;
    candidateSet.reserve(attack.candidates.size());
    std::unordered_set<std::int32_t> currentSet;
    for (const std::int32_t id : list) {
        walked += attack_boost::detail::chainLength(currentSet, id);
        currentSet.insert(id);
    }
    attack_boost::detail::addAndCompact(
        list, attack.candidates, candidateSet, currentSet, ChainMeter {&walked});
    return walked;
}

std::uint64_t guardedWork(const Ids& list, const Ids& candidates, Path path, PathReport* report)
{
    std::uint64_t walked = 0;
    Ids updated = list;
    attack_boost::detail::update(updated, candidates, path, report, ChainMeter {&walked});
    EXPECT_EQ(updated, referenceUpdate(list, candidates));
    return walked;
}

// Ids drawn over the whole 32-bit range: `listed` of them listed, and
// `candidates` candidates, half of them listed ones and the rest new.
std::pair<Ids, Ids> randomIds(std::uint32_t seed, std::size_t listed, std::size_t candidates)
{
    std::mt19937 engine(seed);
    Ids list(listed);
    for (std::int32_t& id : list) {
        id = static_cast<std::int32_t>(engine());
    }
    const std::size_t kept = std::min(listed, candidates / 2);
    Ids chosen(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(kept));
    while (chosen.size() < candidates) {
        chosen.push_back(static_cast<std::int32_t>(engine()));
    }
    return {list, chosen};
}

std::pair<Ids, Ids> randomIds(std::uint32_t seed, std::size_t n) { return randomIds(seed, n, n); }

TEST(CraftedIds, TheAttackedSetIsRekeyedAndTheWorkStaysWithinBudget)
{
    for (const Attack& attack : attacks()) {
        SCOPED_TRACE(attack.name);
        const std::size_t c = attack.candidates.size();
        const std::size_t b = attack.list.size();
        // Both sets up to their budget, then about one node an operation in the
        // keyed set: a generous line that is still linear.
        const std::uint64_t bound = 2 * attack_boost::detail::chainBudget(c, b) + 16 * (c + b);
        const std::uint64_t unguarded = unguardedWork(attack);

        PathReport report;
        const std::uint64_t work
            = guardedWork(attack.list, attack.candidates, Path::identityHash, &report);
        const auto [randomList, randomCandidates] = randomIds(1, b, c);
        const std::uint64_t honest
            = guardedWork(randomList, randomCandidates, Path::identityHash, nullptr);
        std::printf("%-60s work %9llu, unguarded %11llu, random ids of its size %9llu\n",
            attack.name.c_str(), static_cast<unsigned long long>(work),
            static_cast<unsigned long long>(unguarded), static_cast<unsigned long long>(honest));

        EXPECT_LE(work, bound);
        EXPECT_TRUE(attack.target == Target::candidateSet ? report.candidateSetRekeyed
                                                          : report.currentSetRekeyed);
        // The watch looks at different places in every update, so one update
        // may notice an attack later than another (for the weakest fixture,
        // about one in sixteen): the least of a few updates shows what it
        // saves, and each of them stays within the bound.
        std::uint64_t least = work;
        for (int again = 0; again < 4 && unguarded <= 3 * least / 2; ++again) {
            const std::uint64_t more
                = guardedWork(attack.list, attack.candidates, Path::identityHash, nullptr);
            EXPECT_LE(more, bound);
            least = std::min(least, more);
        }
        EXPECT_GT(unguarded, 3 * least / 2) << "the watch saved little: is the fixture an attack?";
    }
}

// No false alarms: honest ids, clustered or random, keep the identity hash,
// also where the list is a hundred times the candidates or the reverse, so
// that each set's budget must weigh both.
TEST(CraftedIds, HonestIdsKeepTheIdentityHash)
{
    std::vector<std::pair<Ids, Ids>> inputs {
        {fixtures::selfCheckList(), fixtures::selfCheckCandidates()},
        {fixtures::iota(1, 50000), fixtures::iota(25001, 75000)},
        {fixtures::multiplesOf(4, 20000), fixtures::multiplesOf(6, 20000)},
        {fixtures::iota(1, 20000), fixtures::iota(19901, 20100)},
        {fixtures::iota(19901, 20100), fixtures::iota(1, 20000)},
    };
    for (std::uint32_t seed = 0; seed < 30; ++seed) {
        for (const std::size_t n : {std::size_t {200}, std::size_t {2000}, std::size_t {20000}}) {
            inputs.push_back(randomIds(seed, n));
        }
        inputs.push_back(randomIds(seed, 20000, 200));
        inputs.push_back(randomIds(seed, 200, 20000));
    }
    for (const auto& [list, candidates] : inputs) {
        Ids updated = list;
        PathReport report;
        attack_boost::detail::update(updated, candidates, Path::identityHash, &report);
        EXPECT_FALSE(report.candidateSetRekeyed) << "N = " << list.size();
        EXPECT_FALSE(report.currentSetRekeyed) << "N = " << list.size();
    }
}

// A list whose only long walk is the insertion that makes the current set
// rehash: `chain` ids share one bucket of the set as it is just before that
// rehash, each in a block of its own among honest ids, and the insertion that
// rehashes is one more of them. So that walk reads a chain of `chain`, and
// every other operation walks one or two nodes. The set's schedule of bucket
// counts is the standard library's own, followed by a set of the same kind.
Ids onlyLongWalkInTheRehash(std::size_t chain)
{
    // The bucket count of the last stretch: the first of at least 16,000.
    std::size_t buckets = 0;
    {
        std::unordered_set<std::int32_t> probe;
        for (std::int32_t id = 1; probe.bucket_count() < 16000; ++id) {
            probe.insert(id);
        }
        buckets = probe.bucket_count();
    }
    const auto m = static_cast<std::int32_t>(buckets);
    constexpr std::int32_t residue = 7;
    std::unordered_set<std::int32_t> set;
    Ids list;
    std::int32_t honest = 1;
    std::int32_t nextInChain = residue + m;
    std::size_t placed = 0;
    std::size_t sinceLast = 0;
    for (;;) {
        const auto limit = static_cast<std::size_t>(
            static_cast<double>(set.bucket_count()) * static_cast<double>(set.max_load_factor()));
        const bool stretch = set.bucket_count() == buckets;
        std::int32_t id = 0;
        if (stretch && set.size() == limit) {
            id = nextInChain; // the insertion that rehashes
        } else if (stretch && placed < chain && ++sinceLast >= 200) {
            id = nextInChain;
            nextInChain += m;
            ++placed;
            sinceLast = 0;
        } else {
            if (honest % m == residue) {
                ++honest;
            }
            id = honest++;
        }
        set.insert(id);
        list.push_back(id);
        if (id == nextInChain) {
            EXPECT_EQ(placed, chain) << "the stretch is too short for the chain";
            return list;
        }
    }
}

// A chain read as long as a reading may be, 16, is no alarm; one more is.
// The reading that sees it is the one taken alone before the insertion that
// makes the set rehash, which no block may run past: without it, a block's
// sampled reading would find one of the chain's ids now and then, not every
// time. So each case is run many times, each with its own sampling seed.
TEST(CraftedIds, TheInsertionThatRehashesIsReadAloneAndAChainOf17Rekeys)
{
    for (const std::size_t chain :
        {attack_boost::detail::longChain, attack_boost::detail::longChain + 1}) {
        SCOPED_TRACE("a chain of " + std::to_string(chain));
        const Ids list = onlyLongWalkInTheRehash(chain);
        const Ids candidates(list.begin(), list.begin() + 1000);
        std::size_t rekeyed = 0;
        constexpr std::size_t runs = 40;
        for (std::size_t run = 0; run < runs; ++run) {
            Ids updated = list;
            PathReport report;
            attack_boost::detail::update(updated, candidates, Path::identityHash, &report);
            ASSERT_EQ(updated, referenceUpdate(list, candidates));
            EXPECT_FALSE(report.candidateSetRekeyed);
            rekeyed += report.currentSetRekeyed ? 1 : 0;
        }
        EXPECT_EQ(rekeyed, chain > attack_boost::detail::longChain ? runs : 0U);
    }
}

TEST(CraftedIds, KeyedSetsSpreadTheCraftedIds)
{
    const Ids reserved = fixtures::collidingInReservedSet(4000);
    // 12,000 operations on well-spread keys walk a few nodes each.
    EXPECT_LE(guardedWork(reserved, reserved, Path::keyedHash, nullptr),
        std::uint64_t {4} * 3 * reserved.size());
}

// Where the watch looks is drawn afresh for every watched update, and from a
// point of each thread's own: an adversary who learns where one update
// looked learns nothing of the next, nor of another thread's.
TEST(CraftedIds, EachWatchedUpdateSamplesFromASeedOfItsOwn)
{
    const auto seeds = [] {
        std::vector<std::uint64_t> drawn;
        drawn.reserve(1000);
        for (int k = 0; k < 1000; ++k) {
            drawn.push_back(attack_boost::detail::nextSamplingSeed());
        }
        return drawn;
    };
    const std::vector<std::uint64_t> here = seeds();
    std::vector<std::uint64_t> there;
    std::thread other([&] { there = seeds(); });
    other.join();
    std::set<std::uint64_t> distinct(here.begin(), here.end());
    EXPECT_EQ(distinct.size(), here.size()) << "a seed came twice on one thread";
    distinct.insert(there.begin(), there.end());
    EXPECT_EQ(distinct.size(), here.size() + there.size()) << "two threads drew the same seed";
}

// The hash key, unlike the sampling seeds, is one for the whole process: every
// thread's objects hash with the same key, drawn once, and a thread started
// later neither draws another nor sees a different one.
TEST(CraftedIds, EveryThreadHashesWithTheProcessKey)
{
    const attack_boost::detail::HashKey* const here = &attack_boost::detail::secretKey();
    const attack_boost::detail::HashKey* there = nullptr;
    std::thread other([&] { there = &attack_boost::detail::secretKey(); });
    other.join();
    EXPECT_EQ(there, here);
}

} // namespace
