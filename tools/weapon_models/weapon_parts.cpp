/*
 * Supplies the shared parts from which the gun designs are put together: materials, flat marks,
 * grips, triggers, sights, rails, magazines and stocks. A Gun wraps the mesh builder b and owns
 * the "Body" node, which takes the fixed geometry; parts that move get a node of their own.
 * Helpers add boxes, lathed profiles and outlines straight to the builder, and some also place
 * empty nodes for the muzzle, the aim point or the ejection port. Coordinates are metres in the
 * gun's space, with the muzzle towards -z, y up and the right side at +x.
 */
#include "weapon_parts.h"

#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace weapon_models {

namespace {

// Looks behind material names. The last word decides the skin part: gunmetal, polymer, tan, olive,
// wood (body); steel, brass (metal); rubber (grip); accent. Lens, dot and reticle belong to sights.
struct Look {
    std::string_view name;
    // Packed as 0xRRGGBB, like emissive, where 0 means that the material does not glow.
    uint32_t rgb;
    float metallic, roughness, alpha;
    uint32_t emissive;
};

// Rows are filled by position, so a new field in Look has to be added to each row. The accent is
// absent because its colour belongs to the gun, and lens is the one look with an alpha below 1.
const Look LOOKS[] = {
    {"gunmetal", 0x303237, 0.55f, 0.5f, 1, 0},
    {"dark_gunmetal", 0x1f2125, 0.5f, 0.55f, 1, 0},
    {"light_gunmetal", 0x4a4d53, 0.6f, 0.45f, 1, 0},
    {"polymer", 0x1d1e21, 0.0f, 0.75f, 1, 0},
    {"grey_polymer", 0x3b3e43, 0.0f, 0.75f, 1, 0},
    {"steel", 0x555a61, 0.8f, 0.35f, 1, 0},
    {"dark_steel", 0x2f3236, 0.75f, 0.45f, 1, 0},
    {"bright_steel", 0x9ca2aa, 0.9f, 0.25f, 1, 0},
    {"blued_steel", 0x252a34, 0.8f, 0.35f, 1, 0},
    {"rubber", 0x17181a, 0.0f, 0.95f, 1, 0},
    {"tan", 0x9a8462, 0.0f, 0.8f, 1, 0},
    {"dark_tan", 0x6f5f45, 0.0f, 0.8f, 1, 0},
    {"olive", 0x4d5535, 0.0f, 0.8f, 1, 0},
    {"dark_olive", 0x343a25, 0.0f, 0.8f, 1, 0},
    {"wood", 0x6e4426, 0.0f, 0.65f, 1, 0},
    {"light_wood", 0x8f5d34, 0.0f, 0.6f, 1, 0},
    {"brass", 0xa8823a, 0.85f, 0.35f, 1, 0},
    {"lens", 0xbbf0e6, 0.0f, 0.05f, 0.12f, 0},
    {"red_dot", 0xff3a24, 0.0f, 0.5f, 1, 0xff3a24},
    {"green_dot", 0x5cff6a, 0.0f, 0.5f, 1, 0x5cff6a},
    {"sight_dot", 0xd8ffb0, 0.0f, 0.5f, 1, 0x6a8a50},
    {"reticle", 0x101010, 0.0f, 0.9f, 1, 0},
    {"red_reticle", 0xff3a24, 0.0f, 0.5f, 1, 0xff3a24},
};

} // namespace

// Members are initialised in the order the class declares them, so b has to be declared before
// prefix; otherwise it would be given an id that was already moved from.
Gun::Gun(std::string id, uint32_t accent) : b(id), prefix(std::move(id)), accent_rgb(accent) {
    body = b.node("Body", glm::vec3(0.0f));
}

// Puts the gun's id in front of the look, so "steel" on the pistol becomes "pistol_steel" and the
// last word stays that of the look.
int Gun::m(std::string_view look) {
    if (look == "accent") return b.material({prefix + "_accent", accent_rgb, 0.2f, 0.6f, 1.0f, 0});
    for (const Look& l : LOOKS)
        if (l.name == look)
            return b.material(
                {prefix + "_" + std::string(look), l.rgb, l.metallic, l.roughness, l.alpha, l.emissive});
    // A misspelt look gives a message and bright magenta instead of stopping the build. The length
    // is passed along because a string_view need not end in a zero.
    std::fprintf(stderr, "weapon_models: unknown look %.*s\n", int(look.size()), look.data());
    return b.material({prefix + "_" + std::string(look), 0xff00ff, 0, 1, 1, 0});
}

