// Differential fuzz target: both updaters, each of AttackBoostFixed's three
// paths forced, and FrameUpdater by each of its paths with its report (the
// table's also with its branch-free candidate pass forced, and as it chooses
// its pass from update to update), against the reference model; a second update with the same
// candidates must change nothing. FrameUpdater runs on the input's ids as std::int32_t and, mapped
// to them, as one more id type, chosen by the input's last byte: unsigned
// 32-bit, signed or unsigned 64-bit, 64-bit ids equal in their low halves and
// 64-bit ids equal in their high halves, each one to one; and the kinds that
// engines hand out (tests/id_kinds.hpp), checked against the reference model
// on their own values: a scoped enumeration; a struct of three fields, with
// the input's id in its index or in its two 16-bit fields; pointers into an
// array, null and one past the end among them; a handle whose key leaves out
// a tag that differs between copies of the same handle. After each FrameUpdater update, its
// report's entered() or left() is given back as the candidates of one more update, of a list that
// holds those ids, so that the ids that made the table escalate are read from the report while the
// update writes into it. Any difference aborts. FrameUpdater's tables are kept from input to input,
// as a game keeps them from frame to frame, so that whatever one update leaves in them is there for
// the next. The two quadratic updaters, AttackBoostDefective and the forced scan, run only where C
// * B is small enough to be cheap, so that the fuzzer stays fast on its largest inputs; the hash
// paths run on every input.
//
// Input bytes decode into the list, then, after the first 0xFF byte, into the
// candidates. Each byte is one token:
//   0x00-0xEF, 0xF5-0xFE  a small id, (byte & 0x3F) - 16, so that duplicates
//                         and overlaps are frequent;
//   0xF0 b0 b1 b2 b3      any 32-bit id, little-endian;
//   0xF1 s0 s1 s2 s3 n    a run of n (0-255) ids from s upwards (wrapping);
//   0xF2 b                INT32_MIN, INT32_MAX, 0 or -1, by b & 3;
//   0xF3 m0 m1 s0 s1 n    n (0-255) multiples of m, s m, (s + 1) m, ...
//                         (m and s 16 bits, wrapping): ids that share a bucket
//                         when m is a bucket count, so that the chain watch
//                         and its switch to the keyed hash are reached;
//   0xF4 s0-s3 m0-m3 n    n (0-255) ids s, s + m, s + 2m, ... (32 bits,
//                         wrapping): with m a multiple of a table's size, ids
//                         that share a slot of FrameUpdater's table, and, for
//                         some m, its folded slot too;
//   0xFF                  switch from the list to the candidates.
// A token cut short ends the input. Each list is capped at maxEntries. Long
// lists take several runs, so most inputs stay small and the fuzzer fast.
#include "../tests/id_kinds.hpp"
#include "../tests/path_updaters.hpp"
#include "../tests/reference_model.hpp"

#include <membership/attack_boost_defective.hpp>
#include <membership/attack_boost_fixed.hpp>
#include <membership/detail/table/frame_passes.hpp>
#include <membership/frame_updater.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using Ids = std::vector<std::int32_t>;

constexpr std::size_t maxEntries = 512;

// Above these (C + 1) * (B + 1) the two quadratic updaters are left out. The
// forced scan runs for every C, B <= 64, where AttackBoostFixed itself scans;
// the baseline, which also shifts the list for every removal, to 16.
constexpr std::size_t maxScanWork = std::size_t {65} * 65;
constexpr std::size_t maxBaselineWork = std::size_t {17} * 17;

struct Input {
    Ids list;
    Ids candidates;
};

class Decoder {
public:
    Decoder(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }

