// Both updaters against a table of named cases and against the reference model
// on seeded random inputs. Lists are compared in order, entry for entry.
#include "fixtures.hpp"
#include "reference_model.hpp"
#include "typed_updaters.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>
#include <membership/detail/sets/passes.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

using fixtures::Ids;

constexpr std::int32_t minId = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t maxId = std::numeric_limits<std::int32_t>::max();

struct Case {
    std::string name;
    Ids list;
    Ids candidates;
    Ids expected;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table {
        {"mixed fixture", {10, 20, 30, 40, 50}, {20, 30, 60, 70, 80}, {20, 30, 60, 70, 80}},
        {"empty candidates empty the list", {1, 2, 3, 4, 5}, {}, {}},
        {"both empty", {}, {}, {}},
        {"repeated candidates are appended once", {}, {3, 1, 3, 2}, {3, 1, 2}},
        {"listed copies of a candidate stay copies", {5, 5, 7}, {5}, {5, 5}},
        {"kept entries keep the list's order", {4, 9}, {9, 4}, {4, 9}},
        {"kept entries come before appended ones", {7, 8}, {9, 7}, {7, 9}},
        {"every copy of a non-candidate goes", {1, 2, 1, 3, 1, 2}, {2}, {2, 2}},
        {"removals at the front", {1, 2, 3, 4, 5, 6}, {4, 5, 6, 7}, {4, 5, 6, 7}},
        {"disjoint lists swap", {1, 2, 3}, {4, 5, 4, 6}, {4, 5, 6}},
        {"candidates equal the list", {3, 1, 3, 2}, {3, 1, 3, 2}, {3, 1, 3, 2}},
        {"zero and negative ids", {0, -1, -2, 3}, {-2, 0, -5, -5}, {0, -2, -5}},
        {"extreme ids", {minId, 0, maxId}, {maxId, -1, minId, maxId}, {minId, maxId, -1}},
        {"2,000-unit fixture", fixtures::selfCheckList(), fixtures::selfCheckCandidates(),
            fixtures::selfCheckCandidates()},
    };
    return table;
}

// For the updaters that report their changes: the report of the last update,
// from the list before it, must be the reference's.
template <class Updater>
void expectChanges(const Updater& updater, const Ids& before, const Ids& candidates)
{
    if constexpr (reportsChanges<Updater>) {
        const ReferenceChanges expected = referenceChanges(before, candidates);
        EXPECT_EQ(updater.changes.entered().toVector(), expected.entered) << "entered";
        EXPECT_EQ(updater.changes.left().toVector(), expected.left) << "left";
    }
}

template <class Updater>
class UpdateTest : public ::testing::Test {
};

TYPED_TEST_SUITE(UpdateTest, Updaters, UpdaterNames);

TYPED_TEST(UpdateTest, TableOfCases)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        TypeParam updater;
        updater.currentAttackBoostUnits = c.list;
        updater.updateBoost(c.candidates);
        EXPECT_EQ(updater.currentAttackBoostUnits, c.expected);
        expectChanges(updater, c.list, c.candidates);
        // The reference model must agree with the table too, or one of them is wrong.
        EXPECT_EQ(referenceUpdate(c.list, c.candidates), c.expected);

        updater.updateBoost(c.candidates);
        EXPECT_EQ(updater.currentAttackBoostUnits, c.expected) << "second call changed the list";
        expectChanges(updater, c.expected, c.candidates);
    }
}

TYPED_TEST(UpdateTest, CandidatesMayBeTheListItself)
{
    TypeParam updater;
    updater.currentAttackBoostUnits = {3, 1, 3, 2};
    updater.updateBoost(updater.currentAttackBoostUnits);
    EXPECT_EQ(updater.currentAttackBoostUnits, (Ids {3, 1, 3, 2}));
    expectChanges(updater, Ids {3, 1, 3, 2}, Ids {3, 1, 3, 2});
}

