// The flat-table engine of FrameUpdater: one open-addressing table that holds
// both roles at once. Each id of an update has one slot, marked "listed" when
// the list holds it and "candidate" when the candidates do, so an update is B
// insertions of the listed entries and C of the candidates, B + C table
// operations in all, and each listed entry remembers its slot for the
// compaction.
//
// - The table is a power of two of slots, at most half full, probed
//   linearly: a miss reads neighbouring slots of one cache line, not
//   nodes scattered over the heap. A slot is the id alone, 4 or 8 bytes, and
//   a byte of marks beside it in an array of their own: so the table of an
//   update is small, and stays in the cache in a loop over many objects.
// - The marks, a quarter of the ids' bytes for 32-bit ids, are cleared at the
//   start of each update; the ids are never cleared, as an id counts only in
//   a slot whose marks say it is taken. The memory is kept from update to
//   update.
// - Slots are found from the id itself: ids that games hand out in runs land
//   in neighbouring slots and keep the locality of the list. Low bits that
//   the ids do not differ in (aligned values, tag bits, the generation of
//   handles), read off a sample of them, are rotated out of the index first.
// - Every probe past an id's home slot is counted. Ids whose low bits repeat
//   make the count run past a budget linear in B + C; the passes then start
//   again with the bits above folded in, and, should those collide too, with
//   a hash keyed by the process's secret (id_hash.hpp). Nothing is lost but
//   the work done so far, which the budget bounds. The table keeps the hash
//   it went on with for the next updates, and tries the identity again after
//   a while.
#pragma once

#include "id_hash.hpp"
#include "id_key.hpp"
#include "language.hpp"
#include "scratch_array.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__GNUC__) || defined(__clang__)
#define ATTACK_BOOST_PREFETCH(address) __builtin_prefetch(address, 1)
#else
#define ATTACK_BOOST_PREFETCH(address) static_cast<void>(address)
#endif

// Tells the compiler which way a branch mostly goes, so that it lays the other
// way out of line: (condition) == expected, both bools.
#if defined(__GNUC__) || defined(__clang__)
#define ATTACK_BOOST_EXPECT(condition, expected)                                                   \
    __builtin_expect(static_cast<long>(condition), static_cast<long>(expected))
#else
#define ATTACK_BOOST_EXPECT(condition, expected) (condition)
#endif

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
// slots, from the key's two words: the id, xored with one word, times the
// other (forced odd), its high half folded into the low by xor, times a fixed
// odd constant, the top bits.
// Two multiplications, and linear probing stays short on structured ids
// (runs, progressions, multiples of a bucket count) under every key tried:
// one multiplication alone, folded or not, piled them into long runs of
// slots under about one key in two hundred.
template <class Key>
std::size_t keyedSlot(
    Key x, std::uint64_t multiplier, std::uint64_t increment, unsigned bits) noexcept
{
    std::uint64_t h = (x ^ increment) * (multiplier | 1U);
    h ^= h >> 32U;
    h *= 0x9E3779B97F4A7C15U;
    return narrowTo<std::size_t>(h >> (64U - bits));
}

// What the last update did with the table, for tests and the benchmark.
struct TableReport {
    SlotHash hash = SlotHash::identity; // the one that finished the update
    unsigned escalations = 0; // passes given up as they ran past the budget
    std::uint64_t probes = 0; // slots read past the home slots, all attempts
    std::size_t slots = 0; // the table's size
};

// The table for ids of type Id, its memory from Allocator (rebound).
template <class Id, class Allocator>
class BasicFlatTable {
    using Key = typename IdKey<Id>::Key; // its bits, or what IdTraits gives (id_key.hpp)
    using Word = std::uint64_t; // the buffer's unit
    static constexpr unsigned keyBits = 8 * sizeof(Key);

    // A slot's byte of marks: 0 while empty; taken by a listed id, and then
    // found among the candidates too, or taken by a new candidate. A type
    // of its own, not a character type, which the compiler must assume may
    // alias anything: each store to the marks would make it read the probe's
    // fields again.
    enum class Mark : unsigned char {};
    static constexpr Mark listedMark {1};
    static constexpr Mark listedAndCandidate {3};
    static constexpr Mark newMark {5};
    static constexpr unsigned candidateMark = 2;

public:
    BasicFlatTable() = default;
    explicit BasicFlatTable(const Allocator& allocator) noexcept
        : memory_(allocator)
    {
    }

