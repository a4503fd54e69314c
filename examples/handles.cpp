// 64-bit unit handles and an engine's allocator.
#include <membership/frame_updater.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// A unit's handle: its generation in the high half, its slot's index below.
using Handle = std::uint64_t;
Handle handle(std::uint32_t index, std::uint32_t generation)
{
    return (Handle {generation} << 32U) | index;
}

// An engine's allocator; this one counts the bytes it hands out.
std::size_t bytesHandedOut = 0;
template <class T>
struct Tracked {
    using value_type = T;
    Tracked() = default;
    template <class U>
    Tracked(const Tracked<U>& /*other*/) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        bytesHandedOut += n * sizeof(T);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    bool operator==(const Tracked& /*other*/) const noexcept { return true; }
    bool operator!=(const Tracked& /*other*/) const noexcept { return false; }
};

int main()
{
    attack_boost::BasicFrameUpdater<Handle, Tracked<Handle>> updater;
    attack_boost::BasicMembershipChanges<Handle, Tracked<Handle>> changes;
    std::vector<Handle, Tracked<Handle>> boosted;
    updater.update(boosted, {handle(1, 7), handle(2, 7), handle(3, 7)}, changes);
    // Unit 2 died and its slot was reused: the same index, a new generation.
    updater.update(boosted, {handle(1, 7), handle(2, 8), handle(3, 7)}, changes);
    std::printf("entered %llx, left %llx, %zu bytes from the allocator\n", // 800000002, 700000002
        static_cast<unsigned long long>(changes.entered()[0]),
        static_cast<unsigned long long>(changes.left()[0]), bytesHandedOut);
    return changes.entered().size() == 1 && changes.left().size() == 1 ? 0 : 1;
}
