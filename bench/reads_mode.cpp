// compare reads: FrameUpdater on random ids against independent random reads
// of a table of its size, and the memory work alone of such an update.
#include "frame_jobs.hpp"
#include "modes.hpp"
#include "shapes.hpp"
#include "timing.hpp"

#include <membership/detail/table/flat_table.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace compare;

// B + C independent random reads of a table of FrameUpdater's size, the loads
// summed so that the processor may overlap them all, and the same list copy.
// Then, against it, the memory work alone of such an update: what any table
// of that layout must touch, with no hash, probe, comparison or branch.
void compare::readsMode(int rounds)
{
    constexpr std::int32_t n = 256000;
    const shapes::Input input = shapes::random(n);
    const std::size_t b = input.list.size();
    const std::size_t operations = b + input.candidates.size();
    std::size_t slots = 16;
    while (slots < 2 * operations) {
        slots *= 2;
    }
    // The table's ids: 4 bytes a slot (its marks, a byte a slot, are left out).
    std::vector<std::uint32_t> table(slots, 1);
    std::mt19937 engine(3);
    std::uniform_int_distribution<std::size_t> pick(0, slots - 1);
    std::vector<std::uint32_t> reads(operations);
    for (std::uint32_t& read : reads) {
        read = static_cast<std::uint32_t>(pick(engine));
    }
    std::vector<std::uint32_t> consecutive(operations);
    for (std::size_t k = 0; k < operations; ++k) {
        consecutive[k] = static_cast<std::uint32_t>(k % b);
    }
    shapes::Ids list;
    list.reserve(operations);
    const auto timed = [&](int updates, auto&& update) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < updates; ++i) {
            list.assign(input.list.begin(), input.list.end());
            sink = update() + list.size();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto readLoop = [&](int updates) {
        return timed(updates, [&] {
            std::uint64_t sum = 0;
            for (const std::uint32_t read : reads) {
                sum += table[read];
            }
            return static_cast<std::size_t>(sum);
        });
    };
    Kept<frame_jobs::FrameJob<true>> updater;
    const auto update = [&](int updates) { return updater.secondsFor(input, updates); };
    print("random N = 256000 / B + C random reads", alternate(update, readLoop, rounds));

    // The memory work of an update at the given slots, with 2^shift marks to a
    // byte: the marks cleared; for each operation, in order, the slot's id and
    // mark written (prefetched ahead, as FrameUpdater does), the listed
    // entries' slots kept; then each listed entry's mark read.
    std::vector<unsigned char> marks(slots);
    std::vector<std::uint32_t> slotOf(b);
    const auto work = [&](const std::vector<std::uint32_t>& at, unsigned shift) {
        return [&, shift](int updates) {
            return timed(updates, [&] {
                std::memset(marks.data(), 0, marks.size() >> shift);
                const unsigned within = (1U << shift) - 1;
                const unsigned bitsPerMark = 8U >> shift;
                for (std::size_t k = 0; k < operations; ++k) {
                    if (k + 64 < operations) {
                        ATTACK_BOOST_PREFETCH(table.data() + at[k + 64]);
                        ATTACK_BOOST_PREFETCH(marks.data() + (at[k + 64] >> shift));
                    }
                    const std::uint32_t slot = at[k];
                    table[slot] += 1;
                    unsigned char& mark = marks[slot >> shift];
                    mark = static_cast<unsigned char>(
                        mark | (1U << ((slot & within) * bitsPerMark)));
                    if (k < b) {
                        slotOf[k] = slot;
                    }
                }
                std::size_t kept = 0;
                for (const std::uint32_t slot : slotOf) {
                    kept += (static_cast<unsigned>(marks[slot >> shift])
                                >> ((slot & within) * bitsPerMark))
                        & 1U;
                }
                return kept;
            });
        };
    };
    const auto byteMarks = work(reads, 0);
    print("its memory work alone / random reads", alternate(byteMarks, readLoop, rounds));
    print("FrameUpdater / its memory work alone", alternate(update, byteMarks, rounds));
    print("the same, marks 2 bits a slot / a byte", alternate(work(reads, 2), byteMarks, rounds));

    // One cache line for the ids and marks of 12 slots, so that each
    // operation touches one line; as many lines as the ids take, of which each
    // operation uses 8 slots.
    struct alignas(64) Line {
        std::array<std::uint32_t, 12> ids;
        std::array<unsigned char, 12> marks;
    };
    std::vector<Line> lines(slots / 16);
    const std::size_t lineMask = lines.size() - 1;
    const auto oneLine = [&](int updates) {
        return timed(updates, [&] {
            for (Line& line : lines) {
                line.marks.fill(0);
            }
            for (std::size_t k = 0; k < operations; ++k) {
                if (k + 64 < operations) {
                    ATTACK_BOOST_PREFETCH(&lines[(reads[k + 64] >> 3U) & lineMask]);
                }
                Line& line = lines[(reads[k] >> 3U) & lineMask];
                const std::uint32_t at = reads[k] & 7U;
                line.ids[at] += 1;
                line.marks[at] = 1;
                if (k < b) {
                    slotOf[k] = reads[k];
                }
            }
            std::size_t kept = 0;
            for (const std::uint32_t slot : slotOf) {
                kept += lines[(slot >> 3U) & lineMask].marks[slot & 7U];
            }
            return kept;
        });
    };
    print("the same, one line a slot / a byte", alternate(oneLine, byteMarks, rounds));
    print("the same, on the list's slots in order / at random",
        alternate(work(consecutive, 0), byteMarks, rounds));
}