    // A table that had to leave the identity keeps the hash it went on with,
    // and tries the identity again after this many updates, so that a burst
    // of crafted ids does not cost the locality for good.
    static constexpr unsigned updatesBeforeRetry = 64;

    // Makes room for an update of `listed` entries and `candidates` ids, and
    // sizes the table for it. The table's memory is one buffer: its slots'
    // ids, a power of two of them, their marks, then room for half as many
    // ids, which holds the slot of each listed entry, then the staged new
    // ids: B + C in all. So it grows in one allocation, and at least doubles.
    // Either succeeds or throws std::bad_alloc with the table as it was.
    void prepare(std::size_t listed, std::size_t candidates)
    {
        bits_ = reserve(listed, candidates);
    }

    // The same room, for updates of at most that many of each; returns the
    // table's index bits for them, and leaves the next update's alone.
    unsigned reserve(std::size_t listed, std::size_t candidates)
    {
        // At most half full, whatever the ids: 2 (B + C) slots, rounded up to
        // a power of two, and never more than 2^31, so that a slot's index
        // fits in 32 bits (a list that long would take 8 GiB of ids). Fuller
        // tables cost more in probes, and in the branches they mispredict,
        // than they save in cache.
        constexpr std::size_t maxSlots = std::size_t {1} << 31U;
        if (listed > maxSlots || candidates > maxSlots || listed + candidates > maxSlots / 2) {
            throwBadAlloc("more ids than a table indexes (2^30)");
        }
        const std::size_t ids = listed + candidates;
        std::size_t slots = 16;
        unsigned bits = 4;
        while (maxIds(slots) < ids) {
            slots *= 2;
            ++bits;
        }
        if (slots > slotCount()) {
            memory_.reserveExactly(wordsFor(slots));
        }
        return bits;
    }

    void release() noexcept
    {
        memory_.release();
        bits_ = 0;
    }

    [[nodiscard]] std::size_t retainedBytes() const noexcept
    {
        return memory_.capacity() * sizeof(Word);
    }

    [[nodiscard]] Allocator allocator() const noexcept { return Allocator(memory_.allocator()); }

    // Where the passes stage the new ids of an update of b listed entries,
    // when the caller has nowhere better: after the slots of the listed ones.
    [[nodiscard]] Id* staging(std::size_t b) const noexcept
    {
        auto* const after = reinterpret_cast<unsigned char*>(slotIndices() + b);
        const std::uintptr_t padding
            = (std::uintptr_t {0} - reinterpret_cast<std::uintptr_t>(after)) & (alignof(Id) - 1);
        return reinterpret_cast<Id*>(after + padding);
    }

