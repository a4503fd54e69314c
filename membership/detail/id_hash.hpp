// The keyed hash of the hash-based updater's sets under attack, and its
// secret key.
//
// The sets hash ids with std::hash<std::int32_t> as long as they can. In
// libstdc++ and libc++ that is the identity: the clustered ids that games hand
// out land in neighbouring buckets, and no arithmetic is spent on them. (MSVC's
// library hashes ints with FNV-1a, which spreads them, but is no more secret.)
// Ids chosen to share a bucket defeat either, so a set that walks long chains
// is rebuilt with the keyed hash
// (chain_watch.hpp): h(x) = (a * x + b) mod 2^64, shifted right by 32, for the
// 32 bits of x. With a and b uniform and unknown to whoever picks the ids,
// this multiply-add-shift family is strongly universal onto 32 bits: any two
// ids share a bucket with probability about 1 / bucket count, whatever the ids.
#pragma once

#include "language.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// splitmix64's finalizer: spreads every input bit over all output bits.
constexpr std::uint64_t mix64(std::uint64_t x) noexcept
{
    x += 0x9E3779B97F4A7C15U;
    x = (x ^ (x >> 30U)) * 0xBF58476D1CE4E5B9U;
    x = (x ^ (x >> 27U)) * 0x94D049BB133111EBU;
    return x ^ (x >> 31U);
}

struct HashKey {
    std::uint64_t multiplier;
    std::uint64_t increment;
    std::uint64_t sampling; // seeds where the chain watch looks
};

// Drawn from std::random_device. The clock and an address (randomized by the
// loader) are mixed in as well, so that a platform whose random_device is
// deterministic still gets a different key in every run.
inline HashKey drawHashKey()
{
    std::random_device device;
    std::uint64_t state
        = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&device));
    const auto draw = [&device, &state] {
        const std::uint64_t high = device();
        const std::uint64_t low = device();
        state = mix64(state ^ (high << 32U) ^ low);
        return state;
    };
    const std::uint64_t multiplier = draw();
    const std::uint64_t increment = draw();
    return {multiplier, increment, draw()};
}

// Secret per process: drawn on first use, never a constant in the code, so that
// reading this file does not tell anyone which ids collide.
inline const HashKey& secretKey()
{
    static const HashKey key = drawHashKey();
    return key;
}

// A fresh seed for each watched update, so that where the watch looks differs
// from call to call, from thread to thread and from run to run. Each thread
// starts from its own point: the address of its own counter and the time it
// first hashed are mixed in.
inline std::uint64_t nextSamplingSeed()
{
    thread_local std::uint64_t calls = 0;
    thread_local const std::uint64_t thread = mix64(
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&calls))
        ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return mix64(secretKey().sampling ^ thread ^ ++calls);
}

// The keyed hash. (The identity is std::hash<std::int32_t> itself, so the
// identity-hash sets are the standard set as it comes.)
class KeyedIdHash {
public:
    explicit KeyedIdHash(const HashKey& key) noexcept
        : multiplier_(key.multiplier)
        , increment_(key.increment)
    {
    }

    std::size_t operator()(std::int32_t id) const noexcept
    {
        const std::uint64_t x = static_cast<std::uint32_t>(id);
        return static_cast<std::size_t>((multiplier_ * x + increment_) >> 32U);
    }

private:
    std::uint64_t multiplier_;
    std::uint64_t increment_;
};

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
