// One update of ids of any type by each of FrameUpdater's paths, the table's
// by each of its candidate passes, with a report and without, and by its public face, checked
// against the reference model: the list, who entered, who left; then the same candidates again,
// which must change nothing.
#pragma once

#include "reference_model.hpp"

#include <membership/detail/table/frame_passes.hpp>
#include <membership/frame_updater.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

template <class Id>
void expectEveryPathAgrees(const std::vector<Id>& list, const std::vector<Id>& candidates)
{
    using attack_boost::detail::FramePath;
    using attack_boost::detail::ReportAccess;
    const std::vector<Id> expected = referenceUpdate(list, candidates);
    const BasicReferenceChanges<Id> changes = referenceChanges(list, candidates);
    using attack_boost::detail::ProbePasses;
    struct Way {
        FramePath path;
        ProbePasses passes;
    };
    for (const Way way :
        {Way {FramePath::scan, ProbePasses::chosen}, Way {FramePath::table, ProbePasses::branching},
            Way {FramePath::table, ProbePasses::branchFree},
            Way {FramePath::keyedTable, ProbePasses::branching},
            Way {FramePath::keyedTable, ProbePasses::branchFree}}) {
        const FramePath path = way.path;
        SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)) + ", passes "
            + std::to_string(static_cast<int>(way.passes)));
        attack_boost::detail::BasicFlatTable<Id, std::allocator<Id>> table;
        table.forcePasses(way.passes);
        attack_boost::BasicMembershipChanges<Id> report;
        std::vector<Id> updated = list;
        attack_boost::detail::frameUpdate(table, updated, candidates.data(), candidates.size(),
            ReportAccess::buffer(&report), path);
        ASSERT_EQ(updated, expected);
        ASSERT_EQ(report.entered().toVector(), changes.entered);
        ASSERT_EQ(report.left().toVector(), changes.left);
        attack_boost::detail::frameUpdate(table, updated, candidates.data(), candidates.size(),
            ReportAccess::buffer(&report), path);
        ASSERT_EQ(updated, expected) << "a second update changed the list";
        ASSERT_TRUE(report.entered().empty() && report.left().empty());
        updated = list;
        attack_boost::detail::frameUpdate(
            table, updated, candidates.data(), candidates.size(), nullptr, path);
        ASSERT_EQ(updated, expected) << "without a report";
    }
    attack_boost::BasicFrameUpdater<Id> updater;
    attack_boost::BasicMembershipChanges<Id> report;
    std::vector<Id> updated = list;
    updater.update(updated, candidates, report);
    ASSERT_EQ(updated, expected);
    ASSERT_EQ(report.left().toVector(), changes.left);
}
