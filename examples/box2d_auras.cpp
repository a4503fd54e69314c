// Auras beside a physics engine. Units are Box2D dynamic bodies that bounce
// in a box; each aura is a sensor circle on a kinematic body that wanders.
// Before each step, each aura asks Box2D which units overlap it (a query,
// then the overlap test Box2D uses for sensors), keeps its allies, and hands
// them to its FrameUpdater over the game's own unit handles: the report's
// entered() add the boost and its left() take it off. Units die (their
// bodies destroyed) and spawn, and a dead unit's index comes back with a new
// version, as another unit.
//
// With --check, every aura's report is compared, step by step, with Box2D's
// own begin and end events for its sensor during the step that follows
// (those of a destroyed body come at its destruction), with the game's
// filter applied to them: the two must agree on every aura at every step, and
// every unit's boosts must be the auras that list it. Any difference aborts.
// Without it, the example prints what each part of a step costs.
//   box2d_auras [--steps N] [--check] [--svg FILE]
// --svg writes the busiest of the last 60 steps as a picture: units as dots,
// the auras' circles, who entered and who left.
#include <membership/frame_updater.hpp>

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A unit as the game names it: its slot in the game's table and the version
// of that slot, which a new unit in the same slot counts up. 8 bytes with no
// padding, so the updater compares all its bits.
struct UnitHandle {
    std::uint32_t index;
    std::uint32_t version;
    friend bool operator==(const UnitHandle&, const UnitHandle&) = default;
    friend bool operator<(const UnitHandle& a, const UnitHandle& b)
    {
        return a.index != b.index ? a.index < b.index : a.version < b.version;
    }
};

constexpr float worldSize = 64.0F; // the box's side, in metres
constexpr int unitCount = 600;
constexpr int auraCount = 24;
constexpr float unitRadius = 0.5F;
constexpr float unitSpeed = 6.0F;
constexpr float auraRadius = 4.0F;
constexpr float auraSpeed = 3.0F;
constexpr float timeStep = 1.0F / 60.0F;
constexpr int teams = 2;

// What a fixture belongs to, in its user data: the kind in the low two bits,
// the unit's or aura's index above. The box's walls keep the default, 0.
enum Kind : std::uintptr_t { wall = 0, unitKind = 1, auraKind = 2 };
std::uintptr_t tag(Kind kind, std::size_t index)
{
    return (static_cast<std::uintptr_t>(index) << 2U) | kind;
}
Kind kindOf(b2Fixture* f) { return static_cast<Kind>(f->GetUserData().pointer & 3U); }
std::size_t indexOf(b2Fixture* f) { return f->GetUserData().pointer >> 2U; }

struct Unit {
    b2Body* body = nullptr; // null while the slot is free
    std::uint32_t version = 0;
    int team = 0;
    int boosts = 0; // the auras whose boost it holds
};

struct Aura {
    b2Body* body = nullptr;
    int team = 0;
    attack_boost::BasicFrameUpdater<UnitHandle> updater;
    std::vector<UnitHandle> boosted; // the allies in range at the last update
    attack_boost::BasicMembershipChanges<UnitHandle> changes;
    std::vector<UnitHandle> candidates;
    // Box2D's begin and end events for this sensor since the last update,
    // allies only: the check's oracle.
    std::vector<UnitHandle> began;
    std::vector<UnitHandle> ended;
};

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "box2d_auras: %s\n", what.c_str());
    std::abort();
}

struct Options {
    int steps = 3000;
    bool check = false;
    const char* svg = nullptr;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check") {
            options.check = true;
        } else if (arg == "--steps" && i + 1 < argc) {
            options.steps = std::atoi(argv[++i]);
        } else if (arg == "--svg" && i + 1 < argc) {
            options.svg = argv[++i];
        } else {
            std::fprintf(stderr, "usage: box2d_auras [--steps N] [--check] [--svg FILE]\n");
            std::exit(2);
        }
    }
    if (options.steps < 1) {
        std::fprintf(stderr, "box2d_auras: --steps takes a positive number\n");
        std::exit(2);
    }
    return options;
}

// One step drawn: where everyone stood at the update, and who entered and
// left an aura there.
struct Picture {
    int step = -1;
    std::size_t changes = 0;
    std::vector<b2Vec2> units;
    std::vector<int> unitTeams;
    std::vector<b2Vec2> auras;
    std::vector<int> auraTeams;
    std::vector<b2Vec2> entered;
    std::vector<b2Vec2> left;
};

