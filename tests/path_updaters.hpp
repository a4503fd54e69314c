// AttackBoostFixed with one of its paths forced, and FrameUpdater as it comes
// and with each of its paths forced, as updater classes of the same shape, so
// that every test, the fuzz target and the benchmark can reach each path
// directly rather than through the sizes that happen to choose it. The
// FrameUpdater ones keep the report of their last update in `changes`. The
// forced ones keep what their last update did in `taken`, so that a test can
// see that the path forced is the path taken.
#pragma once

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>
#include <membership/detail/sets/passes.hpp>
#include <membership/detail/table/frame_passes.hpp>
#include <membership/frame_updater.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

template <attack_boost::detail::Path path>
class FixedBy {
public:
    static constexpr attack_boost::detail::Path forced = path;
    std::vector<std::int32_t> currentAttackBoostUnits;
    attack_boost::detail::PathReport taken;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        attack_boost::detail::update(currentAttackBoostUnits, candidates, path, &taken);
    }
};

using FixedByScan = FixedBy<attack_boost::detail::Path::scan>;
using FixedByIdentityHash = FixedBy<attack_boost::detail::Path::identityHash>;
using FixedByKeyedHash = FixedBy<attack_boost::detail::Path::keyedHash>;

// A report that already holds something: entered {3}, left {1}, so that a
// test sees whether an update replaced it or left it alone.
inline attack_boost::MembershipChanges primedChanges()
{
    attack_boost::MembershipChanges changes;
    attack_boost::FrameUpdater updater;
    std::vector<std::int32_t> list {1, 2};
    updater.update(list, std::vector<std::int32_t> {2, 3}, changes);
    return changes;
}

// FrameUpdater through its public face, with the report.
class Frame {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;
    attack_boost::MembershipChanges changes = primedChanges();

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        updater_.update(currentAttackBoostUnits, candidates, changes);
    }

    void releaseMemory() noexcept { updater_.releaseMemory(); }

private:
    attack_boost::FrameUpdater updater_;
};

// With passes, the table's candidate pass forced too (flat_table.hpp).
template <attack_boost::detail::FramePath path,
    attack_boost::detail::ProbePasses passes = attack_boost::detail::ProbePasses::chosen>
class FrameBy {
public:
    static constexpr attack_boost::detail::FramePath forced = path;
    static constexpr attack_boost::detail::ProbePasses forcedPasses = passes;
    FrameBy() { table_.forcePasses(passes); }
    std::vector<std::int32_t> currentAttackBoostUnits;
    attack_boost::MembershipChanges changes = primedChanges();
    attack_boost::detail::FrameReport taken;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
        attack_boost::detail::frameUpdate(table_, currentAttackBoostUnits, candidates.data(),
            candidates.size(), attack_boost::detail::ReportAccess::buffer(&changes), path, &taken);
    }

    void releaseMemory() noexcept { table_.release(); }

private:
    attack_boost::detail::FlatTable table_;
};

using FrameByScan = FrameBy<attack_boost::detail::FramePath::scan>;
using FrameByTable = FrameBy<attack_boost::detail::FramePath::table>;
using FrameByKeyedTable = FrameBy<attack_boost::detail::FramePath::keyedTable>;
using FrameByBranchFreeTable = FrameBy<attack_boost::detail::FramePath::table,
    attack_boost::detail::ProbePasses::branchFree>;

// Whether an updater class is one with a path forced.
template <class Updater, class = void>
inline constexpr bool forcesPath = false;
template <class Updater>
inline constexpr bool forcesPath<Updater, std::void_t<decltype(Updater::forced)>> = true;

// Whether an updater class reports its changes.
template <class Updater>
inline constexpr bool reportsChanges
    = std::is_same_v<Updater,
          Frame> || std::is_same_v<Updater, FrameByScan> || std::is_same_v<Updater, FrameByTable> || std::is_same_v<Updater, FrameByKeyedTable> || std::is_same_v<Updater, FrameByBranchFreeTable>;

template <class Updater>
std::string updaterName()
{
    if constexpr (std::is_same_v<Updater, AttackBoostDefective>) {
        return "Defective";
    } else if constexpr (std::is_same_v<Updater, AttackBoostFixed>) {
        return "Fixed";
    } else if constexpr (std::is_same_v<Updater, FixedByScan>) {
        return "FixedByScan";
    } else if constexpr (std::is_same_v<Updater, FixedByIdentityHash>) {
        return "FixedByIdentityHash";
    } else if constexpr (std::is_same_v<Updater, FixedByKeyedHash>) {
        return "FixedByKeyedHash";
    } else if constexpr (std::is_same_v<Updater, Frame>) {
        return "Frame";
    } else if constexpr (std::is_same_v<Updater, FrameByScan>) {
        return "FrameByScan";
    } else if constexpr (std::is_same_v<Updater, FrameByTable>) {
        return "FrameByTable";
    } else if constexpr (std::is_same_v<Updater, FrameByBranchFreeTable>) {
        return "FrameByBranchFreeTable";
    } else {
        static_assert(std::is_same_v<Updater, FrameByKeyedTable>);
        return "FrameByKeyedTable";
    }
}
