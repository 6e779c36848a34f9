// The woodland's rows in the map harness.
#include "tests/game/world/maps/map_harness.h"

MAP_EXPECTATION(woodland) {
    using glm::vec3;
    map_harness::MapExpectation e;
    e.id = "woodland";
    e.digest = 0xb558ddbfc321f866ull; // pins the solid trees' trunks too
    e.area = {{-44.0f, -40.0f}, {44.0f, 40.0f}};
    e.omni = 2; // the cabin's and the camp fire's
    e.spot = 0;
    e.flicker = 1;      // the camp fire
    e.glows = 2;        // the cabin's wall lamp and the fire
    e.global_words = 6; // the barrel cluster's three colours; the trees draw from their own stream

    auto allow = [&e](const vec3& a, const vec3& b, const char* why) { e.overlaps.push_back({a, b, why}); };
    // The invisible walls meet on their centre lines at the four corners.
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            allow({0.0f, 4.0f, 40.0f * sz}, {44.0f * sx, 4.0f, 0.0f}, "invisible walls at a corner");

    // The cabin: its north and south walls' end pieces run into the west and east walls; the west
    // and east walls' southern windows reach 0.1 m past the wall's end, into the south wall.
    for (float x : {-14.0f, 2.0f}) {
        const vec3 north_end = x < 0.0f ? vec3(-11.35f, 1.7f, -26.0f) : vec3(0.55f, 1.7f, -26.0f);
        const vec3 south_end = x < 0.0f ? vec3(-11.35f, 1.7f, -16.0f) : vec3(0.55f, 1.7f, -16.0f);
        allow(north_end, {x, 1.7f, -24.85f}, "cabin walls at a north corner");
        allow(south_end, {x, 0.495f, -16.6f}, "a cabin window's sill past the wall's end");
        allow(south_end, {x, 2.75f, -16.6f}, "a cabin window's lintel past the wall's end");
    }

    // The watchtower: its legs run up through the deck, and the rails cross at the deck's corners
    // (the north-south ones 6 mm higher).
    for (float dx : {-2.2f, 2.2f})
        for (float dz : {-2.2f, 2.2f})
            allow({28.0f + dx, 2.0f, -20.0f + dz}, {28.0f, 3.85f, -20.0f}, "a tower leg through the deck");
    for (float x : {25.4f, 30.6f}) {
        const float south = x < 28.0f ? 26.2f : 29.8f;
        allow({x, 5.006f, -20.0f}, {28.0f, 5.0f, -22.6f}, "tower top rails, north corner");
        allow({x, 5.006f, -20.0f}, {south, 5.0f, -17.4f}, "tower top rails, south corner");
        allow({x, 4.506f, -20.0f}, {28.0f, 4.5f, -22.6f}, "tower middle rails, north corner");
        allow({x, 4.506f, -20.0f}, {south, 4.5f, -17.4f}, "tower middle rails, south corner");
    }

    // Ramps: the slab starts 0.15 m before its foot, inside the ground, and its lower edge at the
    // top runs under the floor it meets.
    const vec3 ground(0.0f, -0.5f, 0.0f);
    const vec3 tower_ramp(28.0f, 1.786f, -12.152f), knoll_south(-28.0f, 0.987f, 21.521f),
        knoll_east(-15.469f, 0.989f, 10.0f), mound(-28.0f, 1.2f, 10.0f);
    allow(ground, tower_ramp, "the tower ramp's foot in the ground");
    allow(ground, knoll_south, "the knoll's south ramp's foot in the ground");
    allow(ground, knoll_east, "the knoll's east ramp's foot in the ground");
    allow({28.0f, 3.85f, -20.0f}, tower_ramp, "the tower ramp's top under the deck");
    allow(mound, knoll_south, "the knoll's south ramp's top under the mound");
    allow(mound, knoll_east, "the knoll's east ramp's top under the mound");

    // Each boulder's upper rock sits 5 cm into the lower one.
    allow({8.0f, 1.0f, 4.0f}, {8.6f, 2.45f, 4.2f}, "a boulder's two rocks");
    allow({-18.0f, 1.4f, 24.0f}, {-17.16f, 3.45f, 24.2f}, "a boulder's two rocks");
    allow({20.0f, 1.2f, -6.0f}, {20.72f, 2.95f, -5.8f}, "a boulder's two rocks");
    allow({-6.0f, 1.0f, -8.0f}, {-5.4f, 2.45f, -7.8f}, "a boulder's two rocks");
    allow({36.0f, 1.5f, 14.0f}, {36.9f, 3.7f, 14.2f}, "a boulder's two rocks");

    // Solid trees where the scatter put them: it keeps clear of the landmarks' circles and the
    // spawns only, so a few trunks stand in a log pile, a fallen trunk, a boulder or the edge of
    // the tower ramp (0.13 m of its 2.4 m).
    const vec3 pile_tree(-27.659f, 2.885f, -21.871f);
    allow({-29.965f, 0.3f, -21.803f}, pile_tree, "a tree through the north-west log pile");
    allow({-29.87f, 0.85f, -21.261f}, pile_tree, "a tree through the north-west log pile");
    allow({-29.965f, 1.4f, -21.803f}, pile_tree, "a tree through the north-west log pile");
    allow({-16.0f, 0.38f, -6.0f}, {-14.423f, 2.348f, -8.579f}, "a tree by a fallen trunk");
    allow({32.0f, 0.38f, -2.0f}, {31.969f, 2.811f, -1.421f}, "a tree through the eastern fallen trunk");
    const vec3 rock_tree(20.853f, 2.42f, -6.988f);
    allow({20.0f, 1.2f, -6.0f}, rock_tree, "a tree in a boulder");
    allow({20.72f, 2.95f, -5.8f}, rock_tree, "a tree in a boulder");
    allow(tower_ramp, {29.563f, 3.226f, -9.377f}, "a tree at the tower ramp's east edge");
    return e;
}
