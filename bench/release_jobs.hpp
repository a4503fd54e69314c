// Release 1.7.0's FrameUpdater, for the benchmark: the job is a call into a
// translation unit of its own (release_job.cpp), compiled with the unchanged
// copy of that release's headers in previous/v1_7/. Its inline namespace is
// its own, so it lives in one program with today's release, which the
// benchmark then times against it side by side. It keeps its updater and its
// report from update to update, as frame_jobs.hpp's jobs do; the call costs a
// few nanoseconds, against microseconds for the updates it is timed on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace release_jobs {

class LastRelease {
public:
    LastRelease();
    LastRelease(LastRelease&&) noexcept;
    LastRelease& operator=(LastRelease&&) noexcept;
    LastRelease(const LastRelease&) = delete;
    LastRelease& operator=(const LastRelease&) = delete;
    ~LastRelease();

    // The update, with the job's own report.
    void update(std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates);

    template <class Report>
    void run(std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates,
        Report& /*changes*/)
    {
        update(list, candidates);
    }

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace release_jobs
