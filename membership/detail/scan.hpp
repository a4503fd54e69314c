// The scan engine: linear searches over the list and the candidates, for
// small updates, where a scan of a few cache lines is cheaper than building
// any set, and nothing is allocated. AttackBoostFixed's scan path, and the
// search that AttackBoostDefective uses too.
#pragma once

#include "id_key.hpp"
#include "language.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

using Ids = std::vector<std::int32_t>;

// The index of the first id in ids[0, size) that is the same id as id (of
// the same key: Key::of, id_key.hpp), or size. Four entries a round, as
// libstdc++'s std::find does: the same loop on every standard library, and
// one whose code does not depend on the caller it is inlined into.
template <class Id, class Key = IdKey<Id>>
std::size_t findId(const Id* ids, std::size_t size, const Id& id) noexcept
{
    const auto key = Key::of(id);
    std::size_t k = 0;
    for (; k + 4 <= size; k += 4) {
        if (Key::of(ids[k]) == key) {
            return k;
        }
        if (Key::of(ids[k + 1]) == key) {
            return k + 1;
        }
        if (Key::of(ids[k + 2]) == key) {
            return k + 2;
        }
        if (Key::of(ids[k + 3]) == key) {
            return k + 3;
        }
    }
    for (; k < size; ++k) {
        if (Key::of(ids[k]) == key) {
            return k;
        }
    }
    return size;
}

// The key of the two classes' unit ids: the value, as std::equal_to compares
// it, whatever an IdTraits specialization for std::int32_t says (that one is
// for BasicFrameUpdater).
struct UnitKey {
    static std::int32_t of(std::int32_t id) noexcept { return id; }
};

// Whether ids holds id: a linear search from the front, as std::find.
inline bool contains(const Ids& ids, std::int32_t id) noexcept
{
    return findId<std::int32_t, UnitKey>(ids.data(), ids.size(), id) != ids.size();
}

// Whether ids[0, size) holds id. ids[from] is tried first, then the whole
// range from the start: the same answer as a plain scan, at one comparison
// more, but ids that are looked up in the order they are stored, as a frame's
// candidates usually come in the order of last frame's list, are found at
// once. On a match, from moves past it.
template <class Id, class Key = IdKey<Id>>
ATTACK_BOOST_ALWAYS_INLINE bool containsFrom(
    const Id* ids, std::size_t size, std::size_t& from, const Id& id) noexcept
{
    if (from < size && Key::of(ids[from]) == Key::of(id)) {
        ++from;
        return true;
    }
    const std::size_t found = findId<Id, Key>(ids, size, id);
    if (found == size) {
        return false;
    }
    from = found + 1;
    return true;
}

// Truncates the list back to its old length unless dismissed: the scan's
// additions stand at the tail, and nothing that can fail runs after its
// compaction starts.
class RestoreOnUnwind {
public:
    explicit RestoreOnUnwind(Ids& list) noexcept
        : list_(&list)
        , size_(list.size())
    {
    }
    RestoreOnUnwind(const RestoreOnUnwind&) = delete;
    RestoreOnUnwind& operator=(const RestoreOnUnwind&) = delete;
    ~RestoreOnUnwind()
    {
        if (list_ != nullptr) {
            list_->resize(size_);
        }
    }
    void dismiss() noexcept { list_ = nullptr; }

private:
    Ids* list_;
    std::size_t size_;
};

// The scan path of AttackBoostFixed. Candidates must not be the list itself.
// Strong guarantee: the list grows at most once, and on failure the additions
// made within its capacity are truncated away.
inline void scanPasses(Ids& list, const Ids& candidates)
{
    const std::size_t listedBefore = list.size();
    const std::int32_t* const candidateIds = candidates.data();
    const std::size_t c = candidates.size();
    // The search covers the entries appended so far, so a repeated candidate
    // is appended once. A full list grows once, to hold every candidate still
    // to come, rather than doubling again and again from a small size.
    RestoreOnUnwind restore(list);
    std::size_t listFrom = 0;
    for (std::size_t i = 0; i < c; ++i) {
        const std::int32_t id = candidateIds[i];
        if (!containsFrom<std::int32_t, UnitKey>(list.data(), list.size(), listFrom, id)) {
            if (list.size() == list.capacity()) {
                list.reserve(list.size() + c - i);
            }
            list.push_back(id);
        }
    }
    // One stable compaction keeps the old entries that are candidates, in
    // order, and moves the appended ones, candidates by construction, after
    // them: the same list as erasing the others one by one, in one pass and
    // without allocating.
    // Copies of an id often stand together: the answer for the previous
    // entry is kept.
    std::int32_t* const entries = list.data();
    std::size_t candidateFrom = 0;
    std::size_t kept = 0;
    bool keep = false;
    for (std::size_t j = 0; j < listedBefore; ++j) {
        const std::int32_t id = entries[j];
        if (j == 0 || id != entries[j - 1]) { // entries[j - 1] is not yet overwritten
            keep = containsFrom<std::int32_t, UnitKey>(candidateIds, c, candidateFrom, id);
        }
        if (keep) {
            entries[kept++] = id;
        }
    }
    if (kept != listedBefore) {
        const std::size_t appended = list.size() - listedBefore;
        for (std::size_t k = 0; k < appended; ++k) { // forward: the target is below
            entries[kept + k] = entries[listedBefore + k];
        }
        list.resize(kept + appended);
    }
    restore.dismiss();
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
