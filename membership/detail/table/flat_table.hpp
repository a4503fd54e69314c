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
// - Slots are found from the id itself (slot_hash.hpp).
// - Every probe past an id's home slot is counted. Ids whose low bits repeat
//   make the count run past a budget linear in B + C; the passes then start
//   again with the bits above folded in, and, should those collide too, with
//   a hash keyed by the process's secret (id_hash.hpp). Nothing is lost but
//   the work done so far, which the budget bounds. The table keeps the hash
//   it went on with for the next updates, and tries the identity again after
//   a while.
#pragma once

#include "../id_hash.hpp"
#include "../id_key.hpp"
#include "../language.hpp"
#include "slot_hash.hpp"
#include "table_compaction.hpp"
#include "table_memory.hpp"
#include "table_probe.hpp"

#include <cstddef>
#include <cstdint>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// How the candidate pass acts on what each probe finds: by branches, or
// computing it as a value (table_probe.hpp). Chosen update by update from
// the one before, unless a test or the benchmark forces one.
enum class ProbePasses : unsigned char { chosen, branching, branchFree };

// What the last update did with the table, for tests and the benchmark.
struct TableReport {
    SlotHash hash = SlotHash::identity; // the one that finished the update
    bool branchFree = false; // whether its candidate pass was the branch-free one
    unsigned escalations = 0; // passes given up as they ran past the budget
    std::uint64_t probes = 0; // slots read past the home slots, all attempts
    std::size_t slots = 0; // the table's size
};

// The table for ids of type Id, its memory from Allocator (rebound).
template <class Id, class Allocator>
class BasicFlatTable {
    using Key = typename IdKey<Id>::Key; // its bits, or what IdTraits gives (id_key.hpp)

