// FrameUpdater: the membership update a game calls every frame. It updates the
// caller's list, as AttackBoostFixed does, and reports who entered and who
// left, so that the boost can be applied and taken off without a second pass.
// BasicFrameUpdater<Id, Allocator> and BasicMembershipChanges<Id, Allocator>
// do it for ids of any integral type of 32 or 64 bits, signed or unsigned,
// with their memory from an allocator of the caller's; FrameUpdater and
// MembershipChanges are those of std::int32_t and std::allocator.
//
// Contract: the list afterwards is what AttackBoostFixed gives, entry for
// entry: the entries it held whose id is a candidate, in their old order and
// with their copies, then each candidate that was not listed, once, in the
// order of its first occurrence. With a MembershipChanges, entered() gives the
// ids appended, in that order, and left() the entries removed, in their old
// order with their copies. Without one, no report is built. Ids are compared
// by value, all their bits: 64-bit ids that differ only in their high half
// are different ids.
//
// Cost, for C candidates and B listed entries:
// - small updates, C (2B + C) <= 16 (B + C) and C <= 128: linear scans;
// - otherwise B + C operations on one flat open-addressing table, kept in
//   the FrameUpdater from update to update and emptied in O(1). Ids that
//   collide in it are noticed within O(B + C) probes, and the table goes on
//   with the bits above its index folded in, then, if need be, with a hash
//   keyed by a secret drawn once per process: no choice of ids makes an
//   update quadratic.
// Memory, for M the largest B + C that a FrameUpdater has updated with the
// table or been reserved for: the table, a power of two of slots below 4 M (16
// at least), each of 2 ids' bytes (8 or 16) plus half an id's for the ids of
// its passes, and 64 bytes: under 10 M ids' bytes + 56 ids' bytes (40 M + 224
// bytes for 32-bit ids, 80 M + 448 for 64-bit). A MembershipChanges keeps one
// array of entered and left ids, under 2 M of them. retainedBytes() tells
// each.
// Allocation: an update allocates only where something must grow: the table
// for more ids than it has room for, the report for more entered and left ids
// than it has room for, or the list. Each grows at least twice as large (the
// list as push_back grows it), so sizes that drift from frame to frame soon
// stop allocating, and reserve() sizes each up front: after
// updater.reserve(B, C), changes.reserve(E, L) and list.reserve(S), no update
// of at most B listed entries and C candidates that enters at most E ids,
// leaves at most L and leaves the list at most S long allocates. Without a
// report the scan path allocates nothing at all. Each object keeps its own
// memory, from its own allocator (the list from the list's): nothing moves
// from one FrameUpdater, report or list to another.
//
// Candidates are any contiguous ids of the updater's Id: pointer and count, a
// std::vector of any allocator, a std::array, a C array, a std::span, a
// braced list; and may be the list itself or part of it, or the entered() or
// left() of the report the update fills. The list is a std::vector of Id with
// any allocator.
//
// Failure: strong guarantee. If an allocation fails, std::bad_alloc (or what
// the allocator throws) propagates and the list and the report are exactly as
// they were: the same entries, the same capacity, the same data(). Built
// without exceptions, an allocation failure ends the program, as in the
// standard containers.
//
// One thread at a time per FrameUpdater and per MembershipChanges, e.g. one of
// each per aura, or one updater per thread; they share nothing but the
// process's hash key. A report read on another thread after the update that
// filled it needs the synchronization any other data would (a join, a mutex).
// A moved-from FrameUpdater or MembershipChanges is empty and may be used
// again.
//
// Built with ATTACK_BOOST_COMPILED_LIB, the updates that use std::allocator
// throughout call a library that compiles them once (detail/compiled.hpp);
// other allocators instantiate the engines where they are called.
#pragma once

#include "detail/compiled.hpp"
#include "detail/frame_passes.hpp"
#include "detail/language.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {

