// BasicFrameUpdater for every kind of id type that engines hand out, beside
// the integers of every_id.cpp: a scoped enumeration, a struct of three
// fields, object pointers, a class that wraps its bits and has no default
// constructor, and a handle whose key leaves out a tag; through the scan and
// the table, with nothing but the standard library. The strict warning sets
// compile it (strict_warnings_test.cmake); run, its exit status is the number
// of wrong lists and reports.
#include <membership/frame_updater.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

enum class Entity : std::uint32_t {};

struct ShapeId {
    std::int32_t index1;
    std::uint16_t world0;
    std::uint16_t generation;
    bool operator==(const ShapeId& other) const noexcept
    {
        return index1 == other.index1 && world0 == other.world0 && generation == other.generation;
    }
};

struct Unit {
    std::uint64_t state[3]; // NOLINT(modernize-avoid-c-arrays)
};
Unit units[4096]; // NOLINT(modernize-avoid-c-arrays)

class UnitHandle {
public:
    explicit UnitHandle(std::uint64_t bits) noexcept
        : bits_(bits)
    {
    }
    bool operator==(const UnitHandle& other) const noexcept { return bits_ == other.bits_; }

private:
    std::uint64_t bits_;
};

struct Tagged {
    std::uint32_t handle;
    std::uint32_t tag;
    bool operator==(const Tagged& other) const noexcept
    {
        return handle == other.handle && tag == other.tag;
    }
};

} // namespace

template <>
struct attack_boost::IdTraits<Tagged> {
    using Key = std::uint32_t;
    static Key key(const Tagged& id) noexcept { return id.handle; }
};

namespace {

// The k-th id of a kind, spread over the type's high bits, so that 64-bit
// ids differ only there.
template <class Id>
Id idOf(std::size_t k)
{
    if constexpr (std::is_integral_v<Id>) {
        return static_cast<Id>(static_cast<Id>(k) << (8 * sizeof(Id) - 12));
    } else if constexpr (std::is_enum_v<Id>) {
        return static_cast<Id>(static_cast<std::uint32_t>(k) << 20U);
    } else if constexpr (std::is_same_v<Id, ShapeId>) {
        return ShapeId {7, 1, static_cast<std::uint16_t>(k)};
    } else if constexpr (std::is_same_v<Id, Unit*>) {
        return units + k;
    } else if constexpr (std::is_same_v<Id, UnitHandle>) {
        return UnitHandle(std::uint64_t {k} << 40U);
    } else {
        return Tagged {static_cast<std::uint32_t>(k), 5};
    }
}

// n listed ids; the candidates every other one, then n new ones: the list
// becomes the candidates, n / 2 of them kept, n entered, and n / 2 left.
template <class Id>
int wrongOnes(std::size_t n)
{
    attack_boost::BasicFrameUpdater<Id> updater;
    attack_boost::BasicMembershipChanges<Id> changes;
    std::vector<Id> list;
    std::vector<Id> candidates;
    for (std::size_t k = 0; k < n; ++k) {
        list.push_back(idOf<Id>(k));
    }
    for (std::size_t k = 0; k < n; k += 2) {
        candidates.push_back(list[k]);
    }
    for (std::size_t k = n; k < 2 * n; ++k) {
        candidates.push_back(idOf<Id>(k));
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
    return wrongOnes<Id>(8) + wrongOnes<Id>(1000); // the scan, the table
}

} // namespace

int main()
{
    return wrongOnes<Entity>() + wrongOnes<ShapeId>() + wrongOnes<Unit*>() + wrongOnes<UnitHandle>()
        + wrongOnes<Tagged>();
}
