// compare kinds: FrameUpdater on each kind of id that engines hand out, against
// FrameUpdater on the integer of the same width holding the same bits, warm,
// with its report, in batches that alternate which goes first: a 4-byte scoped
// enumeration and a 4-byte struct against std::uint32_t, an 8-byte struct of
// three fields and object pointers into an array against std::uint64_t; on
// the benchmark's honest shapes at N = 2,000, 20,000 and 256,000, then in the
// 200-aura game loop, frame by frame.
#include "game_loop.hpp"
#include "modes.hpp"
#include "shapes.hpp"
#include "timing.hpp"

#include <membership/frame_updater.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kinds_mode {

enum class Entity : std::uint32_t {};
struct Slot {
    std::uint32_t value;
};
struct ShapeId {
    std::int32_t index1;
    std::uint16_t world0;
    std::uint16_t generation;
};
struct Unit {
    std::uint64_t state[3]; // NOLINT(modernize-avoid-c-arrays): 24 bytes, as units are
};

// The units the pointers point into, one for each distinct id of an input.
inline Unit* units()
{
    static std::vector<Unit> storage(1U << 20U);
    return storage.data();
}

// An id of kind Id holding bits, and the integer of its width that holds the
// same bits.
template <class Id>
Id fromBits(std::uint64_t bits)
{
    Id id;
    std::memcpy(&id, &bits, sizeof id); // little-endian: the low bytes
    return id;
}
template <class Id>
using Twin = std::conditional_t<sizeof(Id) == 4, std::uint32_t, std::uint64_t>;
template <class Id>
Twin<Id> twinOf(const Id& id)
{
    Twin<Id> bits;
    std::memcpy(&bits, &id, sizeof bits);
    return bits;
}

// A kind's id for an input's 32-bit id: a pointer to the unit of the id's rank
// among the input's distinct ids; 8-byte structs hold the id as a handle, its
// generation above; 4-byte kinds hold the id itself.
template <class Id>
std::vector<Id> kindIds(const shapes::Ids& ids, const std::vector<std::int32_t>& distinct)
{
    std::vector<Id> out;
    out.reserve(ids.size());
    for (const std::int32_t id : ids) {
        const auto bits = static_cast<std::uint32_t>(id);
        if constexpr (std::is_pointer_v<Id>) {
            const auto rank
                = std::lower_bound(distinct.begin(), distinct.end(), id) - distinct.begin();
            out.push_back(units() + rank);
        } else if constexpr (sizeof(Id) == 8) {
            out.push_back(fromBits<Id>((std::uint64_t {1U + bits % 4U} << 32U) | bits));
        } else {
            out.push_back(fromBits<Id>(bits));
        }
    }
    return out;
}

template <class Id>
std::vector<Twin<Id>> twins(const std::vector<Id>& ids)
{
    std::vector<Twin<Id>> out;
    out.reserve(ids.size());
    for (const Id& id : ids) {
        out.push_back(twinOf(id));
    }
    return out;
}

// One aura's update, kept warm: the updater, the report and the list.
template <class Id>
struct Kept {
    attack_boost::BasicFrameUpdater<Id> updater;
    attack_boost::BasicMembershipChanges<Id> changes;
    std::vector<Id> list;
};

