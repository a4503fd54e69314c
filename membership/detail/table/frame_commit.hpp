// The step of FrameUpdater's update that makes every allocation its result
// needs, in buffers of its own, before anything visible changes, and then,
// allocating nothing, writes the result into the caller's list and report.
//
// Each object keeps its own memory: the FrameUpdater its table, the report its
// one array of entered and left ids, the list its buffer. Nothing is handed
// from one to another, so an object shared by several others (a report given
// to two updaters, an updater that serves several auras) keeps what its own
// largest update needs, no more.
#pragma once

#include "../language.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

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

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
