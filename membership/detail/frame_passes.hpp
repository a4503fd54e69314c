// FrameUpdater's update: the choice between its two paths, each with the
// report of who entered and who left, and the step that writes the result into
// the caller's list and report with the strong guarantee.
//
// - scan: for small updates, linear searches (scan.hpp), with the new ids
//   staged on the stack: no table, and without a report no allocation;
// - table: the flat table (flat_table.hpp), B + C operations.
// Both paths first find everything out without writing to the caller's list
// or report, then allocate whatever must grow, in buffers of their own, and
// only then, with nothing left that can fail, compact the list in place,
// append the new ids and fill the report. So a std::bad_alloc leaves the list
// and the report exactly as they were, the list's capacity and data()
// included.
//
// Each object keeps its own memory: the FrameUpdater its table, the report its
// one array of entered and left ids, the list its buffer. Nothing is handed
// from one to another, so an object shared by several others (a report given
// to two updaters, an updater that serves several auras) keeps what its own
// largest update needs, no more.
//
// When nothing can fail after the passes (the list has room for B + C, the
// report for B + C ids) and the candidates are not in the report, the passes
// stage the new ids straight into the report. Otherwise they stage them in the
// table, and they are copied to the report at the end. The compaction, which
// runs once nothing can fail any more, writes the removed entries straight
// into the report, after the entered ones.
#pragma once

#include "flat_table.hpp"
#include "language.hpp"
#include "scan.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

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
    // Where the product below could wrap: for C <= 8 the scan's line holds
    // whatever B is, and for more candidates it fails long before.
    if (b > std::uint64_t {1} << 48U) {
        return c <= 8 ? FramePath::scan : FramePath::table;
    }
    return c * (2 * b + c) <= frameScanComparisonsPerOperation * (b + c) ? FramePath::scan
                                                                         : FramePath::table;
}

// What an update did, for tests and the benchmark.
struct FrameReport {
    FramePath path = FramePath::scan;
    TableReport table;
};

// Gives FrameUpdater the array of a MembershipChanges.
struct ReportAccess;

// A report's memory: one array, the entered ids at its front and the left
// entries right after them, entered + left <= B + C, from the report's
// allocator. A moved-from report is empty.
template <class Id, class Allocator>
struct ReportBuffer {
    ScratchArray<Id, Allocator> ids;
    std::size_t entered = 0;
    std::size_t left = 0;

    ReportBuffer() = default;
    explicit ReportBuffer(const Allocator& allocator) noexcept
        : ids(allocator)
    {
    }
    ReportBuffer(const ReportBuffer&) = delete;
    ReportBuffer& operator=(const ReportBuffer&) = delete;
    ReportBuffer(ReportBuffer&& other) noexcept
        : ids(std::move(other.ids))
        , entered(std::exchange(other.entered, 0))
        , left(std::exchange(other.left, 0))
    {
    }
    // Takes the other's memory where the allocators allow; otherwise copies
    // the report into memory of its own allocator, which may throw: then
    // this report is empty and the other as it was. So it is noexcept only
    // where the allocators always allow, as std::vector's is.
    // NOLINTNEXTLINE(performance-noexcept-move-constructor)
    ReportBuffer& operator=(ReportBuffer&& other) noexcept(ScratchArray<Id, Allocator>::alwaysTakes)
    {
        if (this == &other) {
            return *this;
        }
        if (ids.canTake(other.ids)) {
            ids = std::move(other.ids);
        } else {
            entered = 0;
            left = 0;
            ids.reserveExactly(other.entered + other.left);
            if (other.entered + other.left != 0) {
                std::memcpy(static_cast<void*>(ids.data()), other.ids.data(),
                    (other.entered + other.left) * sizeof(Id));
            }
            other.ids.release();
        }
        entered = std::exchange(other.entered, 0);
        left = std::exchange(other.left, 0);
        return *this;
    }
    ~ReportBuffer() = default;

    // Room for `changed` ids, the report kept: strong guarantee.
    void reserve(std::size_t changed) { ids.reserveExactly(changed, entered + left); }
};

