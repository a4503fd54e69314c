// AttackBoostFixed on several threads at once, one object each, built under
// ThreadSanitizer (tests/CMakeLists.txt): separate objects share nothing but
// the hash key, so their hash-path updates, whose watch draws a sampling seed
// for each update, must race on nothing. Each thread's lists are checked
// against AttackBoostDefective's. Aborts, or ThreadSanitizer fails the run,
// on any fault.
#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

void updateMany(unsigned seed, bool& right)
{
    AttackBoostFixed fast;
    AttackBoostDefective slow;
    std::uint32_t x = seed * 2654435761U + 1;
    const auto next = [&x] {
        x ^= x << 13U;
        x ^= x >> 17U;
        x ^= x << 5U;
        return static_cast<std::int32_t>(x % 1000U);
    };
    right = true;
    for (int update = 0; update < 60; ++update) {
        // More than 64 of each: the hash paths, with their watch.
        std::vector<std::int32_t> candidates(200);
        for (std::int32_t& id : candidates) {
            id = next();
        }
        fast.updateBoost(candidates);
        slow.updateBoost(candidates);
        right = right && fast.currentAttackBoostUnits == slow.currentAttackBoostUnits;
    }
}

} // namespace

int main()
{
    constexpr unsigned threads = 4;
    std::vector<std::thread> running;
    std::vector<char> right(threads, 0);
    for (unsigned t = 0; t < threads; ++t) {
        running.emplace_back([t, &right] {
            bool ok = false;
            updateMany(t + 1, ok);
            right[t] = ok ? 1 : 0;
        });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
    for (unsigned t = 0; t < threads; ++t) {
        if (right[t] == 0) {
            std::fprintf(stderr, "fixed_threads: thread %u's lists differ from the scan's\n", t);
            return 1;
        }
    }
    std::printf(
        "fixed_threads: %u threads, 60 hash-path updates each, the scan's lists\n", threads);
    return 0;
}
