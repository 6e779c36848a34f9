// The walk tool's scripts: what each command reads as, and a clear line-numbered error for every
// kind of bad line (nothing half-read is kept).
#include "tools/walk/stand_in_world.h"
#include "tools/walk/walk_script.h"

#include <gtest/gtest.h>

using walk::WalkStep;

namespace {

// Thirteen lines give eleven steps: the comment line and the blank line add none. Between them the
// lines also try key names in mixed case and a comment after a command.
TEST(WalkScript, ReadsEveryCommand) {
    const char* text = "# a walk\n"
                       "rate 128\n"
                       "spot ramp_30   # facing the ramp\n"
                       "\n"
                       "hold w Shift MouseRight\n"
                       "tap space\n"
                       "look 12.5 -3\n"
                       "wait 40\n"
                       "release W shift mouseright\n"
                       "shot mid-jump_2\n"
                       "spot start\n"
                       "spot team 1 4\n"
                       "spot ffa 7\n";
    std::vector<WalkStep> steps;
    std::string error;
    ASSERT_TRUE(walk::parse_walk_script(text, steps, error)) << error;
    ASSERT_EQ(steps.size(), 11u);
    EXPECT_EQ(steps[0].kind, WalkStep::Kind::Rate);
    EXPECT_EQ(steps[0].count, 128);
    EXPECT_EQ(steps[1].spot, walk::StandInWorld::RAMP_30);
    EXPECT_FALSE(steps[1].start);
    EXPECT_EQ(steps[1].line, 3);
    ASSERT_EQ(steps[2].keys.size(), 3u);
    // Key names match in any case: "w" here and "W" in the release line are the same key. Mouse
    // buttons share the list, told apart by the event type.
    EXPECT_EQ(steps[2].keys[0].physical, engine::Key::W);
    EXPECT_EQ(steps[2].keys[1].physical, engine::Key::Shift);
    EXPECT_EQ(steps[2].keys[2].type, engine::InputEventType::MouseButton);
    EXPECT_EQ(steps[2].keys[2].button, engine::MOUSE_RIGHT);
    EXPECT_TRUE(steps[2].keys[0].pressed);
    EXPECT_EQ(steps[3].keys[0].physical, engine::Key::Space);
    EXPECT_EQ(steps[4].look, glm::vec2(12.5f, -3.0f));
    EXPECT_EQ(steps[5].count, 40);
    EXPECT_EQ(steps[6].kind, WalkStep::Kind::Release);
    // A release carries the same list of keys as a hold, only with pressed false.
    EXPECT_FALSE(steps[6].keys[0].pressed);
    EXPECT_EQ(steps[7].name, "mid-jump_2");
    EXPECT_EQ(steps[8].kind, WalkStep::Kind::Spot);
    EXPECT_TRUE(steps[8].start); // the map's start
    // -1 marks a part that does not apply: "start" has no point number, and "spot ffa 7" below has
    // no team but keeps its index of 7.
    EXPECT_EQ(steps[8].index, -1);
    // The map's own spawn points.
    EXPECT_EQ(steps[9].kind, WalkStep::Kind::Spot);
    EXPECT_FALSE(steps[9].start);
    EXPECT_EQ(steps[9].team, 1);
    EXPECT_EQ(steps[9].index, 4);
    EXPECT_EQ(steps[10].team, -1);
    EXPECT_EQ(steps[10].index, 7);
}

TEST(WalkScript, ReadsTheStagingCommands) {
    const char* text = "item shotgun\n"
                       "burst 12\n"
                       "explode 7.5\n"
                       "pickup ammo:12ga 3 -1.5\n"
                       "pickup grenade 2 0\n"
                       "pickup sniper 4 1\n";
    std::vector<WalkStep> steps;
    std::string error;
    ASSERT_TRUE(walk::parse_walk_script(text, steps, error)) << error;
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].kind, WalkStep::Kind::Item);
    EXPECT_EQ(steps[0].name, "shotgun");
    EXPECT_EQ(steps[1].kind, WalkStep::Kind::Burst);
    EXPECT_EQ(steps[1].count, 12);
    EXPECT_EQ(steps[2].kind, WalkStep::Kind::Explode);
    // A single distance goes into at.x. Pickups use both parts: x is metres ahead and y metres to
    // the right, so -1.5 lies to the left.
    EXPECT_EQ(steps[2].at.x, 7.5f);
    EXPECT_EQ(steps[3].kind, WalkStep::Kind::Pickup);
    // The name keeps its "ammo:" prefix, which is what tells a calibre from a gun's id.
    EXPECT_EQ(steps[3].name, "ammo:12ga");
    EXPECT_EQ(steps[3].at, glm::vec2(3.0f, -1.5f));
    EXPECT_EQ(steps[4].name, "grenade");
    EXPECT_EQ(steps[5].name, "sniper");
}

TEST(WalkScript, BadLinesAreNamedWithTheirNumber) {
    struct Case {
        const char* line;
        const char* error;
    };
    // The number of arguments is checked before their values: "wait" alone gets the count message,
    // "wait 0" the range message. Numbers are not rounded or half-read, so "1.5" is no step count
    // and "nan" no distance. Shot names exclude dots and slashes, so "../escape" cannot serve as a
    // path.
    const Case cases[] = {
        {"jump", "line 2: unknown command 'jump'"},
        {"hold W Hyper", "line 2: unknown key 'Hyper'"},
        {"hold", "line 2: hold needs at least one key"},
        {"wait 0", "line 2: wait: a whole number of steps from 1"},
        {"wait 1.5", "line 2: wait: a whole number of steps from 1"},
        {"wait", "line 2: wait takes 1 argument"},
        {"rate 5", "line 2: rate: a whole number from 10 to 1000"},
        {"look 3", "line 2: look takes 2 arguments"},
        {"look 3 x", "line 2: look: two numbers of pixels"},
        {"look nan 0", "line 2: look: two numbers of pixels"},
        {"spot roof",
         "line 2: spot: start, team T I, ffa I, or one of open, ramp_30, ramp_60, steps, curb, tunnel, wall"},
        {"spot team 2 0", "line 2: spot team: a team 0 or 1 and a point's number from 0"},
        {"spot team 0 -1", "line 2: spot team: a team 0 or 1 and a point's number from 0"},
        {"spot ffa one", "line 2: spot ffa: a point's number from 0"},
        {"spot team 1", "line 2: spot takes 1 argument"},
        {"shot ../escape", "line 2: shot: a name of letters, digits, '-' and '_'"},
        {"shot a/b", "line 2: shot: a name of letters, digits, '-' and '_'"},
        {"item laser", "line 2: item: a weapon id of the catalogue"},
        {"burst 0", "line 2: burst: a whole number of shots from 1 to 100"},
        {"explode 0.1", "line 2: explode: metres ahead, from 0.5 to 100"},
        {"pickup ammo:9x19 2 0", "line 2: pickup: \"grenade\", \"ammo:\" and a calibre, or a gun's id"},
        {"pickup fists 2 0", "line 2: pickup: \"grenade\", \"ammo:\" and a calibre, or a gun's id"},
        {"pickup smg 2", "line 2: pickup takes 3 arguments"},
        {"pickup smg 2 x", "line 2: pickup: metres ahead and to the right, within 100"},
    };
    for (const Case& c : cases) {
        std::vector<WalkStep> steps;
        std::string error;
        EXPECT_FALSE(walk::parse_walk_script(std::string("wait 1\n") + c.line + "\nwait 2\n", steps, error))
            << c.line;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(steps.empty());
    }
}

} // namespace
