// Release 1.3.1's FrameUpdater and the machinery under it in previous/v1_3/,
// unchanged but for their namespace and macro names, so that the benchmark can
// time today's FrameUpdater against it in one process.
//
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
// Memory: the table keeps 16 to 32 bytes per id of the largest B + C seen,
// and 4 bytes per listed entry and per candidate: 20 to 36 bytes per id in
// all (retainedBytes() tells). A MembershipChanges keeps room for C entered
// and B left ids, 4 bytes each. The report costs no copy: the new ids are
// handed over by swapping arrays, and who left is written straight into it.
// Allocation: once a FrameUpdater and a MembershipChanges have seen an update
// of B listed entries and C candidates, no update with at most as many of
// each allocates, as long as the list has the capacity for its new size.
// Without a report, the scan path allocates nothing at all.

// Candidates may be any contiguous ids: pointer and count, a std::vector, a
// std::span under C++20, and may be the list itself or part of it.
//
// Failure: strong guarantee. If an allocation fails, std::bad_alloc propagates
// and the list and the report are exactly as they were: the same entries, the
// same capacity, the same data(). Built without exceptions, an allocation
// failure ends the program, as in the standard containers.
//
// One thread at a time per FrameUpdater, e.g. one per aura or per thread; they
// share nothing but the process's hash key.
#pragma once

#include "frame_passes.hpp"
#include "language.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#if __cplusplus >= 202002L && defined(__has_include)
#if __has_include(<span>)
#include <span>
#endif
#endif

namespace attack_boost_v1_3 {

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

#if defined(__cpp_lib_span) && __cpp_lib_span >= 202002L
    constexpr operator std::span<const std::int32_t>() const noexcept { return {data_, size_}; }
#endif

private:
    const std::int32_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Who entered and who left in the last update that was given this report.
// Kept from frame to frame, it keeps its memory and stops allocating.
class MembershipChanges {
public:
    // The ids appended to the list, in order of first occurrence.
    [[nodiscard]] IdSpan entered() const noexcept
    {
        return {arrays_.entered.data(), arrays_.enteredCount};
    }
    // The entries removed from the list, in its old order, copies included.
    [[nodiscard]] IdSpan left() const noexcept { return {arrays_.left.data(), arrays_.leftCount}; }

    // Gives the report's memory back, and empties it.
    void releaseMemory() noexcept { arrays_ = {}; }

    [[nodiscard]] std::size_t retainedBytes() const noexcept
    {
        return (arrays_.entered.capacity() + arrays_.left.capacity()) * sizeof(std::int32_t);
    }

private:
    friend struct detail::ReportAccess;
    detail::ReportArrays arrays_;
};

namespace detail {
// The report's arrays, for the update that fills them.
struct ReportAccess {
    static ReportArrays* arrays(MembershipChanges* changes) noexcept
    {
        return changes != nullptr ? &changes->arrays_ : nullptr;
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

    // Gives the scratch memory back; the next update that needs it allocates
    // it again.
    void releaseMemory() noexcept { table_.release(); }

    // The bytes this FrameUpdater keeps between updates.
    [[nodiscard]] std::size_t retainedBytes() const noexcept { return table_.retainedBytes(); }

private:
    void run(std::vector<std::int32_t>& list, const std::int32_t* candidates, std::size_t count,
        MembershipChanges* changes)
    {
        detail::frameUpdate(table_, list, candidates, count, detail::ReportAccess::arrays(changes),
            detail::chooseFramePath(count, list.size()));
    }

    detail::FlatTable table_;
};

} // namespace attack_boost_v1_3
