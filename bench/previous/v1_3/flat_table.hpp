// The flat-table engine of FrameUpdater: one open-addressing table that holds
// both roles at once. Each id of an update has one slot, marked "listed" when
// the list holds it and "candidate" when the candidates do, so an update is B
// insertions of the listed entries and C of the candidates, B + C table
// operations in all, and each listed entry remembers its slot for the
// compaction.
//
// - The table is a power of two of 8-byte slots, at most half full, probed
//   linearly: a miss reads neighbouring slots of one cache line, not nodes
//   scattered over the heap.
// - A slot is live only if its stamp carries the current generation, so the
//   table is emptied for the next update by counting the generation up, in
//   O(1), and the memory is kept from update to update.
// - Slots are found from the id itself: ids that games hand out in runs land
//   in neighbouring slots and keep the locality of the list.
// - Every probe past an id's home slot is counted. Ids whose low bits repeat
//   make the count run past a budget linear in B + C; the passes then start
//   again with the bits above folded in, and, should those collide too, with
//   a hash keyed by the process's secret (id_hash.hpp). Nothing is lost but
//   the work done so far, which the budget bounds. The table keeps the hash
//   it went on with for the next updates, and tries the identity again after
//   a while.
#pragma once

#include "id_hash.hpp"
#include "language.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__GNUC__) || defined(__clang__)
#define ATTACK_BOOST_V1_3_PREFETCH(address) __builtin_prefetch(address, 1)
#else
#define ATTACK_BOOST_V1_3_PREFETCH(address) static_cast<void>(address)
#endif

namespace attack_boost_v1_3::detail {

// A buffer of trivial values that grows by replacement and never shrinks on
// its own: the scratch keeps its memory between updates. Growing either
// succeeds or leaves the buffer as it was.
template <class T>
class ScratchArray {
public:
    ScratchArray() noexcept = default;
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    ScratchArray(ScratchArray&& other) noexcept { swap(other); }
    ScratchArray& operator=(ScratchArray&& other) noexcept
    {
        ScratchArray(std::move(other)).swap(*this);
        return *this;
    }
    ~ScratchArray() { release(); }

    [[nodiscard]] T* data() const noexcept { return values_; }
    [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }

    // Room for at least count values, left uninitialized (T is trivial, and
    // the table clears its own); the old values are not kept.
    void ensure(std::size_t count)
    {
        if (count <= capacity_) {
            return;
        }
        if (count > SIZE_MAX / sizeof(T)) {
            throwBadAlloc();
        }
        release(); // the old buffer goes first: the peak is one buffer, not two
        values_ = static_cast<T*>(::operator new(count * sizeof(T)));
        capacity_ = count;
    }

    void release() noexcept
    {
        if (values_ != nullptr) { // most are empty: spares that were not needed
            ::operator delete(values_);
            values_ = nullptr;
            capacity_ = 0;
        }
    }

    void swap(ScratchArray& other) noexcept
    {
        std::swap(values_, other.values_);
        std::swap(capacity_, other.capacity_);
    }

private:
    T* values_ = nullptr;
    std::size_t capacity_ = 0;
};

// A slot is one 64-bit word, read and written whole: the id in the low 32
// bits, the stamp in the high 32, generation << 2 | marks.
using Slot = std::uint64_t;

// How ids find their slots, from the fastest to the safest.
// - identity: the id's low bits, so that the ids of a run, which games hand
//   out, fill neighbouring slots;
// - folded: the same, shifted by a hash of the bits above, for ids whose low
//   bits repeat: runs a multiple of the table's size apart, multiples of a
//   power of two;
// - keyed: multiply-add with the process's secret key (id_hash.hpp), then a
//   mixing round, which no choice of ids defeats but by chance.
enum class SlotHash { identity, folded, keyed };

// What the last update did with the table, for tests and the benchmark.
struct TableReport {
    SlotHash hash = SlotHash::identity; // the one that finished the update
    unsigned escalations = 0; // passes given up as they ran past the budget
    std::uint64_t probes = 0; // slots read past the home slots, all attempts
    std::size_t slots = 0; // the table's size
};

class FlatTable {
public:
    static constexpr std::uint32_t listedMark = 1;
    static constexpr std::uint32_t candidateMark = 2;

    // A table that had to leave the identity keeps the hash it went on with,
    // and tries the identity again after this many updates, so that a burst
    // of crafted ids does not cost the locality for good.
    static constexpr unsigned updatesBeforeRetry = 64;

