// FrameUpdater's update: the choice between its two paths, each with the
// report of who entered and who left, and the step that writes the result into
// the caller's list and report with the strong guarantee.
//
// - scan: for small updates, linear searches (scan.hpp), with the new ids
//   staged on the stack: no table, and without a report no allocation;
// - table: the flat table (flat_table.hpp), B + C operations.
// Both paths first find everything out without writing to the caller's list
// or report, then reserve whatever must grow in buffers of their own, and only
// then, with nothing left that can fail, compact the list in place, append the
// new ids and hand the report over. So a std::bad_alloc leaves the list and
// the report exactly as they were, the list's capacity and data() included.
//
// The report costs no copy. When nothing can fail after the passes (the list
// has room for B + C, the report for C entered and B left), the passes stage
// the new ids straight into the report. Otherwise they stage them in the
// table's array, and handing them over swaps that array with the report's,
// whose old array becomes the next update's staging. The compaction, which
// runs once nothing can fail any more, writes the removed entries straight
// into the report.
#pragma once

#include "flat_table.hpp"
#include "language.hpp"
#include "scan.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace attack_boost_v1_3::detail {

enum class FramePath { scan, table, keyedTable };

// The scan's staging is on the stack, so it takes at most this many candidates.
inline constexpr std::size_t frameScanMaxCandidates = 128;

// The scan path is taken while its worst case, C (2B + C) comparisons, is at
// most 16 comparisons per table operation, B + C: a table operation costs a
// few nanoseconds, a comparison a fraction of one.
inline constexpr std::uint64_t frameScanComparisonsPerOperation = 16;

constexpr FramePath chooseFramePath(std::size_t candidates, std::size_t listed) noexcept
{
    const std::uint64_t c = candidates;
    const std::uint64_t b = listed;
    if (c > frameScanMaxCandidates) {
        return FramePath::table;
    }
    return c * (2 * b + c) <= frameScanComparisonsPerOperation * (b + c) ? FramePath::scan
                                                                         : FramePath::table;
}

// What an update did, for tests and the benchmark.
struct FrameReport {
    FramePath path = FramePath::scan;
    TableReport table;
};

// Gives FrameUpdater the arrays of a MembershipChanges.
struct ReportAccess;

// The arrays of a report: who entered, who left, and how many of each.
struct ReportArrays {
    ScratchArray<std::int32_t> entered;
    ScratchArray<std::int32_t> left;
    std::size_t enteredCount = 0;
    std::size_t leftCount = 0;
};

// Every allocation that the result needs, made before anything visible
// changes: the list's larger buffer, if it must grow, and, the first time a
// report is too small, arrays to put in the scratch for those the report
// hands back.
class Commit {
public:
    Commit(Ids& list, ReportArrays* report, FlatTable& table) noexcept
        : list_(list)
        , report_(report)
        , table_(table)
    {
    }

    // Room for the new list's `size` entries, grown as push_back would grow
    // it, and for a report of C entered and B left.
    void reserve(std::size_t size, std::size_t c, std::size_t b)
    {
        if (list_.capacity() < size) {
            std::size_t grown = list_.capacity() * 2;
            if (grown < size || grown > list_.max_size()) {
                grown = size;
            }
            grownList_.reserve(grown);
        }
        if (report_ != nullptr) {
            if (report_->entered.capacity() < c) {
                spareEntered_.ensure(c);
            }
            if (report_->left.capacity() < b) {
                spareLeft_.ensure(b);
            }
        }
    }

    // Puts the list's larger buffer in place, its entries copied, and the
    // report's larger left array, if it needs one. Allocates nothing. From
    // here on the removed entries may be written to left().
    void install() noexcept
    {
        if (grownList_.capacity() != 0) {
            grownList_.assign(list_.begin(), list_.end()); // within capacity
            list_.swap(grownList_);
        }
        if (spareLeft_.capacity() != 0) {
            report_->left.swap(spareLeft_);
        }
    }

    // Where the removed entries go, B of them at most; null without a report.
    [[nodiscard]] std::int32_t* left() const noexcept
    {
        return report_ != nullptr ? report_->left.data() : nullptr;
    }

    // After install(), with the kept entries at the list's front, the count
    // new ids at staged (with a report, the table's staged() array, or the
    // report's own entered array) and the removed entries at left(): the list
    // takes the new ids, and the report the staged array, whose old array
    // becomes the table's. Allocates nothing.
    void finish(std::size_t kept, const std::int32_t* staged, std::size_t count,
        std::size_t removed) noexcept
    {
        list_.resize(kept);
        if (count <= smallAppend) {
            for (std::size_t i = 0; i < count; ++i) {
                list_.push_back(staged[i]); // within capacity
            }
        } else {
            list_.insert(list_.end(), staged, staged + count); // within capacity
        }
        if (report_ == nullptr) {
            return;
        }
        if (staged != report_->entered.data()) {
            report_->entered.swap(table_.staged());
        }
        report_->enteredCount = count;
        report_->leftCount = removed;
        // If the array handed back was too small, the spare takes its place,
        // and the next update allocates nothing.
        if (spareEntered_.capacity() != 0) {
            table_.staged().swap(spareEntered_);
        }
    }

private:
    // Appended one by one up to here: cheaper than a call to memmove.
    static constexpr std::size_t smallAppend = 16;

    Ids& list_;
    ReportArrays* report_;
    FlatTable& table_;
    Ids grownList_;
    ScratchArray<std::int32_t> spareEntered_;
    ScratchArray<std::int32_t> spareLeft_;
};

