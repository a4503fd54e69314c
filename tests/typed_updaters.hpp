// The updater classes as a GoogleTest type list, so that one test body runs
// through both classes, through each of AttackBoostFixed's three paths,
// forced, and through FrameUpdater and each of its paths (the table's also
// with its branch-free candidate pass forced), with readable names in the
// test output.
#pragma once

#include "path_updaters.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

using Updaters = ::testing::Types<AttackBoostDefective, AttackBoostFixed, FixedByScan,
    FixedByIdentityHash, FixedByKeyedHash, Frame, FrameByScan, FrameByTable, FrameByKeyedTable,
    FrameByBranchFreeTable>;

struct UpdaterNames {
    template <class T>
    static std::string GetName(int /*index*/)
    {
        return updaterName<T>();
    }
};
