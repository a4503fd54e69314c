// The updates that a build with ATTACK_BOOST_COMPILED_LIB compiles once, in
// the library (src/engines.cpp), instead of in every translation unit that
// calls them: FrameUpdater's for each id type with the standard allocator
// (the updater's, the list's and the report's), with a report or without,
// and AttackBoostFixed's. The faces call these; any other allocator still
// instantiates the engines' templates where it is used, so every type that
// works header-only works here too.
#pragma once

#include "language.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

template <class Id, class Allocator>
class BasicFlatTable;
template <class Id, class Allocator>
struct ReportBuffer;

template <class Id>
using StandardTable = BasicFlatTable<Id, std::allocator<Id>>;
template <class Id>
using StandardReport = ReportBuffer<Id, std::allocator<Id>>;

// Whether the library holds the frame update for these types.
template <class Id, class Allocator, class ListAllocator, class ReportAllocator>
inline constexpr bool isCompiled = compiledLibrary
    && (std::is_same_v<Id,
            std::
                int32_t> || std::is_same_v<Id, std::uint32_t> || std::is_same_v<Id, std::int64_t> || std::is_same_v<Id, std::uint64_t>)&&std::
        is_same_v<Allocator, std::allocator<Id>>&& std::is_same_v<ListAllocator,
            std::allocator<Id>>&& std::is_same_v<ReportAllocator, std::allocator<Id>>;

// The frame update as BasicFrameUpdater runs it; report may be null.
// Declared in every build, defined only in the library's: the faces call
// them only where compiledLibrary holds.
void compiledFrameUpdate(StandardTable<std::int32_t>& table, std::vector<std::int32_t>& list,
    const std::int32_t* candidates, std::size_t count, StandardReport<std::int32_t>* report);
void compiledFrameUpdate(StandardTable<std::uint32_t>& table, std::vector<std::uint32_t>& list,
    const std::uint32_t* candidates, std::size_t count, StandardReport<std::uint32_t>* report);
void compiledFrameUpdate(StandardTable<std::int64_t>& table, std::vector<std::int64_t>& list,
    const std::int64_t* candidates, std::size_t count, StandardReport<std::int64_t>* report);
void compiledFrameUpdate(StandardTable<std::uint64_t>& table, std::vector<std::uint64_t>& list,
    const std::uint64_t* candidates, std::size_t count, StandardReport<std::uint64_t>* report);

// AttackBoostFixed::updateBoost.
void compiledUpdateBoost(
    std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates);

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
