// An earlier release's AttackBoostFixed behind release_jobs.hpp's call: built
// once per release, with that release's headers, extracted from the history,
// first on the include path, and RELEASE_JOB_NAMESPACE naming its entry point.
// The release's headers go inside a namespace named after it, after the
// standard headers they include (the extracted prelude), so its names are its
// own, and its code is compiled as a game would compile it, with external
// linkage.
#include "release_jobs.hpp"

#include <prelude.hpp>

namespace release_code::RELEASE_JOB_NAMESPACE {
#include <membership/attack_boost_fixed.hpp>
} // namespace release_code::RELEASE_JOB_NAMESPACE

namespace release_jobs::RELEASE_JOB_NAMESPACE {

using namespace release_code::RELEASE_JOB_NAMESPACE;

void freshUpdate(Ids& list, const Ids& candidates)
{
    AttackBoostFixed updater;
    updater.currentAttackBoostUnits.swap(list);
    updater.updateBoost(candidates);
    updater.currentAttackBoostUnits.swap(list);
}

} // namespace release_jobs::RELEASE_JOB_NAMESPACE
