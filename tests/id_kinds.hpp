// The id types that engines hand out, beside the integers: a scoped
// enumeration of 32 bits (an entity-component library's entity), a struct of
// three fields in 8 bytes (a physics engine's shape id), pointers into an
// array of objects (null and one past the end included), a handle with a
// debug tag that is not part of its identity (its key, through
// attack_boost::IdTraits, is the handle alone), and one of 3 bytes keyed by
// its 16-bit index. idOf<Id>(bits) makes an id of each type from 64 bits, one
// to one where the type has the room, so that one test body draws ids of
// every kind.
#pragma once

#include <membership/frame_updater.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>

namespace id_kinds {

enum class Entity : std::uint32_t {};

struct ShapeId {
    std::int32_t index1;
    std::uint16_t world0;
    std::uint16_t generation;
    friend bool operator==(const ShapeId& a, const ShapeId& b)
    {
        return a.index1 == b.index1 && a.world0 == b.world0 && a.generation == b.generation;
    }
    friend bool operator!=(const ShapeId& a, const ShapeId& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const ShapeId& id)
    {
        return out << id.index1 << '/' << id.world0 << '/' << id.generation;
    }
};

struct Unit {
    std::uint64_t state[3]; // NOLINT(modernize-avoid-c-arrays): 24 bytes, not a power of two
};
using UnitPointer = Unit*;

// The array the pointers point into: units[0, unitCount), and one past it.
inline constexpr std::size_t unitCount = 1U << 17U;
inline Unit* units()
{
    static Unit storage[unitCount + 1]; // NOLINT(modernize-avoid-c-arrays)
    return storage;
}

// The same handle with another tag is the same id.
struct TaggedHandle {
    std::uint32_t handle;
    std::uint32_t debugTag;
    friend bool operator==(const TaggedHandle& a, const TaggedHandle& b)
    {
        return a.handle == b.handle && a.debugTag == b.debugTag; // all of it: which copy
    }
    friend bool operator!=(const TaggedHandle& a, const TaggedHandle& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const TaggedHandle& id)
    {
        return out << id.handle << '#' << id.debugTag;
    }
};

// A handle of 3 bytes, a 16-bit index and a tag byte that is not part of its
// identity: smaller than the table's 4-byte slot indices.
struct SmallHandle {
    unsigned char bytes[3]; // NOLINT(modernize-avoid-c-arrays)

    static SmallHandle make(std::uint16_t index, unsigned char tag) noexcept
    {
        SmallHandle handle {};
        std::memcpy(handle.bytes, &index, sizeof index);
        handle.bytes[2] = tag;
        return handle;
    }
    [[nodiscard]] std::uint16_t index() const noexcept
    {
        std::uint16_t index = 0;
        std::memcpy(&index, bytes, sizeof index);
        return index;
    }
    friend bool operator==(const SmallHandle& a, const SmallHandle& b)
    {
        return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0; // all of it: which copy
    }
    friend bool operator!=(const SmallHandle& a, const SmallHandle& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const SmallHandle& id)
    {
        return out << id.index() << '#' << int {id.bytes[2]};
    }
};

template <class Id>
Id idOf(std::uint64_t bits)
{
    if constexpr (std::is_integral_v<Id>) {
        return static_cast<Id>(bits);
    } else if constexpr (std::is_enum_v<Id>) {
        return static_cast<Id>(static_cast<std::underlying_type_t<Id>>(bits));
    } else if constexpr (std::is_same_v<Id, UnitPointer>) {
        // Null, one past the end, or an element.
        const std::uint64_t k = bits % (unitCount + 2);
        return k == unitCount + 1 ? nullptr : units() + k;
    } else if constexpr (std::is_same_v<Id, TaggedHandle>) {
        return {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32U)};
    } else if constexpr (std::is_same_v<Id, SmallHandle>) {
        return SmallHandle::make(
            static_cast<std::uint16_t>(bits), static_cast<unsigned char>(bits >> 16U));
    } else {
        static_assert(sizeof(Id) == sizeof bits);
        Id id;
        std::memcpy(&id, &bits, sizeof id);
        return id;
    }
}

template <class Id>
std::string kindName()
{
    if constexpr (std::is_integral_v<Id>) {
        return (std::is_signed_v<Id> ? "int" : "uint") + std::to_string(8 * sizeof(Id));
    } else if constexpr (std::is_same_v<Id, Entity>) {
        return "EnumEntity";
    } else if constexpr (std::is_same_v<Id, ShapeId>) {
        return "StructShapeId";
    } else if constexpr (std::is_same_v<Id, UnitPointer>) {
        return "UnitPointer";
    } else if constexpr (std::is_same_v<Id, SmallHandle>) {
        return "SmallHandle";
    } else {
        static_assert(std::is_same_v<Id, TaggedHandle>);
        return "TaggedHandle";
    }
}

} // namespace id_kinds

template <>
struct attack_boost::IdTraits<id_kinds::TaggedHandle> {
    using Key = std::uint32_t;
    static Key key(const id_kinds::TaggedHandle& id) noexcept { return id.handle; }
};

template <>
struct attack_boost::IdTraits<id_kinds::SmallHandle> {
    using Key = std::uint32_t;
    static Key key(const id_kinds::SmallHandle& id) noexcept { return id.index(); }
};
