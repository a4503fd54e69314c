// What the membership headers ask of the compiler, checked in one place: C++17
// or later, with or without exceptions (many engines build without them).
#pragma once

#if (defined(_MSVC_LANG) && _MSVC_LANG < 201703L) || (!defined(_MSVC_LANG) && __cplusplus < 201703L)
#error                                                                                             \
    "The attack_boost membership headers need C++17 or later: compile with -std=c++17 (or /std:c++17)."
#endif

#include <cstdlib>
#include <new>

#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
#define ATTACK_BOOST_EXCEPTIONS 1
#else
#define ATTACK_BOOST_EXCEPTIONS 0
#endif

#if defined(_MSC_VER) && !defined(__clang__)
#define ATTACK_BOOST_NOINLINE __declspec(noinline)
#else
#define ATTACK_BOOST_NOINLINE __attribute__((noinline))
#endif

namespace attack_boost::detail {

// Without exceptions an allocation failure ends the program, as it does in
// the standard containers there.
[[noreturn]] inline void throwBadAlloc()
{
#if ATTACK_BOOST_EXCEPTIONS
    throw std::bad_alloc();
#else
    std::abort();
#endif
}

} // namespace attack_boost::detail
