// Self-check: both attack-boost updaters give the same list, and the hash-based
// one is more than twice as fast on a 2,000-unit fixture, where it must give
// the right list too.
//
// The checks are assertions that must hold in every build type, so NDEBUG is
// dropped before <cassert> is seen: an optimized build that compiled the checks
// out would print "All tests passed." whatever the updaters returned.
#undef NDEBUG
#include <cassert>

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// abort() does not flush standard output, so a check's heading (and the timing
// figures) are flushed before anything can fail: the report on standard error
// then follows a visible, unfinished line.
void printHeading(const char* text)
{
    std::printf("%s", text);
    std::fflush(stdout);
}

// The timed work: 20 times a fresh updater, the list assigned, one update.
// Each final size goes to a volatile, so the optimizer cannot drop the work;
// the last list is kept, to be checked once the clock has stopped.
template <class Updater>
std::vector<std::int32_t> repeatUpdates(
    const std::vector<std::int32_t>& existing, const std::vector<std::int32_t>& candidates)
{
    constexpr int repetitions = 20;
    volatile std::size_t sink = 0;
    std::vector<std::int32_t> last;
    for (int rep = 0; rep < repetitions; ++rep) {
        Updater updater;
        updater.currentAttackBoostUnits = existing;
        updater.updateBoost(candidates);
        sink = updater.currentAttackBoostUnits.size();
        if (rep == repetitions - 1) {
            last = std::move(updater.currentAttackBoostUnits);
        }
    }
    static_cast<void>(sink);
    return last;
}

} // namespace

void test_correctness()
{
    printHeading("test_correctness... ");

    const std::vector<std::int32_t> initial {10, 20, 30, 40, 50};
    const std::vector<std::int32_t> candidates {20, 30, 60, 70, 80};

    AttackBoostDefective defective;
    defective.currentAttackBoostUnits = initial;
    defective.updateBoost(candidates);

    AttackBoostFixed fixed;
    fixed.currentAttackBoostUnits = initial;
    fixed.updateBoost(candidates);

    std::vector<std::int32_t> defResult = defective.currentAttackBoostUnits;
    std::vector<std::int32_t> fixResult = fixed.currentAttackBoostUnits;
    std::sort(defResult.begin(), defResult.end());
    std::sort(fixResult.begin(), fixResult.end());

    assert(defResult == fixResult);
    const std::vector<std::int32_t> expected {20, 30, 60, 70, 80};
    assert(defResult == expected);

    std::printf("PASS\n");
}

void test_empty_candidates()
{
    printHeading("test_empty_candidates... ");

    const std::vector<std::int32_t> initial {1, 2, 3, 4, 5};
    const std::vector<std::int32_t> candidates;

    AttackBoostDefective defective;
    defective.currentAttackBoostUnits = initial;
    defective.updateBoost(candidates);

    AttackBoostFixed fixed;
    fixed.currentAttackBoostUnits = initial;
    fixed.updateBoost(candidates);

    assert(defective.currentAttackBoostUnits.empty());
    assert(fixed.currentAttackBoostUnits.empty());

    std::printf("PASS\n");
}

void test_performance()
{
    printHeading("test_performance... ");

    std::vector<std::int32_t> existing;
    for (std::int32_t id = 1; id <= 2000; ++id) {
        existing.push_back(id);
    }
    std::vector<std::int32_t> candidates;
    for (std::int32_t id = 1; id <= 1000; ++id) {
        candidates.push_back(id);
    }
    for (std::int32_t id = 2001; id <= 3000; ++id) {
        candidates.push_back(id);
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    const std::vector<std::int32_t> defResult
        = repeatUpdates<AttackBoostDefective>(existing, candidates);
    const Clock::time_point t1 = Clock::now();
    const Clock::time_point t2 = Clock::now();
    const std::vector<std::int32_t> fixResult
        = repeatUpdates<AttackBoostFixed>(existing, candidates);
    const Clock::time_point t3 = Clock::now();

    // A speed is only worth printing for a right answer: ids 1 to 1000 kept in
    // the list's order, then 2001 to 3000 appended in the candidates' order,
    // which is the candidate list itself, entry for entry.
    const std::vector<std::int32_t>& expected = candidates;
    assert(defResult == expected);
    assert(fixResult == expected);

    const auto toMilliseconds = [](Clock::duration span) {
        return static_cast<double>(
                   std::chrono::duration_cast<std::chrono::nanoseconds>(span).count())
            / 1'000'000.0;
    };
    const double defectiveMs = toMilliseconds(t1 - t0);
    const double fixedMs = toMilliseconds(t3 - t2);
    const double ratio = defectiveMs / fixedMs;

    std::printf("defective=%.1fms fixed=%.1fms ratio=%.1fx ", defectiveMs, fixedMs, ratio);
    std::fflush(stdout);
    assert(ratio > 2.0);

    std::printf("PASS\n");
}

// An allocation failure is meant to end the program uncaught, like a failed check.
int main() // NOLINT(bugprone-exception-escape)
{
    std::printf("=== corvantis-0001: Attack boost unit membership O(C*B) -> O(C+B) ===\n");
    test_correctness();
    test_empty_candidates();
    test_performance();
    std::printf("All tests passed.\n");
    return 0;
}
