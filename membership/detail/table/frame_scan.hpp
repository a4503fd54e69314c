// FrameUpdater's scan path, for small updates: linear searches (scan.hpp) over
// the list and the candidates, the new ids staged on the stack; no table, and
// without a report no allocation.
#pragma once

#include "../id_key.hpp"
#include "../language.hpp"
#include "../scan.hpp"
#include "frame_commit.hpp"

#include <cstddef>
#include <cstring>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// The scan's staging is on the stack, so it takes at most this many
// candidates: 128 of ids of 4 or 8 bytes, and, of larger keyed ids, as many as
// fit in 1 KiB (none past 1 KiB an id, which always take the table), so that
// the scan's two arrays take at most 2 KiB of the stack whatever the id.
inline constexpr std::size_t frameScanMaxCandidates = 128;
inline constexpr std::size_t frameScanStackBytes = 1024;
template <class Id>
inline constexpr std::size_t frameScanCapacity
    = sizeof(Id) * frameScanMaxCandidates <= frameScanStackBytes ? frameScanMaxCandidates
                                                                 : frameScanStackBytes / sizeof(Id);

// Room on the stack for the scan's ids, left uninitialized: an id type need
// not be default-constructible. Ids are trivially copyable, and are copied in
// as bytes.
template <class Id>
class StackIds {
public:
    [[nodiscard]] Id* data() noexcept { return reinterpret_cast<Id*>(bytes_); }

private:
    static constexpr std::size_t bytes
        = frameScanCapacity<Id> != 0 ? frameScanCapacity<Id> * sizeof(Id) : 1;
    alignas(Id) unsigned char bytes_[bytes]; // NOLINT(*-c-arrays)
};

// The scan path: C <= frameScanCapacity<Id>. Uses no table.
template <class List, class Report>
void scanFrame(
    List& list, const typename List::value_type* candidates, std::size_t c, Report* report)
{
    using Id = typename List::value_type;
    // The compaction overwrites the list and the report while it still reads
    // the candidates: candidates taken from either are copied first.
    StackIds<Id> copy;
    if (overlaps(list.data(), list.size(), candidates, c) || inReport(report, candidates, c)) {
        std::memcpy(copy.data(), candidates, c * sizeof(Id));
        candidates = copy.data();
    }
    const Id* const entries = list.data();
    const std::size_t b = list.size();
    // New ids are staged on the stack.
    StackIds<Id> stack;
    Id* const staged = stack.data();
    std::size_t count = 0;
    std::size_t listFrom = 0;
    // g++ 12 at -O3 takes the search of the first count staged ids, none at
    // first, for a read of the whole uninitialized stack room.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    for (std::size_t i = 0; i < c; ++i) {
        const Id id = candidates[i];
        if (!containsFrom(entries, b, listFrom, id) && findId(staged, count, id) == count) {
            std::memcpy(static_cast<void*>(staged + count++), &id, sizeof(Id));
        }
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // Copies of an id often stand together: the answer for the previous entry
    // is kept.
    std::size_t candidateFrom = 0;
    bool previousKept = false;
    typename IdKey<Id>::Key previous {};
    const auto keep = [&](std::size_t j, const Id& id) {
        if (j == 0 || keyOf(id) != previous) {
            previousKept = containsFrom(candidates, c, candidateFrom, id);
            previous = keyOf(id);
        }
        return previousKept;
    };
    // The new list's size and the report's room, B + count at most each, are
    // counted only if that bound does not fit.
    std::size_t size = b + count;
    std::size_t room = b + count;
    if (list.capacity() < size || (report != nullptr && report->ids.capacity() < room)) {
        std::size_t kept = 0;
        for (std::size_t j = 0; j < b; ++j) {
            kept += keep(j, entries[j]) ? std::size_t {1} : 0;
        }
        size = kept + count;
        room = reportRoom(count, b, kept);
        candidateFrom = 0;
    }
    Commit<List, Report> commit(list, report);
    commit.reserve(size, room, b + c);
    // Nothing below can fail.
    commit.install();
    Id* const kept = list.data();
    Id* const removed = commit.left(count);
    std::size_t keptCount = 0;
    std::size_t removedCount = 0;
    for (std::size_t j = 0; j < b; ++j) {
        const Id id = kept[j];
        if (keep(j, id)) {
            kept[keptCount++] = id;
        } else if (removed != nullptr) {
            removed[removedCount++] = id;
        }
    }
    commit.finish(keptCount, staged, count, removedCount);
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