    // Makes room for an update of `listed` entries and `candidates` ids: the
    // table, the slot index of each listed entry and the staged new ids. Either
    // succeeds or throws std::bad_alloc with nothing changed that a caller sees.
    void reserve(std::size_t listed, std::size_t candidates)
    {
        // At most half full, whatever the ids: 2 (B + C) slots, rounded up to
        // a power of two, and never more than 2^31, so that a slot's index
        // fits in 32 bits (a list that long would take 8 GiB of ids).
        constexpr std::size_t maxSlots = std::size_t {1} << 31U;
        const std::size_t ids = listed + candidates;
        if (listed > maxSlots || candidates > maxSlots || ids > maxSlots / 2) {
            throwBadAlloc();
        }
        std::size_t slots = 16;
        unsigned bits = 4;
        while (slots < 2 * ids) {
            slots *= 2;
            ++bits;
        }
        if (slots > slots_.capacity()) {
            slots_.ensure(slots);
            generation_ = 0;
        }
        // After a larger update only the front of the table is used: a small
        // update keeps its ids in few cache lines.
        bits_ = bits;
        reserveLists(listed, candidates);
    }

    // Makes room for the slot index of each listed entry and the staged new
    // ids alone: what the scan path's report needs.
    void reserveLists(std::size_t listed, std::size_t candidates)
    {
        slotOf_.ensure(listed);
        staged_.ensure(candidates);
    }

    void release() noexcept
    {
        slots_.release();
        slotOf_.release();
        staged_.release();
        generation_ = 0;
        bits_ = 0;
    }

    [[nodiscard]] std::size_t retainedBytes() const noexcept
    {
        return slots_.capacity() * sizeof(Slot) + slotOf_.capacity() * sizeof(std::int32_t)
            + staged_.capacity() * sizeof(std::int32_t);
    }

