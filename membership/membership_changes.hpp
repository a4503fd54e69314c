// BasicMembershipChanges<Id, Allocator>: the report of who entered and who
// left in the last FrameUpdater update that was given it (frame_updater.hpp,
// which includes this header), and BasicIdSpan, the read-only view of its
// ids. MembershipChanges and IdSpan are those of std::int32_t.
#pragma once

#include "detail/id_key.hpp"
#include "detail/language.hpp"
#include "detail/table/report_buffer.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {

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
template <class IdType, class Allocator = std::allocator<IdType>>
class BasicMembershipChanges {
    // The id type's rules, checked (detail/id_key.hpp).
    using Checked = detail::CheckedIds<IdType, Allocator>;
    using Id = typename Checked::Id;
    using CheckedAllocator = typename Checked::IdAllocator;

public:
    using id_type = IdType;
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
        // removed entry (detail::reportRoom): at most as many ids as a
        // std::vector of them can hold, as BasicFrameUpdater::reserve checks,
        // so that a size past it fails here, through ATTACK_BOOST_ON_FAILURE
        // without exceptions, and never in the allocator.
        constexpr std::size_t mostIds = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(Id);
        if (entered >= mostIds || left >= mostIds - entered) {
            detail::throwBadAlloc("reserve() for more ids than a std::vector can hold");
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
    detail::ReportBuffer<Id, CheckedAllocator> buffer_;
};

using MembershipChanges = BasicMembershipChanges<std::int32_t>;

namespace detail {
// The report's array, for the update that fills it.
struct ReportAccess {
    template <class Id, class Allocator>
    static auto* buffer(BasicMembershipChanges<Id, Allocator>* changes) noexcept
    {
        return changes != nullptr ? &changes->buffer_ : nullptr;
    }
};
} // namespace detail

} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