// A helper that forces a path takes it, on sizes that would choose another:
// small ones, which choose the scan, and larger ones (at most the frame
// scan's 128 candidates), which choose the hash or the table; and one that
// forces the table's candidate pass takes that pass.
TYPED_TEST(UpdateTest, AForcedPathIsThePathTaken)
{
    using Updater = TypeParam;
    if constexpr (forcesPath<Updater>) {
        for (const std::int32_t n : {8, 120}) {
            SCOPED_TRACE("N = " + std::to_string(n));
            Updater updater;
            updater.currentAttackBoostUnits = fixtures::iota(1, n);
            updater.updateBoost(fixtures::iota(n / 2, n + n / 2));
            EXPECT_EQ(updater.taken.path, Updater::forced);
            if constexpr (requires { Updater::forcedPasses; }) {
                EXPECT_EQ(updater.taken.table.branchFree,
                    Updater::forcedPasses == attack_boost::detail::ProbePasses::branchFree);
            }
            EXPECT_EQ(updater.currentAttackBoostUnits,
                referenceUpdate(fixtures::iota(1, n), fixtures::iota(n / 2, n + n / 2)));
        }
    }
}

// AttackBoostFixed is written as AttackBoostDefective is: an aggregate with
// no base, initialized with a list by braces, by copy-list-initialization
// and, in C++20, by the member's name, and its update taken by member pointer.
template <class T>
class PublicClassTest : public ::testing::Test {
};
using PublicClasses = ::testing::Types<AttackBoostDefective, AttackBoostFixed>;
TYPED_TEST_SUITE(PublicClassTest, PublicClasses);

TYPED_TEST(PublicClassTest, InitializesAndUpdatesAsTheSeedClassDoes)
{
    using Updater = TypeParam;
    static_assert(std::is_aggregate_v<Updater>);
    static_assert(!std::is_polymorphic_v<Updater>);
    const Ids expected {20, 30, 60, 70, 80};
    const Ids candidates {20, 30, 60, 70, 80};
    Updater braced {{10, 20, 30, 40, 50}};
    Updater copied = {{10, 20, 30, 40, 50}};
#if __cplusplus >= 202002L
    Updater designated {.currentAttackBoostUnits = {10, 20, 30, 40, 50}};
#else
    Updater designated {{10, 20, 30, 40, 50}};
#endif
    void (Updater::*update)(const Ids&) = &Updater::updateBoost;
    for (Updater* updater : {&braced, &copied, &designated}) {
        (updater->*update)(candidates);
        EXPECT_EQ(updater->currentAttackBoostUnits, expected);
    }
    braced.updateBoost({});
    EXPECT_TRUE(braced.currentAttackBoostUnits.empty());
}

// &updateBoost is a pointer to a member function of the seed class's exact
// type, so every standard way of holding or calling one takes it.
TYPED_TEST(PublicClassTest, TheMemberFunctionHasTheSeedClassesType)
{
    using Updater = TypeParam;
    static_assert(std::is_same_v<decltype(&Updater::updateBoost), void (Updater::*)(const Ids&)>);
    const auto pointer = &Updater::updateBoost;
    static_assert(std::is_same_v<decltype(pointer), void (Updater::*const)(const Ids&)>);
    const Ids candidates {20, 30, 60, 70, 80};
    const Ids expected {20, 30, 60, 70, 80};
    Updater byFunction {{10, 20, 30, 40, 50}};
    Updater byMemFn = byFunction;
    Updater byInvoke = byFunction;
    Updater byBind = byFunction;
    const std::function<void(Updater&, const Ids&)> function = &Updater::updateBoost;
    function(byFunction, candidates);
    const auto memberFunction = std::mem_fn(&Updater::updateBoost);
    memberFunction(byMemFn, candidates);
    std::invoke(&Updater::updateBoost, byInvoke, candidates);
    // NOLINTNEXTLINE(modernize-avoid-bind): what is tested is that std::bind takes it
    const auto bound = std::bind(&Updater::updateBoost, &byBind, std::placeholders::_1);
    bound(candidates);
    for (const Updater* updater : {&byFunction, &byMemFn, &byInvoke, &byBind}) {
        EXPECT_EQ(updater->currentAttackBoostUnits, expected);
    }
}

