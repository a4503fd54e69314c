// FrameUpdater's update: the choice between its two paths, each with the
// report of who entered and who left, and the step that writes the result into
// the caller's list and report with the strong guarantee.
//
// - scan: for small updates, linear searches (scan.hpp), with the new ids
//   staged on the stack: no table, and without a report no allocation;
// - table: the flat table (flat_table.hpp), B + C operations.
// Both paths first find everything out without writing to the caller's list
// or report, then allocate whatever must grow, in buffers of their own, and
// only then, with nothing left that can fail, compact the list in place,
// append the new ids and fill the report. So a std::bad_alloc leaves the list
// and the report exactly as they were, the list's capacity and data()
// included.
//
// The scan is in frame_scan.hpp, the table path in frame_table.hpp, and the
// allocation step that both end with in frame_commit.hpp.
#pragma once

#include "../language.hpp"
#include "flat_table.hpp"
#include "frame_scan.hpp"
#include "frame_table.hpp"
#include "report_buffer.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

enum class FramePath { scan, table, keyedTable };

// The scan path is taken while its worst case, C (2B + C) comparisons, is at
// most 16 comparisons per table operation, B + C: a table operation costs a
// few nanoseconds, a comparison a fraction of one.
inline constexpr std::uint64_t frameScanComparisonsPerOperation = 16;

// Id, where the candidates are larger than 8 bytes, lowers the scan's limit
// (frameScanCapacity).
template <class Id = std::uint64_t>
constexpr FramePath chooseFramePath(std::size_t candidates, std::size_t listed) noexcept
{
    const std::uint64_t c = candidates;
    const std::uint64_t b = listed;
    if (c > frameScanCapacity<Id>) {
        return FramePath::table;
    }
    // Where the product below could wrap: for C <= 8 the scan's line holds
    // whatever B is, and for more candidates it fails long before.
    if (b > std::uint64_t {1} << 48U) {
        return c <= 8 ? FramePath::scan : FramePath::table;
    }
    return c * (2 * b + c) <= frameScanComparisonsPerOperation * (b + c) ? FramePath::scan
                                                                         : FramePath::table;
}

// What an update did, for tests and the benchmark.
struct FrameReport {
    FramePath path = FramePath::scan;
    TableReport table;
};

// The update by the given path.
template <class Table, class List, class Report>
void frameUpdate(Table& table, List& list, const typename List::value_type* candidates,
    std::size_t c, Report* report, FramePath path, FrameReport* frameReport = nullptr)
{
    if (frameReport != nullptr) {
        *frameReport = FrameReport {path, {}};
    }
    if (path == FramePath::scan && c <= frameScanCapacity<typename List::value_type>) {
        scanFrame(list, candidates, c, report);
        return;
    }
    tableFrame(table, list, candidates, c, report, path == FramePath::keyedTable,
        frameReport != nullptr ? &frameReport->table : nullptr);
    if (frameReport != nullptr) {
        frameReport->path
            = frameReport->table.hash == SlotHash::keyed ? FramePath::keyedTable : FramePath::table;
    }
}

// The same without a report.
template <class Table, class List>
void frameUpdate(Table& table, List& list, const typename List::value_type* candidates,
    std::size_t c, std::nullptr_t /*report*/, FramePath path, FrameReport* frameReport = nullptr)
{
    using Id = typename List::value_type;
    frameUpdate(table, list, candidates, c,
        static_cast<ReportBuffer<Id, std::allocator<Id>>*>(nullptr), path, frameReport);
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
