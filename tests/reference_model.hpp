// The membership contract written out directly, clause by clause, with ordered
// sets and no shared code with either updater: the oracle for tests and fuzzing.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

inline std::vector<std::int32_t> referenceUpdate(
    const std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates)
{
    const std::set<std::int32_t> candidateIds(candidates.begin(), candidates.end());
    const std::set<std::int32_t> listedIds(list.begin(), list.end());
    std::vector<std::int32_t> result;

    // Every listed entry that is a candidate, in list order, copies and all.
    for (const std::int32_t id : list) {
        if (candidateIds.count(id) != 0) {
            result.push_back(id);
        }
    }
    // Then every candidate that was not listed, once, in first-occurrence order.
    std::set<std::int32_t> appended;
    for (const std::int32_t id : candidates) {
        if (listedIds.count(id) == 0 && appended.insert(id).second) {
            result.push_back(id);
        }
    }
    return result;
}

// What entered and what left, by the contract: the ids appended, in order, and
// the listed entries that are not candidates, in list order, copies and all.
struct ReferenceChanges {
    std::vector<std::int32_t> entered;
    std::vector<std::int32_t> left;
};

inline ReferenceChanges referenceChanges(
    const std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates)
{
    const std::set<std::int32_t> candidateIds(candidates.begin(), candidates.end());
    const std::set<std::int32_t> listedIds(list.begin(), list.end());
    ReferenceChanges changes;
    for (const std::int32_t id : list) {
        if (candidateIds.count(id) == 0) {
            changes.left.push_back(id);
        }
    }
    std::set<std::int32_t> appended;
    for (const std::int32_t id : candidates) {
        if (listedIds.count(id) == 0 && appended.insert(id).second) {
            changes.entered.push_back(id);
        }
    }
    return changes;
}