    // The two insertion passes, after prepare(B, C): the listed entries, then
    // the candidates, each new candidate staged once in order of first
    // occurrence, to stageTo, which has room for C. Returns the number staged.
    // Reads the list and the candidates only here, so that they may share
    // storage; stageTo must not overlap the candidates, since the passes may
    // start again and read them once more after staging.
    // With startKeyed, the keyed hash is used from the start (for tests).
    std::size_t insertAll(const Id* list, std::size_t b, const Id* candidates, std::size_t c,
        bool startKeyed, TableReport* report, Id* stageTo) noexcept
    {
        TableReport local;
        local.slots = std::size_t {1} << bits_;
        // Small tables stay in the first cache level whatever their ids, and
        // their updates are short: the sample is not worth its time there.
        rotation_ = bits_ >= rotateFromBits ? lowBitsToRotate(list, b, candidates, c) : 0U;
        // Budget: linear probing at half load reads about 1.5 slots past the
        // home slot for a miss and 0.5 for a hit, whatever B and C are; four
        // per operation is far above what honest ids need, and the 64 more
        // keep a small update from giving up on a few collisions. More than
        // 64 let 16 ids that all share one slot stay there, probing 300
        // slots an update, which took longer than the scan.
        const std::uint64_t budget = 4 * (std::uint64_t {b} + c) + 64;
        if (startKeyed) {
            hash_ = SlotHash::keyed;
            updatesSinceEscalation_ = 0;
        } else if (hash_ != SlotHash::identity && ++updatesSinceEscalation_ > updatesBeforeRetry) {
            hash_ = SlotHash::identity;
        }
        std::size_t staged = 0;
        for (;;) {
            clearMarks();
            std::uint64_t probes = 0;
            bool done = true;
            switch (hash_) {
            case SlotHash::identity:
                done = rotation_ != 0 ? insertPasses<SlotHash::identity, true>(
                           list, b, candidates, c, stageTo, budget, probes, staged)
                                      : insertPasses<SlotHash::identity>(
                                          list, b, candidates, c, stageTo, budget, probes, staged);
                break;
            case SlotHash::folded:
                done = insertPasses<SlotHash::folded>(
                    list, b, candidates, c, stageTo, budget, probes, staged);
                break;
            case SlotHash::keyed:
                // No budget: with a secret key, no choice of ids makes the
                // probes long but by chance.
                static_cast<void>(insertPasses<SlotHash::keyed>(
                    list, b, candidates, c, stageTo, UINT64_MAX, probes, staged));
                break;
            }
            local.probes += probes;
            if (done) {
                break;
            }
            hash_ = hash_ == SlotHash::identity ? SlotHash::folded : SlotHash::keyed;
            updatesSinceEscalation_ = 0;
            ++local.escalations;
        }
        local.hash = hash_;
        if (report != nullptr) {
            *report = local;
        }
        return staged;
    }

    // The number of listed entries that are candidates, after insertAll, or
    // unknownKept if an id repeats in the list: then isCandidate() tells.
    static constexpr std::size_t unknownKept = SIZE_MAX;
    [[nodiscard]] std::size_t keptEntries() const noexcept { return kept_; }

    // Whether the listed entry at index j is a candidate, after insertAll.
    [[nodiscard]] bool isCandidate(std::size_t j) const noexcept
    {
        return (static_cast<unsigned>(marks()[slotIndices()[j]]) & candidateMark) != 0;
    }

    // Compacts entries[0, b), the list that insertAll was given, in place: the
    // entries that are candidates stay, in order; returns their number. With
    // keepRemoved, the others go in order to removed, which has room for b.
    template <bool keepRemoved>
    std::size_t compact(Id* entries, std::size_t b, Id* removed) noexcept
    {
        if (bits_ >= prefetchFromBits) {
            return compact<keepRemoved, true>(entries, b, removed);
        }
        return compact<keepRemoved, false>(entries, b, removed);
    }