    Input decode()
    {
        Input input;
        Ids* target = &input.list;
        while (pos_ < size_) {
            const std::uint8_t token = data_[pos_++];
            if (token == 0xFF) {
                target = &input.candidates;
            } else if (token == 0xF0) {
                std::uint32_t id = 0;
                if (!read(4, id)) {
                    break;
                }
                push(*target, static_cast<std::int32_t>(id));
            } else if (token == 0xF1) {
                std::uint32_t start = 0;
                std::uint32_t count = 0;
                if (!read(4, start) || !read(1, count)) {
                    break;
                }
                pushSequence(*target, start, 1, count);
            } else if (token == 0xF3) {
                std::uint32_t m = 0;
                std::uint32_t first = 0;
                std::uint32_t count = 0;
                if (!read(2, m) || !read(2, first) || !read(1, count)) {
                    break;
                }
                pushSequence(*target, m * first, m, count);
            } else if (token == 0xF4) {
                std::uint32_t start = 0;
                std::uint32_t step = 0;
                std::uint32_t count = 0;
                if (!read(4, start) || !read(4, step) || !read(1, count)) {
                    break;
                }
                pushSequence(*target, start, step, count);
            } else if (token == 0xF2) {
                std::uint32_t which = 0;
                if (!read(1, which)) {
                    break;
                }
                static constexpr std::array<std::int32_t, 4> extremes {
                    std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), 0, -1};
                push(*target, extremes[which & 3U]);
            } else {
                push(*target, static_cast<std::int32_t>(token & 0x3FU) - 16);
            }
        }
        return input;
    }

