// FrameUpdater: the membership update a game calls every frame. It updates the
// caller's list, as AttackBoostFixed does, and reports who entered and who
// left, so that the boost can be applied and taken off without a second pass.
//
// Contract: the list afterwards is what AttackBoostFixed gives, entry for
// entry: the entries it held whose id is a candidate, in their old order and
// with their copies, then each candidate that was not listed, once, in the
// order of its first occurrence. With a MembershipChanges, entered() gives the
// ids appended, in that order, and left() the entries removed, in their old
// order with their copies. Without one, no report is built.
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
// at least), each of 8 bytes plus 2 for the ids that half as many listed
// entries and candidates take, and 64 bytes: under 40 M + 224 bytes. A MembershipChanges
// keeps one array of entered and left ids, under 2 M of them: under 8 M
// bytes. retainedBytes() tells each.
// Allocation: an update allocates only where something must grow: the table
// for more ids than it has room for, the report for more entered and left ids
// than it has room for, or the list. Each grows at least twice as large (the
// list as push_back grows it), so sizes that drift from frame to frame soon
// stop allocating, and reserve() sizes each up front: after
// updater.reserve(B, C), changes.reserve(E, L) and list.reserve(S), no update
// of at most B listed entries and C candidates that enters at most E ids,
// leaves at most L and leaves the list at most S long allocates. Without a
// report the scan path allocates nothing at all. Each object keeps its own
// memory: nothing moves from one FrameUpdater, report or list to another.
//
// Candidates may be any contiguous ids: pointer and count, a std::vector, a
// braced list, a std::span under C++20, and may be the list itself or part of
// it, or the entered() or left() of the report the update fills.
//
// Failure: strong guarantee. If an allocation fails, std::bad_alloc propagates
// and the list and the report are exactly as they were: the same entries, the
// same capacity, the same data(). Built without exceptions, an allocation
// failure ends the program, as in the standard containers.
//
// One thread at a time per FrameUpdater and per MembershipChanges, e.g. one of
// each per aura, or one updater per thread; they share nothing but the
// process's hash key. A moved-from FrameUpdater or MembershipChanges is empty
// and may be used again.
#pragma once

#include "detail/frame_passes.hpp"
#include "detail/language.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#if __cplusplus >= 202002L && defined(__has_include)
#if __has_include(<span>)
#include <span>
#endif
#endif

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {

// A read-only view of ids, valid until the next update that fills them.
class IdSpan {
public:
    constexpr IdSpan() noexcept = default;
    constexpr IdSpan(const std::int32_t* data, std::size_t size) noexcept
        : data_(data)
        , size_(size)
    {
    }

    [[nodiscard]] constexpr const std::int32_t* data() const noexcept { return data_; }
    [[nodiscard]] constexpr std::size_t size() const noexcept { return size_; }
    [[nodiscard]] constexpr bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] constexpr const std::int32_t* begin() const noexcept { return data_; }
    [[nodiscard]] constexpr const std::int32_t* end() const noexcept { return data_ + size_; }
    constexpr const std::int32_t& operator[](std::size_t i) const noexcept { return data_[i]; }

    // A copy, for code that wants a vector.
    [[nodiscard]] std::vector<std::int32_t> toVector() const { return {begin(), end()}; }

    // It is a contiguous range, so under C++20 std::span<const std::int32_t>
    // takes it as it is: no conversion operator, which would compete with
    // span's range constructor.

private:
    const std::int32_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Who entered and who left in the last update that was given this report.
// Kept from frame to frame, it keeps its memory and stops allocating.
class MembershipChanges {
public:
    // The ids appended to the list, in order of first occurrence.
    [[nodiscard]] IdSpan entered() const noexcept { return {buffer_.ids.data(), buffer_.entered}; }
    // The entries removed from the list, in its old order, copies included.
    [[nodiscard]] IdSpan left() const noexcept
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
    void releaseMemory() noexcept { buffer_ = {}; }

    [[nodiscard]] std::size_t retainedBytes() const noexcept
    {
        return buffer_.ids.capacity() * sizeof(std::int32_t);
    }

private:
    friend struct detail::ReportAccess;
    detail::ReportBuffer buffer_;
};

namespace detail {
// The report's array, for the update that fills it.
struct ReportAccess {
    static ReportBuffer* buffer(MembershipChanges* changes) noexcept
    {
        return changes != nullptr ? &changes->buffer_ : nullptr;
    }
};
} // namespace detail

class FrameUpdater {
public:
    void update(std::vector<std::int32_t>& list, const std::int32_t* candidates, std::size_t count)
    {
        run(list, candidates, count, nullptr);
    }
    void update(std::vector<std::int32_t>& list, const std::int32_t* candidates, std::size_t count,
        MembershipChanges& changes)
    {
        run(list, candidates, count, &changes);
    }

    void update(std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates)
    {
        run(list, candidates.data(), candidates.size(), nullptr);
    }
    void update(std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates,
        MembershipChanges& changes)
    {
        run(list, candidates.data(), candidates.size(), &changes);
    }

    // A braced list, {} included: it matches this overload better than any
    // other, so update(list, {}) is never ambiguous.
    void update(std::vector<std::int32_t>& list, std::initializer_list<std::int32_t> candidates)
    {
        run(list, candidates.begin(), candidates.size(), nullptr);
    }
    void update(std::vector<std::int32_t>& list, std::initializer_list<std::int32_t> candidates,
        MembershipChanges& changes)
    {
        run(list, candidates.begin(), candidates.size(), &changes);
    }

#if defined(__cpp_lib_span) && __cpp_lib_span >= 202002L
    void update(std::vector<std::int32_t>& list, std::span<const std::int32_t> candidates)
    {
        run(list, candidates.data(), candidates.size(), nullptr);
    }
    void update(std::vector<std::int32_t>& list, std::span<const std::int32_t> candidates,
        MembershipChanges& changes)
    {
        run(list, candidates.data(), candidates.size(), &changes);
    }
#endif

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

private:
    void run(std::vector<std::int32_t>& list, const std::int32_t* candidates, std::size_t count,
        MembershipChanges* changes)
    {
        detail::frameUpdate(table_, list, candidates, count, detail::ReportAccess::buffer(changes),
            detail::chooseFramePath(count, list.size()));
    }

    detail::FlatTable table_;
};

} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
