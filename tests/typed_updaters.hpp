// The two updater classes as a GoogleTest type list, so one test body runs
// through both, with readable names in the test output.
#pragma once

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

using Updaters = ::testing::Types<AttackBoostDefective, AttackBoostFixed>;

struct UpdaterNames {
    template <class T>
    static std::string GetName(int /*index*/)
    {
        return std::is_same_v<T, AttackBoostDefective> ? "Defective" : "Fixed";
    }
};
