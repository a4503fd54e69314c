// The version macros against the CMake project version, which the build
// passes in: a mismatch fails to compile.
#include <membership/version.hpp>

static_assert(ATTACK_BOOST_VERSION_MAJOR == PROJECT_VERSION_MAJOR, "major version differs");
static_assert(ATTACK_BOOST_VERSION_MINOR == PROJECT_VERSION_MINOR, "minor version differs");
static_assert(ATTACK_BOOST_VERSION_PATCH == PROJECT_VERSION_PATCH, "patch version differs");
static_assert(ATTACK_BOOST_VERSION
        == PROJECT_VERSION_MAJOR * 10000 + PROJECT_VERSION_MINOR * 100 + PROJECT_VERSION_PATCH,
    "ATTACK_BOOST_VERSION is not MAJOR * 10000 + MINOR * 100 + PATCH");

int main() { return 0; }