namespace detail {
// Whether Id is an id type: integral, of 32 or 64 bits, not a character
// type.
template <class Id>
inline constexpr bool isCharacter = (std::is_same_v<std::remove_cv_t<Id>, char32_t>)
    || (std::is_same_v<std::remove_cv_t<Id>, wchar_t>);
template <class Id>
inline constexpr bool isIdType
    = std::is_integral_v<Id> && (sizeof(Id) == 4 || sizeof(Id) == 8) && !isCharacter<Id>;

// The element type of a contiguous range, through std::data.
template <class Range>
using RangeElement
    = std::remove_cv_t<std::remove_pointer_t<decltype(std::data(std::declval<const Range&>()))>>;

// Whether Range has std::data and std::size.
template <class Range, class = void>
inline constexpr bool isContiguousRange = false;
template <class Range>
inline constexpr bool isContiguousRange<Range,
    std::void_t<decltype(std::data(std::declval<const Range&>())),
        decltype(std::size(std::declval<const Range&>()))>> = true;
} // namespace detail

// A read-only view of ids, valid until the next update that fills them. It is
// a contiguous range, so under C++20 std::span<const Id> takes it as it is.
template <class Id>
class BasicIdSpan {
public:
    constexpr BasicIdSpan() noexcept = default;
    constexpr BasicIdSpan(const Id* data, std::size_t size) noexcept
        : data_(data)
        , size_(size)
    {
    }

    [[nodiscard]] constexpr const Id* data() const noexcept { return data_; }
    [[nodiscard]] constexpr std::size_t size() const noexcept { return size_; }
    [[nodiscard]] constexpr bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] constexpr const Id* begin() const noexcept { return data_; }
    [[nodiscard]] constexpr const Id* end() const noexcept { return data_ + size_; }
    constexpr const Id& operator[](std::size_t i) const noexcept { return data_[i]; }

    // A copy, for code that wants a vector.
    [[nodiscard]] std::vector<Id> toVector() const { return {begin(), end()}; }

private:
    const Id* data_ = nullptr;
    std::size_t size_ = 0;
};

using IdSpan = BasicIdSpan<std::int32_t>;

// Who entered and who left in the last update that was given this report.
// Kept from frame to frame, it keeps its memory and stops allocating. Its
// memory comes from Allocator, rebound to Id.
template <class Id, class Allocator = std::allocator<Id>>
class BasicMembershipChanges {
    static_assert(detail::isIdType<Id>, "ids are integers of 32 or 64 bits");

public:
    using id_type = Id;
    using allocator_type = Allocator;

    BasicMembershipChanges() = default;
    explicit BasicMembershipChanges(const Allocator& allocator) noexcept
        : buffer_(allocator)
    {
    }

    // The ids appended to the list, in order of first occurrence.
    [[nodiscard]] BasicIdSpan<Id> entered() const noexcept
    {
        return {buffer_.ids.data(), buffer_.entered};
    }
    // The entries removed from the list, in its old order, copies included.
    [[nodiscard]] BasicIdSpan<Id> left() const noexcept
    {
        return {buffer_.ids.data() + buffer_.entered, buffer_.left};
    }

    // Room for an update that enters up to `entered` ids and removes up to
    // `left` entries, so that it allocates nothing. Keeps the report; like
    // std::vector::reserve, it may move it, and then the views taken before
    // are no longer valid. Strong guarantee.
    void reserve(std::size_t entered, std::size_t left)
    {
        // One more than both, which the compaction may write past the last
        // removed entry (detail::reportRoom).
        if (entered >= SIZE_MAX - left) {
            detail::throwBadAlloc();
        }
        buffer_.reserve(entered + left + 1);
    }

    // Gives the report's memory back, and empties it.
    void releaseMemory() noexcept
    {
        buffer_.ids.release();
        buffer_.entered = 0;
        buffer_.left = 0;
    }

    [[nodiscard]] std::size_t retainedBytes() const noexcept
    {
        return buffer_.ids.capacity() * sizeof(Id);
    }

    [[nodiscard]] Allocator get_allocator() const noexcept // NOLINT(readability-identifier-naming)
    {
        return Allocator(buffer_.ids.allocator());
    }

private:
    friend struct detail::ReportAccess;
    detail::ReportBuffer<Id, Allocator> buffer_;
};

using MembershipChanges = BasicMembershipChanges<std::int32_t>;

namespace detail {
// The report's array, for the update that fills it.
struct ReportAccess {
    template <class Id, class Allocator>
    static ReportBuffer<Id, Allocator>* buffer(
        BasicMembershipChanges<Id, Allocator>* changes) noexcept
    {
        return changes != nullptr ? &changes->buffer_ : nullptr;
    }
};
} // namespace detail

