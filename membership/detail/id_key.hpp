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

// Whether IdTraits<Id> is a specialization: only the primary template has
// IdIsItsBits. Whether it is a well-formed one is told by the rules below.
template <class Id, class = void>
inline constexpr bool hasTraits = true;
template <class Id>
inline constexpr bool hasTraits<Id, std::void_t<typename IdTraits<Id>::IdIsItsBits>> = false;

// What a specialization names, each tested on its own, so that the rules can
// say which part is missing.
template <class Id, class = void>
inline constexpr bool traitsNameKey = false;
template <class Id>
inline constexpr bool traitsNameKey<Id, std::void_t<typename IdTraits<Id>::Key>> = true;
template <class Id, class = void>
inline constexpr bool traitsHaveKeyOf = false;
template <class Id>
inline constexpr bool
    traitsHaveKeyOf<Id, std::void_t<decltype(IdTraits<Id>::key(std::declval<const Id&>()))>> = true;

// Each rule's test, made only where the rules before it hold (check): a
// reference or void has no size to take, a Key that is missing no type to
// compare.
template <class Id, bool check>
inline constexpr bool keyIsWide = true;
template <class Id>
inline constexpr bool keyIsWide<Id,
    true> = std::is_same_v<typename IdTraits<Id>::Key,
                std::uint32_t> || std::is_same_v<typename IdTraits<Id>::Key, std::uint64_t>;
template <class Id, bool check>
inline constexpr bool keyGivesKey = true;
template <class Id>
inline constexpr bool keyGivesKey<Id, true> = std::is_same_v<
    decltype(IdTraits<Id>::key(std::declval<const Id&>())), typename IdTraits<Id>::Key>;
template <class Id, bool check>
inline constexpr bool keyIsNoexcept = true;
template <class Id>
inline constexpr bool keyIsNoexcept<Id, true> = noexcept(
    IdTraits<Id>::key(std::declval<const Id&>()));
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

// The integer ids that the compiled library holds engines for
// (compiled.hpp): it compares them by all their bits, whatever a
// specialization in the calling code says.
template <class Id>
inline constexpr bool isCompiledInteger
    = (std::is_same_v<Id, std::int32_t>) || (std::is_same_v<Id, std::uint32_t>)
    || (std::is_same_v<Id, std::int64_t>) || (std::is_same_v<Id, std::uint64_t>);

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
inline constexpr bool rulesApply = (isObjectId<Id> && isPlainId<Id> && isCopyableId<Id>);
// A specialization's rules: a Key, of 32 or 64 bits; a static key(const Id&)
// that gives a Key and cannot throw; ids aligned as the table's words are;
// and, built with the compiled library, not one of its integers.
template <class Id>
inline constexpr bool isCustomId = (rulesApply<Id> && hasTraits<Id>);
template <class Id>
inline constexpr bool namesKey = !isCustomId<Id> || traitsNameKey<Id>;
template <class Id>
inline constexpr bool hasWideKey = keyIsWide<Id, isCustomId<Id> && namesKey<Id>>;
template <class Id>
inline constexpr bool hasKeyOf
    = !(isCustomId<Id> && namesKey<Id> && hasWideKey<Id>) || traitsHaveKeyOf<Id>;
template <class Id>
inline constexpr bool keyOfFits
    = (isCustomId<Id> && namesKey<Id> && hasWideKey<Id> && hasKeyOf<Id>);
template <class Id>
inline constexpr bool givesKey = keyGivesKey<Id, keyOfFits<Id>>;
template <class Id>
inline constexpr bool cannotThrow = keyIsNoexcept<Id, keyOfFits<Id> && givesKey<Id>>;
template <class Id>
inline constexpr bool isAlignedId
    = alignedForTable<Id, keyOfFits<Id> && givesKey<Id> && cannotThrow<Id>>;
template <class Id>
inline constexpr bool customRulesHold
    = (keyOfFits<Id> && givesKey<Id> && cannotThrow<Id> && isAlignedId<Id>);
template <class Id>
inline constexpr bool notCompiledInteger
    = !(customRulesHold<Id> && compiledLibrary && isCompiledInteger<Id>);
template <class Id>
inline constexpr bool hasCustomKey = (customRulesHold<Id> && notCompiledInteger<Id>);
template <class Id>
inline constexpr bool isBitsId = rulesApply<Id> && !hasTraits<Id>;
template <class Id>
inline constexpr bool isSizedId = ofKeySize<Id, isBitsId<Id>>;
template <class Id>
inline constexpr bool isUniqueId = itsBits<Id, isBitsId<Id> && isSizedId<Id>>;
template <class Id>
inline constexpr bool isValidId
    = rulesApply<Id> && (isBitsId<Id> ? isSizedId<Id> && isUniqueId<Id> : hasCustomKey<Id>);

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
    static_assert(namesKey<Id>,
        "attack_boost::IdTraits<Id> must name its Key: using Key = std::uint32_t or "
        "std::uint64_t");
    static_assert(
        hasWideKey<Id>, "attack_boost::IdTraits<Id>::Key must be std::uint32_t or std::uint64_t");
    static_assert(hasKeyOf<Id>,
        "attack_boost::IdTraits<Id> must have a static function key(const Id&) that takes the "
        "id by const reference or by value");
    static_assert(givesKey<Id>, "attack_boost::IdTraits<Id>::key must return a Key");
    static_assert(cannotThrow<Id>, "attack_boost::IdTraits<Id>::key must be noexcept");
    static_assert(isAlignedId<Id>,
        "ids with an attack_boost::IdTraits key must be aligned to 8 bytes at most");
    static_assert(notCompiledInteger<Id>,
        "built with ATTACK_BOOST_COMPILED_LIB, std::int32_t, std::uint32_t, std::int64_t and "
        "std::uint64_t ids are compared by all their bits, as the library's engines were "
        "compiled: give keyed ids a type of their own, or build header-only");
    static_assert(isSizedId<Id>,
        "ids must be 4 or 8 bytes, or name their key in a specialization of "
        "attack_boost::IdTraits");
    static_assert(isUniqueId<Id>,
        "ids must be their bits, with no padding and no floating point "
        "(std::has_unique_object_representations), or name their key in a specialization of "
        "attack_boost::IdTraits");
    // A type that breaks no rule above is valid: otherwise the classes would
    // take it for a placeholder, and its updates would do nothing, silently.
    static constexpr bool keyRulesHold
        = (namesKey<Id> && hasWideKey<Id> && hasKeyOf<Id> && givesKey<Id> && cannotThrow<Id>);
    static constexpr bool idRulesHold
        = (isAlignedId<Id> && notCompiledInteger<Id> && isSizedId<Id> && isUniqueId<Id>);
    static constexpr bool breaksNoRule = (rulesApply<Id> && keyRulesHold && idRulesHold);
    static_assert(isValidId<Id> || !breaksNoRule,
        "an id type that breaks none of the rules is not taken: a fault in id_key.hpp");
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
