// release_jobs.hpp's table of releases: which were built (a definition
// RELEASE_BUILT_<name> for each, in the header that bench/CMakeLists.txt
// writes) and the calls into each one's translation unit.
#include "release_jobs.hpp"

#include <release_jobs_built.hpp>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace release_jobs {

#ifdef RELEASE_BUILT_r1_0_0
namespace r1_0_0 {
// Defined in the translation unit compiled with RELEASE_JOB_NAMESPACE set to r1_0_0, so the
// namespace here must match that macro's value or the link fails.
void freshUpdate(Ids& list, const Ids& candidates);
}
#endif
#ifdef RELEASE_BUILT_r1_1_0
namespace r1_1_0 {
void freshUpdate(Ids& list, const Ids& candidates);
}
#endif
#ifdef RELEASE_BUILT_r1_3_1
namespace r1_3_1 {
std::unique_ptr<KeptFrame> keptFrame(bool report);
}
#endif
#ifdef RELEASE_BUILT_r1_7_0
namespace r1_7_0 {
std::unique_ptr<KeptFrame> keptFrame(bool report);
}
#endif

const char* name(Release release) noexcept
{
    switch (release) {
    case Release::r1_0_0:
        return "release 1.0.0";
    case Release::r1_1_0:
        return "release 1.1.0";
    case Release::r1_3_1:
        return "release 1.3.1";
    case Release::r1_7_0:
        return "release 1.7.0";
    }
    // Reached only by a value that is no enumerator. With no default above, a compiler that checks
    // switches over enums can point out a release added without a name.
    return "release ?";
}

bool built(Release release) noexcept
{
    // Indexed by the enumerator's value, so the entries must stay in the order of Release: r1_3_1
    // is 2 and reads the third. A new release needs its entry at the same position and a larger
    // size.
    constexpr std::array<bool, 4> builtReleases {
#ifdef RELEASE_BUILT_r1_0_0
        true,
#else
        false,
#endif
#ifdef RELEASE_BUILT_r1_1_0
        true,
#else
        false,
#endif
#ifdef RELEASE_BUILT_r1_3_1
        true,
#else
        false,
#endif
#ifdef RELEASE_BUILT_r1_7_0
        true,
#else
        false,
#endif
    };
    // A value past the last entry makes at() throw, which in a noexcept function ends the program.
    return builtReleases.at(static_cast<std::size_t>(release));
}

const char* leftOut() noexcept
{
#ifdef RELEASE_LEFT_OUT
    return RELEASE_LEFT_OUT;
#else
    return nullptr;
#endif
}

namespace {

// Being noreturn, it lets keptFrame's default branch end without returning a pointer.
[[noreturn]] void notBuilt(Release release)
{
    std::fprintf(
        stderr, "%s was not built, and its columns should have been left out\n", name(release));
    std::abort();
}

} // namespace

void freshUpdate(Release release, Ids& list, const Ids& candidates)
{
    switch (release) {
#ifdef RELEASE_BUILT_r1_0_0
    case Release::r1_0_0:
        r1_0_0::freshUpdate(list, candidates);
        return;
#endif
#ifdef RELEASE_BUILT_r1_1_0
    case Release::r1_1_0:
        r1_1_0::freshUpdate(list, candidates);
        return;
#endif
    // Takes releases whose case was compiled out, and also r1_3_1 and r1_7_0, which have no case
    // here even when built() is true for them.
    default:
        notBuilt(release);
    }
}

std::unique_ptr<KeptFrame> keptFrame(Release release, bool report)
{
    switch (release) {
#ifdef RELEASE_BUILT_r1_3_1
    case Release::r1_3_1:
        return r1_3_1::keptFrame(report);
#endif
#ifdef RELEASE_BUILT_r1_7_0
    case Release::r1_7_0:
        return r1_7_0::keptFrame(report);
#endif
    // Likewise r1_0_0 and r1_1_0 end here, since they offer only freshUpdate.
    default:
        notBuilt(release);
    }
}

} // namespace release_jobs
