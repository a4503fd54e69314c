// The library that ATTACK_BOOST_COMPILED_LIB builds: the engines' code for the
// standard allocator, compiled once here instead of in every translation unit
// that calls an update (membership/detail/compiled.hpp declares what it
// holds). engines_no_exceptions.cpp compiles the same without exceptions, so
// that translation units built either way link against the one library.
#ifndef ATTACK_BOOST_COMPILED_LIB
#define ATTACK_BOOST_COMPILED_LIB
#endif

#include <membership/attack_boost_fixed.hpp>
#include <membership/detail/sets/passes.hpp>
#include <membership/frame_updater.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

namespace {
template <class Id>
void frameUpdateOnce(StandardTable<Id>& table, std::vector<Id>& list, const Id* candidates,
    std::size_t count, StandardReport<Id>* report)
{
    frameUpdate(table, list, candidates, count, report, chooseFramePath<Id>(count, list.size()));
}
} // namespace

void compiledFrameUpdate(StandardTable<std::int32_t>& table, std::vector<std::int32_t>& list,
    const std::int32_t* candidates, std::size_t count, StandardReport<std::int32_t>* report)
{
    frameUpdateOnce(table, list, candidates, count, report);
}
void compiledFrameUpdate(StandardTable<std::uint32_t>& table, std::vector<std::uint32_t>& list,
    const std::uint32_t* candidates, std::size_t count, StandardReport<std::uint32_t>* report)
{
    frameUpdateOnce(table, list, candidates, count, report);
}
void compiledFrameUpdate(StandardTable<std::int64_t>& table, std::vector<std::int64_t>& list,
    const std::int64_t* candidates, std::size_t count, StandardReport<std::int64_t>* report)
{
    frameUpdateOnce(table, list, candidates, count, report);
}
void compiledFrameUpdate(StandardTable<std::uint64_t>& table, std::vector<std::uint64_t>& list,
    const std::uint64_t* candidates, std::size_t count, StandardReport<std::uint64_t>* report)
{
    frameUpdateOnce(table, list, candidates, count, report);
}

void compiledUpdateBoost(
    std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates)
{
    update<std::equal_to<std::int32_t>>(
        list, candidates, choosePath(candidates.size(), list.size()));
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
