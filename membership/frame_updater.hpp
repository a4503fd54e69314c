// FrameUpdater: the membership update a game calls every frame. It updates the
// caller's list, as AttackBoostFixed does, and reports who entered and who
// left, so that the boost can be applied and taken off without a second pass.
// BasicFrameUpdater<Id, Allocator> and BasicMembershipChanges<Id, Allocator>
// do it for ids as engines type them, with their memory from an allocator of
// the caller's: any trivially copyable Id of 4 or 8 bytes that is its bits
// (integers, enumerations, object pointers, structs and classes without
// padding), or any trivially copyable Id that names its key in a
// specialization of attack_boost::IdTraits (detail/id_key.hpp). The list,
// the candidates and the report hold Id values; nothing is converted.
// FrameUpdater and MembershipChanges are those of std::int32_t and
// std::allocator.
//
// Contract: the list afterwards is what AttackBoostFixed gives, entry for
// entry: the entries it held whose id is a candidate, in their old order and
// with their copies, then each candidate that was not listed, once, in the
// order of its first occurrence. With a MembershipChanges, entered() gives the
// ids appended, in that order, and left() the entries removed, in their old
// order with their copies. Without one, no report is built. Two ids are the
// same id when their keys are equal: all their bits (64-bit ids that differ
// only in their high half are different ids), or the key IdTraits gives.
//
// Cost, for C candidates and B listed entries:
// - small updates, C (2B + C) <= 16 (B + C) and C <= 128: linear scans;
// - otherwise B + C operations on one flat open-addressing table, kept in
//   the FrameUpdater from update to update and emptied by clearing a byte
//   for each of its slots, 2 to 4 bytes per id of the update. Ids that
//   collide in it are noticed within O(B + C) probes, and the table goes on
//   with the bits above its index folded in, then, if need be, with a hash
//   keyed by a secret drawn once per process and build setting: no choice of
//   ids makes an update quadratic.
// Memory, for M the largest B + C that a FrameUpdater has updated with the
// table or been reserved for: the table, a power of two of slots below 4 M (16
// at least), each a key and a byte of marks, plus half an id (at least 2
// bytes) a slot for the ids of its passes (7 bytes a slot for 32-bit ids, 13
// for 64-bit), and 72
// bytes: at most 28 M + 184 bytes for 32-bit ids (14 to 28 an id), 52 M +
// 280 for 64-bit. A MembershipChanges keeps one array of entered and left
// ids, under 2 M of them. retainedBytes() tells each. The scan's stack is at
// most 2 KiB whatever the id type: ids of more than 1 KiB take the table.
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
// standard containers, and a size failure calls ATTACK_BOOST_ON_FAILURE
// (detail/language.hpp).
//
// One thread at a time per FrameUpdater and per MembershipChanges, e.g. one of
// each per aura, or one updater per thread; they share nothing but the
// hash key, one per build setting linked into the process. A report read on another thread after
// the update that filled it needs the synchronization any other data would (a join, a mutex). A
// moved-from FrameUpdater or MembershipChanges is empty, its memory given back whatever the
// allocators, and may be used again.
//
// Built with ATTACK_BOOST_COMPILED_LIB, the updates that use std::allocator
// throughout call a library that compiles them once (detail/compiled.hpp);
// other allocators instantiate the engines where they are called.
#pragma once

#include "detail/compiled.hpp"
#include "detail/id_key.hpp"
#include "detail/language.hpp"
#include "detail/table/frame_passes.hpp"
#include "membership_changes.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {

namespace detail {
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

// Whether List is a std::vector of Id, of any allocator.
template <class List, class Id>
inline constexpr bool isListOf = false;
template <class Id, class ListAllocator>
inline constexpr bool isListOf<std::vector<Id, ListAllocator>, Id> = true;
} // namespace detail

// The frame update for ids of type Id; its scratch memory comes from
// Allocator, rebound to what each array holds.
template <class IdType, class Allocator = std::allocator<IdType>>
class BasicFrameUpdater {
    // The id type's rules, checked (detail/id_key.hpp).
    using Checked = detail::CheckedIds<IdType, Allocator>;
    using Id = typename Checked::Id;
    using CheckedAllocator = typename Checked::IdAllocator;
    // The braced list's element: the id type where it can be one.
    using BracedId = std::conditional_t<detail::isObjectId<IdType>, std::remove_cv_t<IdType>, Id>;

public:
    using id_type = IdType;
    using allocator_type = Allocator;

    BasicFrameUpdater() = default;
    explicit BasicFrameUpdater(const Allocator& allocator) noexcept
        : table_(allocator)
    {
    }

    // The list is a std::vector of Id, of any allocator. Each overload takes
    // any list and candidates, and names in one static_assert what is wrong
    // with them, before anything else can fail to compile.

    // Candidates as a pointer and a count.
    template <class List>
    void update(List& list, const Id* candidates, std::size_t count)
    {
        if constexpr (checkList<List>()) {
            run(list, candidates, count, noReport());
        }
    }
    template <class List, class ReportId, class ReportAllocator>
    void update(List& list, const Id* candidates, std::size_t count,
        BasicMembershipChanges<ReportId, ReportAllocator>& changes)
    {
        if constexpr (checkList<List>() && checkReport<ReportId>()) {
            run(list, candidates, count, detail::ReportAccess::buffer(&changes));
        }
    }
    // A pointer to something else: only to say so.
    template <class List, class Element>
    void update(List& list, const Element* candidates, std::size_t count)
    {
        if constexpr (checkList<List>() && checkElement<Element>()) {
            run(list, candidates, count, noReport());
        }
    }
    template <class List, class Element, class ReportId, class ReportAllocator>
    void update(List& list, const Element* candidates, std::size_t count,
        BasicMembershipChanges<ReportId, ReportAllocator>& changes)
    {
        if constexpr (checkList<List>() && checkElement<Element>() && checkReport<ReportId>()) {
            run(list, candidates, count, detail::ReportAccess::buffer(&changes));
        }
    }

