// One program from two translation units: this one, built with exceptions,
// and without_exceptions.cpp, built without, linked first so that its copies
// of the headers' inline functions are the ones a linker keeps where both
// define the same symbol. Every allocation of an update here is failed in
// turn: each failure must arrive as std::bad_alloc, with the list as it was,
// its capacity and data() included, and nothing leaked. Run with the code
// built without exceptions, the failure would pass through it with no
// cleanup: no destructor, no restore.
#include "../counting_allocator.hpp"

#include <membership/attack_boost_fixed.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <numeric>
#include <vector>

std::size_t updateWithoutExceptions(
    const std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates);

namespace {

std::vector<std::int32_t> iota(std::int32_t first, std::int32_t count)
{
    std::vector<std::int32_t> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

} // namespace

int main()
{
    // 40,000 listed, 30,000 of them replaced and 20,000 more added: the
    // list must grow, after the sets and the arena.
    const std::vector<std::int32_t> list = iota(1, 40000);
    const std::vector<std::int32_t> candidates = iota(30001, 60000);
    const std::size_t expectedSize = 60000;

    if (updateWithoutExceptions(list, candidates) != expectedSize) {
        std::printf("the build without exceptions gave a wrong list\n");
        return 1;
    }

    int failures = 0;
    std::size_t points = 0;
    {
        // The first update learns, once per process, what the set nodes take.
        AttackBoostFixed warm;
        warm.updateBoost(candidates);

        AttackBoostFixed updater;
        updater.currentAttackBoostUnits = list;
        const std::size_t before = counting_allocator::allocations();
        updater.updateBoost(candidates);
        points = counting_allocator::allocations() - before;
    }
    for (std::size_t k = 1; k <= points; ++k) {
        AttackBoostFixed updater;
        updater.currentAttackBoostUnits = list;
        const std::int32_t* const data = updater.currentAttackBoostUnits.data();
        const std::size_t capacity = updater.currentAttackBoostUnits.capacity();
        const std::size_t live = counting_allocator::live();
        bool threw = false;
        counting_allocator::failAfter(k);
        try {
            updater.updateBoost(candidates);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        counting_allocator::failAfter(0);
        const char* fault = nullptr;
        if (!threw) {
            fault = "no std::bad_alloc";
        } else if (updater.currentAttackBoostUnits != list
            || updater.currentAttackBoostUnits.data() != data
            || updater.currentAttackBoostUnits.capacity() != capacity) {
            fault = "the list changed";
        } else if (counting_allocator::live() != live) {
            fault = "memory leaked";
        }
        if (fault != nullptr) {
            std::printf("failing allocation %zu of %zu: %s\n", k, points, fault);
            ++failures;
        }
    }
    std::printf("%zu allocation points, %d failures\n", points, failures);
    return failures == 0 && points > 0 ? 0 : 1;
}
