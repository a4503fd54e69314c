// The frame update as a game runs it, for the benchmark: one object kept from
// frame to frame, warm, the list and the report its own. Each job gives the
// same list and, where it reports, the same changes.
// - FrameJob: FrameUpdater (BasicFrameUpdater of the id type), with or
//   without the report;
// - ClassJob: one of the two updater classes, kept, its list assigned;
// - FlatSetsJob: the same job, list and report, on two flat hash sets kept
//   across updates and cleared between them (boost::unordered_flat_set,
//   absl::flat_hash_set): the candidate set, then the listed set, a
//   compaction with a look-up in the first, and an insertion in the second
//   for each candidate, whose success makes it new. Its report is two
//   vectors, kept too.
// - MarksJob: the same on one flat map of marks, as a careful user writes it
//   (boost::unordered_flat_map, absl::flat_hash_map): grown for B + C (growFor) and
//   cleared between updates; each listed id marked listed, with a pointer to
//   its mark kept for the compaction (the map is not rehashed, so the
//   pointers stay valid); each candidate marked, the ones it inserts new;
//   then the compaction reads each listed entry's mark.
// The flat-set, map and FrameUpdater jobs take ids of any type: their sets'
// and maps' key type, or FrameJob's Id; Changes reports 32-bit ids, and
// WideChanges 64-bit ones.
#pragma once

#include <membership/detail/table/frame_passes.hpp>
#include <membership/frame_updater.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace frame_jobs {

using Ids = std::vector<std::int32_t>;
using attack_boost::MembershipChanges;

// What the flat-set jobs report into.
template <class Id>
struct BasicVectorChanges {
    std::vector<Id> entered;
    std::vector<Id> left;
};
using VectorChanges = BasicVectorChanges<std::int32_t>;

// The report of whichever kind a job makes.
struct Changes {
    using Id = std::int32_t;
    MembershipChanges frame;
    VectorChanges vectors;

    [[nodiscard]] Ids entered() const
    {
        return frame.entered().empty() ? vectors.entered : frame.entered().toVector();
    }
    [[nodiscard]] Ids left() const
    {
        return frame.left().empty() ? vectors.left : frame.left().toVector();
    }
};

// The same for jobs on 64-bit ids.
struct WideChanges {
    using Id = std::uint64_t;
    attack_boost::BasicMembershipChanges<Id> frame;
    BasicVectorChanges<Id> vectors;
};

template <class Id>
using ChangesFor = std::conditional_t<sizeof(Id) == 4, Changes, WideChanges>;

// An allocator that counts the bytes its copies hold, for the memory figures.
template <class T>
struct CountingAllocator {
    using value_type = T;
    std::shared_ptr<std::size_t> live = std::make_shared<std::size_t>(0);

    CountingAllocator() = default;
    template <class U>
    // NOLINTNEXTLINE(google-explicit-constructor): allocators convert implicitly
    CountingAllocator(const CountingAllocator<U>& other) noexcept
        : live(other.live)
    {
    }
    T* allocate(std::size_t n)
    {
        *live += n * sizeof(T);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        *live -= n * sizeof(T);
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const CountingAllocator<U>& other) const noexcept
    {
        return live == other.live;
    }
};

template <bool report, class Id = std::int32_t>
class FrameJob {
public:
    template <class Report>
    void run(std::vector<Id>& list, const std::vector<Id>& candidates, Report& changes)
    {
        if constexpr (report) {
            updater_.update(list, candidates, changes.frame);
        } else {
            updater_.update(list, candidates);
        }
    }

    // The bytes that it and its report keep between updates.
    template <class Report>
    [[nodiscard]] std::size_t retainedBytes(const Report& changes) const noexcept
    {
        return updater_.retainedBytes() + (report ? changes.frame.retainedBytes() : 0);
    }

private:
    attack_boost::BasicFrameUpdater<Id> updater_;
};

// FrameUpdater's engine with its report and its candidate pass forced
// (flat_table.hpp), to set the two passes side by side.
template <attack_boost::detail::ProbePasses passes>
class ForcedPassJob {
public:
    ForcedPassJob() { table_.forcePasses(passes); }