class Game : public b2ContactListener, public b2QueryCallback {
public:
    explicit Game(bool listen)
        : world_(b2Vec2(0.0F, 0.0F))
    {
        // Sleeping bodies keep their contacts as they were; these never sleep.
        world_.SetAllowSleeping(false);
        if (listen) {
            world_.SetContactListener(this);
        }
        b2BodyDef boxDef;
        b2Body* box = world_.CreateBody(&boxDef);
        // Clockwise: a chain collides on the right of each edge, inside here.
        const std::array<b2Vec2, 4> corners {b2Vec2(0.0F, 0.0F), b2Vec2(0.0F, worldSize),
            b2Vec2(worldSize, worldSize), b2Vec2(worldSize, 0.0F)};
        b2ChainShape walls;
        walls.CreateLoop(corners.data(), static_cast<std::int32_t>(corners.size()));
        box->CreateFixture(&walls, 0.0F);
        units_.reserve(unitCount + 64);
        for (int k = 0; k < unitCount; ++k) {
            spawn();
        }
        auras_.resize(auraCount);
        for (std::size_t a = 0; a < auras_.size(); ++a) {
            Aura& aura = auras_[a];
            aura.team = static_cast<int>(a) % teams;
            b2BodyDef def;
            def.type = b2_kinematicBody;
            def.position = randomPoint(auraRadius);
            def.linearVelocity = randomVelocity(auraSpeed);
            aura.body = world_.CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = auraRadius;
            b2FixtureDef sensor;
            sensor.shape = &circle;
            sensor.isSensor = true;
            sensor.userData.pointer = tag(auraKind, a);
            aura.body->CreateFixture(&sensor);
            aura.boosted.reserve(64);
            aura.candidates.reserve(64);
        }
    }

    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    Game(Game&&) = delete;
    Game& operator=(Game&&) = delete;
    ~Game() override = default;

    // Some units die and as many spawn, into the slots just freed; half of
    // them where the dead unit stood, on its team (a respawn), so that an
    // aura often sees a slot's old unit leave and its new one enter at once.
    void deathsAndSpawns()
    {
        if (random_() % 4 != 0) {
            return;
        }
        const auto deaths = 1 + static_cast<std::uint32_t>(random_() % 3);
        for (std::uint32_t k = 0; k < deaths; ++k) {
            const std::size_t index = randomLivingUnit();
            deathPlaces_[index] = units_[index].body->GetPosition();
            // Box2D ends the contacts of a destroyed body here, with
            // EndContact for those that touched.
            world_.DestroyBody(units_[index].body);
            units_[index].body = nullptr;
            free_.push_back(static_cast<std::uint32_t>(index));
            ++died_;
        }
        for (std::uint32_t k = 0; k < deaths; ++k) {
            spawn(random_() % 2 == 0);
        }
    }

    // The auras wander: they turn now and then, and turn back at the walls.
    void steerAuras()
    {
        for (Aura& aura : auras_) {
            b2Vec2 v = aura.body->GetLinearVelocity();
            if (random_() % 120 == 0) {
                v = randomVelocity(auraSpeed);
            }
            const b2Vec2 p = aura.body->GetPosition();
            if ((p.x < auraRadius && v.x < 0.0F) || (p.x > worldSize - auraRadius && v.x > 0.0F)) {
                v.x = -v.x;
            }
            if ((p.y < auraRadius && v.y < 0.0F) || (p.y > worldSize - auraRadius && v.y > 0.0F)) {
                v.y = -v.y;
            }
            aura.body->SetLinearVelocity(v);
        }
    }

    // Each aura's candidates: the units that overlap its circle now, by the
    // test Box2D's sensors use, that are its allies (the game's filter), in
    // the order the query gives them.
    void queryAuras()
    {
        for (Aura& aura : auras_) {
            aura.candidates.clear();
            querying_ = &aura;
            const b2Vec2 c = aura.body->GetPosition();
            b2AABB box;
            box.lowerBound = c - b2Vec2(auraRadius, auraRadius);
            box.upperBound = c + b2Vec2(auraRadius, auraRadius);
            world_.QueryAABB(this, box);
        }
        querying_ = nullptr;
    }

