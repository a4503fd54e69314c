// Earlier releases of the updaters, for the benchmark's side-by-side columns:
// each is built from the repository's own history at a pinned commit
// (bench/CMakeLists.txt, tools/extract-release), in a translation unit of its
// own whose names are all in a namespace named after the release, so that
// none of its inline functions can be merged with today's by the linker. Only the calls below
// cross into it: they cost a few nanoseconds, against microseconds for the
// updates they are timed on. Where the history is missing (a shallow clone,
// a source tarball), the releases are not built, built() says so, and the
// benchmark leaves their columns out.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace release_jobs {

using Ids = std::vector<std::int32_t>;

enum class Release {
    r1_0_0, // AttackBoostFixed, two standard sets in one arena
    r1_1_0, // AttackBoostFixed with the scan path and the chain watch
    r1_3_1, // FrameUpdater's first flat table
    r1_7_0, // FrameUpdater before this series of changes to the table
};

// "release 1.0.0" and so on.
[[nodiscard]] const char* name(Release release) noexcept;

// Whether it was built: its commit was in the history at configure time.
[[nodiscard]] bool built(Release release) noexcept;

// One line on the releases left out and why, or null if every one is built.
[[nodiscard]] const char* leftOut() noexcept;

// The release's AttackBoostFixed (1.0.0 and 1.1.0), a fresh object: it takes
// the list, updates it and gives it back.
void freshUpdate(Release release, Ids& list, const Ids& candidates);

// The release's FrameUpdater (1.3.1 and 1.7.0), with its own report or none,
// kept from update to update.
class KeptFrame {
public:
    KeptFrame() = default;
    KeptFrame(const KeptFrame&) = delete;
    KeptFrame& operator=(const KeptFrame&) = delete;
    KeptFrame(KeptFrame&&) = delete;
    KeptFrame& operator=(KeptFrame&&) = delete;
    virtual ~KeptFrame() = default;
    virtual void update(Ids& list, const Ids& candidates) = 0;
};
[[nodiscard]] std::unique_ptr<KeptFrame> keptFrame(Release release, bool report);

// AttackBoostFixed of a release, as the benchmark's class updaters are used:
// a fresh object, its list assigned, one update.
template <Release release>
struct FixedOf {
    Ids currentAttackBoostUnits;

    void updateBoost(const Ids& candidates)
    {
        freshUpdate(release, currentAttackBoostUnits, candidates);
    }
};

// FrameUpdater of a release as a frame job (frame_jobs.hpp): kept, the list
// the caller's.
template <Release release, bool report = true>
class FrameJobOf {
public:
    FrameJobOf()
        : kept_(keptFrame(release, report))
    {
    }

    template <class Report>
    void run(Ids& list, const Ids& candidates, Report& /*changes*/)
    {
        kept_->update(list, candidates);
    }

private:
    std::unique_ptr<KeptFrame> kept_;
};

} // namespace release_jobs
