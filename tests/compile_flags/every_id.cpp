// BasicFrameUpdater for every id type, with std::allocator and with the least
// allocator the standard allows, through the scan and the table, with
// nothing but the standard library, so that it builds with any flags a game's
// build uses: the exit status is the number of wrong lists and reports.
#include <membership/frame_updater.hpp>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// value_type, allocate, deallocate, a converting constructor and equality:
// everything else has a default.
template <class T>
struct Least {
    using value_type = T;
    Least() = default;
    template <class U>
    Least(const Least<U>& /*other*/) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t /*n*/) noexcept { ::operator delete(p); }
    bool operator==(const Least& /*other*/) const noexcept { return true; }
    bool operator!=(const Least& /*other*/) const noexcept { return false; }
};

// n listed ids; the candidates every other one, then n new ones: the list
// becomes the candidates, n / 2 of them kept, n entered, and n / 2 left.
template <class Id, class Allocator>
int wrongOnes(std::size_t n)
{
    attack_boost::BasicFrameUpdater<Id, Allocator> updater;
    attack_boost::BasicMembershipChanges<Id, Allocator> changes;
    std::vector<Id, Least<Id>> list;
    std::vector<Id> candidates;
    // Spread over the type's high bits, so that 64-bit ids differ only there.
    const unsigned shift = 8 * sizeof(Id) - 12;
    for (std::size_t k = 0; k < n; ++k) {
        list.push_back(static_cast<Id>(static_cast<Id>(k) << shift));
    }
    for (std::size_t k = 0; k < n; k += 2) {
        candidates.push_back(list[k]);
    }
    for (std::size_t k = n; k < 2 * n; ++k) {
        candidates.push_back(static_cast<Id>(static_cast<Id>(k) << shift));
    }
    updater.update(list, candidates, changes);
    int wrong = 0;
    wrong += list.size() == n / 2 + n ? 0 : 1;
    wrong += changes.entered().size() == n && changes.left().size() == n / 2 ? 0 : 1;
    for (std::size_t k = 0; k < list.size() && wrong == 0; ++k) {
        wrong += list[k] == candidates[k] ? 0 : 1;
    }
    return wrong;
}

template <class Id>
int wrongOnes()
{
    int wrong = 0;
    for (const std::size_t n : {8U, 1000U}) { // the scan, the table
        wrong += wrongOnes<Id, std::allocator<Id>>(n);
        wrong += wrongOnes<Id, Least<std::byte>>(n);
    }
    return wrong;
}

} // namespace

int main()
{
    return wrongOnes<std::int32_t>() + wrongOnes<std::uint32_t>() + wrongOnes<std::int64_t>()
        + wrongOnes<std::uint64_t>();
}
