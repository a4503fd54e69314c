// FrameUpdater's table path: the flat table's passes (flat_table.hpp), the
// allocation step (frame_commit.hpp), then the compaction.
//
// When nothing can fail after the passes (the list has room for B + C, the
// report for B + C ids) and the candidates are not in the report, the passes
// stage the new ids straight into the report. Otherwise they stage them in the
// table, and they are copied to the report at the end. The compaction, which
// runs once nothing can fail any more, writes the removed entries straight
// into the report, after the entered ones.
#pragma once

#include "../language.hpp"
#include "flat_table.hpp"
#include "frame_commit.hpp"

#include <cstddef>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// The table path.
template <class Table, class List, class Report>
void tableFrame(Table& table, List& list, const typename List::value_type* candidates,
    std::size_t c, Report* report, bool startKeyed, TableReport* tableReport)
{
    using Id = typename List::value_type;
    const std::size_t b = list.size();
    table.prepare(b, c);
    // With room enough everywhere, nothing below can fail, and the new ids go
    // straight to the report: no copy, and they are written once, into memory
    // the next reader finds in the cache. Not if the candidates lie in the
    // report: the passes read them again when they start over.
    Id* stageTo = table.staging(b);
    if (report != nullptr && list.capacity() - b >= c && report->ids.capacity() >= b + c
        && !inReport(report, candidates, c)) {
        stageTo = report->ids.data();
    }
    const std::size_t count
        = table.insertAll(list.data(), b, candidates, c, startKeyed, tableReport, stageTo);
    // The new list's size and the report's room: exact where the table
    // counted the entries that stay; else b + count at most each, counted only
    // if that bound does not fit.
    std::size_t kept = table.keptEntries();
    std::size_t size = b + count;
    std::size_t room = b + count;
    if (kept == Table::unknownKept
        && (list.capacity() < size || (report != nullptr && report->ids.capacity() < room))) {
        kept = table.countKept(b);
    }
    if (kept != Table::unknownKept) {
        size = kept + count;
        room = reportRoom(count, b, kept);
    }
    Commit<List, Report> commit(list, report);
    commit.reserve(size, room, b + c);
    // Nothing below can fail.
    commit.install();
    if (report != nullptr) {
        const std::size_t stay = table.template compact<true>(list.data(), b, commit.left(count));
        commit.finish(stay, stageTo, count, b - stay);
    } else {
        commit.finish(table.template compact<false>(list.data(), b, nullptr), stageTo, count, 0);
    }
}

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
