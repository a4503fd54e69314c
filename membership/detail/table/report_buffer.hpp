// The memory of a report of who entered and who left (membership_changes.hpp):
// one array from the report's allocator, which the update that fills it grows
// and writes through ReportAccess.
#pragma once

#include "../language.hpp"
#include "../scratch_array.hpp"

#include <cstddef>
#include <cstring>
#include <utility>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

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

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
