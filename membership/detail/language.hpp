// What the membership headers ask of the compiler, checked in one place: C++17
// or later, with or without exceptions (many engines build without them), and
// what a failure does without them (ATTACK_BOOST_ON_FAILURE); whether the
// engines are compiled in a library (ATTACK_BOOST_COMPILED_LIB); and the few
// compiler built-ins, each with a portable fallback.
#pragma once

// Below C++17 the build stops here with one error: #error would let the
// compiler go on, and bury the message under the errors of the code below and
// of the program's own. A missing include is fatal in every compiler, and its
// name is the message.
#if (defined(_MSVC_LANG) && _MSVC_LANG < 201703L) || (!defined(_MSVC_LANG) && __cplusplus < 201703L)
#include "The attack_boost membership headers need C++17 or later, compile with -std=c++17 or /std:c++17"
#endif

#include "../version.hpp"

#include <cstdint>
#include <new>

#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
#define ATTACK_BOOST_EXCEPTIONS 1
#else
#define ATTACK_BOOST_EXCEPTIONS 0
// Only without exceptions: <cstdio> and <cstdlib> are large headers.
#include <cstdio>
#include <cstdlib>
#endif

// Built without exceptions, a failure that would throw std::bad_alloc (an
// allocation size past what the memory can hold, a reserve() larger than any
// list) calls ATTACK_BOOST_ON_FAILURE(message) instead, message a C string
// that names it. A game defines it before it includes these headers,
// the same in every translation unit (in its build's flags, say), to log the
// failure, break into its debugger or write a crash report. It must not
// return; if it does, the program aborts. By default it writes
// "attack_boost: " and the message on a line of its own to stderr, and aborts.
#if !ATTACK_BOOST_EXCEPTIONS && !defined(ATTACK_BOOST_ON_FAILURE)
#define ATTACK_BOOST_ON_FAILURE(message) std::fprintf(stderr, "attack_boost: %s\n", message)
#endif

// Asks for the cache line of an address, to be written soon.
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

// Keeps a computed value a value: g++ turns a comparison whose result
// picks an address or a store back into a branch, which mispredicts where
// the outcome follows no pattern. Elsewhere a no-op.
#if defined(__GNUC__)
#define ATTACK_BOOST_KEEP_VALUE(variable) __asm__("" : "+r"(variable))
#else
#define ATTACK_BOOST_KEEP_VALUE(variable) static_cast<void>(variable)
#endif

// Unrolls the loop that follows `count` times: for the compaction's groups,
// whose fixed-count loops g++ keeps as loops at -O2. Elsewhere a no-op.
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 8)
#define ATTACK_BOOST_PRAGMA(text) _Pragma(#text)
#define ATTACK_BOOST_UNROLL(count) ATTACK_BOOST_PRAGMA(GCC unroll count)
#else
#define ATTACK_BOOST_UNROLL(count)
#endif

// Inlined wherever it is called: for the small functions of the passes' inner
// loops, which the compiler's inliner may otherwise leave as calls once their
// callers are large (g++ 12 did, for the scan's look-up, at twice the cost of
// an update of 64 ids).
#if defined(_MSC_VER) && !defined(__clang__)
#define ATTACK_BOOST_ALWAYS_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#define ATTACK_BOOST_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define ATTACK_BOOST_ALWAYS_INLINE inline
#endif

#if defined(_MSC_VER) && !defined(__clang__)
#define ATTACK_BOOST_NOINLINE __declspec(noinline)
#elif defined(__GNUC__) || defined(__clang__)
#define ATTACK_BOOST_NOINLINE __attribute__((noinline))
#else
#define ATTACK_BOOST_NOINLINE
#endif

// Everything whose code depends on the exception setting lives in an inline
// namespace named after that setting and the release (v1_9_exceptions,
// v1_9_no_exceptions). A game may link translation units built with and
// without -fno-exceptions, or against two releases; with one name for all,
// the linker would keep one copy of each inline function, and code built to
// throw could run a body built without cleanups. Named apart, each keeps its
// own. Built with ATTACK_BOOST_COMPILED_LIB, whose faces call into the
// library, the name says so too (v1_9_exceptions_compiled).
#if ATTACK_BOOST_EXCEPTIONS && defined(ATTACK_BOOST_COMPILED_LIB)
#define ATTACK_BOOST_ABI_SETTING exceptions_compiled
#elif ATTACK_BOOST_EXCEPTIONS
#define ATTACK_BOOST_ABI_SETTING exceptions
#elif defined(ATTACK_BOOST_COMPILED_LIB)
#define ATTACK_BOOST_ABI_SETTING no_exceptions_compiled
#else
#define ATTACK_BOOST_ABI_SETTING no_exceptions
#endif
#define ATTACK_BOOST_ABI_NAME_(major, minor, setting) v##major##_##minor##_##setting
#define ATTACK_BOOST_ABI_NAME(major, minor, setting) ATTACK_BOOST_ABI_NAME_(major, minor, setting)
#define ATTACK_BOOST_ABI                                                                           \
    ATTACK_BOOST_ABI_NAME(                                                                         \
        ATTACK_BOOST_VERSION_MAJOR, ATTACK_BOOST_VERSION_MINOR, ATTACK_BOOST_ABI_SETTING)

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// Whether this build calls the library's compiled updates (compiled.hpp).
#if defined(ATTACK_BOOST_COMPILED_LIB)
inline constexpr bool compiledLibrary = true;
#else
inline constexpr bool compiledLibrary = false;
#endif

// An integer conversion that narrows on some platforms and is none at all on
// others (std::uint64_t to std::size_t: 32 bits against 64), where a cast
// would be useless; the caller knows that the value fits.
template <class To, class From>
constexpr To narrowTo(From value) noexcept
{
    return static_cast<To>(value);
}

// The number of trailing zero bits of a nonzero value.
constexpr unsigned countTrailingZeros(std::uint32_t value) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctz(value));
#else
    unsigned zeros = 0;
    for (; (value & 1U) == 0; value >>= 1U) {
        ++zeros;
    }
    return zeros;
#endif
}

constexpr unsigned countTrailingZeros(std::uint64_t value) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctzll(value));
#else
    const auto low = static_cast<std::uint32_t>(value);
    return low != 0 ? countTrailingZeros(low)
                    : 32U + countTrailingZeros(static_cast<std::uint32_t>(value >> 32U));
#endif
}

// A failure that the update cannot recover from: std::bad_alloc, or, built
// without exceptions, ATTACK_BOOST_ON_FAILURE with the message, and then the
// end of the program.
[[noreturn]] inline void throwBadAlloc([[maybe_unused]] const char* message)
{
#if ATTACK_BOOST_EXCEPTIONS
    throw std::bad_alloc();
#else
    ATTACK_BOOST_ON_FAILURE(message);
    std::abort();
#endif
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