    // The frame update of every aura, and its boost applied from the report.
    void updateAuras()
    {
        for (Aura& aura : auras_) {
            aura.updater.update(aura.boosted, aura.candidates, aura.changes);
            for (const UnitHandle h : aura.changes.entered()) {
                ++units_[h.index].boosts;
            }
            for (const UnitHandle h : aura.changes.left()) {
                // A unit that died is gone, and its slot may hold another.
                Unit& unit = units_[h.index];
                if (unit.body != nullptr && unit.version == h.version) {
                    --unit.boosts;
                }
            }
            entered_ += aura.changes.entered().size();
            left_ += aura.changes.left().size();
            for (const UnitHandle gone : aura.changes.left()) {
                for (const UnitHandle come : aura.changes.entered()) {
                    replaced_ += come.index == gone.index ? 1U : 0U;
                }
            }
        }
    }

    void step() { world_.Step(timeStep, 8, 3); }

    // Every aura's report against Box2D's events since the update before,
    // and every living unit's boosts against the auras that list it.
    void checkAgainstBox2D(int step)
    {
        for (std::size_t a = 0; a < auras_.size(); ++a) {
            Aura& aura = auras_[a];
            expectSame(aura.changes.entered(), aura.began, "entered", "BeginContact", step, a);
            expectSame(aura.changes.left(), aura.ended, "left", "EndContact", step, a);
            aura.began.clear();
            aura.ended.clear();
        }
        std::vector<int> listed(units_.size(), 0);
        for (const Aura& aura : auras_) {
            for (const UnitHandle h : aura.boosted) {
                if (units_[h.index].body == nullptr || units_[h.index].version != h.version) {
                    fail("step " + std::to_string(step) + ": a list holds a unit that is gone");
                }
                ++listed[h.index];
            }
        }
        for (std::size_t i = 0; i < units_.size(); ++i) {
            if (units_[i].body != nullptr && units_[i].boosts != listed[i]) {
                fail("step " + std::to_string(step) + ": unit " + std::to_string(i) + " holds "
                    + std::to_string(units_[i].boosts) + " boosts, listed by "
                    + std::to_string(listed[i]) + " auras");
            }
        }
    }

    // Keeps this step as the picture if it has the most changes so far.
    void keepIfBusiest(int step, Picture& picture) const
    {
        // Most of both kinds first, then most in all.
        std::size_t entered = 0;
        std::size_t left = 0;
        for (const Aura& aura : auras_) {
            entered += aura.changes.entered().size();
            left += aura.changes.left().size();
        }
        const std::size_t changes = std::min(entered, left) * 1000 + entered + left;
        if (picture.step >= 0 && changes <= picture.changes) {
            return;
        }
        picture = Picture {};
        picture.step = step;
        picture.changes = changes;
        for (const Unit& unit : units_) {
            if (unit.body != nullptr) {
                picture.units.push_back(unit.body->GetPosition());
                picture.unitTeams.push_back(unit.team);
            }
        }
        for (const Aura& aura : auras_) {
            picture.auras.push_back(aura.body->GetPosition());
            picture.auraTeams.push_back(aura.team);
            for (const UnitHandle h : aura.changes.entered()) {
                picture.entered.push_back(units_[h.index].body->GetPosition());
            }
            for (const UnitHandle h : aura.changes.left()) {
                const Unit& unit = units_[h.index];
                // Where the unit died, if it did.
                picture.left.push_back(unit.version == h.version && unit.body != nullptr
                        ? unit.body->GetPosition()
                        : deathPlaces_[h.index]);
            }
        }
    }

    [[nodiscard]] std::size_t entered() const { return entered_; }
    [[nodiscard]] std::size_t left() const { return left_; }
    [[nodiscard]] std::size_t died() const { return died_; }
    [[nodiscard]] std::size_t reused() const { return reused_; }
    [[nodiscard]] std::size_t replaced() const { return replaced_; }
    [[nodiscard]] std::size_t auraSteps(int steps) const
    {
        return auras_.size() * static_cast<std::size_t>(steps);
    }

private:
    // b2ContactListener: a sensor's events, kept for the aura when the
    // other fixture is an ally's.
    void BeginContact(b2Contact* contact) override { record(contact, true); }
    void EndContact(b2Contact* contact) override { record(contact, false); }