// Whether [first, first + count) overlaps ids[0, size).
inline bool overlaps(const std::int32_t* ids, std::size_t size, const std::int32_t* first,
    std::size_t count) noexcept
{
    if (size == 0 || count == 0) {
        return false;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(ids);
    const auto end = reinterpret_cast<std::uintptr_t>(ids + size);
    const auto from = reinterpret_cast<std::uintptr_t>(first);
    const auto to = reinterpret_cast<std::uintptr_t>(first + count);
    return from < end && begin < to;
}

// The scan path: C <= frameScanMaxCandidates.
inline void scanFrame(FlatTable& table, Ids& list, const std::int32_t* candidates, std::size_t c,
    ReportArrays* report)
{
    // The compaction overwrites the list and the report's left while it still
    // reads the candidates: candidates taken from either are copied first.
    std::array<std::int32_t, frameScanMaxCandidates> copy;
    if (overlaps(list.data(), list.size(), candidates, c)
        || (report != nullptr && overlaps(report->left.data(), report->leftCount, candidates, c))) {
        std::memcpy(copy.data(), candidates, c * sizeof(std::int32_t));
        candidates = copy.data();
    }
    const std::int32_t* const entries = list.data();
    const std::size_t b = list.size();
    // New ids are staged on the stack, or, with a report, straight into the
    // table's staging array that the report takes over.
    std::array<std::int32_t, frameScanMaxCandidates> stack;
    std::int32_t* staged = stack.data();
    if (report != nullptr) {
        table.reserveLists(b, c);
        staged = table.staged().data();
    }
    std::size_t count = 0;
    std::size_t listFrom = 0;
    for (std::size_t i = 0; i < c; ++i) {
        const std::int32_t id = candidates[i];
        if (!containsFrom(entries, b, listFrom, id) && findId(staged, count, id) == count) {
            staged[count++] = id;
        }
    }
    // Copies of an id often stand together: the answer for the previous entry
    // is kept.
    std::size_t candidateFrom = 0;
    bool previousKept = false;
    std::int32_t previous = 0;
    const auto keep = [&](std::size_t j, std::int32_t id) {
        if (j == 0 || id != previous) {
            previousKept = containsFrom(candidates, c, candidateFrom, id);
            previous = id;
        }
        return previousKept;
    };
    // The new list's size, B + count at most, is counted only if that bound
    // does not fit.
    std::size_t size = b + count;
    if (list.capacity() < size) {
        std::size_t kept = 0;
        for (std::size_t j = 0; j < b; ++j) {
            kept += keep(j, entries[j]) ? std::size_t {1} : 0;
        }
        size = kept + count;
        candidateFrom = 0;
    }
    Commit commit(list, report, table);
    commit.reserve(size, c, b);
    // Nothing below can fail.
    commit.install();
    std::int32_t* const kept = list.data();
    std::int32_t* const removed = commit.left();
    std::size_t keptCount = 0;
    std::size_t removedCount = 0;
    for (std::size_t j = 0; j < b; ++j) {
        const std::int32_t id = kept[j];
        if (keep(j, id)) {
            kept[keptCount++] = id;
        } else if (removed != nullptr) {
            removed[removedCount++] = id;
        }
    }
    commit.finish(keptCount, staged, count, removedCount);
}

// The table path.
inline void tableFrame(FlatTable& table, Ids& list, const std::int32_t* candidates, std::size_t c,
    ReportArrays* report, bool startKeyed, TableReport* tableReport)
{
    const std::size_t b = list.size();
    table.reserve(b, c);
    // With room enough everywhere, nothing below can fail, and the new ids go
    // straight to the report: staged there, they need no swap of arrays, which
    // would make the next update write them into memory the cache has lost.
    std::int32_t* const stageTo = report != nullptr && list.capacity() - b >= c
            && report->entered.capacity() >= c && report->left.capacity() >= b
        ? report->entered.data()
        : nullptr;
    // Candidates are read only here, before anything is written, and those
    // taken from the report's entered array are read before they are
    // overwritten: the k-th new id is written over at most the k-th candidate.
    const std::size_t count
        = table.insertAll(list.data(), b, candidates, c, startKeyed, tableReport, stageTo);
    const std::int32_t* const staged = stageTo != nullptr ? stageTo : table.staged().data();
    std::size_t size = b + count;
    if (list.capacity() < size) {
        std::size_t kept = 0;
        for (std::size_t j = 0; j < b; ++j) {
            kept += table.isCandidate(j) ? std::size_t {1} : 0;
        }
        size = kept + count;
    }
    Commit commit(list, report, table);
    commit.reserve(size, c, b);
    // Nothing below can fail.
    commit.install();
    if (report != nullptr) {
        const std::size_t kept = table.compact<true>(list.data(), b, commit.left());
        commit.finish(kept, staged, count, b - kept);
    } else {
        commit.finish(table.compact<false>(list.data(), b, nullptr), staged, count, 0);
    }
}

// The update by the given path.
inline void frameUpdate(FlatTable& table, Ids& list, const std::int32_t* candidates, std::size_t c,
    ReportArrays* report, FramePath path, FrameReport* frameReport = nullptr)
{
    if (frameReport != nullptr) {
        *frameReport = FrameReport {path, {}};
    }
    if (path == FramePath::scan && c <= frameScanMaxCandidates) {
        scanFrame(table, list, candidates, c, report);
        return;
    }
    tableFrame(table, list, candidates, c, report, path == FramePath::keyedTable,
        frameReport != nullptr ? &frameReport->table : nullptr);
    if (frameReport != nullptr) {
        frameReport->path
            = frameReport->table.hash == SlotHash::keyed ? FramePath::keyedTable : FramePath::table;
    }
}

} // namespace attack_boost_v1_3::detail