// Replaces a thin box by a single flat decal. The smallest size picks the axis it faces: {0.0012,
// 0.024, 0.0018} faces along x. On a tie the earlier axis stays, because the comparisons are
// strict.
void Gun::mark(int node, int mat, glm::vec3 centre, glm::vec3 size) {
    int axis = 0;
    if (size.y < size[axis]) axis = 1;
    if (size.z < size[axis]) axis = 2;
    // Sideways marks face their side; marks above the middle of the gun face up, below it down.
    const float ref[3] = {0.0f, 0.06f, -1e9f};
    // The z reference is so low that marks facing along z always look back at the shooter, never
    // towards the muzzle. A sideways mark at x = 0 faces right.
    const int side = centre[axis] >= ref[axis] ? 1 : -1;
    glm::vec3 at = centre;
    // Moves from the middle of the thin box to its outer face: x = 0.0115 with a thickness of
    // 0.0012 becomes 0.0121.
    at[axis] += 0.5f * size[axis] * float(side);
    glm::vec2 extent = axis == 0   ? glm::vec2(size.y, size.z)
                       : axis == 1 ? glm::vec2(size.x, size.z)
                                   : glm::vec2(size.x, size.y);
    b.decal(node, mat, at, axis, side, extent);
}

void grip_box(Gun& g, const GripSpec& grip, int mat) {
    // h holds half sizes, while box() is given full ones.
    g.b.box(g.body, mat, grip.c, grip.h * 2.0f, grip.turn());
}

void grip_panels(Gun& g, const GripSpec& grip, int core, int panels) {
    const glm::vec3 h = grip.h;
    // The core is 1 mm slimmer on each side. The panels fill that up to exactly h.x and reach 0.2
    // mm into the core, so the grip keeps the size the hand expects.
    g.b.box(g.body, core, grip.c, glm::vec3(2 * h.x - 0.002f, 2 * h.y, 2 * h.z), grip.turn());
    for (float side : {-1.0f, 1.0f}) {
        // at() turns a point in the grip's own tilted axes into the gun's space. Each panel stops
        // about 7 mm short at the ends and 3.5 mm at front and back, leaving a rim of core.
        glm::vec3 at = grip.at({side * (h.x - 0.0006f), -0.002f, 0.0f});
        g.b.box(g.body, panels, at, glm::vec3(0.0012f, 2 * h.y - 0.014f, 2 * h.z - 0.007f), grip.turn());
    }
}

void rifle_trigger(Gun& g, int trigger_mat, int guard_mat) {
    g.b.box(g.body, guard_mat, {0, 0.0045f, -0.052f}, {0.008f, 0.005f, 0.074f});
    g.b.box(g.body, guard_mat, {0, 0.02f, -0.0865f}, {0.008f, 0.034f, 0.005f});
    // The origin lies near the top of the blade, so that turning this node swings the blade's
    // lower end.
    const int t = g.b.node(NODE_TRIGGER, {0, 0.036f, -0.057f});
    // Points are (z, y) pairs in the gun's space: down the front edge, round the tip and back up
    // the rear edge.
    const Outline blade = {{-0.0535f, 0.0375f}, {-0.0600f, 0.0375f}, {-0.0625f, 0.030f},
                           {-0.0625f, 0.021f},  {-0.0605f, 0.0135f}, {-0.0575f, 0.0135f},
                           {-0.0590f, 0.021f},  {-0.0590f, 0.029f},  {-0.0560f, 0.034f}};
    g.b.extrude(t, trigger_mat, blade, -0.0025f, 0.0025f);
}