// The frame update for ids of type Id; its scratch memory comes from
// Allocator, rebound to what each array holds.
template <class Id, class Allocator = std::allocator<Id>>
class BasicFrameUpdater {
    static_assert(detail::isIdType<Id>, "ids are integers of 32 or 64 bits");

public:
    using id_type = Id;
    using allocator_type = Allocator;

    BasicFrameUpdater() = default;
    explicit BasicFrameUpdater(const Allocator& allocator) noexcept
        : table_(allocator)
    {
    }

    template <class ListAllocator>
    void update(std::vector<Id, ListAllocator>& list, const Id* candidates, std::size_t count)
    {
        run(list, candidates, count, noReport());
    }
    template <class ListAllocator, class ReportAllocator>
    void update(std::vector<Id, ListAllocator>& list, const Id* candidates, std::size_t count,
        BasicMembershipChanges<Id, ReportAllocator>& changes)
    {
        run(list, candidates, count, detail::ReportAccess::buffer(&changes));
    }

    // Any contiguous range of ids: a std::vector, std::array, C array,
    // std::span, a report's entered() or left().
    template <class ListAllocator, class Range,
        class = std::enable_if_t<detail::isContiguousRange<Range>>>
    void update(std::vector<Id, ListAllocator>& list, const Range& candidates)
    {
        checkRange<Range>();
        run(list, std::data(candidates), std::size(candidates), noReport());
    }
    template <class ListAllocator, class Range, class ReportAllocator,
        class = std::enable_if_t<detail::isContiguousRange<Range>>>
    void update(std::vector<Id, ListAllocator>& list, const Range& candidates,
        BasicMembershipChanges<Id, ReportAllocator>& changes)
    {
        checkRange<Range>();
        run(list, std::data(candidates), std::size(candidates),
            detail::ReportAccess::buffer(&changes));
    }

    // A braced list, {} included: a template cannot take one, so this
    // overload is the only match, never an ambiguous one.
    template <class ListAllocator>
    void update(std::vector<Id, ListAllocator>& list, std::initializer_list<Id> candidates)
    {
        run(list, candidates.begin(), candidates.size(), noReport());
    }
    template <class ListAllocator, class ReportAllocator>
    void update(std::vector<Id, ListAllocator>& list, std::initializer_list<Id> candidates,
        BasicMembershipChanges<Id, ReportAllocator>& changes)
    {
        run(list, candidates.begin(), candidates.size(), detail::ReportAccess::buffer(&changes));
    }

    // Room for updates of up to `listed` entries and `candidates` ids, so
    // that they allocate nothing in the FrameUpdater. Strong guarantee.
    void reserve(std::size_t listed, std::size_t candidates)
    {
        if (detail::chooseFramePath(candidates, listed) != detail::FramePath::scan) {
            static_cast<void>(table_.reserve(listed, candidates));
        }
    }

    // Gives the scratch memory back; the next update that needs it allocates
    // it again.
    void releaseMemory() noexcept { table_.release(); }

    // The bytes this FrameUpdater keeps between updates.
    [[nodiscard]] std::size_t retainedBytes() const noexcept { return table_.retainedBytes(); }

    [[nodiscard]] Allocator get_allocator() const noexcept // NOLINT(readability-identifier-naming)
    {
        return table_.allocator();
    }

private:
    using Table = detail::BasicFlatTable<Id, Allocator>;
    using NoReport = detail::ReportBuffer<Id, std::allocator<Id>>;

    static constexpr NoReport* noReport() noexcept { return nullptr; }

    template <class Range>
    static constexpr void checkRange() noexcept
    {
        static_assert(std::is_same_v<detail::RangeElement<Range>, Id>,
            "candidates must be contiguous ids of the updater's own id type");
    }

    // Built with ATTACK_BOOST_COMPILED_LIB, the standard allocator's update
    // is the library's.
    template <class ListAllocator, class ReportAllocator>
    void run(std::vector<Id, ListAllocator>& list, const Id* candidates, std::size_t count,
        detail::ReportBuffer<Id, ReportAllocator>* report)
    {
        if constexpr (detail::isCompiled<Id, Allocator, ListAllocator, ReportAllocator>) {
            detail::compiledFrameUpdate(table_, list, candidates, count, report);
        } else {
            detail::frameUpdate(table_, list, candidates, count, report,
                detail::chooseFramePath(count, list.size()));
        }
    }

    Table table_;
};

using FrameUpdater = BasicFrameUpdater<std::int32_t>;

} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
