// The membership contract written out directly, clause by clause, with ordered
// sets and no shared code with either updater: the oracle for tests and
// fuzzing, for ids of any type. Ids are the same id when their keys are
// equal: all their bits, or for a type that names one, the key its
// attack_boost::IdTraits specialization gives. The sets are sorted vectors of
// keys, searched by bisection: a few allocations a call rather than one for
// every id, which keeps the fuzz target fast under AddressSanitizer.
#pragma once

#include <membership/detail/id_key.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

template <class Id, class = void>
inline constexpr bool referenceHasOwnKey = true;
template <class Id>
inline constexpr bool
    referenceHasOwnKey<Id, std::void_t<typename attack_boost::IdTraits<Id>::IdIsItsBits>> = false;

// What the contract compares an id by.
template <class Id>
auto referenceKey(const Id& id)
{
    if constexpr (std::is_integral_v<Id>) {
        return id;
    } else if constexpr (referenceHasOwnKey<Id>) {
        return attack_boost::IdTraits<Id>::key(id);
    } else {
        std::conditional_t<sizeof(Id) == 4, std::uint32_t, std::uint64_t> bits;
        static_assert(sizeof bits == sizeof(Id));
        std::memcpy(&bits, &id, sizeof bits);
        return bits;
    }
}

template <class Id>
using ReferenceKey = decltype(referenceKey(std::declval<const Id&>()));

// The distinct keys of ids, in increasing order.
template <class Id>
std::vector<ReferenceKey<Id>> referenceSet(const std::vector<Id>& ids)
{
    std::vector<ReferenceKey<Id>> set;
    set.reserve(ids.size());
    for (const Id& id : ids) {
        set.push_back(referenceKey(id));
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

template <class Id>
bool referenceContains(const std::vector<ReferenceKey<Id>>& set, const Id& id)
{
    return std::binary_search(set.begin(), set.end(), referenceKey(id));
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
    const auto candidateIds = referenceSet(candidates);
    const auto listedIds = referenceSet(list);
    BasicReferenceChanges<Id> changes;
    // Every listed entry that is not a candidate leaves, in list order.
    for (const Id& id : list) {
        if (!referenceContains(candidateIds, id)) {
            changes.left.push_back(id);
        }
    }
    // Every candidate that was not listed enters, once, in first-occurrence
    // order: appended[k] tells whether candidateIds[k] has entered yet.
    std::vector<bool> appended(candidateIds.size(), false);
    for (const Id& id : candidates) {
        const auto k = static_cast<std::size_t>(
            std::lower_bound(candidateIds.begin(), candidateIds.end(), referenceKey(id))
            - candidateIds.begin());
        if (!referenceContains(listedIds, id) && !appended[k]) {
            appended[k] = true;
            changes.entered.push_back(id);
        }
    }
    return changes;
}

template <class Id>
std::vector<Id> referenceUpdate(const std::vector<Id>& list, const std::vector<Id>& candidates)
{
    const auto candidateIds = referenceSet(candidates);
    std::vector<Id> result;
    // Every listed entry that is a candidate, in list order, copies and all.
    for (const Id& id : list) {
        if (referenceContains(candidateIds, id)) {
            result.push_back(id);
        }
    }
    // Then every candidate that was not listed, once, in first-occurrence order.
    const std::vector<Id> entered = referenceChanges(list, candidates).entered;
    result.insert(result.end(), entered.begin(), entered.end());
    return result;
}
