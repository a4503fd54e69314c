// Compiles only if the header brings in everything it uses: a component that
// keeps the reports of its auras includes it alone, under every warning set
// and standard the header checks are run with.
#include <membership/membership_changes.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

struct AuraReports {
    attack_boost::MembershipChanges narrow;
    attack_boost::BasicMembershipChanges<std::uint64_t> wide;
};

inline std::size_t keptByTheReports(AuraReports& reports)
{
    reports.narrow.reserve(16, 16);
    reports.wide.reserve(4, 4);
    const attack_boost::IdSpan entered = reports.narrow.entered();
    const std::vector<std::uint64_t> left = reports.wide.left().toVector();
    return entered.size() + left.size() + reports.narrow.retainedBytes()
        + reports.wide.retainedBytes();
}