    template <class Report>
    void run(std::vector<std::int32_t>& list, const std::vector<std::int32_t>& candidates,
        Report& changes)
    {
        using attack_boost::detail::frameUpdate;
        frameUpdate(table_, list, candidates.data(), candidates.size(),
            attack_boost::detail::ReportAccess::buffer(&changes.frame),
            attack_boost::detail::chooseFramePath<std::int32_t>(candidates.size(), list.size()));
    }

private:
    attack_boost::detail::FlatTable table_;
};

template <class Class>
class ClassJob {
public:
    void run(Ids& list, const Ids& candidates, Changes& /*changes*/)
    {
        updater_.currentAttackBoostUnits.swap(list);
        updater_.updateBoost(candidates);
        updater_.currentAttackBoostUnits.swap(list);
    }

private:
    Class updater_;
};

// Room for n entries without a rehash, the memory kept. Boost's reserve()
// sets the table to the size it names, so a table reserved for each update's
// size is reallocated whenever that size crosses a power of two, either way:
// a careful user grows it only. Abseil's reserve() grows only.
template <class Table>
void growFor(Table& table, std::size_t n)
{
    if constexpr (requires { table.max_load(); }) {
        if (table.max_load() < n) {
            table.reserve(n);
        }
    } else {
        table.reserve(n);
    }
}

template <class Set>
class FlatSetsJob {
public:
    using Id = typename Set::key_type;

    template <class Report>
    void run(std::vector<Id>& list, const std::vector<Id>& candidates, Report& report)
    {
        BasicVectorChanges<Id>& changes = report.vectors;
        candidateSet_.clear();
        growFor(candidateSet_, candidates.size());
        candidateSet_.insert(candidates.begin(), candidates.end());
        listedSet_.clear();
        growFor(listedSet_, list.size() + candidates.size());
        listedSet_.insert(list.begin(), list.end());
        changes.entered.clear();
        changes.left.clear();
        std::size_t kept = 0;
        for (const Id id : list) {
            if (candidateSet_.contains(id)) {
                list[kept++] = id;
            } else {
                changes.left.push_back(id);
            }
        }
        list.resize(kept);
        for (const Id id : candidates) {
            if (listedSet_.insert(id).second) {
                list.push_back(id);
                changes.entered.push_back(id);
            }
        }
    }

private:
    Set candidateSet_;
    Set listedSet_;
};

template <class Map>
class MarksJob {
public:
    using Id = typename Map::key_type;

    template <class Report>
    void run(std::vector<Id>& list, const std::vector<Id>& candidates, Report& report)
    {
        constexpr std::uint8_t listed = 1;
        constexpr std::uint8_t candidate = 2;
        BasicVectorChanges<Id>& changes = report.vectors;
        marks_.clear();
        growFor(marks_, list.size() + candidates.size());
        markOf_.resize(list.size());
        changes.entered.clear();
        changes.left.clear();
        for (std::size_t j = 0; j < list.size(); ++j) {
            std::uint8_t& mark = marks_[list[j]];
            mark |= listed;
            markOf_[j] = &mark;
        }
        for (const Id id : candidates) {
            const auto [at, inserted] = marks_.try_emplace(id, candidate);
            if (inserted) {
                changes.entered.push_back(id);
            } else {
                at->second |= candidate;
            }
        }
        std::size_t kept = 0;
        for (std::size_t j = 0; j < list.size(); ++j) {
            const Id id = list[j];
            if ((*markOf_[j] & candidate) != 0) {
                list[kept++] = id;
            } else {
                changes.left.push_back(id);
            }
        }
        list.resize(kept);
        list.insert(list.end(), changes.entered.begin(), changes.entered.end());
    }

    // The bytes that it and its report keep between updates, where the
    // map's allocator counts them (CountingAllocator).
    template <class Report>
    [[nodiscard]] std::size_t retainedBytes(const Report& report) const noexcept
    {
        return *marks_.get_allocator().live + markOf_.capacity() * sizeof(std::uint8_t*)
            + (report.vectors.entered.capacity() + report.vectors.left.capacity()) * sizeof(Id);
    }

private:
    Map marks_;
    std::vector<std::uint8_t*> markOf_;
};

} // namespace frame_jobs
