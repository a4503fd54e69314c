// Id layouts that games produce, for the benchmark: the k-th unit's id under
// each, and an update of N listed ids and N candidates over them, half of the
// list kept and as many new, with the candidates in list order or in an order
// unrelated to the list's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace layouts {

using Ids = std::vector<std::int32_t>;

struct Layout {
    std::string name;
    std::int32_t (*id)(std::uint32_t k);
};

// splitmix64's finalizer, for ids with no pattern.
inline std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15U;
    x = (x ^ (x >> 30U)) * 0xBF58476D1CE4E5B9U;
    x = (x ^ (x >> 27U)) * 0x94D049BB133111EBU;
    return x ^ (x >> 31U);
}

inline std::int32_t asId(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

inline const std::vector<Layout>& all()
{
    static const std::vector<Layout> list {
        {"dense runs", [](std::uint32_t k) { return asId(k + 1000U); }},
        {"aligned: multiples of 16", [](std::uint32_t k) { return asId(k * 16U); }},
        {"tag bits: 16 k + 5", [](std::uint32_t k) { return asId((k << 4U) | 5U); }},
        {"handles, generation 0 in the low 8 bits", [](std::uint32_t k) { return asId(k << 8U); }},
        {"handles, generation 0-2 in the low 8 bits",
            [](std::uint32_t k) { return asId((k << 8U) | (k * 7U % 3U)); }},
        {"handles, generation 0-4 in the high 8 bits",
            [](std::uint32_t k) { return asId(((k * 7U % 5U) << 24U) | k); }},
        {"runs of 64 ids, 2^16 apart",
            [](std::uint32_t k) { return asId(((k / 64U) << 16U) | (k % 64U)); }},
        {"4 ranges 2^26 apart, interleaved",
            [](std::uint32_t k) { return asId(((k % 4U) << 26U) + k / 4U); }},
        {"random 32-bit ids",
            [](std::uint32_t k) { return asId(static_cast<std::uint32_t>(mix(k))); }},
    };
    return list;
}

template <class Id>
struct BasicInput {
    std::vector<Id> list;
    std::vector<Id> candidates;
};
using Input = BasicInput<std::int32_t>;

// n listed units; the candidates are every other listed one and n / 2 new
// units, in list order or shuffled.
inline Input update(const Layout& layout, std::uint32_t n, bool shuffled)
{
    Input input;
    for (std::uint32_t k = 0; k < n; ++k) {
        input.list.push_back(layout.id(k));
    }
    for (std::uint32_t k = 0; k < n; k += 2) {
        input.candidates.push_back(input.list[k]);
    }
    for (std::uint32_t k = n; input.candidates.size() < n; ++k) {
        input.candidates.push_back(layout.id(k));
    }
    if (shuffled) {
        std::mt19937 engine(5);
        std::shuffle(input.candidates.begin(), input.candidates.end(), engine);
    }
    return input;
}

} // namespace layouts
