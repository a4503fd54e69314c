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

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <initializer_list>

// The platform's own generator, which costs a translation unit far less than
// <random>: getrandom on Linux, arc4random_buf on Apple platforms and the
// BSDs, RtlGenRandom on Windows; std::random_device only where none of them
// is.
#if defined(__linux__) && defined(__has_include)
#if __has_include(<sys/random.h>)
#include <sys/random.h>
#define ATTACK_BOOST_GETRANDOM 1
#endif
#endif
#if defined(ATTACK_BOOST_GETRANDOM)
#include <cerrno>
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)    \
    || defined(__DragonFly__)
#include <cstdlib>
#define ATTACK_BOOST_ARC4RANDOM 1
#elif defined(_WIN32)
// RtlGenRandom, which advapi32 exports as SystemFunction036 and the C
// runtime's rand_s calls, declared as <ntsecapi.h> declares it. Called
// directly, advapi32 is loaded with the program; through rand_s it was loaded
// at the first draw, inside the first update that hashes (5 to 7 ms under
// Wine). MinGW-w64 links advapi32 by default; MSVC is asked to here.
extern "C" unsigned char __stdcall SystemFunction036(void* buffer, unsigned long length);
#if defined(_MSC_VER)
#pragma comment(lib, "advapi32.lib")
#endif
#define ATTACK_BOOST_RTLGENRANDOM 1
#else
#include <random>
#endif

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

// Fills out with bytes from the platform's generator; false if it failed.
inline bool platformRandom(unsigned char* out, std::size_t bytes) noexcept
{
#if defined(ATTACK_BOOST_GETRANDOM)
    while (bytes > 0) {
        const auto got = getrandom(out, bytes, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        out += got;
        bytes -= static_cast<std::size_t>(got);
    }
    return true;
#elif defined(ATTACK_BOOST_ARC4RANDOM)
    arc4random_buf(out, bytes);
    return true;
#elif defined(ATTACK_BOOST_RTLGENRANDOM)
    return SystemFunction036(out, static_cast<unsigned long>(bytes)) != 0;
#else
#if ATTACK_BOOST_EXCEPTIONS
    try {
#endif
        std::random_device device;
        for (std::size_t i = 0; i < bytes; ++i) {
            out[i] = static_cast<unsigned char>(device());
        }
        return true;
#if ATTACK_BOOST_EXCEPTIONS
    } catch (...) {
        return false;
    }
#endif
#endif
}

// The clock, to mix in: not secret, but new in every run. The wall clock in
// nanoseconds where the C library has timespec_get; on Windows, where
// MinGW-w64's runtime lacks it, the calendar time in seconds and the
// processor time in its own ticks, both from C89.
inline std::uint64_t clockNoise() noexcept
{
#if defined(TIME_UTC) && !defined(_WIN32)
    std::timespec now {};
    std::timespec_get(&now, TIME_UTC);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000U
        + static_cast<std::uint64_t>(now.tv_nsec);
#else
    return mix64(static_cast<std::uint64_t>(std::time(nullptr)))
        ^ static_cast<std::uint64_t>(std::clock());
#endif
}

// Drawn from the platform's generator. The clock and an address (randomized
// by the loader) are mixed in as well, so that a platform whose generator
// fails or is deterministic still gets a different key in every run.
inline HashKey drawHashKey() noexcept
{
    HashKey key {};
    // Should the generator fail, the key rests on the clock and the address
    // alone.
    static_cast<void>(platformRandom(reinterpret_cast<unsigned char*>(&key), sizeof key));
    const auto address = reinterpret_cast<std::uintptr_t>(&key);
    std::uint64_t state = address; // as wide as std::uintptr_t, or wider
    state ^= clockNoise();
    for (std::uint64_t* word : {&key.multiplier, &key.increment, &key.sampling}) {
        state = mix64(state ^ *word);
        *word = state;
    }
    return key;
}

// Secret per process: drawn on first use, never a constant in the code, so that
// reading this file does not tell anyone which ids collide. Being in the
// inline namespace of the build setting, each setting linked into a program
// draws its own.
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
    thread_local const auto address = reinterpret_cast<std::uintptr_t>(&calls);
    thread_local const std::uint64_t thread = mix64(std::uint64_t {address} ^ clockNoise());
    return mix64(secretKey().sampling ^ thread ^ ++calls);
}

// The keyed mix of an id of 32 or 64 bits by a key's two words: the id,
// xored with one word, times the other (forced odd), its high half folded
// into the low by xor, times a fixed odd constant. The sets take its high
// half, the flat table its top bits (table/slot_hash.hpp). Two
// multiplications keep structured ids (runs, progressions, multiples of a
// bucket count) apart under every key tried: one multiplication alone,
// folded or not, piled them together under about one key in two hundred,
// and in one CI run walked a keyed set's crafted ids 6.6 nodes an
// operation, where the sets are built for at most 4.
constexpr std::uint64_t keyedMix(
    std::uint64_t x, std::uint64_t multiplier, std::uint64_t increment) noexcept
{
    std::uint64_t h = (x ^ increment) * (multiplier | 1U);
    h ^= h >> 32U;
    return h * 0x9E3779B97F4A7C15U;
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

    // The high half of the keyed mix (keyedMix()).
    std::size_t operator()(std::int32_t id) const noexcept
    {
        const std::uint64_t x = static_cast<std::uint32_t>(id);
        return narrowTo<std::size_t>(keyedMix(x, multiplier_, increment_) >> 32U);
    }

private:
    std::uint64_t multiplier_;
    std::uint64_t increment_;
};

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