    void record(b2Contact* contact, bool began)
    {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (kindOf(a) == unitKind) {
            std::swap(a, b);
        }
        if (kindOf(a) != auraKind || kindOf(b) != unitKind) {
            return; // units touching each other, or a wall
        }
        Aura& aura = auras_[indexOf(a)];
        const std::size_t index = indexOf(b);
        if (units_[index].team != aura.team) {
            return;
        }
        (began ? aura.began : aura.ended).push_back(handleOf(index));
    }

    // b2QueryCallback: each fixture whose box meets the aura's.
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (kindOf(fixture) != unitKind) {
            return true;
        }
        const std::size_t index = indexOf(fixture);
        const b2Fixture* sensor = querying_->body->GetFixtureList();
        if (units_[index].team == querying_->team
            && b2TestOverlap(sensor->GetShape(), 0, fixture->GetShape(), 0,
                querying_->body->GetTransform(), fixture->GetBody()->GetTransform())) {
            querying_->candidates.push_back(handleOf(index));
        }
        return true;
    }

    [[nodiscard]] UnitHandle handleOf(std::size_t index) const
    {
        return {static_cast<std::uint32_t>(index), units_[index].version};
    }

    void spawn(bool inPlace = false)
    {
        std::size_t index = units_.size();
        inPlace = inPlace && !free_.empty();
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
            ++units_[index].version; // the same slot, another unit
            ++reused_;
        } else {
            units_.emplace_back();
            deathPlaces_.emplace_back();
        }
        Unit& unit = units_[index];
        if (!inPlace) {
            unit.team = static_cast<int>(random_() % teams);
        }
        unit.boosts = 0;
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = inPlace ? deathPlaces_[index] : randomPoint(unitRadius);
        def.linearVelocity = randomVelocity(unitSpeed);
        unit.body = world_.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = unitRadius;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0F;
        fixture.friction = 0.0F;
        fixture.restitution = 1.0F;
        fixture.userData.pointer = tag(unitKind, index);
        unit.body->CreateFixture(&fixture);
    }

    std::size_t randomLivingUnit()
    {
        for (;;) {
            const std::size_t index = random_() % units_.size();
            if (units_[index].body != nullptr) {
                return index;
            }
        }
    }

    b2Vec2 randomPoint(float margin)
    {
        std::uniform_real_distribution<float> along(margin, worldSize - margin);
        const float x = along(random_);
        return {x, along(random_)};
    }

    b2Vec2 randomVelocity(float speed)
    {
        std::uniform_real_distribution<float> turn(0.0F, 6.2831853F);
        const float angle = turn(random_);
        return {speed * std::cos(angle), speed * std::sin(angle)};
    }

    // The report's ids and Box2D's events as sets: Box2D gives its events in
    // the order of its contacts, the report in the order of the lists.
    static void expectSame(attack_boost::BasicIdSpan<UnitHandle> report,
        std::vector<UnitHandle>& events, const char* what, const char* event, int step,
        std::size_t aura)
    {
        std::vector<UnitHandle> ours(report.begin(), report.end());
        std::sort(ours.begin(), ours.end());
        std::sort(events.begin(), events.end());
        if (ours != events) {
            fail("step " + std::to_string(step) + ", aura " + std::to_string(aura) + ": "
                + std::to_string(ours.size()) + " " + what + ", Box2D's " + event + " for "
                + std::to_string(events.size()) + " allies");
        }
    }

    b2World world_;
    std::vector<Unit> units_;
    std::vector<b2Vec2> deathPlaces_; // where each slot's last unit died
    std::vector<std::uint32_t> free_; // freed slots, the latest last
    std::vector<Aura> auras_;
    Aura* querying_ = nullptr;
    std::mt19937 random_ {20261231};
    std::size_t entered_ = 0;
    std::size_t left_ = 0;
    std::size_t died_ = 0;
    std::size_t reused_ = 0;
    std::size_t replaced_ = 0; // a slot's old unit left and its new one entered
};