    // Any contiguous range of ids: a std::vector, std::array, C array,
    // std::span, a report's entered() or left().
    template <class List, class Range>
    void update(List& list, const Range& candidates)
    {
        if constexpr (checkList<List>() && checkRange<Range>()) {
            run(list, std::data(candidates), std::size(candidates), noReport());
        }
    }
    template <class List, class Range, class ReportId, class ReportAllocator>
    void update(List& list, const Range& candidates,
        BasicMembershipChanges<ReportId, ReportAllocator>& changes)
    {
        if constexpr (checkList<List>() && checkRange<Range>() && checkReport<ReportId>()) {
            run(list, std::data(candidates), std::size(candidates),
                detail::ReportAccess::buffer(&changes));
        }
    }

    // A braced list, {} included: a template cannot take one, so this
    // overload is the only match, never an ambiguous one. Of the id type as
    // given, so that a braced list of a type that breaks a rule still finds
    // this overload, and the rule's static_assert is the one error.
    template <class List>
    void update(List& list, std::initializer_list<BracedId> candidates)
    {
        if constexpr (checkList<List>()) {
            run(list, candidates.begin(), candidates.size(), noReport());
        }
    }
    template <class List, class ReportId, class ReportAllocator>
    void update(List& list, std::initializer_list<BracedId> candidates,
        BasicMembershipChanges<ReportId, ReportAllocator>& changes)
    {
        if constexpr (checkList<List>() && checkReport<ReportId>()) {
            run(list, candidates.begin(), candidates.size(),
                detail::ReportAccess::buffer(&changes));
        }
    }

    // Room for updates of up to `listed` entries and `candidates` ids, so
    // that they allocate nothing in the FrameUpdater. Strong guarantee.
    // More entries or candidates than any std::vector of ids can hold fail as
    // an allocation would.
    void reserve(std::size_t listed, std::size_t candidates)
    {
        constexpr std::size_t mostIds = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(Id);
        if (listed > mostIds || candidates > mostIds) {
            detail::throwBadAlloc("reserve() for more ids than a std::vector can hold");
        }
        if (detail::chooseFramePath<Id>(candidates, listed) != detail::FramePath::scan) {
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
    using Table = detail::BasicFlatTable<Id, CheckedAllocator>;
    using NoReport = detail::ReportBuffer<Id, std::allocator<Id>>;

    static constexpr NoReport* noReport() noexcept { return nullptr; }

    // Each names one mistake, and says whether the call may go on. An id
    // type that breaks a rule has said so already (detail::IdRules): then
    // no call goes on, and none adds a message of its own.
    template <class List>
    static constexpr bool checkList() noexcept
    {
        if constexpr (!detail::isValidId<IdType>) {
            return false;
        } else {
            constexpr bool isList = detail::isListOf<List, Id>;
            static_assert(isList,
                "the list must be a std::vector of the updater's own id type (of any "
                "allocator), and not const");
            return isList;
        }
    }
    template <class Element>
    static constexpr bool checkElement() noexcept
    {
        if constexpr (!detail::isValidId<IdType>) {
            return false;
        } else {
            constexpr bool same = std::is_same_v<std::remove_cv_t<Element>, Id>;
            static_assert(same,
                "candidates must be ids of the updater's own id type: convert them, or use the "
                "BasicFrameUpdater of their type");
            return same;
        }
    }
    template <class Range>
    static constexpr bool checkRange() noexcept
    {
        if constexpr (!detail::isValidId<IdType>) {
            return false;
        } else {
            constexpr bool contiguous = detail::isContiguousRange<Range>;
            static_assert(contiguous,
                "candidates must be a contiguous range of ids, with std::data and std::size (a "
                "std::vector, std::array, C array, std::span, braced list or report view), or a "
                "pointer and a count");
            if constexpr (contiguous) {
                return checkElement<detail::RangeElement<Range>>();
            } else {
                return false;
            }
        }
    }
    template <class ReportId>
    static constexpr bool checkReport() noexcept
    {
        if constexpr (!detail::isValidId<IdType>) {
            return false;
        } else {
            constexpr bool same = std::is_same_v<ReportId, Id>;
            static_assert(
                same, "the report must be a BasicMembershipChanges of the updater's own id type");
            return same;
        }
    }

    // Built with ATTACK_BOOST_COMPILED_LIB, the standard allocator's update
    // is the library's.
    template <class ListAllocator, class ReportAllocator>
    void run(std::vector<Id, ListAllocator>& list, const Id* candidates, std::size_t count,
        detail::ReportBuffer<Id, ReportAllocator>* report)
    {
        if constexpr (detail::isCompiled<Id, CheckedAllocator, ListAllocator, ReportAllocator>) {
            detail::compiledFrameUpdate(table_, list, candidates, count, report);
        } else {
            detail::frameUpdate(table_, list, candidates, count, report,
                detail::chooseFramePath<Id>(count, list.size()));
        }
    }

    Table table_;
};

using FrameUpdater = BasicFrameUpdater<std::int32_t>;

} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
