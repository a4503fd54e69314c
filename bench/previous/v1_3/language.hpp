// What the copies of release 1.3.1's FrameUpdater headers take from the
// library's language.hpp, in their own namespace, so that they keep compiling
// unchanged whatever today's headers become.
#pragma once

#include <cstdlib>
#include <new>

#if defined(__cpp_exceptions)
#define ATTACK_BOOST_V1_3_EXCEPTIONS 1
#else
#define ATTACK_BOOST_V1_3_EXCEPTIONS 0
#endif

namespace attack_boost_v1_3::detail {

template <class To, class From>
constexpr To narrowTo(From value) noexcept
{
    return static_cast<To>(value);
}

[[noreturn]] inline void throwBadAlloc()
{
#if ATTACK_BOOST_V1_3_EXCEPTIONS
    throw std::bad_alloc();
#else
    std::abort();
#endif
}

} // namespace attack_boost_v1_3::detail
