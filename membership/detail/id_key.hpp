// What makes two ids the same id: the key each is compared and hashed by.
// An id that is its bits (an integer, an enumeration, an object pointer, a
// struct or class of 4 or 8 bytes with no padding) is its own key, 32 or 64
// bits; any other id type names its key in a specialization of
// attack_boost::IdTraits, the one customization point. The rules an id type
// must meet, each in a static_assert of its own, are here too.
#pragma once

#include "language.hpp"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector> // std::allocator, without all of <memory> (tests/header_weight_test.cmake)

namespace attack_boost {

// Specialize for an id type whose identity is only part of its bits (a tag, a
// cached flag beside the index and version), or that is not 4 or 8 bytes:
//
//   template <>
//   struct attack_boost::IdTraits<UnitRef> {
//       using Key = std::uint64_t; // std::uint32_t or std::uint64_t
//       static Key key(const UnitRef& unit) noexcept { return unit.handle; }
//   };
//
// Ids with equal keys are the same id; the list and the report hold the
// ids themselves, the first occurrence of each appended. The id type must
// still be trivially copyable. Outside the inline namespace of the build
// setting, so that one specialization serves every setting.
template <class Id>
struct IdTraits {
    // This primary template stands for "the id is its bits"; a
    // specialization has no such member.
    using IdIsItsBits = void;
};

inline namespace ATTACK_BOOST_ABI {
namespace detail {

template <class Id, class = void>
inline constexpr bool hasCustomKey = false;
template <class Id>
inline constexpr bool hasCustomKey<Id,
    std::void_t<typename IdTraits<Id>::Key,
        decltype(IdTraits<Id>::key(std::declval<const Id&>()))>> = !std::is_void_v<Id>;

// The unsigned integer of an id's size, for ids that are their bits.
template <class Id>
using BitsKey = std::conditional_t<sizeof(Id) == 4, std::uint32_t, std::uint64_t>;

// An id's key, and its type.
template <class Id, bool custom = hasCustomKey<Id>>
struct IdKey {
    using Key = BitsKey<Id>;
    static Key of(const Id& id) noexcept
    {
        if constexpr (std::is_integral_v<Id> || std::is_enum_v<Id>) {
            return static_cast<Key>(id);
        } else {
            Key key;
            std::memcpy(&key, &id, sizeof key);
            return key;
        }
    }
};
template <class Id>
struct IdKey<Id, true> {
    using Key = typename IdTraits<Id>::Key;
    static Key of(const Id& id) noexcept { return IdTraits<Id>::key(id); }
};

template <class Id>
auto keyOf(const Id& id) noexcept
{
    return IdKey<Id>::of(id);
}

// A class id's bytes as one unsigned word, where it is 4 or 8 bytes, so that
// the passes move it whole: a compiler may copy a struct of several fields one
// field at a time, which cost a struct of three fields a fifth more
// instructions in the table's compaction. Integers, enumerations and
// pointers, and ids of other sizes, are moved as they are: a copy through
// memcpy may alias anything, and would make the passes read their own
// fields again after each store.
template <class Id>
using IdWord = std::conditional_t<std::is_scalar_v<Id>, Id,
    std::conditional_t<sizeof(Id) == 4, std::uint32_t,
        std::conditional_t<sizeof(Id) == 8, std::uint64_t, Id>>>;

template <class Id>
IdWord<Id> loadId(const Id* from) noexcept
{
    if constexpr (std::is_same_v<IdWord<Id>, Id>) {
        return *from;
    } else {
        IdWord<Id> word;
        std::memcpy(&word, from, sizeof word);
        return word;
    }
}

template <class Id>
void storeId(Id* to, const IdWord<Id>& word) noexcept
{
    if constexpr (std::is_same_v<IdWord<Id>, Id>) {
        *to = word;
    } else {
        std::memcpy(static_cast<void*>(to), &word, sizeof word);
    }
}

// Each rule's test, made only where the rules before it hold (check): a
// reference or void has no size to take.
template <class Id, bool check>
inline constexpr bool keyIsWide = true;
template <class Id>
inline constexpr bool keyIsWide<Id,
    true> = std::is_same_v<typename IdTraits<Id>::Key,
                std::uint32_t> || std::is_same_v<typename IdTraits<Id>::Key, std::uint64_t>;
template <class Id, bool check>
inline constexpr bool alignedForTable = true;
template <class Id>
inline constexpr bool alignedForTable<Id, true> = alignof(Id) <= alignof(std::uint64_t);
template <class Id, bool check>
inline constexpr bool ofKeySize = true;
template <class Id>
inline constexpr bool ofKeySize<Id, true> = sizeof(Id) == 4 || sizeof(Id) == 8;
template <class Id, bool check>
inline constexpr bool itsBits = true;
template <class Id>
inline constexpr bool itsBits<Id, true> = std::has_unique_object_representations_v<Id>;

// The rules, in order, each tested only where every rule before it holds.
template <class Id>
inline constexpr bool isObjectId = std::is_object_v<Id> && !std::is_array_v<Id>;
template <class Id>
inline constexpr bool isPlainId
    = !isObjectId<Id> || (!std::is_const_v<Id> && !std::is_volatile_v<Id>);
template <class Id>
inline constexpr bool isCopyableId
    = !(isObjectId<Id> && isPlainId<Id>) || std::is_trivially_copyable_v<Id>;
template <class Id>
inline constexpr bool rulesApply = isObjectId<Id>&& isPlainId<Id>&& isCopyableId<Id>;
template <class Id>
inline constexpr bool isCustomId = rulesApply<Id>&& hasCustomKey<Id>;
template <class Id>
inline constexpr bool isBitsId = rulesApply<Id> && !hasCustomKey<Id>;
template <class Id>
inline constexpr bool isSizedId = ofKeySize<Id, isBitsId<Id>>;
template <class Id>
inline constexpr bool isUniqueId = itsBits<Id, isBitsId<Id> && isSizedId<Id>>;
template <class Id>
inline constexpr bool isValidId = rulesApply<Id>&& keyIsWide<Id, isCustomId<Id>>&&
    alignedForTable<Id, isCustomId<Id>>&& isSizedId<Id>&& isUniqueId<Id>;

// One static_assert for each rule, so that a type that breaks one gets the
// one message that names it. Instantiated by the classes that take ids.
template <class Id>
struct IdRules {
    static_assert(
        isObjectId<Id>, "the id type must be an object type: not a reference, an array or void");
    static_assert(isPlainId<Id>,
        "the id type must not be const or volatile: BasicFrameUpdater<std::uint64_t>, not "
        "BasicFrameUpdater<const std::uint64_t>");
    static_assert(
        isCopyableId<Id>, "ids must be trivially copyable: the updater copies them as they are");
    static_assert(keyIsWide<Id, isCustomId<Id>>,
        "attack_boost::IdTraits<Id>::Key must be std::uint32_t or std::uint64_t");
    static_assert(alignedForTable<Id, isCustomId<Id>>,
        "ids with an attack_boost::IdTraits key must be aligned to 8 bytes at most");
    static_assert(isSizedId<Id>,
        "ids must be 4 or 8 bytes, or name their key in a specialization of "
        "attack_boost::IdTraits");
    static_assert(isUniqueId<Id>,
        "ids must be their bits, with no padding and no floating point "
        "(std::has_unique_object_representations), or name their key in a specialization of "
        "attack_boost::IdTraits");
};

// Id where it meets the rules; a placeholder where it does not, so that
// nothing but the rule's static_assert fails to compile.
template <class Id>
using ValidId = std::conditional_t<isValidId<Id>, Id, std::uint32_t>;

// The types a class that takes ids of type IdType, and memory from Allocator,
// works with: each rule checked, one static_assert each (IdRules), then Id,
// IdType where it meets the rules or a placeholder, and the allocator to
// match. A type that breaks a rule so gets that rule's one message, and
// nothing else fails to compile.
template <class IdType, class Allocator>
struct CheckedIds {
    using RulesChecked = decltype(IdRules<IdType> {});
    using Id = ValidId<IdType>;
    using IdAllocator = std::conditional_t<isValidId<IdType>, Allocator, std::allocator<Id>>;
};

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
