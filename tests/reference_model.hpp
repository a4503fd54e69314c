// The membership contract written out directly, clause by clause, with ordered
// sets and no shared code with either updater: the oracle for tests and
// fuzzing, for ids of any type.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

template <class Id>
std::vector<Id> referenceUpdate(const std::vector<Id>& list, const std::vector<Id>& candidates)
{
    const std::set<Id> candidateIds(candidates.begin(), candidates.end());
    const std::set<Id> listedIds(list.begin(), list.end());
    std::vector<Id> result;

    // Every listed entry that is a candidate, in list order, copies and all.
    for (const Id id : list) {
        if (candidateIds.count(id) != 0) {
            result.push_back(id);
        }
    }
    // Then every candidate that was not listed, once, in first-occurrence order.
    std::set<Id> appended;
    for (const Id id : candidates) {
        if (listedIds.count(id) == 0 && appended.insert(id).second) {
            result.push_back(id);
        }
    }
    return result;
}

// What entered and what left, by the contract: the ids appended, in order, and
// the listed entries that are not candidates, in list order, copies and all.
template <class Id>
struct BasicReferenceChanges {
    std::vector<Id> entered;
    std::vector<Id> left;
};

using ReferenceChanges = BasicReferenceChanges<std::int32_t>;

template <class Id>
BasicReferenceChanges<Id> referenceChanges(
    const std::vector<Id>& list, const std::vector<Id>& candidates)
{
    const std::set<Id> candidateIds(candidates.begin(), candidates.end());
    const std::set<Id> listedIds(list.begin(), list.end());
    BasicReferenceChanges<Id> changes;
    for (const Id id : list) {
        if (candidateIds.count(id) == 0) {
            changes.left.push_back(id);
        }
    }
    std::set<Id> appended;
    for (const Id id : candidates) {
        if (listedIds.count(id) == 0 && appended.insert(id).second) {
            changes.entered.push_back(id);
        }
    }
    return changes;
}
