// release_jobs.hpp's job, built with release 1.7.0's headers on the include
// path (previous/v1_7/), and nothing of this release's.
#include "release_jobs.hpp"

#include <membership/frame_updater.hpp>

namespace release_jobs {

struct LastRelease::State {
    attack_boost::FrameUpdater updater;
    attack_boost::MembershipChanges changes;
};

LastRelease::LastRelease()
    : state_(std::make_unique<State>())
{
}
LastRelease::LastRelease(LastRelease&&) noexcept = default;
LastRelease& LastRelease::operator=(LastRelease&&) noexcept = default;
LastRelease::~LastRelease() = default;

void LastRelease::update(
    std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates)
{
    state_->updater.update(list, candidates, state_->changes);
}

} // namespace release_jobs