// A value made only when needed, from arguments known then: the report's
// grown buffer, whose allocator, the report's, need not be default-
// constructible.
template <class T>
class Deferred {
public:
    Deferred() noexcept = default;
    Deferred(const Deferred&) = delete;
    Deferred& operator=(const Deferred&) = delete;
    ~Deferred()
    {
        if (engaged_) {
            get()->~T();
        }
    }

    template <class... Arguments>
    T& emplace(Arguments&&... arguments)
    {
        T* const value
            = ::new (static_cast<void*>(storage_.data())) T(std::forward<Arguments>(arguments)...);
        engaged_ = true;
        return *value;
    }

    [[nodiscard]] T* get() noexcept
    {
        return engaged_ ? std::launder(reinterpret_cast<T*>(storage_.data())) : nullptr;
    }

private:
    alignas(T) std::array<unsigned char, sizeof(T)> storage_ {};
    bool engaged_ = false;
};

// Every allocation that the result needs, made before anything visible
// changes: the list's larger buffer, if it must grow, and the report's. List
// is the caller's std::vector of ids, Report a ReportBuffer.
template <class List, class Report>
class Commit {
    using Id = typename List::value_type;

public:
    Commit(List& list, Report* report) noexcept
        : list_(list)
        , report_(report)
        , grownList_(list.get_allocator())
    {
    }

    // Room for the new list's `size` entries, grown as push_back would grow
    // it, and, with a report, for `room` ids (reportRoom()). A report that
    // must grow grows to hold `upTo` (B + C), and at least doubles.
    void reserve(std::size_t size, std::size_t room, std::size_t upTo)
    {
        if (list_.capacity() < size) {
            std::size_t grown = list_.capacity() * 2;
            if (grown < size || grown > list_.max_size()) {
                grown = size;
            }
            grownList_.reserve(grown);
        }
        if (report_ != nullptr && report_->ids.capacity() < room) {
            const std::size_t doubled = report_->ids.grownCapacity(room);
            grownReport_.emplace(report_->ids.allocator())
                .reserveExactly(doubled > upTo ? doubled : upTo);
        }
    }

    // Puts the list's larger buffer in place, its entries copied, and the
    // report's, whose old one lives on until the update returns. Allocates
    // nothing. From here on the removed entries may be written to left().
    void install() noexcept
    {
        if (grownList_.capacity() != 0) {
            grownList_.assign(list_.begin(), list_.end()); // within capacity
            list_.swap(grownList_);
        }
        if (ReportIds* const grown = grownReport_.get();
            grown != nullptr && grown->capacity() != 0) {
            report_->ids.swap(*grown);
        }
    }

    // Where the removed entries go, after `entered` new ids; null without a
    // report.
    [[nodiscard]] Id* left(std::size_t entered) const noexcept
    {
        return report_ != nullptr ? report_->ids.data() + entered : nullptr;
    }

    // After install(), with the kept entries at the list's front, the count
    // new ids at staged and the removed entries at left(count): the list takes
    // the new ids, and the report, unless they were staged in it already.
    // Allocates nothing.
    void finish(std::size_t kept, const Id* staged, std::size_t count, std::size_t removed) noexcept
    {
        // erase, not resize: an id type need not be default-constructible.
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(kept), list_.end());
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
        if (count != 0 && staged != report_->ids.data()) {
            std::memcpy(static_cast<void*>(report_->ids.data()), staged, count * sizeof(Id));
        }
        report_->entered = count;
        report_->left = removed;
    }

private:
    // Appended one by one up to here: cheaper than a call to memmove.
    static constexpr std::size_t smallAppend = 16;

    using ReportIds = decltype(Report::ids);

    List& list_;
    Report* report_;
    List grownList_;
    Deferred<ReportIds> grownReport_;
};

// The report's room for an update that enters `entered` ids and keeps `kept`
// of its b listed entries: the entered ids, the removed ones after them, and
// one more while any entry stays, since the table's branch-free compaction
// writes each entry where the next removed one would go.
constexpr std::size_t reportRoom(std::size_t entered, std::size_t b, std::size_t kept) noexcept
{
    return entered + (b - kept) + (kept != 0 ? 1 : 0);
}

// Whether [first, first + count) overlaps ids[0, size).
template <class Id>
bool overlaps(const Id* ids, std::size_t size, const Id* first, std::size_t count) noexcept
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