void pistol_trigger(Gun& g, int trigger_mat, int guard_mat) {
    g.b.box(g.body, guard_mat, {0, 0.0095f, -0.061f}, {0.009f, 0.005f, 0.066f});
    // Its top at y = 0.036 reaches 1 mm into the dust cover that pistol_frame() puts at 0.035,
    // which closes the guard.
    g.b.box(g.body, guard_mat, {0, 0.0215f, -0.091f}, {0.009f, 0.029f, 0.006f});
    const int t = g.b.node(NODE_TRIGGER, {0, 0.044f, -0.064f});
    const Outline blade = {{-0.062f, 0.045f},  {-0.068f, 0.045f},  {-0.0695f, 0.036f},
                           {-0.0690f, 0.026f}, {-0.067f, 0.020f},  {-0.0645f, 0.020f},
                           {-0.0655f, 0.027f}, {-0.0655f, 0.037f}, {-0.063f, 0.042f}};
    g.b.extrude(t, trigger_mat, blade, -0.003f, 0.003f);
}

void muzzle(Gun& g, glm::vec3 at) {
    g.b.node(NODE_MUZZLE, at);
}

void ejection_port(Gun& g, glm::vec3 at, float length, int cover_mat) {
    g.b.node(NODE_EJECT, at);
    // The cover goes on the body and not on a bolt, so it does not move. A positive at.x makes it
    // face right.
    g.mark(g.body, cover_mat, {at.x + 0.0003f, at.y, at.z}, {0.0012f, 0.012f, length});
}

void ads(Gun& g, glm::vec3 at) {
    g.b.node(NODE_ADS, at);
}

void side_charging_handle(Gun& g, glm::vec3 at, int mat, int slot_mat) {
    const int n = g.b.node(NODE_BOLT_RIFLE, at);
    // at is a point on the left wall: the stem reaches 1 mm into the receiver and 10 mm out of it,
    // and the knob below overlaps its outer end.
    g.b.box(n, mat, {at.x - 0.0045f, at.y, at.z}, {0.011f, 0.006f, 0.008f});
    g.b.box(n, mat, {at.x - 0.012f, at.y, at.z}, {0.007f, 0.011f, 0.013f});
    // The slot stays on the body while the handle moves. It runs from 6 mm ahead of the handle to
    // 78 mm behind it, which is the room for the bolt's travel.
    g.mark(g.body, slot_mat, {at.x - 0.0003f, at.y, at.z + 0.036f}, {0.0012f, 0.008f, 0.084f});
}

void top_rail(Gun& g, float z_front, float z_rear, float y, float half_width, int mat) {
    // A bar with cross grooves every 16 mm on its top.
    constexpr float HEIGHT = 0.007f, PITCH = 0.016f, GROOVE = 0.0055f;
    g.b.box(g.body, mat, {0, y + 0.5f * HEIGHT, 0.5f * (z_front + z_rear)},
            {2 * half_width, HEIGHT, z_rear - z_front});
    const int groove = g.m("polymer");
    // Keeps the last groove at least 6 mm from the rear end. A rail of 0.2 gives int(11.6) + 1 =
    // 12 grooves, the last one 0.184 behind the front.
    const int count = int((z_rear - z_front - 0.014f) / PITCH) + 1;
    // Grooves are only drawn, not cut; they lie 0.2 mm above the rail so that the two surfaces do
    // not flicker.
    for (int i = 0; i < count; ++i)
        g.b.decal(g.body, groove, {0, y + HEIGHT + 0.0002f, z_front + 0.008f + PITCH * float(i)}, 1, 1,
                  {2 * half_width, GROOVE});
}

void octagon_handguard(Gun& g, float z_front, float z_rear, int mat, int slot_mat) {
    // lathe() takes the radius of the corners. Dividing by the cosine of half a step puts the
    // flats at HANDGUARD_HALF, and the turn by 22.5 degrees makes them face sideways, up and down.
    const float r = HANDGUARD_HALF / std::cos(glm::radians(22.5f));
    g.b.lathe(g.body, mat, {0, BORE_Y, z_rear}, {0, 0, -1}, {{r, 0.0f}, {r, z_rear - z_front}}, 8, 22.5f);
    // Slots on the flats ahead of the support hand.
    for (int i = 0; i < 3; ++i) {
        // The third slot ends 84 mm behind z_front, so a shorter handguard would leave it hanging
        // in the air.
        float z = z_front + 0.018f + 0.028f * float(i);
        for (float side : {-1.0f, 1.0f})
            g.mark(g.body, slot_mat, {side * (HANDGUARD_HALF + 0.0002f), BORE_Y, z},
                   {0.0012f, 0.008f, 0.02f});
        // Faces down only while this height is below the 0.06 at which mark() changes direction.
        g.mark(g.body, slot_mat, {0, BORE_Y - HANDGUARD_HALF - 0.0002f, z}, {0.008f, 0.0012f, 0.02f});
    }
}