template <class Id>
double secondsFor(
    Kept<Id>& kept, const std::vector<Id>& from, const std::vector<Id>& candidates, int updates)
{
    kept.list.reserve(from.size() + candidates.size());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < updates; ++i) {
        kept.list.assign(from.begin(), from.end());
        kept.updater.update(kept.list, candidates, kept.changes);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Range {
    double best = 1e9;
    double worst = 0;
    void add(double r)
    {
        best = std::min(best, r);
        worst = std::max(worst, r);
    }
};

// Id's update / its twin's, on one shape, in alternating batches of ~2 ms.
template <class Id>
double shapeRatio(const shapes::Input& input, int rounds)
{
    std::vector<std::int32_t> distinct = input.list;
    distinct.insert(distinct.end(), input.candidates.begin(), input.candidates.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::vector<Id> list = kindIds<Id>(input.list, distinct);
    const std::vector<Id> candidates = kindIds<Id>(input.candidates, distinct);
    const std::vector<Twin<Id>> twinList = twins(list);
    const std::vector<Twin<Id>> twinCandidates = twins(candidates);
    Kept<Id> kind;
    Kept<Twin<Id>> twin;
    const compare::Ratio r = compare::alternate(
        [&](int updates) { return secondsFor(kind, list, candidates, updates); },
        [&](int updates) { return secondsFor(twin, twinList, twinCandidates, updates); }, rounds);
    if (twins(kind.list) != twin.list) {
        std::fprintf(stderr, "the kind and its twin disagree\n");
        std::exit(1);
    }
    return r.median;
}

// The game loop: every aura's update of one frame for the kind, then for the
// twin, or the other way round, each frame; their ratio frame by frame.
template <class Id>
double gameRatio(int frames)
{
    game_loop::World world(2027);
    std::vector<shapes::Ids> units;
    std::vector<Kept<Id>> kind(game_loop::auraCount);
    std::vector<Kept<Twin<Id>>> twin(game_loop::auraCount);
    std::vector<std::int32_t> everyUnit(game_loop::unitCount);
    for (int k = 0; k < game_loop::unitCount; ++k) {
        everyUnit[static_cast<std::size_t>(k)] = k;
    }
    const auto timeFrame = [](auto& auras, const auto& candidates) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t a = 0; a < candidates.size(); ++a) {
            auras[a].updater.update(auras[a].list, candidates[a], auras[a].changes);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    constexpr int warm = 10;
    for (int f = 0; f < frames + warm; ++f) {
        world.step(units);
        std::vector<std::vector<Id>> candidates;
        std::vector<std::vector<Twin<Id>>> twinCandidates;
        for (const shapes::Ids& ids : units) {
            candidates.push_back(kindIds<Id>(ids, everyUnit));
            twinCandidates.push_back(twins(candidates.back()));
        }
        double k = 0;
        double t = 0;
        if (f % 2 == 0) {
            k = timeFrame(kind, candidates);
            t = timeFrame(twin, twinCandidates);
        } else {
            t = timeFrame(twin, twinCandidates);
            k = timeFrame(kind, candidates);
        }
        if (f >= warm) {
            ratios.push_back(k / t);
        }
    }
    return compare::median(ratios);
}

template <class Id>
void kind(const char* name, const char* twinName, int rounds, int frames)
{
    Range range;
    for (const std::int32_t n : {2000, 20000, 256000}) {
        for (const shapes::Shape& shape : shapes::honest()) {
            const double r = shapeRatio<Id>(shape.make(n), rounds);
            std::printf(
                "%-26s / %-13s %-14s N = %-6d %.3f\n", name, twinName, shape.name.c_str(), n, r);
            std::fflush(stdout);
            range.add(r);
        }
    }
    const double game = gameRatio<Id>(frames);
    std::printf("%-26s / %-13s game loop, %d frames: %.3f; the shapes: %.3f to %.3f\n", name,
        twinName, frames, game, range.best, range.worst);
}

inline void kindsMode(int rounds, int frames)
{
    std::printf("FrameUpdater on each kind of id / on the integer of its width holding the same "
                "bits, warm, with its report: medians of %d alternating rounds\n",
        rounds);
    kind<Entity>("enum class : std::uint32_t", "std::uint32_t", rounds, frames);
    kind<Slot>("struct of one uint32", "std::uint32_t", rounds, frames);
    kind<ShapeId>("struct ShapeId (8 bytes)", "std::uint64_t", rounds, frames);
    kind<Unit*>("Unit* into an array", "std::uint64_t", rounds, frames);
}

} // namespace kinds_mode

void compare::kindsMode(int rounds, int frames) { kinds_mode::kindsMode(rounds, frames); }
