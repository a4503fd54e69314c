// The frame update as a game runs it, for the benchmark: one object kept from
// frame to frame, warm, the list and the report its own. Each job gives the
// same list and, where it reports, the same changes.
// - FrameJob: FrameUpdater, with or without the report;
// - PreviousFrameJob: release 1.3.1's FrameUpdater, the same way;
// - ClassJob: one of the two updater classes, kept, its list assigned;
// - FlatSetsJob: the same job, list and report, on two flat hash sets kept
//   across updates and cleared between them (boost::unordered_flat_set,
//   absl::flat_hash_set): the candidate set, then the listed set, a
//   compaction with a look-up in the first, and an insertion in the second
//   for each candidate, whose success makes it new. Its report is two
//   vectors, kept too.
#pragma once

#include "previous/v1_3/frame_updater.hpp"

#include <membership/frame_updater.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace frame_jobs {

using Ids = std::vector<std::int32_t>;
using attack_boost::MembershipChanges;

// What the flat-set jobs report into.
struct VectorChanges {
    Ids entered;
    Ids left;
};

// The report of whichever kind a job makes.
struct Changes {
    MembershipChanges frame;
    attack_boost_v1_3::MembershipChanges previousFrame;
    VectorChanges vectors;

    [[nodiscard]] Ids entered() const
    {
        if (!frame.entered().empty()) {
            return frame.entered().toVector();
        }
        return previousFrame.entered().empty() ? vectors.entered
                                               : previousFrame.entered().toVector();
    }
    [[nodiscard]] Ids left() const
    {
        if (!frame.left().empty()) {
            return frame.left().toVector();
        }
        return previousFrame.left().empty() ? vectors.left : previousFrame.left().toVector();
    }
};

template <bool report>
class FrameJob {
public:
    void run(Ids& list, const Ids& candidates, Changes& changes)
    {
        if constexpr (report) {
            updater_.update(list, candidates, changes.frame);
        } else {
            updater_.update(list, candidates);
        }
    }

private:
    attack_boost::FrameUpdater updater_;
};

template <bool report>
class PreviousFrameJob {
public:
    void run(Ids& list, const Ids& candidates, Changes& changes)
    {
        if constexpr (report) {
            updater_.update(list, candidates, changes.previousFrame);
        } else {
            updater_.update(list, candidates);
        }
    }

private:
    attack_boost_v1_3::FrameUpdater updater_;
};

template <class Class>
class ClassJob {
public:
    void run(Ids& list, const Ids& candidates, Changes& /*changes*/)
    {
        updater_.currentAttackBoostUnits.swap(list);
        updater_.updateBoost(candidates);
        updater_.currentAttackBoostUnits.swap(list);
    }

private:
    Class updater_;
};

template <class Set>
class FlatSetsJob {
public:
    void run(Ids& list, const Ids& candidates, Changes& report)
    {
        VectorChanges& changes = report.vectors;
        candidateSet_.clear();
        candidateSet_.reserve(candidates.size());
        candidateSet_.insert(candidates.begin(), candidates.end());
        listedSet_.clear();
        listedSet_.reserve(list.size() + candidates.size());
        listedSet_.insert(list.begin(), list.end());
        changes.entered.clear();
        changes.left.clear();
        std::size_t kept = 0;
        for (const std::int32_t id : list) {
            if (candidateSet_.contains(id)) {
                list[kept++] = id;
            } else {
                changes.left.push_back(id);
            }
        }
        list.resize(kept);
        for (const std::int32_t id : candidates) {
            if (listedSet_.insert(id).second) {
                list.push_back(id);
                changes.entered.push_back(id);
            }
        }
    }

private:
    Set candidateSet_;
    Set listedSet_;
};

} // namespace frame_jobs
