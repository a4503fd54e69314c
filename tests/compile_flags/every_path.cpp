// AttackBoostFixed against AttackBoostDefective on one input for each of its
// paths, with nothing but the standard library, so that it builds with any
// flags a game's build uses: the exit status is the number of disagreements.
#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>

#include <cstdint>
#include <cstdio>
#include <unordered_set>
#include <vector>

namespace {

using Ids = std::vector<std::int32_t>;

// count ids: first, first + step, ...
Ids range(std::int32_t first, std::int32_t count, std::int32_t step)
{
    Ids ids;
    for (std::int32_t i = 0; i < count; ++i) {
        ids.push_back(first + i * step);
    }
    return ids;
}

Ids concat(Ids a, const Ids& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Input {
    const char* name;
    Ids list;
    Ids candidates;
};

} // namespace

int main()
{
    // Multiples of the bucket count that the candidate set reserves for 3,000
    // ids share one bucket, until the update rebuilds the set with its keyed hash.
    std::unordered_set<std::int32_t> probe;
    probe.reserve(3000);
    const auto buckets = static_cast<std::int32_t>(probe.bucket_count());

    const std::vector<Input> inputs {
        {"a handful of units (the scan)", {10, 20, 30, 40, 50}, {20, 30, 60, 70, 80}},
        {"2,000 units (the identity hash)", range(1, 2000, 1),
            concat(range(1, 1000, 1), range(2001, 1000, 1))},
        {"3,000 ids in one bucket (the keyed hash)", range(buckets, 3000, buckets),
            range(buckets, 3000, buckets)},
    };
    int disagreements = 0;
    for (const Input& input : inputs) {
        AttackBoostDefective defective;
        defective.currentAttackBoostUnits = input.list;
        defective.updateBoost(input.candidates);
        AttackBoostFixed fixed;
        fixed.currentAttackBoostUnits = input.list;
        fixed.updateBoost(input.candidates);
        if (fixed.currentAttackBoostUnits != defective.currentAttackBoostUnits) {
            std::printf("the updaters disagree on %s\n", input.name);
            ++disagreements;
        }
    }
    return disagreements;
}