    // The two insertion passes, after reserve(B, C): the listed entries, then
    // the candidates, each new candidate staged once in order of first
    // occurrence. Returns the number staged. Reads candidates only here, so
    // that they may be the list's own storage.
    // With startKeyed, the keyed hash is used from the start (for tests).
    // The new ids go to stageTo, which has room for C, if given; to staged()
    // otherwise.
    std::size_t insertAll(const std::int32_t* list, std::size_t b, const std::int32_t* candidates,
        std::size_t c, bool startKeyed, TableReport* report,
        std::int32_t* stageTo = nullptr) noexcept
    {
        stageTo_ = stageTo != nullptr ? stageTo : staged_.data();
        TableReport local;
        local.slots = std::size_t {1} << bits_;
        // Budget: linear probing at half load reads about 1.5 slots past the
        // home slot for a miss and 0.5 for a hit, whatever B and C are; four
        // per operation is far above what honest ids need.
        const std::uint64_t budget = 4 * (std::uint64_t {b} + c) + 256;
        if (startKeyed) {
            hash_ = SlotHash::keyed;
            updatesSinceEscalation_ = 0;
        } else if (hash_ != SlotHash::identity && ++updatesSinceEscalation_ > updatesBeforeRetry) {
            hash_ = SlotHash::identity;
        }
        std::size_t staged = 0;
        for (;;) {
            nextGeneration();
            std::uint64_t probes = 0;
            bool done = true;
            switch (hash_) {
            case SlotHash::identity:
                done = insertPasses<SlotHash::identity>(
                    list, b, candidates, c, budget, probes, staged);
                break;
            case SlotHash::folded:
                done = insertPasses<SlotHash::folded>(
                    list, b, candidates, c, budget, probes, staged);
                break;
            case SlotHash::keyed:
                // No budget: with a secret key, no choice of ids makes the
                // probes long but by chance.
                static_cast<void>(insertPasses<SlotHash::keyed>(
                    list, b, candidates, c, UINT64_MAX, probes, staged));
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

    // Whether the listed entry at index j is a candidate, after insertAll.
    [[nodiscard]] bool isCandidate(std::size_t j) const noexcept
    {
        const auto slot = static_cast<std::size_t>(slotOf_.data()[j]);
        return ((slots_.data()[slot] >> 32U) & candidateMark) != 0;
    }

    // Compacts entries[0, b), the list that insertAll was given, in place: the
    // entries that are candidates stay, in order; returns their number. With
    // keepRemoved, the others go in order to removed, which has room for b.
    template <bool keepRemoved>
    std::size_t compact(std::int32_t* entries, std::size_t b, std::int32_t* removed) noexcept
    {
        if (bits_ >= prefetchFromBits) {
            return compact<keepRemoved, true>(entries, b, removed);
        }
        return compact<keepRemoved, false>(entries, b, removed);
    }

    // Sets the generation counter, so that a test can reach its wrap without
    // a billion updates.
    void jumpToGeneration(std::uint32_t generation) noexcept { generation_ = generation; }

    // Hashes with this key instead of the process's, so that a test can try
    // many keys in one process. The key must outlive the table's use of it.
    void useKey(const HashKey& key) noexcept { key_ = &key; }

    // The staged new ids, in order of first occurrence.
    [[nodiscard]] ScratchArray<std::int32_t>& staged() noexcept { return staged_; }

private:
    void nextGeneration() noexcept
    {
        // 30 bits of generation; when they run out, or the table is new, it is
        // cleared once.
        if (generation_ == 0 || generation_ == (std::uint32_t {1} << 30U) - 1) {
            std::memset(static_cast<void*>(slots_.data()), 0, slots_.capacity() * sizeof(Slot));
            generation_ = 0;
        }
        ++generation_;
    }

    // The table as one update probes it, in locals: the slots' stores could
    // otherwise alias the members, and each probe would read them again.
    template <SlotHash hash>
    struct Probe {
        Slot* slots;
        std::size_t mask;
        Slot liveWord; // generation << 34: the smallest stamp of this update
        unsigned bits;
        std::uint64_t multiplier;
        std::uint64_t increment;

        [[nodiscard]] std::size_t home(std::int32_t id) const noexcept
        {
            const auto x = static_cast<std::uint32_t>(id);
            if constexpr (hash == SlotHash::identity) {
                return x & mask;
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
                // The key's multiply-add, then a mixing round: multiply-add-
                // shift alone is only pairwise independent, and linear probing
                // needs more on structured ids (runs, progressions), which it
                // can otherwise pile into long runs of slots for some keys.
                std::uint64_t h = multiplier * x + increment;
                h ^= h >> 31U;
                h *= 0xBF58476D1CE4E5B9U;
                h ^= h >> 29U;
                return narrowTo<std::size_t>(h >> (64U - bits));
            }
        }

        // Finds id's slot, or claims the empty one where the probe ends, and
        // adds the mark. Counts the slots read past the home slot; once they
        // pass the budget, sets end to 0, which ends the caller's loop: the
        // check costs nothing on the common path, where the home slot
        // answers.
        template <std::uint32_t mark>
        std::size_t findOrClaim(std::int32_t id, std::uint64_t& probes, std::uint64_t budget,
            std::size_t& end, bool& claimed) const noexcept
        {
            const auto key = static_cast<std::uint32_t>(id);
            std::size_t i = home(id);
            for (;;) {
                const Slot word = slots[i];
                if (word < liveWord) {
                    slots[i] = liveWord | (Slot {mark} << 32U) | key;
                    claimed = true;
                    return i;
                }
                if (static_cast<std::uint32_t>(word) == key) {
                    if constexpr (mark == candidateMark) {
                        slots[i] = word | (Slot {mark} << 32U);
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
    static constexpr std::size_t prefetchDistance = 64;
    static constexpr unsigned prefetchFromBits = 16; // 512 KiB of slots

    template <SlotHash hash>
    bool insertPasses(const std::int32_t* list, std::size_t b, const std::int32_t* candidates,
        std::size_t c, std::uint64_t budget, std::uint64_t& probes, std::size_t& staged) noexcept
    {
        if constexpr (hash == SlotHash::keyed) {
            const HashKey& key = key_ != nullptr ? *key_ : secretKey();
            multiplier_ = key.multiplier;
            increment_ = key.increment;
        }
        const Probe<hash> probe {slots_.data(), (std::size_t {1} << bits_) - 1,
            Slot {generation_} << 34U, bits_, multiplier_, increment_};
        if (bits_ >= prefetchFromBits) {
            return insertPasses<hash, true>(probe, list, b, candidates, c, budget, probes, staged);
        }
        return insertPasses<hash, false>(probe, list, b, candidates, c, budget, probes, staged);
    }

    template <SlotHash hash, bool prefetch>
    bool insertPasses(const Probe<hash>& probe, const std::int32_t* list, std::size_t b,
        const std::int32_t* candidates, std::size_t c, std::uint64_t budget,
        std::uint64_t& probeCount, std::size_t& staged) noexcept
    {
        std::int32_t* const slotOf = slotOf_.data();
        std::uint64_t probes = 0;
        bool claimed = false;
        std::size_t end = b;
        for (std::size_t j = 0; j < end; ++j) {
            if constexpr (prefetch) {
                if (j + prefetchDistance < b) {
                    ATTACK_BOOST_V1_3_PREFETCH(
                        probe.slots + probe.home(list[j + prefetchDistance]));
                }
            }
            slotOf[j] = static_cast<std::int32_t>(
                probe.template findOrClaim<listedMark>(list[j], probes, budget, end, claimed));
        }
        std::int32_t* const out = stageTo_;
        std::size_t count = 0;
        end = probes > budget ? 0 : c;
        for (std::size_t i = 0; i < end; ++i) {
            if constexpr (prefetch) {
                if (i + prefetchDistance < c) {
                    ATTACK_BOOST_V1_3_PREFETCH(
                        probe.slots + probe.home(candidates[i + prefetchDistance]));
                }
            }
            const std::int32_t id = candidates[i];
            probe.template findOrClaim<candidateMark>(id, probes, budget, end, claimed);
            if (claimed) {
                out[count++] = id;
            }
        }
        probeCount = probes;
        staged = count;
        return probes <= budget;
    }

    // Entries are compacted in groups: a group whose entries all stay, or all
    // go, as most do in a game's frame, costs one store stream, not two, and
    // none at all while nothing before it has gone.
    static constexpr std::size_t group = 8;

    template <bool keepRemoved, bool prefetch>
    std::size_t compact(std::int32_t* entries, std::size_t b, std::int32_t* removed) noexcept
    {
        const Slot* const slots = slots_.data();
        const std::int32_t* const slotOf = slotOf_.data();
        // The candidate mark: bit 1 of the stamp.
        const auto keeps = [&](std::size_t j) {
            const std::uint64_t word = slots[static_cast<std::size_t>(slotOf[j])];
            return narrowTo<unsigned>((word >> (32U + 1U)) & 1U);
        };
        // Branch-free: which entries stay follows no pattern the processor
        // could predict. j - kept entries went before this one: its place in
        // removed if it goes, overwritten by the next one if it stays.
        std::size_t kept = 0;
        const auto move = [&](std::size_t j, unsigned keep) {
            const std::int32_t id = entries[j];
            entries[kept] = id; // kept <= j: an entry already read
            if constexpr (keepRemoved) {
                removed[j - kept] = id;
            }
            kept += keep;
        };
        std::size_t j = 0;
        for (; j + group <= b; j += group) {
            if constexpr (prefetch) {
                for (std::size_t k = 0; k < group && j + k + prefetchDistance < b; ++k) {
                    ATTACK_BOOST_V1_3_PREFETCH(
                        slots + static_cast<std::size_t>(slotOf[j + k + prefetchDistance]));
                }
            }
            unsigned mask = 0;
            for (std::size_t k = 0; k < group; ++k) {
                mask |= keeps(j + k) << k;
            }
            if (mask == (1U << group) - 1) {
                if (kept != j) {
                    for (std::size_t k = 0; k < group; ++k) {
                        entries[kept + k] = entries[j + k];
                    }
                }
                kept += group;
            } else if (mask == 0) {
                if constexpr (keepRemoved) {
                    for (std::size_t k = 0; k < group; ++k) {
                        removed[j - kept + k] = entries[j + k];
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

    ScratchArray<Slot> slots_;
    // The slot of each listed entry: an index below 2^31.
    ScratchArray<std::int32_t> slotOf_;
    ScratchArray<std::int32_t> staged_;
    std::int32_t* stageTo_ = nullptr; // where the passes stage new ids
    const HashKey* key_ = nullptr; // the process's secret key unless a test sets one
    std::uint64_t multiplier_ = 0;
    std::uint64_t increment_ = 0;
    std::uint32_t generation_ = 0; // 0: the slots must be cleared before use
    unsigned bits_ = 0;
    SlotHash hash_ = SlotHash::identity;
    unsigned updatesSinceEscalation_ = 0;
};

} // namespace attack_boost_v1_3::detail
