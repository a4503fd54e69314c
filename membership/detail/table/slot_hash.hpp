// How an id finds its slot in the flat table (flat_table.hpp), from the
// fastest way to the safest. Slots are found from the id itself: ids that
// games hand out in runs land in neighbouring slots and keep the locality of
// the list. Low bits that the ids do not differ in (aligned values, tag bits,
// the generation of handles), read off a sample of them, are rotated out of
// the index first. Ids whose low bits repeat go on with the bits above folded
// in, and, should those collide too, with a hash keyed by the process's
// secret; the table escalates from one to the next when its probes run past
// their budget.
#pragma once

#include "../id_hash.hpp"
#include "../id_key.hpp"
#include "../language.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// How ids find their slots, from the fastest to the safest.
// - identity: the id's low bits, so that the ids of a run, which games hand
//   out, fill neighbouring slots; after the low bits that the ids share are
//   rotated out;
// - folded: the same, shifted by a hash of the bits above, for ids whose low
//   bits repeat: runs a multiple of the table's size apart, ranges of ids far
//   apart;
// - keyed: a hash keyed by the process's secret (id_hash.hpp, keyedSlot
//   below), which no choice of ids defeats but by chance.
enum class SlotHash { identity, folded, keyed };

// The keyed hash's slot for x, an id of 32 or 64 bits, in a table of 2^bits
// slots, from the key's two words: the top bits of the keyed mix (id_hash.hpp).
template <class Key>
std::size_t keyedSlot(
    Key x, std::uint64_t multiplier, std::uint64_t increment, unsigned bits) noexcept
{
    return narrowTo<std::size_t>(keyedMix(x, multiplier, increment) >> (64U - bits));
}

// The home slot of an id of key x in a table of 2^bits slots (mask, its
// size less one), by the given slot function: with rotates, the identity's
// index is taken after the key is rotated right by rotation bits
// (0 < rotation < the key's width); the keyed hash uses the key's two words.
template <SlotHash hash, bool rotates, class Key>
std::size_t homeSlot(Key x, std::size_t mask, unsigned bits, std::uint64_t multiplier,
    std::uint64_t increment, unsigned rotation) noexcept
{
    constexpr unsigned keyBits = 8 * sizeof(Key);
    if constexpr (hash == SlotHash::identity && rotates) {
        return narrowTo<std::size_t>(
            static_cast<Key>((x >> rotation) | (x << (keyBits - rotation))) & mask);
    } else if constexpr (hash == SlotHash::identity) {
        return narrowTo<std::size_t>(x & mask);
    } else if constexpr (hash == SlotHash::folded && keyBits == 64) {
        const std::uint64_t block = (x + (std::uint64_t {1} << (bits - 1))) >> bits;
        const std::uint64_t shift = (block * 0x9E3779B97F4A7C15U) >> (64U - bits);
        return narrowTo<std::size_t>((x + shift) & mask);
    } else if constexpr (hash == SlotHash::folded) {
        // Shifted by the Fibonacci hash of the table-sized block the
        // id lies in: runs in different blocks land far apart, even
        // when their distance is a multiple of the table's size.
        // Block 0 is not shifted, and spans ids from minus half the
        // table's size up, so a run from 1, or from a little below 0,
        // keeps its slots in a row.
        const std::uint32_t block = (x + (1U << (bits - 1))) >> bits;
        const std::uint32_t shift = (block * 0x9E3779B1U) >> (32U - bits);
        return (x + shift) & mask;
    } else {
        return keyedSlot(x, multiplier, increment, bits);
    }
}

// The identity rotates only in tables of at least 1,024 slots.
inline constexpr unsigned rotateFromBits = 10;

// Where lowBitsToRotate samples, as fractions of the length times 2^32:
// splitmix64's outputs for 1 to 16, high halves. Not the golden ratio's
// multiples:
// for some lengths (1,000 is one) those fall on even positions only, and
// a run of ids then looks as if its lowest bit never changed.
inline constexpr unsigned rotationSampleCount = 16;
inline constexpr std::array<std::uint32_t, rotationSampleCount> rotationSamplePositions {
    0x910A2DECU, 0x975835DEU, 0x1D0B14E4U, 0x6E73E372U, 0x63033B0CU, 0xBD64A5D9U, 0x63CBE1E4U,
    0x9E5651B0U, 0xAEAF52FEU, 0x088712BEU, 0x50F5647DU, 0x943FF9FCU, 0xC4CA37B7U, 0x6AA9D614U,
    0x875B9307U, 0x5DE186DCU};

// The low bits to rotate out of the identity's index, read off 16 ids of
// the list and 16 of the candidates, at positions of no pattern, so that
// the sampled ids of a run differ in their low bits as others do. Bits
// that no sampled id differs in go: aligned values, tag bits, handles of
// one generation.
// So does a short field of a few varying bits under a run of constant
// ones: the generation of handles, with their index above it. What is
// left, the part that varies most, indexes the table. A wrong guess
// costs probes, which the budget bounds.
template <class Id>
unsigned lowBitsToRotate(
    const Id* list, std::size_t b, const Id* candidates, std::size_t c) noexcept
{
    using Key = typename IdKey<Id>::Key;
    constexpr unsigned keyBits = 8 * sizeof(Key);
    if (b + c < 2) {
        return 0;
    }
    const Key first = IdKey<Id>::of(b != 0 ? list[0] : candidates[0]);
    Key differ = 0;
    const auto sample = [&](const Id* ids, std::size_t n) {
        for (unsigned k = 0; k < rotationSampleCount && n != 0; ++k) {
            const auto at
                = narrowTo<std::size_t>((std::uint64_t {rotationSamplePositions[k]} * n) >> 32U);
            differ |= static_cast<Key>(IdKey<Id>::of(ids[at]) ^ first);
        }
    };
    sample(list, b);
    sample(candidates, c);
    if (differ == 0) {
        return 0;
    }
    const unsigned lowest = countTrailingZeros(differ);
    const auto constantAbove = static_cast<Key>(~(differ >> lowest));
    if (constantAbove == 0) { // every bit from the lowest up varies
        return lowest;
    }
    const unsigned fieldEnd = lowest + countTrailingZeros(constantAbove);
    if (fieldEnd >= keyBits || (differ >> fieldEnd) == 0) {
        return lowest;
    }
    const unsigned next = fieldEnd + countTrailingZeros(differ >> fieldEnd);
    return fieldEnd - lowest <= 4 && next - fieldEnd >= 4 ? next : lowest;
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
