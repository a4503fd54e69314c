// Ids chosen to share buckets make the identity-hash path rebuild the set they
// attack with the keyed hash, and keep the update's work within its budget.
// Work is counted in key comparisons, which is the number of nodes that the
// sets' operations walk, so nothing here is timed.
#include "fixtures.hpp"
#include "reference_model.hpp"

#include <membership/detail/passes.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using attack_boost::detail::Path;
using attack_boost::detail::PathReport;
using fixtures::Ids;

std::uint64_t comparisons = 0;

struct CountingEqual {
    bool operator()(std::int32_t a, std::int32_t b) const noexcept
    {
        ++comparisons;
        return a == b;
    }
};

struct Attack {
    std::string name;
    Ids list;
    Ids candidates;
    bool onCandidateSet; // else on the current set
};

// Listed ids that are not candidates but share the candidates' bucket: every
// look-up of the removal pass walks the whole chain of candidates.
Attack lookupsIntoOneChain(std::int32_t candidates, std::int32_t listed)
{
    const Ids candidateIds = fixtures::collidingInReservedSet(candidates);
    Ids list = fixtures::multiplesOf(candidateIds.front(), candidates + listed);
    list.erase(list.begin(), list.begin() + candidates);
    return {"a few candidates, many listed ids in their residue", list, candidateIds, true};
}

std::vector<Attack> attacks()
{
    const Ids reserved = fixtures::collidingInReservedSet(4000);
    return {
        {"list and candidates in one bucket of the candidate set", reserved, reserved, true},
        {"listed ids in one bucket of the grown current set", fixtures::collidingInGrownSet(8000),
            fixtures::iota(1, 1000), false},
        // A chain longer than any one reading may be.
        lookupsIntoOneChain(256, 40000),
        // A chain as long as a reading may be: the budget stops it.
        lookupsIntoOneChain(static_cast<std::int32_t>(attack_boost::detail::longChain), 40000),
    };
}

// What the same passes cost on the standard set with nothing watching.
std::uint64_t unguardedComparisons(const Attack& attack)
{
    using Set = std::unordered_set<std::int32_t, std::hash<std::int32_t>, CountingEqual>;
    comparisons = 0;
    Ids list = attack.list;
    Set candidateSet;
    candidateSet.reserve(attack.candidates.size());
    Set currentSet(list.begin(), list.end());
    attack_boost::detail::addAndCompact(list, attack.candidates, candidateSet, currentSet);
    return comparisons;
}

TEST(CraftedIds, TheAttackedSetIsRekeyedAndTheWorkStaysWithinBudget)
{
    for (const Attack& attack : attacks()) {
        SCOPED_TRACE(attack.name);
        const std::size_t c = attack.candidates.size();
        const std::size_t b = attack.list.size();
        // Both sets up to their budget, then about one node an operation in the
        // keyed set, and the rebuild: a generous line that is still linear.
        const std::uint64_t bound = 2 * attack_boost::detail::chainBudget(c, b) + 16 * (c + b);
        const std::uint64_t unguarded = unguardedComparisons(attack);

        Ids list = attack.list;
        PathReport report;
        comparisons = 0;
        attack_boost::detail::update<CountingEqual>(
            list, attack.candidates, Path::identityHash, &report);

        EXPECT_LE(comparisons, bound);
        EXPECT_GT(unguarded, 3 * comparisons / 2)
            << "the watch saved little: is the fixture an attack?";
        EXPECT_TRUE(attack.onCandidateSet ? report.candidateSetRekeyed : report.currentSetRekeyed);
        EXPECT_EQ(list, referenceUpdate(attack.list, attack.candidates));
    }
}

// Ids drawn over the whole 32-bit range: half of the list kept, as many new.
std::pair<Ids, Ids> randomIds(std::uint32_t seed, std::size_t n)
{
    std::mt19937 engine(seed);
    Ids list(n);
    for (std::int32_t& id : list) {
        id = static_cast<std::int32_t>(engine());
    }
    Ids candidates(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n / 2));
    while (candidates.size() < n) {
        candidates.push_back(static_cast<std::int32_t>(engine()));
    }
    return {list, candidates};
}

// No false alarms: honest ids, clustered or random, keep the identity hash.
TEST(CraftedIds, HonestIdsKeepTheIdentityHash)
{
    std::vector<std::pair<Ids, Ids>> inputs {
        {fixtures::selfCheckList(), fixtures::selfCheckCandidates()},
        {fixtures::iota(1, 50000), fixtures::iota(25001, 75000)},
        {fixtures::multiplesOf(4, 20000), fixtures::multiplesOf(6, 20000)},
    };
    for (std::uint32_t seed = 0; seed < 30; ++seed) {
        for (const std::size_t n : {std::size_t {200}, std::size_t {2000}, std::size_t {20000}}) {
            inputs.push_back(randomIds(seed, n));
        }
    }
    for (const auto& [list, candidates] : inputs) {
        Ids updated = list;
        PathReport report;
        attack_boost::detail::update(updated, candidates, Path::identityHash, &report);
        EXPECT_FALSE(report.candidateSetRekeyed) << "N = " << list.size();
        EXPECT_FALSE(report.currentSetRekeyed) << "N = " << list.size();
    }
}

TEST(CraftedIds, KeyedSetsSpreadTheCraftedIds)
{
    const Ids reserved = fixtures::collidingInReservedSet(4000);
    Ids list = reserved;
    comparisons = 0;
    attack_boost::detail::update<CountingEqual>(list, reserved, Path::keyedHash);
    // 12,000 operations on well-spread keys walk a few nodes each.
    EXPECT_LE(comparisons, std::uint64_t {12} * reserved.size());
    EXPECT_EQ(list, reserved);
}

} // namespace