void writeSvg(const char* path, const Picture& p)
{
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        fail(std::string("cannot write ") + path + ": " + std::strerror(errno));
    }
    const std::array<const char*, teams> teamColour {"#4a6fa5", "#b5893a"};
    const float scale = 10.0F;
    const int side = static_cast<int>(worldSize * scale);
    // Box2D's y points up, the picture's down.
    const auto x = [&](b2Vec2 v) { return v.x * scale; };
    const auto y = [&](b2Vec2 v) { return (worldSize - v.y) * scale; };
    std::fprintf(out,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d "
        "%d\" font-family=\"sans-serif\" font-size=\"14\">\n"
        "<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\" stroke=\"#333333\"/>\n",
        side, side + 30, side, side + 30, side, side);
    for (std::size_t a = 0; a < p.auras.size(); ++a) {
        std::fprintf(out,
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" fill-opacity=\"0.08\" "
            "stroke=\"%s\" stroke-width=\"1.5\"/>\n",
            x(p.auras[a]), y(p.auras[a]), auraRadius * scale,
            teamColour.at(static_cast<std::size_t>(p.auraTeams[a])),
            teamColour.at(static_cast<std::size_t>(p.auraTeams[a])));
    }
    for (std::size_t u = 0; u < p.units.size(); ++u) {
        std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\"/>\n",
            x(p.units[u]), y(p.units[u]), unitRadius * scale * 0.8F,
            teamColour.at(static_cast<std::size_t>(p.unitTeams[u])));
    }
    for (const b2Vec2 v : p.entered) {
        std::fprintf(out,
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#1a9c3c\" "
            "stroke-width=\"3\"/>\n",
            x(v), y(v), unitRadius * scale * 1.8F);
    }
    for (const b2Vec2 v : p.left) {
        std::fprintf(out,
            "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#d62728\" "
            "stroke-width=\"3\"/>\n",
            x(v), y(v), unitRadius * scale * 1.8F);
    }
    std::fprintf(out,
        "<text x=\"8\" y=\"%d\">step %d: %zu units, %zu auras by team; ringed: "
        "<tspan fill=\"#1a9c3c\">%zu entered</tspan>, <tspan fill=\"#d62728\">%zu left"
        "</tspan> an ally's aura</text>\n</svg>\n",
        side + 21, p.step, p.units.size(), p.auras.size(), p.entered.size(), p.left.size());
    if (std::fclose(out) != 0) {
        fail(std::string("cannot write ") + path);
    }
}

double microseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    Game game(options.check);
    Picture picture;
    using Clock = std::chrono::steady_clock;
    Clock::duration queries {};
    Clock::duration updates {};
    Clock::duration steps {};
    for (int s = 0; s < options.steps; ++s) {
        game.deathsAndSpawns();
        game.steerAuras();
        const Clock::time_point t0 = Clock::now();
        game.queryAuras();
        const Clock::time_point t1 = Clock::now();
        game.updateAuras();
        const Clock::time_point t2 = Clock::now();
        if (options.svg != nullptr && s >= options.steps - 60) {
            game.keepIfBusiest(s, picture);
        }
        game.step();
        const Clock::time_point t3 = Clock::now();
        queries += t1 - t0;
        updates += t2 - t1;
        steps += t3 - t2;
        if (options.check) {
            game.checkAgainstBox2D(s);
        }
    }
    std::printf("box2d_auras: %d steps, %d units (%zu died, %zu spawned into a freed slot with a "
                "new version), %d auras for allies only: %zu entered, %zu left; %zu times a "
                "slot's old unit left an aura as its new one entered\n",
        options.steps, unitCount, game.died(), game.reused(), auraCount, game.entered(),
        game.left(), game.replaced());
    if (options.check) {
        std::printf("every report equal to Box2D's sensor events, allies only, on all %zu "
                    "aura-steps; every unit's boosts those of the auras that list it\n",
            game.auraSteps(options.steps));
    }
    const double n = options.steps;
    std::printf("per step: Box2D's Step %.1f us; the auras' queries %.1f us; their updates "
                "%.1f us, %.1f%% of Step%s\n",
        microseconds(steps) / n, microseconds(queries) / n, microseconds(updates) / n,
        100.0 * microseconds(updates) / microseconds(steps),
        options.check ? " (with the check's event log)" : "");
    if (options.svg != nullptr) {
        writeSvg(options.svg, picture);
        std::printf("wrote step %d to %s\n", picture.step, options.svg);
    }
    return 0;
}
