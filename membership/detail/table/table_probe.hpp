// One probe of the flat table (flat_table.hpp): an id's home slot by the
// table's slot function (slot_hash.hpp), then the slots after it, until the
// id's own slot or an empty one, which it takes; and the marks that say which
// role of the update each slot holds.
#pragma once

#include "../language.hpp"
#include "slot_hash.hpp"

#include <cstddef>
#include <cstdint>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// A slot's byte of marks: 0 while empty; taken by a listed id, and then
// found among the candidates too, or taken by a new candidate (newMark in
// the branching pass, listedAndCandidate in the branch-free one, which
// stores the same marks whatever it finds: either way a later candidate
// finds the slot taken, and not by a listed id alone). A type
// of its own, not a character type, which the compiler must assume may
// alias anything: each store to the marks would make it read the probe's
// fields again.
enum class SlotMark : unsigned char {};
inline constexpr SlotMark listedMark {1};
inline constexpr SlotMark listedAndCandidate {3};
inline constexpr SlotMark newMark {5};
inline constexpr unsigned candidateMark = 2;

// Slots are prefetched this many operations ahead where a table is too large
// for the cache (flat_table.hpp says where), so that many misses in main
// memory are under way at once: for random ids at 256,000 a distance of 64
// took three quarters of the time of 8 here, and more gained nothing.
inline constexpr std::size_t prefetchDistance = 64;

// The table as one update probes it, in locals: the stores to the slots
// could otherwise alias the members, and each probe would read them
// again. With
// rotates, the identity's index is taken after the id is rotated right by
// rotation bits (0 < rotation < 32).
template <class Key, SlotHash hash, bool rotates = false>
struct TableProbe {
    Key* keys;
    SlotMark* marks;
    std::size_t mask;
    unsigned bits;
    std::uint64_t multiplier;
    std::uint64_t increment;
    unsigned rotation;

    // The home slot of an id of key x (slot_hash.hpp).
    [[nodiscard]] std::size_t home(Key x) const noexcept
    {
        return homeSlot<hash, rotates>(x, mask, bits, multiplier, increment, rotation);
    }

    // Finds the slot of the id of this key, or takes the empty one where
    // the probe ends; a candidate found there marks it, and counts in
    // found the listed slots it marks first. Counts the slots read past
    // the home slot; once they pass the budget, sets end to 0, which ends
    // the caller's loop: the check costs nothing on the common path,
    // where the home slot answers.
    template <bool candidate>
    std::size_t findOrClaim(Key key, std::uint64_t& probes, std::uint64_t budget, std::size_t& end,
        bool& claimed, std::size_t& found) const noexcept
    {
        std::size_t i = home(key);
        for (;;) {
            // Listed ids are mostly new to the table, candidates mostly
            // found: each pass keeps its common way in line.
            const SlotMark mark = marks[i];
            if (ATTACK_BOOST_EXPECT(mark == SlotMark {}, !candidate)) {
                marks[i] = candidate ? newMark : listedMark;
                keys[i] = key;
                claimed = true;
                return i;
            }
            if (keys[i] == key) {
                // Only the first candidate to find a listed slot marks it: a
                // slot marked already, or a new one, is left as it is, so
                // that ids that repeat among the candidates cost no store.
                if constexpr (candidate) {
                    if (mark == listedMark) {
                        ++found;
                        marks[i] = listedAndCandidate;
                    }
                }
                claimed = false;
                return i;
            }
            i = (i + 1) & mask;
            if (++probes > budget) {
                end = 0;
            }
        }
    }

    // 1 where slot `at` holds another id than the one of this key. The
    // barrier keeps it a value, which g++ would otherwise make a branch of.
    [[nodiscard]] ATTACK_BOOST_ALWAYS_INLINE unsigned holdsAnother(
        std::size_t at, Key key) const noexcept
    {
        unsigned other = static_cast<unsigned>(marks[at] != SlotMark {})
            & static_cast<unsigned>(keys[at] != key);
        ATTACK_BOOST_KEEP_VALUE(other);
        return other;
    }

    // findOrClaim for a candidate, with what the probe finds kept a value
    // rather than branched on: where half the candidates are new, in an
    // order that repeats from no update to the next, a branch on it
    // mispredicts every other time. Only a home slot that holds another id
    // branches; the two slots after it are then read at once and the probe
    // steps past those that hold other ids by arithmetic, so that only the
    // few that go further loop. The probe counts against the budget as
    // findOrClaim does. Returns the marks the slot held, 0 where it was
    // empty. The id and the same marks are stored whatever the slot held:
    // at the home slot, which the id alone gives, and nothing computed from
    // what was read. A store whose value or address came from the loads
    // held back the later candidates' loads, once the processor had seen
    // one of them read a slot such a store wrote: that took up to twice the
    // time where the update repeats.
    ATTACK_BOOST_ALWAYS_INLINE unsigned claimCandidate(
        Key key, std::uint64_t& probes, std::uint64_t budget, std::size_t& end) const noexcept
    {
        std::size_t i = home(key);
        if (ATTACK_BOOST_EXPECT(holdsAnother(i, key) != 0, false)) {
            // Past the home slot, and past the next one if it holds another
            // id too: in all, 1 + a1 + a1 a2 slots before the first that
            // does not, unless both do. A loop here mispredicted its exit
            // about every other time.
            const unsigned next = holdsAnother((i + 1) & mask, key);
            const unsigned both = next & holdsAnother((i + 2) & mask, key);
            const unsigned steps = 1 + next + both;
            i = (i + steps) & mask;
            probes += steps;
            while (ATTACK_BOOST_EXPECT(holdsAnother(i, key) != 0, false)) {
                i = (i + 1) & mask;
                ++probes;
            }
            if (probes > budget) {
                end = 0;
            }
        }
        const auto held = static_cast<unsigned>(marks[i]);
        keys[i] = key;
        marks[i] = listedAndCandidate;
        return held;
    }
};

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
