// The flat table's memory (flat_table.hpp): one buffer from the caller's
// allocator that holds the slots' ids, a byte of marks for each slot, the
// slot of each listed entry and the staged new ids, laid out so that its size
// alone says how many slots it has. It grows in one allocation and keeps its
// memory from update to update.
#pragma once

#include "../language.hpp"
#include "../scratch_array.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// The buffer of a table of Key slots for ids of type Id, with a Mark (a byte)
// per slot, from Allocator (rebound).
template <class Key, class Id, class Mark, class Allocator>
class TableMemory {
    using Word = std::uint64_t; // the buffer's unit

public:
    TableMemory() = default;
    explicit TableMemory(const Allocator& allocator) noexcept
        : memory_(allocator)
    {
    }

    // Room for updates of at most `listed` entries and `candidates` ids; returns
    // the table's index bits for them. Either succeeds or throws
    // std::bad_alloc with the buffer as it was.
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
        // A 32-bit size_t wraps in wordsFor() long before 2^31 slots.
        if (slots > (SIZE_MAX - gap - 1) / thirtySecondsPerSlot) {
            throwBadAlloc("a table larger than memory");
        }
        if (slots > slotCount()) {
            memory_.reserveExactly(wordsFor(slots));
        }
        return bits;
    }

    void release() noexcept { memory_.release(); }

    [[nodiscard]] std::size_t retainedBytes() const noexcept
    {
        return memory_.capacity() * sizeof(Word);
    }

    [[nodiscard]] Allocator allocator() const noexcept { return Allocator(memory_.allocator()); }

    // Where the passes stage the new ids of an update of b listed entries:
    // after the slots of the listed ones, aligned for Id.
    [[nodiscard]] Id* staging(std::size_t b) const noexcept
    {
        auto* const after = reinterpret_cast<unsigned char*>(slotIndices() + b);
        const std::uintptr_t padding
            = (std::uintptr_t {0} - reinterpret_cast<std::uintptr_t>(after)) & (alignof(Id) - 1);
        return reinterpret_cast<Id*>(after + padding);
    }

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

    // Empties a table of 2^bits slots: a byte of marks for each.
    void clearMarks(unsigned bits) const noexcept
    {
        std::memset(static_cast<void*>(marks()), 0, std::size_t {1} << bits);
    }

private:
    // The largest number of ids for a table of `slots` slots: half.
    static constexpr std::size_t maxIds(std::size_t slots) noexcept { return slots / 2; }

    // The buffer, in words: the slots' ids; a gap of one cache line; a byte of
    // marks for each slot; room for maxIds(slots) entries of `entryBytes`
    // each (each listed entry's slot, 4 bytes, then the staged ids, which
    // together are at most maxIds), and a word for the staged ids'
    // alignment. In 32nds of a word per slot, 4 sizeof(Key) + 4 + 2
    // entryBytes, so that slotCount() can read the size back: 28 for 32-bit
    // ids, 7 bytes a slot; 52 for 64-bit ones, 13 bytes. The keys and the
    // marks are whole words for the 16 slots of the smallest table and up.
    static constexpr std::size_t entryBytes = sizeof(Id) > 4 ? sizeof(Id) : 4;
    static constexpr std::size_t thirtySecondsPerSlot = 4 * sizeof(Key) + 4 + 2 * entryBytes;
    static constexpr std::size_t wordsFor(std::size_t slots) noexcept
    {
        return slots * thirtySecondsPerSlot / 32 + gap + 1;
    }

    // The marks start a cache line after the slots' ids: right after them, a
    // power of two of bytes apart, the stores to one and the loads from the
    // other met at addresses equal modulo 4 KiB, which the processor takes for
    // a dependence: that cost 10% of an update of 2,000 ids here.
    static constexpr std::size_t gap = 64 / sizeof(Word);

    ScratchArray<Word, Allocator> memory_;
};

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