void barrel(Gun& g, float z0, float z1, float r, int mat, float y) {
    g.b.cylinder(g.body, mat, {0, y, z0}, {0, y, z1}, r, 10);
}

void reflex_sight(Gun& g, float z, float y_base, float dot_height) {
    const int housing = g.m("dark_gunmetal");
    // dot_height counts from y_base, and the window ends 15 mm above the dot. With y_base 0.1 and
    // dot_height 0.03 the top is 0.145 and the posts fill 0.108 to 0.145.
    const float top = y_base + dot_height + 0.015f;
    g.b.box(g.body, housing, {0, y_base + 0.004f, z + 0.02f}, {0.026f, 0.008f, 0.066f});
    g.b.box(g.body, housing, {0, y_base + 0.011f, z + 0.036f}, {0.026f, 0.006f, 0.03f});
    for (float side : {-1.0f, 1.0f})
        g.b.box(g.body, housing, {side * 0.013f, 0.5f * (y_base + 0.008f + top), z},
                {0.003f, top - y_base - 0.008f, 0.012f});
    g.b.box(g.body, housing, {0, top + 0.002f, z + 0.002f}, {0.029f, 0.004f, 0.02f});
    g.b.box(g.body, g.m("accent"), {0.0155f, y_base + 0.012f, z + 0.03f}, {0.003f, 0.006f, 0.008f});
    g.b.box(g.body, g.m("lens"), {0, 0.5f * (y_base + 0.008f + top), z},
            {0.023f, top - y_base - 0.008f, 0.001f});
    // Just on the muzzle side of the lens, so the dot is seen through the glass. The aim node
    // below must keep the same height or the dot would leave the line of sight.
    g.mark(g.body, g.m("red_dot"), {0, y_base + dot_height, z - 0.002f}, {0.0024f, 0.0024f, 0.0006f});
    ads(g, {0, y_base + dot_height, z});
}

void tube_dot_sight(Gun& g, float z, float y_base, float length) {
    const int housing = g.m("dark_gunmetal");
    // The tube's underside is 5.5 mm above y_base and the foot is 6 mm high, so the two overlap
    // instead of merely touching.
    const float axis = y_base + 0.021f, ro = 0.0155f, ri = 0.013f;
    g.b.box(g.body, housing, {0, y_base + 0.003f, z + 0.004f}, {0.02f, 0.006f, length * 0.6f});
    g.b.box(g.body, housing, {0, y_base + 0.006f, z + 0.004f}, {0.012f, 0.006f, length * 0.45f});
    const float zr = z + length * 0.5f;
    // The profile goes out, along and back in to its first point, which makes a pipe with a wall
    // of 2.5 mm that can be looked through.
    g.b.lathe(g.body, housing, {0, axis, zr}, {0, 0, -1},
              {{ri, 0.0f}, {ro, 0.0f}, {ro, length}, {ri, length}, {ri, 0.0f}}, 12);
    g.b.cylinder(g.body, housing, {ro - 0.002f, axis, z}, {ro + 0.005f, axis, z}, 0.005f, 8);
    g.b.cylinder(g.body, g.m("accent"), {0.0f, axis + ro - 0.002f, z}, {0.0f, axis + ro + 0.005f, z}, 0.005f,
                 8);
    // Two points at the same distance, the first on the axis, make a flat disc. It sits 3 mm
    // inside the front end, at zr - length.
    g.b.lathe(g.body, g.m("lens"), {0, axis, zr - length + 0.003f}, {0, 0, -1}, {{0.0f, 0.0f}, {ri, 0.0f}},
              12);
    g.mark(g.body, g.m("red_dot"), {0, axis, zr - length + 0.006f}, {0.0022f, 0.0022f, 0.0006f});
    ads(g, {0, axis, zr - length + 0.006f});
}

