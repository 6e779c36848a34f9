// The map harness's checks, one test per check and map id (see map_harness.h for what each holds
// and how a map adds its rows).
#include "game/core/game_tables.h"
#include "game/world/maps/map_base.h"
#include "game/world/maps/map_registry.h"
#include "tests/game/world/maps/map_harness.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using map_harness::LoadedMap;
using map_harness::MapExpectation;
using orvel::GameTables;
using orvel::MapRegistry;

// The list decides which maps the parameterised suite covers. gtest asks for it while registering
// tests, so the rows must be in expectations() by then; rows added inside a test body would get no
// checks.
std::vector<std::string> registered_ids() {
    std::vector<std::string> ids;
    for (const MapExpectation& e : map_harness::expectations()) ids.push_back(e.id);
    return ids;
}

// Whether an id of the map table has a builder of its own (not the yard's stand-in for it).
bool has_own_builder(std::string_view id) {
    // A non-null result is not proof enough, since resolve can hand back the builder of another
    // map; only the name comparison tells the two apart.
    const MapRegistry::Builder* b = MapRegistry::resolve(id);
    return b && b->name == GameTables::map_script(id);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

// The parameter is a map id. Each check loads its own world through load(), so no level state
// passes from one check to the next.
class MapChecks : public ::testing::TestWithParam<std::string> {
protected:
    // The dereference relies on the ids coming from registered_ids(), which reads the same
    // expectations(). An id from any other source could have no rows and give a null pointer here.
    const MapExpectation& rows() const { return *map_harness::expectation(GetParam()); }
    std::unique_ptr<LoadedMap> load(const map_harness::LoadOptions& o = {}) const {
        auto m = map_harness::load_map(GetParam(), o);
        // ASSERT_NE needs a function returning void, so a failed load is only recorded here and
        // null is still returned. Callers must assert the pointer before using it.
        EXPECT_NE(m, nullptr) << GetParam() << " did not load";
        if (m) {
            // Catches a load that fell back to another map's id, which would otherwise be checked
            // against the wrong rows.
            EXPECT_EQ(m->world->map_id, GetParam());
        }
        return m;
    }
};

TEST_P(MapChecks, BuildsTheSameLevelOnEveryLoad) {
    auto first = load(), second = load();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->snapshot.solids.empty()) << "the map builds nothing that collides";
    EXPECT_EQ(first->snapshot.digest, second->snapshot.digest);
    EXPECT_EQ(first->world->solid_record(), second->world->solid_record());
    // The whole level, node for node; on a difference, the first line that differs.
    const std::string& a = first->snapshot.record;
    const std::string& b = second->snapshot.record;
    if (a != b) {
        std::istringstream sa(a), sb(b);
        std::string la, lb;
        int line = 1;
        while (std::getline(sa, la) && std::getline(sb, lb) && la == lb) ++line;
        ADD_FAILURE() << "line " << line << " differs:\n  " << la << "\n  " << lb;
    }
}

TEST_P(MapChecks, SolidsDoNotFollowTheSettings) {
    // The game server rebuilds the solids without any settings: every client must build them alike.
    auto reference = load();
    ASSERT_TRUE(reference);
    for (bool phone : {false, true})
        for (int details : {0, 1, 2}) {
            auto m = load({.details = details, .mobile_renderer = phone});
            ASSERT_TRUE(m);
            EXPECT_EQ(m->snapshot.digest, reference->snapshot.digest)
                << "details " << details << (phone ? ", phone renderer" : ", desktop renderer");
            // Compared apart from the digest, because a draw that depends on a setting need not
            // move any solid.
            EXPECT_EQ(m->snapshot.global_words, reference->snapshot.global_words)
                << "draws from the global generator at details " << details << (phone ? " (phone)" : "");
        }
}

TEST_P(MapChecks, SolidGeometryOfEveryMapIsPinned) {
    auto m = load();
    ASSERT_TRUE(m);
    // The pinned value is the world's solid_digest(), not snapshot.digest. On a mismatch the
    // message prints the new value as an assignment ready for the map's rows.
    EXPECT_EQ(m->world->solid_digest(), rows().digest)
        << GetParam() << ": e.digest = 0x" << std::hex << m->world->solid_digest() << "ull;";
}