private:
    // Reads n bytes, little-endian, into value; false if the input ends first.
    bool read(std::size_t n, std::uint32_t& value)
    {
        if (size_ - pos_ < n) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < n; ++i) {
            value |= static_cast<std::uint32_t>(data_[pos_++]) << (8 * i);
        }
        return true;
    }

    // count ids from start on, step apart, wrapping.
    static void pushSequence(Ids& ids, std::uint32_t start, std::uint32_t step, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count && ids.size() < maxEntries; ++i) {
            push(ids, static_cast<std::int32_t>(start + i * step));
        }
    }

    static void push(Ids& ids, std::int32_t id)
    {
        if (ids.size() < maxEntries) {
            ids.push_back(id);
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

[[noreturn]] void mismatch(const char* updater, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", updater, what);
    std::abort();
}

// Updates a copy of the list twice with update(list, candidates): the first
// must give the reference list, the second must change nothing.
template <class Update>
void check(const char* name, const Input& input, const Ids& expected, Update update)
{
    Ids list = input.list;
    update(list, input.candidates);
    if (list != expected) {
        mismatch(name, "the list differs from the reference model");
    }
    update(list, input.candidates);
    if (list != expected) {
        mismatch(name, "a second update with the same candidates changed the list");
    }
}

// The same through an updater class's own member and operation.
template <class Updater>
void check(const char* name, const Input& input, const Ids& expected)
{
    Updater updater;
    check(name, input, expected, [&updater](Ids& list, const Ids& candidates) {
        updater.currentAttackBoostUnits.swap(list); // the same buffer, update after update
        updater.updateBoost(candidates);
        updater.currentAttackBoostUnits.swap(list);
    });
}

// How often each path ran and each set was rebuilt keyed, printed at exit, so
// that a run shows that it reached them all.
struct Reached {
    std::size_t scan = 0;
    std::size_t identityHash = 0;
    std::size_t keyedHash = 0;
    std::size_t candidateSetRekeyed = 0;
    std::size_t currentSetRekeyed = 0;
    std::size_t frameScan = 0;
    std::size_t frameTable = 0;
    std::size_t frameToFolded = 0;
    std::size_t frameToKeyed = 0;
    std::size_t frameBranchFree = 0;
    std::size_t branchFreeEscalated = 0;
    std::size_t aliasedEntered = 0;
    std::size_t aliasedLeft = 0;
    std::size_t aliasedEscalated = 0;
    std::size_t uint32 = 0;
    std::size_t int64 = 0;
    std::size_t uint64 = 0;
    std::size_t equalLowHalves = 0;
    std::size_t equalHighHalves = 0;
    std::size_t wideEscalated = 0;
    std::size_t entity = 0;
    std::size_t shapeIdIndex = 0;
    std::size_t shapeIdFields = 0;
    std::size_t pointer = 0;
    std::size_t tagged = 0;
    std::size_t smallKeyed = 0;

    Reached() = default;
    Reached(const Reached&) = delete;
    Reached& operator=(const Reached&) = delete;
    ~Reached()
    {
        std::printf(
            "reached: scan %zu, identity hash %zu, keyed hash %zu; rebuilt keyed: "
            "candidate set %zu, current set %zu; frame: scan %zu, table %zu, "
            "escalated to folded %zu, to keyed %zu; branch-free %zu, escalated %zu; "
            "report as candidates: entered %zu, "
            "left %zu, escalating %zu; ids also as: uint32 %zu, int64 %zu, uint64 %zu, "
            "64-bit equal low halves %zu, equal high halves %zu; 64-bit tables escalated %zu; "
            "kinds: enum %zu, struct by index %zu, struct by fields %zu, pointer %zu, "
            "tagged %zu, small keyed %zu\n",
            scan, identityHash, keyedHash, candidateSetRekeyed, currentSetRekeyed, frameScan,
            frameTable, frameToFolded, frameToKeyed, frameBranchFree, branchFreeEscalated,
            aliasedEntered, aliasedLeft, aliasedEscalated, uint32, int64, uint64, equalLowHalves,
            equalHighHalves, wideEscalated, entity, shapeIdIndex, shapeIdFields, pointer, tagged,
            smallKeyed);
    }
};

Reached reached;

// The identity-hash path, forced, with its reports tallied.
void checkIdentityHash(const Input& input, const Ids& expected)
{
    check("AttackBoostFixed, identity-hash path", input, expected,
        [](Ids& list, const Ids& candidates) {
            attack_boost::detail::PathReport report;
            attack_boost::detail::update(
                list, candidates, attack_boost::detail::Path::identityHash, &report);
            reached.candidateSetRekeyed += report.candidateSetRekeyed ? 1 : 0;
            reached.currentSetRekeyed += report.currentSetRekeyed ? 1 : 0;
        });
}

template <class Id>
using IdList = std::vector<Id>;

// Who entered and who left, read off the reference list: the list's entries
// that it keeps stand first in it, in order, and an id that stays matches no
// id that goes (copies share their fate), nor any that enters (those were not
// listed); so the entries that a greedy match of the two lists skips are the
// ones that left, and what follows the matched ones entered.
template <class Id>
BasicReferenceChanges<Id> changesOf(const IdList<Id>& list, const IdList<Id>& expected)
{
    BasicReferenceChanges<Id> changes;
    std::size_t kept = 0;
    for (const Id id : list) {
        if (kept < expected.size() && expected[kept] == id) {
            ++kept;
        } else {
            changes.left.push_back(id);
        }
    }
    changes.entered.assign(expected.begin() + static_cast<std::ptrdiff_t>(kept), expected.end());
    return changes;
}

template <class Id>
bool same(attack_boost::BasicIdSpan<Id> ids, const IdList<Id>& expected)
{
    return ids.size() == expected.size() && std::equal(ids.begin(), ids.end(), expected.begin());
}

template <class Id>
using Table = attack_boost::detail::BasicFlatTable<Id, std::allocator<Id>>;

// One update by a path into the report, checked against the reference: the
// list, who entered and who left.
template <class Id>
void frameCheck(const char* name, Table<Id>& table, attack_boost::detail::FramePath path,
    IdList<Id>& list, const Id* candidates, std::size_t count, const IdList<Id>& expected,
    const BasicReferenceChanges<Id>& changed, attack_boost::BasicMembershipChanges<Id>& changes,
    attack_boost::detail::FrameReport* report)
{
    attack_boost::detail::frameUpdate(table, list, candidates, count,
        attack_boost::detail::ReportAccess::buffer(&changes), path, report);
    if (list != expected) {
        mismatch(name, "the list differs from the reference model");
    }
    if (!same(changes.entered(), changed.entered)) {
        mismatch(name, "entered differs from the reference model");
    }
    if (!same(changes.left(), changed.left)) {
        mismatch(name, "left differs from the reference model");
    }
}

// The update that takes its candidates from the last report: its entered(),
// given a list that holds those ids (the new list), or its left(), given the
// old list, which holds them; whether the list has room for the result, too.
// The same for every path, since every path's report is the reference's.
template <class Id>
struct FromReport {
    bool entered = false;
    bool roomy = false;
    IdList<Id> list;
    IdList<Id> expected;
    BasicReferenceChanges<Id> changes;
};

// An input's updates, the first and the one from its report, with what the
// reference gives for each.
template <class Id>
struct Updates {
    IdList<Id> list;
    IdList<Id> candidates;
    IdList<Id> expected;
    BasicReferenceChanges<Id> changes;
    FromReport<Id> aliased;
};

template <class Id>
Updates<Id> updatesOf(const IdList<Id>& list, const IdList<Id>& candidates,
    const IdList<Id>& expected, std::uint8_t choice)
{
    Updates<Id> updates {list, candidates, expected, changesOf(list, expected), {}};
    const BasicReferenceChanges<Id>& changes = updates.changes;
    FromReport<Id>& aliased = updates.aliased;
    aliased.entered = (choice & 1U) != 0 ? !changes.entered.empty() : changes.left.empty();
    aliased.roomy = (choice & 2U) != 0;
    aliased.list = aliased.entered ? expected : list;
    aliased.expected
        = referenceUpdate(aliased.list, aliased.entered ? changes.entered : changes.left);
    aliased.changes = changesOf(aliased.list, aliased.expected);
    return updates;
}

// The updates on another id type. Membership is equality alone, so any
// one-to-one map of the ids maps each reference result to the reference
// result of the mapped ids.
template <class Id, class From, class Map>
Updates<Id> mapped(const Updates<From>& from, Map map)
{
    const auto all = [&map](const IdList<From>& ids) {
        IdList<Id> out;
        out.reserve(ids.size());
        for (const From& id : ids) {
            out.push_back(map(id));
        }
        return out;
    };
    const auto changes = [&all](const BasicReferenceChanges<From>& c) {
        return BasicReferenceChanges<Id> {all(c.entered), all(c.left)};
    };
    const FromReport<From>& aliased = from.aliased;
    return {all(from.list), all(from.candidates), all(from.expected), changes(from.changes),
        {aliased.entered, aliased.roomy, all(aliased.list), all(aliased.expected),
            changes(aliased.changes)}};
}

// FrameUpdater by one path, on a table kept across inputs, with its report
// checked against the reference; then with the report's entered() or left()
// as candidates (FromReport); then the first update again, which must report
// nobody.
template <class Id>
void checkFrame(const char* name, Table<Id>& table, attack_boost::detail::FramePath path,
    const Updates<Id>& input)
{
    const FromReport<Id>& aliased = input.aliased;
    static attack_boost::BasicMembershipChanges<Id> changes;
    using attack_boost::detail::FramePath;
    IdList<Id> list = input.list;
    attack_boost::detail::FrameReport report;
    frameCheck(name, table, path, list, input.candidates.data(), input.candidates.size(),
        input.expected, input.changes, changes, &report);
    if (path == FramePath::keyedTable) {
        // Keyed by request: nothing to tally.
    } else if (report.path == FramePath::scan) {
        ++reached.frameScan;
    } else {
        ++reached.frameTable;
        if (report.table.branchFree) {
            ++reached.frameBranchFree;
            reached.branchFreeEscalated += report.table.escalations != 0 ? 1 : 0;
        }
        if (report.table.escalations != 0) {
            reached.wideEscalated += sizeof(Id) == 8 ? 1 : 0;
            ++(report.table.hash == attack_boost::detail::SlotHash::folded ? reached.frameToFolded
                                                                           : reached.frameToKeyed);
        }
    }

    const attack_boost::BasicIdSpan<Id> view = aliased.entered ? changes.entered() : changes.left();
    if (!view.empty()) {
        IdList<Id> holder = aliased.list;
        if (aliased.roomy) {
            holder.reserve(holder.size() + view.size());
        }
        frameCheck(name, table, path, holder, view.data(), view.size(), aliased.expected,
            aliased.changes, changes, &report);
        ++(aliased.entered ? reached.aliasedEntered : reached.aliasedLeft);
        if (report.path != FramePath::scan && report.table.escalations != 0) {
            ++reached.aliasedEscalated;
        }
    }

    attack_boost::detail::frameUpdate(table, list, input.candidates.data(), input.candidates.size(),
        attack_boost::detail::ReportAccess::buffer(&changes), path);
    if (list != input.expected) {
        mismatch(name, "a second update with the same candidates changed the list");
    }
    if (!changes.entered().empty() || !changes.left().empty()) {
        mismatch(name, "a second update with the same candidates reported changes");
    }
}

// FrameUpdater by each of its paths, and by the table with its branch-free
// candidate pass forced, on ids of type Id mapped from the input's, with
// tables kept from input to input: each map is a type of its own, so each
// keeps its own tables.
template <class Id, class From, class Map>
void checkFrames(const Updates<From>& updates, Map map)
{
    using attack_boost::detail::FramePath;
    static Table<Id> scanTable;
    static Table<Id> table;
    static Table<Id> keyedTable;
    static Table<Id> branchFreeTable = [] {
        Table<Id> forced;
        forced.forcePasses(attack_boost::detail::ProbePasses::branchFree);
        return forced;
    }();
    const Updates<Id> input = mapped<Id>(updates, map);
    const std::size_t work = (input.candidates.size() + 1) * (input.list.size() + 1);
    if (input.candidates.size() <= attack_boost::detail::frameScanMaxCandidates
        && work <= maxScanWork) {
        checkFrame("FrameUpdater, scan path", scanTable, FramePath::scan, input);
    }
    checkFrame("FrameUpdater, table path", table, FramePath::table, input);
    checkFrame("FrameUpdater, keyed table", keyedTable, FramePath::keyedTable, input);
    checkFrame("FrameUpdater, branch-free table", branchFreeTable, FramePath::table, input);
}

// The same updates on ids of another kind, each id mapped, the reference
// model asked again on the mapped ids: the map need not be one to one, and
// copies of one id may differ in bits that are not part of their key.
template <class Id, class Map>
void checkKind(const Input& input, std::uint8_t choice, Map map)
{
    IdList<Id> list;
    IdList<Id> candidates;
    for (const std::int32_t id : input.list) {
        list.push_back(map(id));
    }
    for (const std::int32_t id : input.candidates) {
        candidates.push_back(map(id));
    }
    const Updates<Id> updates
        = updatesOf(list, candidates, referenceUpdate(list, candidates), choice);
    checkFrames<Id>(updates, [](const Id& id) { return id; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input input = Decoder(data, size).decode();
    const Ids expected = referenceUpdate(input.list, input.candidates);
    const std::size_t work = (input.candidates.size() + 1) * (input.list.size() + 1);
    if (work <= maxBaselineWork) {
        check<AttackBoostDefective>("AttackBoostDefective", input, expected);
    }
    check<AttackBoostFixed>("AttackBoostFixed", input, expected);
    // Where AttackBoostFixed chose the scan, it has just run it.
    if (attack_boost::detail::choosePath(input.candidates.size(), input.list.size())
        == attack_boost::detail::Path::scan) {
        ++reached.scan;
    } else if (work <= maxScanWork) {
        check<FixedByScan>("AttackBoostFixed, scan path", input, expected);
        ++reached.scan;
    }
    checkIdentityHash(input, expected);
    ++reached.identityHash;
    check<FixedByKeyedHash>("AttackBoostFixed, keyed-hash path", input, expected);
    ++reached.keyedHash;

    // The report's view that the aliased update takes, and the second id
    // type, from the input's last byte.
    const std::uint8_t choice = size != 0 ? data[size - 1] : 0;
    const Updates<std::int32_t> updates = updatesOf(input.list, input.candidates, expected, choice);
    checkFrames<std::int32_t>(updates, [](std::int32_t id) { return id; });
    const auto low = [](std::int32_t id) { return static_cast<std::uint32_t>(id); };
    switch ((choice >> 2U) % 11U) {
    case 0:
        ++reached.uint32;
        checkFrames<std::uint32_t>(updates, low);
        break;
    case 1:
        ++reached.int64;
        checkFrames<std::int64_t>(updates, [](std::int32_t id) { return std::int64_t {id}; });
        break;
    case 2:
        // Odd multiplier: one-to-one, and spread over all 64 bits.
        ++reached.uint64;
        checkFrames<std::uint64_t>(updates,
            [&](std::int32_t id) { return std::uint64_t {low(id)} * 0x9E3779B97F4A7C15U; });
        break;
    case 3:
        // The input's ids in the high half, every low half the same: ids that
        // only the high bits tell apart, crafted collisions lifted up there.
        ++reached.equalLowHalves;
        checkFrames<std::uint64_t>(updates,
            [&](std::int32_t id) { return (std::uint64_t {low(id)} << 32U) | 0x5A5A5A5AU; });
        break;
    case 4:
        ++reached.equalHighHalves;
        checkFrames<std::int64_t>(updates, [&](std::int32_t id) {
            return static_cast<std::int64_t>((std::uint64_t {0xDEADBEEFU} << 32U) | low(id));
        });
        break;
    case 5:
        ++reached.entity;
        checkKind<id_kinds::Entity>(
            input, choice, [&](std::int32_t id) { return static_cast<id_kinds::Entity>(low(id)); });
        break;
    case 6:
        ++reached.shapeIdIndex;
        checkKind<id_kinds::ShapeId>(input, choice, [](std::int32_t id) {
            return id_kinds::ShapeId {id, 3, 1};
        });
        break;
    case 7:
        // The id in the two 16-bit fields, the index the same: the bits that
        // tell the ids apart are the high half's.
        ++reached.shapeIdFields;
        checkKind<id_kinds::ShapeId>(input, choice, [&](std::int32_t id) {
            return id_kinds::ShapeId {
                7, static_cast<std::uint16_t>(low(id)), static_cast<std::uint16_t>(low(id) >> 16U)};
        });
        break;
    case 8:
        // Small ids index the array; null and one past the end among them.
        ++reached.pointer;
        checkKind<id_kinds::UnitPointer>(input, choice,
            [&](std::int32_t id) { return id_kinds::idOf<id_kinds::UnitPointer>(low(id)); });
        break;
    case 9: {
        // Ids of 3 bytes, keyed by 16 bits of the id, each copy tagged apart.
        ++reached.smallKeyed;
        unsigned char next = 0;
        checkKind<id_kinds::SmallHandle>(input, choice, [&](std::int32_t id) {
            return id_kinds::SmallHandle::make(static_cast<std::uint16_t>(low(id)), ++next);
        });
        break;
    }
    default: {
        // Each copy of a handle tagged apart: the first one must be appended.
        ++reached.tagged;
        std::uint32_t next = 0;
        checkKind<id_kinds::TaggedHandle>(input, choice, [&](std::int32_t id) {
            return id_kinds::TaggedHandle {low(id), ++next};
        });
        break;
    }
    }
    return 0;
}