void scope(Gun& g, float z_front, float z_rear, float y_base, float tube_r, float bell_r, float axis_height) {
    const int housing = g.m("dark_gunmetal");
    const float axis = y_base + axis_height;
    const float len = z_rear - z_front;
    // One bore for the whole length; glass and hairlines below use this radius so that they end at
    // the wall.
    const float eye_r = tube_r + 0.006f, wall = 0.0018f, inner = tube_r - wall;
    // Hollow body from the eyepiece (distance 0) to the objective; glass at both ends.
    g.b.lathe(g.body, housing, {0, axis, z_rear}, {0, 0, -1},
              {{inner, 0.0f},
               {eye_r, 0.0f},
               {eye_r, 0.035f},
               {tube_r, 0.05f},
               {tube_r, len - 0.06f},
               {bell_r, len - 0.025f},
               {bell_r, len},
               {inner, len},
               {inner, 0.0f}},
              12);
    g.b.lathe(g.body, g.m("rubber"), {0, axis, z_rear - 0.001f}, {0, 0, -1},
              {{eye_r, 0.0f}, {eye_r + 0.002f, 0.0f}, {eye_r + 0.002f, 0.014f}, {eye_r, 0.014f}}, 12);
    // Turrets stand 45 % along the plain tube: with z_rear = 0.05 and len = 0.31 that is 0.05 -
    // 0.05 - 0.09 = -0.09.
    const float zm = z_rear - 0.05f - 0.45f * (len - 0.11f);
    g.b.cylinder(g.body, g.m("accent"), {0, axis + tube_r - 0.002f, zm}, {0, axis + tube_r + 0.01f, zm},
                 0.0075f, 8);
    g.b.cylinder(g.body, housing, {tube_r - 0.002f, axis, zm}, {tube_r + 0.01f, axis, zm}, 0.0075f, 8);
    // Rings down to the rail.
    for (float zr : {z_rear - 0.06f, z_front + 0.07f}) {
        // Both rings must clamp the plain tube, clear of the eyepiece and the bell. The foot fills
        // the space between rail and tube, so axis_height has to exceed tube_r.
        g.b.box(g.body, housing, {0, 0.5f * (y_base + axis - tube_r), zr},
                {0.018f, axis - tube_r - y_base, 0.012f});
        g.b.lathe(g.body, housing, {0, axis, zr + 0.006f}, {0, 0, -1},
                  {{tube_r, 0.0f}, {tube_r + 0.003f, 0.0f}, {tube_r + 0.003f, 0.012f}, {tube_r, 0.012f}}, 8,
                  22.5f);
    }
    const int lens = g.m("lens");
    g.b.lathe(g.body, lens, {0, axis, z_rear - 0.004f}, {0, 0, -1}, {{0.0f, 0.0f}, {inner, 0.0f}}, 12);
    g.b.lathe(g.body, lens, {0, axis, z_front + 0.004f}, {0, 0, -1}, {{0.0f, 0.0f}, {inner, 0.0f}}, 12);
    const int ret = g.m("reticle");
    g.b.decal(g.body, ret, {0, axis, z_rear - 0.06f}, 2, 1, {2 * inner, 0.0005f});
    // Set 0.1 mm deeper than the first hairline, so that the two do not share a plane where they
    // cross.
    g.b.decal(g.body, ret, {0, axis, z_rear - 0.0601f}, 2, 1, {0.0005f, 2 * inner});
    ads(g, {0, axis, z_rear});
}