// The scan's look-up, four entries a round, reads nothing past its range
// whatever its length: each range is an allocation exactly as long, so that
// AddressSanitizer sees any read past its end; every id is found where it
// stands, and an absent one nowhere.
TEST(ScanLookUp, FindsEachIdAndReadsNothingPastTheRange)
{
    for (std::size_t n = 0; n <= 13; ++n) {
        SCOPED_TRACE("length " + std::to_string(n));
        std::vector<std::int32_t> ids(n);
        for (std::size_t k = 0; k < n; ++k) {
            ids[k] = static_cast<std::int32_t>(k + 1);
        }
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_EQ(attack_boost::detail::findId(ids.data(), n, ids[k]), k);
        }
        EXPECT_EQ(attack_boost::detail::findId(ids.data(), n, std::int32_t {-1}), n);
    }
}

// Where AttackBoostFixed switches from scanning to hashing, including sizes
// whose cost estimate would overflow a careless product.
TEST(ChoosePath, ScansSmallUpdatesAndHashesTheRest)
{
    using attack_boost::detail::choosePath;
    using attack_boost::detail::Path;
    constexpr std::size_t huge = std::numeric_limits<std::int32_t>::max();
    const std::vector<std::tuple<std::size_t, std::size_t, Path>> table {
        {0, 0, Path::scan},
        {64, 64, Path::scan},
        {65, 65, Path::identityHash},
        {1, 100000, Path::scan},
        {32, huge, Path::scan},
        {33, huge, Path::identityHash},
        {128, 0, Path::scan},
        {129, 0, Path::identityHash},
        {huge, huge, Path::identityHash},
        {huge, 0, Path::identityHash},
    };
    for (const auto& [c, b, path] : table) {
        EXPECT_EQ(choosePath(c, b), path) << "C = " << c << ", B = " << b;
    }
}

// Draws ids from a small window most of the time, so that duplicates and
// overlaps between list and candidates are common, with the extremes mixed in.
class InputGenerator {
public:
    explicit InputGenerator(std::uint32_t seed)
        : engine_(seed)
    {
        static constexpr std::array<std::int32_t, 5> widths {1, 3, 8, 32, 256};
        static constexpr std::array<std::size_t, 6> maxSizes {0, 2, 6, 20, 80, 300};
        width_ = widths[pick(std::size(widths))];
        offset_ = std::uniform_int_distribution<std::int32_t>(-20, 20)(engine_);
        maxSize_ = maxSizes[pick(std::size(maxSizes))];
    }

    Ids next()
    {
        Ids ids(std::uniform_int_distribution<std::size_t>(0, maxSize_)(engine_));
        for (std::int32_t& id : ids) {
            id = nextId();
        }
        return ids;
    }

private:
    std::size_t pick(std::size_t count)
    {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(engine_);
    }

    std::int32_t nextId()
    {
        static constexpr std::array<std::int32_t, 6> extremes {
            0, -1, minId, maxId, minId + 1, maxId - 1};
        if (pick(16) == 0) {
            return extremes[pick(std::size(extremes))];
        }
        return offset_ + std::uniform_int_distribution<std::int32_t>(0, width_ - 1)(engine_);
    }

    std::mt19937 engine_;
    std::int32_t width_ = 1;
    std::int32_t offset_ = 0;
    std::size_t maxSize_ = 0;
};

TYPED_TEST(UpdateTest, MatchesReferenceOnRandomInputs)
{
    constexpr std::uint32_t inputs = 5000;
    for (std::uint32_t seed = 0; seed < inputs; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        InputGenerator generator(seed);
        const Ids list = generator.next();
        const Ids candidates = generator.next();
        const Ids expected = referenceUpdate(list, candidates);

        TypeParam updater;
        updater.currentAttackBoostUnits = list;
        updater.updateBoost(candidates);
        ASSERT_EQ(updater.currentAttackBoostUnits, expected);
        expectChanges(updater, list, candidates);

        updater.updateBoost(candidates);
        ASSERT_EQ(updater.currentAttackBoostUnits, expected) << "second call changed the list";
        expectChanges(updater, expected, candidates);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
