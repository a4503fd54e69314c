// An earlier release's FrameUpdater behind release_jobs.hpp's call: built once
// per release, with that release's headers, extracted from the history, first
// on the include path, and RELEASE_JOB_NAMESPACE naming its entry point. The
// release's headers go inside a namespace named after it, after the standard
// headers they include (the extracted prelude), so its names are its own, and
// its code is compiled as a game would compile it, with external linkage.
#include "release_jobs.hpp"

#include <prelude.hpp>

namespace release_code::RELEASE_JOB_NAMESPACE {
#include <membership/frame_updater.hpp>
} // namespace release_code::RELEASE_JOB_NAMESPACE

namespace release_jobs::RELEASE_JOB_NAMESPACE {

using namespace release_code::RELEASE_JOB_NAMESPACE;

namespace {

template <bool report>
class Kept final : public KeptFrame {
public:
    void update(Ids& list, const Ids& candidates) override
    {
        if constexpr (report) {
            updater_.update(list, candidates, changes_);
        } else {
            updater_.update(list, candidates);
        }
    }

private:
    attack_boost::FrameUpdater updater_;
    attack_boost::MembershipChanges changes_;
};

} // namespace

std::unique_ptr<KeptFrame> keptFrame(bool report)
{
    if (report) {
        return std::make_unique<Kept<true>>();
    }
    return std::make_unique<Kept<false>>();
}

} // namespace release_jobs::RELEASE_JOB_NAMESPACE