void rifle_magazine(Gun& g, glm::vec3 mag_hand, float z_mid, float depth, float half_width, float length,
                    float curve_deg, int mat, int base_mat) {
    // The magazine starts 4 mm inside the receiver, which hides its open seam.
    const float top = RECEIVER_BOTTOM + 0.004f;
    // The upper 45 % hangs straight and the rest is tilted about the knee: a length of 0.2 splits
    // into 0.09 and 0.11.
    const float l1 = length * 0.45f, l2 = length - l1;
    const glm::mat3 turn = turn_x(curve_deg);
    const glm::vec3 down = turn * glm::vec3(0, -1, 0);
    const glm::vec3 knee{0, top - l1, z_mid};
    // Centre of the base plate's lower face, as the plate is 6 mm thick and follows l2.
    const glm::vec3 bottom = knee + down * (l2 + 0.006f);
    // The palm of the reload hand sits under the base plate.
    const glm::vec3 origin{0, bottom.y - mag_hand.y - (SUPPORT_PALM_OFFSET.y + 0.5f * SUPPORT_PALM_SIZE.y),
                           bottom.z - mag_hand.z - SUPPORT_PALM_OFFSET.z};
    // Solved backwards: origin plus mag_hand plus the top of the palm box equals the bottom, so a
    // hand placed relative to this node touches the plate. Changing length or curve moves the
    // origin along with it.
    const int n = g.b.node(NODE_MAGAZINE, origin);
    g.b.box(n, mat, {0, top - 0.5f * l1 + 0.001f, z_mid}, {2 * half_width, l1 + 0.002f, depth});
    // 1 mm longer at each end, to overlap the straight part and the base plate.
    g.b.box(n, mat, knee + down * (0.5f * l2), {2 * half_width, l2 + 0.002f, depth}, turn);
    g.b.box(n, base_mat, knee + down * (l2 + 0.003f), {2 * half_width + 0.004f, 0.006f, depth + 0.006f},
            turn);
    // Ribs along the sides.
    for (float side : {-1.0f, 1.0f})
        g.b.box(n, mat, knee + down * (0.45f * l2) + glm::vec3(side * half_width, 0, 0),
                {0.0016f, l2 * 0.8f, depth * 0.5f}, turn);
}

void pistol_magazine(Gun& g, float extra, int mat, int base_mat) {
    const GripSpec& gr = PISTOL_GRIP;
    const glm::vec3 h = gr.h;
    // The origin is the magazine's top, 6 mm below the upper end of the grip, in the grip's tilted
    // axes like all the parts here.
    const int n = g.b.node(NODE_MAGAZINE, gr.at({0, h.y - 0.006f, -0.002f}));
    // Measured along the grip from its middle; with extra = 0 the magazine ends flush with the
    // grip.
    const float bottom = -h.y - extra;
    const float y_top = h.y - 0.006f;
    g.b.box(n, mat, gr.at({0, 0.5f * (y_top + bottom), -0.002f}),
            {2 * h.x - 0.008f, y_top - bottom, 2 * h.z - 0.012f}, gr.turn());
    // A thicker sleeve around the part that sticks out, reaching 2 mm up into the grip. Without an
    // extension it would be a sliver hidden inside.
    if (extra > 0)
        g.b.box(n, mat, gr.at({0, bottom + 0.5f * extra + 0.001f, -0.002f}),
                {2 * h.x - 0.004f, extra + 0.002f, 2 * h.z - 0.008f}, gr.turn());
    g.b.box(n, base_mat, gr.at({0, bottom - 0.0025f, 0.0f}), {2 * h.x + 0.001f, 0.005f, 2 * h.z + 0.002f},
            gr.turn());
}

void buffer_tube_stock(Gun& g, float z_start, float length, int tube_mat, int stock_mat, int pad_mat) {
    const float zs = z_start, L = length;
    // The tube covers the first 80 % of the length and the stock starts at 35 %, so they overlap:
    // for L = 0.2 the tube ends at 0.16 and the stock begins at 0.07.
    g.b.cylinder(g.body, tube_mat, {0, 0.084f, zs}, {0, 0.084f, zs + 0.8f * L}, 0.0135f, 12);
    // Only the z values scale with the length; the heights are fixed, so a shorter stock gets
    // steeper edges.
    const Outline stock = {{zs + 0.35f * L, 0.1f}, {zs + L, 0.106f},         {zs + L, 0.012f},
                           {zs + 0.8f * L, 0.03f}, {zs + 0.55f * L, 0.058f}, {zs + 0.35f * L, 0.066f}};
    g.b.extrude(g.body, stock_mat, stock, -0.017f, 0.017f);
    // The pad begins where the stock ends, so the whole is 12 mm longer than length. It stands 1
    // mm over the stock's rear edge above and below.
    g.b.box(g.body, pad_mat, {0, 0.059f, zs + L + 0.006f}, {0.037f, 0.096f, 0.012f});
}

} // namespace weapon_models