    // Hashes with this key instead of the process's, so that a test can try
    // many keys in one process. The key must outlive the table's use of it.
    void useKey(const HashKey& key) noexcept { key_ = &key; }

private:
    // The low bits to rotate out of the identity's index, read off 16 ids of
    // the list and 16 of the candidates, at positions of no pattern, so that
    // the sampled ids of a run differ in their low bits as others do. Bits
    // that no sampled id differs in go: aligned values, tag bits, handles of
    // one generation.
    // So does a short field of a few varying bits under a run of constant
    // ones: the generation of handles, with their index above it. What is
    // left, the part that varies most, indexes the table. A wrong guess
    // costs probes, which the budget bounds.
    static unsigned lowBitsToRotate(
        const Id* list, std::size_t b, const Id* candidates, std::size_t c) noexcept
    {
        if (b + c < 2) {
            return 0;
        }
        const Key first = IdKey<Id>::of(b != 0 ? list[0] : candidates[0]);
        Key differ = 0;
        const auto sample = [&](const Id* ids, std::size_t n) {
            for (unsigned k = 0; k < sampleCount && n != 0; ++k) {
                const auto at
                    = narrowTo<std::size_t>((std::uint64_t {samplePositions[k]} * n) >> 32U);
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

    // The identity rotates only in tables of at least 1,024 slots.
    static constexpr unsigned rotateFromBits = 10;

    // Where lowBitsToRotate samples, as fractions of the length times 2^32:
    // splitmix64's outputs for 1 to 16, high halves. Not the golden ratio's
    // multiples:
    // for some lengths (1,000 is one) those fall on even positions only, and
    // a run of ids then looks as if its lowest bit never changed.
    static constexpr unsigned sampleCount = 16;
    static constexpr std::array<std::uint32_t, sampleCount> samplePositions {0x910A2DECU,
        0x975835DEU, 0x1D0B14E4U, 0x6E73E372U, 0x63033B0CU, 0xBD64A5D9U, 0x63CBE1E4U, 0x9E5651B0U,
        0xAEAF52FEU, 0x088712BEU, 0x50F5647DU, 0x943FF9FCU, 0xC4CA37B7U, 0x6AA9D614U, 0x875B9307U,
        0x5DE186DCU};

    // The largest number of ids for a table of `slots` slots: half.
    static constexpr std::size_t maxIds(std::size_t slots) noexcept { return slots / 2; }

    // The buffer, in words: the slots' ids; a gap of one cache line; a byte of
    // marks for each slot; room for maxIds(slots) ids (each listed entry's
    // slot, 4 bytes, then the staged ids), and a word for the staged ids'
    // alignment. In 32nds of a word per slot, 4 sizeof(Key) + 4 + 2
    // sizeof(Id), so that slotCount() can read the size back: 28 for 32-bit
    // ids, 7 bytes a slot; 52 for 64-bit ones, 13 bytes. Each part is whole
    // words for the 16 slots of the smallest table and up.
    static constexpr std::size_t thirtySecondsPerSlot = 4 * sizeof(Key) + 4 + 2 * sizeof(Id);
    static constexpr std::size_t wordsFor(std::size_t slots) noexcept
    {
        return slots * thirtySecondsPerSlot / 32 + gap + 1;
    }

    // The marks start a cache line after the slots' ids: right after them, a
    // power of two of bytes apart, the stores to one and the loads from the
    // other met at addresses equal modulo 4 KiB, which the processor takes for
    // a dependence: that cost 10% of an update of 2,000 ids here.
    static constexpr std::size_t gap = 64 / sizeof(Word);

    // The number of slots, read back from the buffer's size (wordsFor()), so
    // that a moved-from table, whose buffer is gone, has none.
    [[nodiscard]] std::size_t slotCount() const noexcept
    {
        return memory_.capacity() <= gap + 1
            ? 0
            : (memory_.capacity() - gap - 1) * 32 / thirtySecondsPerSlot;
    }

    [[nodiscard]] Key* keys() const noexcept { return reinterpret_cast<Key*>(memory_.data()); }

    // A byte for each slot, after the slots' ids and the gap.
    [[nodiscard]] Mark* marks() const noexcept
    {
        return reinterpret_cast<Mark*>(
            memory_.data() + slotCount() * sizeof(Key) / sizeof(Word) + gap);
    }

    // The slot of each listed entry, an index below 2^31: right after the
    // marks; the staged ids after them (staging()).
    [[nodiscard]] std::uint32_t* slotIndices() const noexcept
    {
        return reinterpret_cast<std::uint32_t*>(marks() + slotCount());
    }

    // Empties the table of this update: a byte of marks for each of its slots.
    void clearMarks() noexcept { std::memset(marks(), 0, std::size_t {1} << bits_); }

    // The table as one update probes it, in locals: the stores to the slots
    // could otherwise alias the members, and each probe would read them
    // again. With
    // rotates, the identity's index is taken after the id is rotated right by
    // rotation bits (0 < rotation < 32).
    template <SlotHash hash, bool rotates = false>
    struct Probe {
        Key* keys;
        Mark* marks;
        std::size_t mask;
        unsigned bits;
        std::uint64_t multiplier;
        std::uint64_t increment;
        unsigned rotation;

        // The home slot of an id of key x.
        [[nodiscard]] std::size_t home(Key x) const noexcept
        {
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

        // Finds the slot of the id of this key, or takes the empty one where
        // the probe ends; a candidate found there marks it, and counts in
        // found the listed slots it marks first. Counts the slots read past
        // the home slot; once they pass the budget, sets end to 0, which ends
        // the caller's loop: the check costs nothing on the common path,
        // where the home slot answers.
        template <bool candidate>
        std::size_t findOrClaim(Key key, std::uint64_t& probes, std::uint64_t budget,
            std::size_t& end, bool& claimed, std::size_t& found) const noexcept
        {
            std::size_t i = home(key);
            for (;;) {
                // Listed ids are mostly new to the table, candidates mostly
                // found: each pass keeps its common way in line.
                const Mark mark = marks[i];
                if (ATTACK_BOOST_EXPECT(mark == Mark {}, !candidate)) {
                    marks[i] = candidate ? newMark : listedMark;
                    keys[i] = key;
                    claimed = true;
                    return i;
                }
                if (keys[i] == key) {
                    if constexpr (candidate) {
                        found += mark == listedMark ? 1 : 0;
                        marks[i] = listedAndCandidate;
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
    };

    // Slots are prefetched this many operations ahead, in tables too large
    // for the cache, so that many misses in main memory are under way at
    // once: for random ids at 256,000 a distance of 64 took three quarters
    // of the time of 8 here, and more gained nothing. Smaller tables are read
    // without, as ids in runs read neighbouring slots anyway.
    // - The identity prefetches from 2^16 slots.
    // - The keyed hash, which places every id at random, from 2^18: below,
    //   the table stays in the second cache level, and prefetching cost a
    //   fifth at 20,000; above, it took a quarter to a third off at 256,000.
    // - The folded hash never: it keeps a run's ids in neighbouring slots,
    //   and prefetching took up to 1.6 times as long on runs far apart.
    static constexpr std::size_t prefetchDistance = 64;
    static constexpr unsigned prefetchFromBits = 16; // 256 KiB of 32-bit ids
    static constexpr unsigned keyedPrefetchFromBits = 18;

    template <SlotHash hash, bool rotates = false>
    bool insertPasses(const Id* list, std::size_t b, const Id* candidates, std::size_t c,
        Id* stageTo, std::uint64_t budget, std::uint64_t& probes, std::size_t& staged) noexcept
    {
        if constexpr (hash == SlotHash::keyed) {
            const HashKey& key = key_ != nullptr ? *key_ : secretKey();
            multiplier_ = key.multiplier;
            increment_ = key.increment;
        }
        const Probe<hash, rotates> probe {keys(), marks(), (std::size_t {1} << bits_) - 1, bits_,
            multiplier_, increment_, rotation_};
        if constexpr (hash != SlotHash::folded) {
            if (bits_ >= (hash == SlotHash::keyed ? keyedPrefetchFromBits : prefetchFromBits)) {
                return insertPasses<hash, rotates, true>(
                    probe, list, b, candidates, c, stageTo, budget, probes, staged);
            }
        }
        return insertPasses<hash, rotates, false>(
            probe, list, b, candidates, c, stageTo, budget, probes, staged);
    }

    template <SlotHash hash, bool rotates, bool prefetch>
    bool insertPasses(const Probe<hash, rotates>& tableProbe, const Id* list, std::size_t b,
        const Id* candidates, std::size_t c, Id* stageTo, std::uint64_t budget,
        std::uint64_t& probeCount, std::size_t& staged) noexcept
    {
        // A copy of its own, which no store to an id can alias.
        const Probe<hash, rotates> probe = tableProbe;
        std::uint32_t* const slotOf = slotIndices();
        std::uint64_t probes = 0;
        bool claimed = false;
        std::size_t claims = 0; // by the listed entries: b unless an id repeats
        std::size_t found = 0;
        std::size_t end = b;
        for (std::size_t j = 0; j < end; ++j) {
            if constexpr (prefetch) {
                // Here, not in a function of the probe's: g++ 12 took such a
                // function, which only prefetches, for one without effects,
                // and dropped its calls in the folded and keyed passes.
                if (j + prefetchDistance < b) {
                    const std::size_t ahead = probe.home(IdKey<Id>::of(list[j + prefetchDistance]));
                    ATTACK_BOOST_PREFETCH(probe.keys + ahead);
                    ATTACK_BOOST_PREFETCH(probe.marks + ahead);
                }
            }
            slotOf[j] = static_cast<std::uint32_t>(probe.template findOrClaim<false>(
                IdKey<Id>::of(list[j]), probes, budget, end, claimed, found));
            claims += claimed ? 1 : 0;
        }
        Id* const out = stageTo;
        std::size_t count = 0;
        end = probes > budget ? 0 : c;
        for (std::size_t i = 0; i < end; ++i) {
            if constexpr (prefetch) {
                if (i + prefetchDistance < c) {
                    const std::size_t ahead
                        = probe.home(IdKey<Id>::of(candidates[i + prefetchDistance]));
                    ATTACK_BOOST_PREFETCH(probe.keys + ahead);
                    ATTACK_BOOST_PREFETCH(probe.marks + ahead);
                }
            }
            const IdWord<Id> id = loadId(candidates + i);
            probe.template findOrClaim<true>(
                IdKey<Id>::of(candidates[i]), probes, budget, end, claimed, found);
            if (claimed) {
                storeId(out + count++, id);
            }
        }
        probeCount = probes;
        staged = count;
        // Each listed slot found is one entry that stays, if no id repeats.
        kept_ = claims == b ? found : unknownKept;
        return probes <= budget;
    }

    // Entries are compacted in groups: a group whose entries all stay, or all
    // go, as most do in a game's frame, costs one store stream, not two, and
    // none at all while nothing before it has gone.
    static constexpr std::size_t group = 8;

    template <bool keepRemoved, bool prefetch>
    std::size_t compact(Id* entries, std::size_t b, Id* removed) noexcept
    {
        const Mark* const marked = marks();
        const std::uint32_t* const slotOf = slotIndices();
        const auto keeps = [&](std::size_t j) {
            return (static_cast<unsigned>(marked[slotOf[j]]) & candidateMark) >> 1U;
        };
        // Branch-free: which entries stay follows no pattern the processor
        // could predict. j - kept entries went before this one: its place in
        // removed if it goes, overwritten by the next one if it stays.
        std::size_t kept = 0;
        const auto move = [&](std::size_t j, unsigned keep) {
            const IdWord<Id> id = loadId(entries + j);
            storeId(entries + kept, id); // kept <= j: an entry already read
            if constexpr (keepRemoved) {
                storeId(removed + (j - kept), id);
            }
            kept += keep;
        };
        std::size_t j = 0;
        for (; j + group <= b; j += group) {
            if constexpr (prefetch) {
                for (std::size_t k = 0; k < group && j + k + prefetchDistance < b; ++k) {
                    ATTACK_BOOST_PREFETCH(marked + slotOf[j + k + prefetchDistance]);
                }
            }
            unsigned mask = 0;
            for (std::size_t k = 0; k < group; ++k) {
                mask |= keeps(j + k) << k;
            }
            if (mask == (1U << group) - 1) {
                if (kept != j) {
                    for (std::size_t k = 0; k < group; ++k) {
                        storeId(entries + kept + k, loadId(entries + j + k));
                    }
                }
                kept += group;
            } else if (mask == 0) {
                if constexpr (keepRemoved) {
                    for (std::size_t k = 0; k < group; ++k) {
                        storeId(removed + (j - kept + k), loadId(entries + j + k));
                    }
                }
            } else {
                for (std::size_t k = 0; k < group; ++k) {
                    move(j + k, (mask >> k) & 1U);
                }
            }
        }
        for (; j < b; ++j) {
            move(j, keeps(j));
        }
        if constexpr (!keepRemoved) {
            static_cast<void>(removed);
        }
        return kept;
    }

    // The slots' ids, their marks, then half as many ids: the slot
    // of each listed entry, an index below 2^31, then the staged new ids.
    ScratchArray<Word, Allocator> memory_;
    const HashKey* key_ = nullptr; // the process's secret key unless a test sets one
    std::uint64_t multiplier_ = 0;
    std::uint64_t increment_ = 0;
    unsigned bits_ = 0;
    std::size_t kept_ = 0; // keptEntries()
    SlotHash hash_ = SlotHash::identity;
    unsigned updatesSinceEscalation_ = 0;
    unsigned rotation_ = 0; // of the ids, for the identity, in this update
};

using FlatTable = BasicFlatTable<std::int32_t, std::allocator<std::int32_t>>;

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