// Whether candidates lie anywhere in the report's memory.
template <class Report, class Id>
bool inReport(const Report* report, const Id* candidates, std::size_t c) noexcept
{
    return report != nullptr && overlaps(report->ids.data(), report->ids.capacity(), candidates, c);
}

// Room on the stack for the scan's ids, left uninitialized: an id type need
// not be default-constructible. Ids are trivially copyable, and are copied in
// as bytes.
template <class Id>
class StackIds {
public:
    [[nodiscard]] Id* data() noexcept { return reinterpret_cast<Id*>(bytes_); }

private:
    alignas(Id) unsigned char bytes_[frameScanMaxCandidates * sizeof(Id)]; // NOLINT(*-c-arrays)
};

// The scan path: C <= frameScanMaxCandidates. Uses no table.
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
    for (std::size_t i = 0; i < c; ++i) {
        const Id id = candidates[i];
        if (!containsFrom(entries, b, listFrom, id) && findId(staged, count, id) == count) {
            std::memcpy(static_cast<void*>(staged + count++), &id, sizeof(Id));
        }
    }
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

// The table path.
template <class Table, class List, class Report>
void tableFrame(Table& table, List& list, const typename List::value_type* candidates,
    std::size_t c, Report* report, bool startKeyed, TableReport* tableReport)
{
    using Id = typename List::value_type;
    const std::size_t b = list.size();
    table.prepare(b, c);
    // With room enough everywhere, nothing below can fail, and the new ids go
    // straight to the report: no copy, and they are written once, into memory
    // the next reader finds in the cache. Not if the candidates lie in the
    // report: the passes read them again when they start over.
    Id* stageTo = table.staging(b);
    if (report != nullptr && list.capacity() - b >= c && report->ids.capacity() >= b + c
        && !inReport(report, candidates, c)) {
        stageTo = report->ids.data();
    }
    const std::size_t count
        = table.insertAll(list.data(), b, candidates, c, startKeyed, tableReport, stageTo);
    // The new list's size and the report's room: exact where the table
    // counted the entries that stay; else b + count at most each, counted only
    // if that bound does not fit.
    std::size_t kept = table.keptEntries();
    std::size_t size = b + count;
    std::size_t room = b + count;
    if (kept == Table::unknownKept
        && (list.capacity() < size || (report != nullptr && report->ids.capacity() < room))) {
        kept = 0;
        for (std::size_t j = 0; j < b; ++j) {
            kept += table.isCandidate(j) ? std::size_t {1} : 0;
        }
    }
    if (kept != Table::unknownKept) {
        size = kept + count;
        room = reportRoom(count, b, kept);
    }
    Commit<List, Report> commit(list, report);
    commit.reserve(size, room, b + c);
    // Nothing below can fail.
    commit.install();
    if (report != nullptr) {
        const std::size_t stay = table.template compact<true>(list.data(), b, commit.left(count));
        commit.finish(stay, stageTo, count, b - stay);
    } else {
        commit.finish(table.template compact<false>(list.data(), b, nullptr), stageTo, count, 0);
    }
}

// The update by the given path.
template <class Table, class List, class Report>
void frameUpdate(Table& table, List& list, const typename List::value_type* candidates,
    std::size_t c, Report* report, FramePath path, FrameReport* frameReport = nullptr)
{
    if (frameReport != nullptr) {
        *frameReport = FrameReport {path, {}};
    }
    if (path == FramePath::scan && c <= frameScanMaxCandidates) {
        scanFrame(list, candidates, c, report);
        return;
    }
    tableFrame(table, list, candidates, c, report, path == FramePath::keyedTable,
        frameReport != nullptr ? &frameReport->table : nullptr);
    if (frameReport != nullptr) {
        frameReport->path
            = frameReport->table.hash == SlotHash::keyed ? FramePath::keyedTable : FramePath::table;
    }
}

// The same without a report.
template <class Table, class List>
void frameUpdate(Table& table, List& list, const typename List::value_type* candidates,
    std::size_t c, std::nullptr_t /*report*/, FramePath path, FrameReport* frameReport = nullptr)
{
    using Id = typename List::value_type;
    frameUpdate(table, list, candidates, c,
        static_cast<ReportBuffer<Id, std::allocator<Id>>*>(nullptr), path, frameReport);
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