    using Mark = SlotMark; // table_probe.hpp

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
        return memory_.reserve(listed, candidates);
    }

    void release() noexcept
    {
        memory_.release();
        bits_ = 0;
    }

    [[nodiscard]] std::size_t retainedBytes() const noexcept { return memory_.retainedBytes(); }

    [[nodiscard]] Allocator allocator() const noexcept { return memory_.allocator(); }

    // Where the passes stage the new ids of an update of b listed entries,
    // when the caller has nowhere better: after the slots of the listed ones.
    [[nodiscard]] Id* staging(std::size_t b) const noexcept { return memory_.staging(b); }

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
        rotation_ = bits_ >= rotateFromBits ? lowBitsToRotate<Id>(list, b, candidates, c) : 0U;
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
        const bool branchFree
            = forced_ == ProbePasses::chosen ? branchFree_ : forced_ == ProbePasses::branchFree;
        local.branchFree = branchFree;
        std::size_t staged = 0;
        // A small table's ids' lines are all asked for at once here, so that
        // after a loop over many other objects (a game's auras) their misses
        // overlap instead of coming one probe at a time: that took a sixth
        // off the game loop's cold frames. Only up to wholeTablePrefetchBits:
        // for larger tables, up to the passes' own prefetching, the requests
        // cost more than they saved, 2,000 instructions and a tenth of the
        // time of a warm update of 2,000 ids.
        if (bits_ <= wholeTablePrefetchBits) {
            const auto* const bytes = reinterpret_cast<const unsigned char*>(memory_.keys());
            const std::size_t size = sizeof(Key) << bits_;
            for (std::size_t at = 0; at < size; at += 64) {
                ATTACK_BOOST_PREFETCH(bytes + at);
            }
        }
        for (;;) {
            memory_.clearMarks(bits_);
            std::uint64_t probes = 0;
            bool done = true;
            switch (hash_) {
            case SlotHash::identity:
                done = rotation_ != 0 ? insertPasses<SlotHash::identity, true>(
                           list, b, candidates, c, stageTo, branchFree, budget, probes, staged)
                                      : insertPasses<SlotHash::identity>(list, b, candidates, c,
                                          stageTo, branchFree, budget, probes, staged);
                break;
            case SlotHash::folded:
                done = insertPasses<SlotHash::folded>(
                    list, b, candidates, c, stageTo, branchFree, budget, probes, staged);
                break;
            case SlotHash::keyed:
                // No budget: with a secret key, no choice of ids makes the
                // probes long but by chance.
                static_cast<void>(insertPasses<SlotHash::keyed>(
                    list, b, candidates, c, stageTo, branchFree, UINT64_MAX, probes, staged));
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
        choosePasses(c, staged, local.probes);
        local.hash = hash_;
        if (report != nullptr) {
            *report = local;
        }
        return staged;
    }

    // The number of listed entries that are candidates, after insertAll, or
    // unknownKept if an id repeats in the list: then countKept() tells.
    static constexpr std::size_t unknownKept = SIZE_MAX;
    [[nodiscard]] std::size_t keptEntries() const noexcept { return kept_; }

    // The number of the first b listed entries that are candidates, after
    // insertAll: what keptEntries() gives where no id repeats in the list.
    [[nodiscard]] std::size_t countKept(std::size_t b) const noexcept
    {
        // The buffer's layout read once: each of marks() and slotIndices()
        // reads the size back from the buffer.
        const SlotMark* const marks = memory_.marks();
        const std::uint32_t* const slotOf = memory_.slotIndices();
        std::size_t kept = 0;
        for (std::size_t j = 0; j < b; ++j) {
            kept += (static_cast<unsigned>(marks[slotOf[j]]) & candidateMark) >> 1U;
        }
        return kept;
    }

    // Compacts entries[0, b), the list that insertAll was given, in place: the
    // entries that are candidates stay, in order; returns their number. With
    // keepRemoved, the others go in order to removed, which has room for b.
    template <bool keepRemoved>
    std::size_t compact(Id* entries, std::size_t b, Id* removed) noexcept
    {
        if (bits_ >= prefetchFromBits) {
            return compactEntries<keepRemoved, true>(
                entries, b, removed, memory_.marks(), memory_.slotIndices());
        }
        return compactEntries<keepRemoved, false>(
            entries, b, removed, memory_.marks(), memory_.slotIndices());
    }

    // Hashes with this key instead of the process's, so that a test can try
    // many keys in one process. The key must outlive the table's use of it.
    void useKey(const HashKey& key) noexcept { key_ = &key; }

    // Makes every update's candidate pass the one given, or, with chosen, the
    // one the previous update calls for (for tests and the benchmark).
    void forcePasses(ProbePasses passes) noexcept { forced_ = passes; }

private:
    // The table as one update probes it, in locals (table_probe.hpp).
    template <SlotHash hash, bool rotates = false>
    using Probe = TableProbe<Key, hash, rotates>;

    // Where the passes prefetch slots ahead (prefetchDistance, in
    // table_probe.hpp): in tables too large for the cache. Smaller tables are
    // read without, as ids in runs read neighbouring slots anyway.
    // - The identity prefetches from 2^16 slots.
    // - The keyed hash, which places every id at random, from 2^18: below,
    //   the table stays in the second cache level, and prefetching cost a
    //   fifth at 20,000; above, it took a quarter to a third off at 256,000.
    // - The folded hash never: it keeps a run's ids in neighbouring slots,
    //   and prefetching took up to 1.6 times as long on runs far apart.
    static constexpr unsigned prefetchFromBits = 16; // 256 KiB of 32-bit ids
    // Tables of up to 1,024 slots (updates of up to 512 ids) are asked for
    // whole at the start of an update: 64 cache lines of 32-bit ids.
    static constexpr unsigned wholeTablePrefetchBits = 10;
    static constexpr unsigned keyedPrefetchFromBits = 18;
    // The candidate pass is branch-free after an update in which the new
    // candidates and the found ones were each at least this fraction of
    // them (1 / 4), unless it looked like the one before (choosePasses()).
    static constexpr std::size_t branchFreeShare = 4;

    // Chooses the next update's candidate pass from this one's: of its c
    // candidates `count` were new, and its probes read `probes` slots past
    // their home slots. Branch-free where both outcomes were common, for
    // ids a register holds (a larger id would be copied for every
    // candidate), unless the update looks like the one before, as many new
    // candidates and as many slots read: where an update repeats, or its
    // ids move together, the processor learns the branches, even of updates
    // of 256,000 ids whose outcomes come in runs. Where one outcome is rare,
    // as in a game's frames, the branch predicts it. There the branching
    // pass costs less than the values: the branch-free one took up to twice
    // its time. The signature costs nothing, as both passes count their
    // probes alike: reading back which candidates were new cost a game's
    // small auras a tenth of their time.
    void choosePasses(std::size_t c, std::size_t count, std::uint64_t probes) noexcept
    {
        const std::size_t minority = count < c - count ? count : c - count;
        branchFree_ = false;
        if (sizeof(Id) > 8 || minority * branchFreeShare < c || c == 0) {
            return;
        }
        const auto signature = static_cast<std::uint32_t>(
            ((std::uint64_t {count} << 32U) ^ probes) * 0x9E3779B97F4A7C15U >> 32U);
        branchFree_ = signature != signature_;
        signature_ = signature;
    }

    template <SlotHash hash, bool rotates = false>
    bool insertPasses(const Id* list, std::size_t b, const Id* candidates, std::size_t c,
        Id* stageTo, bool branchFree, std::uint64_t budget, std::uint64_t& probes,
        std::size_t& staged) noexcept
    {
        if constexpr (hash == SlotHash::keyed) {
            const HashKey& key = key_ != nullptr ? *key_ : secretKey();
            multiplier_ = key.multiplier;
            increment_ = key.increment;
        }
        const Probe<hash, rotates> probe {memory_.keys(), memory_.marks(),
            (std::size_t {1} << bits_) - 1, bits_, multiplier_, increment_, rotation_};
        if constexpr (hash != SlotHash::folded) {
            if (bits_ >= (hash == SlotHash::keyed ? keyedPrefetchFromBits : prefetchFromBits)) {
                return branchFree ? insertPasses<hash, rotates, true, true>(
                           probe, list, b, candidates, c, stageTo, budget, probes, staged)
                                  : insertPasses<hash, rotates, true, false>(probe, list, b,
                                      candidates, c, stageTo, budget, probes, staged);
            }
        }
        return branchFree ? insertPasses<hash, rotates, false, true>(
                   probe, list, b, candidates, c, stageTo, budget, probes, staged)
                          : insertPasses<hash, rotates, false, false>(
                              probe, list, b, candidates, c, stageTo, budget, probes, staged);
    }

    template <SlotHash hash, bool rotates, bool prefetch, bool branchFree>
    bool insertPasses(const Probe<hash, rotates>& tableProbe, const Id* list, std::size_t b,
        const Id* candidates, std::size_t c, Id* stageTo, std::uint64_t budget,
        std::uint64_t& probeCount, std::size_t& staged) noexcept
    {
        // A copy of its own, which no store to an id can alias.
        const Probe<hash, rotates> probe = tableProbe;
        std::uint32_t* const slotOf = memory_.slotIndices();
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
            if constexpr (branchFree) {
                const unsigned held
                    = probe.claimCandidate(IdKey<Id>::of(candidates[i]), probes, budget, end);
                // Written whether new or not: count <= i < c, within
                // stageTo's room, and the next new id writes over it.
                storeId(out + count, id);
                auto isNew = static_cast<std::uint32_t>(held == 0);
                auto isListed = static_cast<std::size_t>(held == static_cast<unsigned>(listedMark));
                ATTACK_BOOST_KEEP_VALUE(isNew);
                ATTACK_BOOST_KEEP_VALUE(isListed);
                count += isNew;
                found += isListed;
            } else {
                probe.template findOrClaim<true>(
                    IdKey<Id>::of(candidates[i]), probes, budget, end, claimed, found);
                if (claimed) {
                    storeId(out + count++, id);
                }
            }
        }
        probeCount = probes;
        staged = count;
        // Each listed slot found is one entry that stays, if no id repeats.
        kept_ = claims == b ? found : unknownKept;
        return probes <= budget;
    }

    // The slots' ids, their marks, then half as many ids: the slot
    // of each listed entry, an index below 2^31, then the staged new ids.
    TableMemory<Key, Id, Mark, Allocator> memory_;
    const HashKey* key_ = nullptr; // the process's secret key unless a test sets one
    std::uint64_t multiplier_ = 0;
    std::uint64_t increment_ = 0;
    std::size_t kept_ = 0; // keptEntries()
    unsigned bits_ = 0;
    unsigned updatesSinceEscalation_ = 0;
    unsigned rotation_ = 0; // of the ids, for the identity, in this update
    // The count of new candidates and of probes of the last update whose
    // outcomes were mixed, in one word (choosePasses()).
    std::uint32_t signature_ = 0;
    SlotHash hash_ = SlotHash::identity;
    bool branchFree_ = false; // the candidate pass the next update chooses
    ProbePasses forced_ = ProbePasses::chosen;
};

using FlatTable = BasicFlatTable<std::int32_t, std::allocator<std::int32_t>>;

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
