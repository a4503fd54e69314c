// The library's version, for code that must tell releases apart. The CMake
// project version is the same (a test holds them together).
#pragma once

#define ATTACK_BOOST_VERSION_MAJOR 1
#define ATTACK_BOOST_VERSION_MINOR 9
#define ATTACK_BOOST_VERSION_PATCH 0

// MAJOR * 10000 + MINOR * 100 + PATCH: 10900 for 1.9.0.
#define ATTACK_BOOST_VERSION                                                                       \
    (ATTACK_BOOST_VERSION_MAJOR * 10000 + ATTACK_BOOST_VERSION_MINOR * 100                         \
        + ATTACK_BOOST_VERSION_PATCH)