TEST_P(MapChecks, SpawnsStandClearOnAFloorInsideTheLevel) {
    auto m = load();
    ASSERT_TRUE(m);
    orvel::World& w = *m->world;
    std::vector<glm::vec3> points = w.map->spawns();
    EXPECT_FALSE(points.empty()) << "no free-for-all spawns";
    for (const auto& team : w.map->team_spawns()) points.insert(points.end(), team.begin(), team.end());
    // Free-for-all, team and player starts go through the same check. Points are not deduplicated,
    // so a bad point listed twice is reported twice.
    points.push_back(w.map->player_spawn().origin);
    std::vector<std::string> faults;
    for (const glm::vec3& p : points)
        for (std::string& f : map_harness::spawn_faults(w, p, rows().area)) faults.push_back(std::move(f));
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_P(MapChecks, RampTopsMeetAFloor) {
    auto m = load();
    ASSERT_TRUE(m);
    std::vector<std::string> faults;
    // Faults are gathered over the whole level before the one expectation, so a single run shows
    // them together. A map without ramps passes.
    for (const orvel::World::RampLine& r : m->snapshot.ramps)
        for (std::string& f : map_harness::ramp_faults(*m->world, r)) faults.push_back(std::move(f));
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_P(MapChecks, SolidOverlapsAreTheReviewedOnes) {
    auto m = load();
    ASSERT_TRUE(m);
    const std::vector<map_harness::Solid>& solids = m->snapshot.solids;
    const std::vector<map_harness::AllowedOverlap>& allowed = rows().overlaps;
    // One flag per allow-list entry, set when some overlap matches it. Flags still false at the
    // end mark stale entries, so the list has to shrink along with the overlaps.
    std::vector<bool> used(allowed.size(), false);
    auto near = [](const glm::vec3& a, const glm::vec3& b) {
        return glm::distance(a, b) <= map_harness::MATCH_DISTANCE;
    };
    std::vector<std::string> unexpected;
    for (const auto& [i, j] : map_harness::overlapping_pairs(solids)) {
        const glm::vec3 &a = solids[i].at.origin, &b = solids[j].at.origin;
        bool ok = false;
        // Entries are matched by the solids' centres, in either order, so they do not depend on
        // build order or on which solid of the pair comes first. The loop does not stop at the
        // first match: each entry that fits is marked used, and one entry may cover several pairs
        // with the same centres.
        for (size_t k = 0; k < allowed.size(); ++k)
            if ((near(a, allowed[k].a) && near(b, allowed[k].b)) ||
                (near(a, allowed[k].b) && near(b, allowed[k].a)))
                ok = used[k] = true;
        if (!ok)
            unexpected.push_back(map_harness::allow_line(solids[i], solids[j],
                                                         map_harness::overlap_depth(solids[i], solids[j])));
    }
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " overlaps not on the allow-list:\n"
                                    << joined(unexpected);
    std::vector<std::string> stale;
    for (size_t k = 0; k < allowed.size(); ++k)
        if (!used[k]) stale.push_back(allowed[k].why);
    EXPECT_TRUE(stale.empty()) << "allow-list entries that match no overlap any more:\n" << joined(stale);
}

TEST_P(MapChecks, LightAndGlowCounts) {
    auto m = load();
    ASSERT_TRUE(m);
    const map_harness::LevelSnapshot& s = m->snapshot;
    EXPECT_EQ(s.omni, rows().omni) << "omni lights";
    EXPECT_EQ(s.spot, rows().spot) << "spot lights";
    EXPECT_EQ(s.flicker, rows().flicker) << "flickering lights";
    EXPECT_EQ(s.glows, rows().glows) << "glows";
    // Rows that leave this unset skip the check, while a value of 0 is still compared and pins
    // that nothing is drawn.
    if (rows().global_words) {
        EXPECT_EQ(s.global_words, *rows().global_words) << "words of the global generator";
    }
}

// The map id becomes the end of the test's name, so ids must be unique and made of letters, digits
// and underscores, or gtest rejects them.
INSTANTIATE_TEST_SUITE_P(Maps, MapChecks, ::testing::ValuesIn(registered_ids()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// MapChecks runs only for ids that have rows, so a map with a builder and no rows would go
// unchecked without a failure. The first loop catches that; the second catches rows whose map has
// left the table or lost its builder.
TEST(MapHarness, EveryBuiltMapHasItsRows) {
    for (const auto& row : GameTables::MAPS) {
        const std::string id(row.id);
        if (has_own_builder(id)) {
            EXPECT_NE(map_harness::expectation(id), nullptr)
                << id << " has a builder but no rows: add tests/game/world/maps/" << id << "_map_expect.cpp";
        }
    }
    for (const MapExpectation& e : map_harness::expectations()) {
        EXPECT_TRUE(GameTables::map_exists(e.id)) << e.id << " is not in the map table";
        EXPECT_TRUE(has_own_builder(e.id)) << e.id << " has rows but no builder in MapRegistry";
    }
}

TEST(MapHarness, IdsWithoutABuilderLoadTheYard) {
    const MapExpectation* yard = map_harness::expectation(std::string(GameTables::DEFAULT_MAP));
    ASSERT_NE(yard, nullptr);
    std::vector<std::string> ids = {"../../etc/passwd", ""};
    // Table ids still lacking a builder join the list by themselves and drop out once they get
    // one.
    for (const auto& row : GameTables::MAPS)
        if (!has_own_builder(row.id)) ids.emplace_back(row.id);
    for (const std::string& id : ids) {
        // Calls the harness directly because MapChecks::load() expects the world to keep the
        // requested id, which does not hold for ids outside the table.
        auto m = map_harness::load_map(id);
        ASSERT_NE(m, nullptr) << id;
        // A table id keeps its name (the server named it); anything else is the yard.
        EXPECT_EQ(m->world->map_id, GameTables::map_exists(id) ? id : std::string(GameTables::DEFAULT_MAP));
        EXPECT_EQ(m->world->solid_digest(), yard->digest) << "\"" << id << "\" did not build the yard";
    }
}

} // namespace
