// Shotguns (loaded shell by shell) and the bolt-action rifles.
//
// A shotgun's "Magazine" is its tube (or the shells in the breech): it is never dropped, only its rest
// position matters, which puts the loading hand (the row's "mag_hand" from it) at the loading port.
#include "designs.h"
#include "game/core/weapon_catalogue.h"
#include "weapon_parts.h"

namespace weapon_models {

namespace {

// Dereferences the catalogue's answer at once, so the id must be in the catalogue.
const orvel::WeaponStats& row(std::string_view id) {
    return *orvel::WeaponCatalogue::stats(id);
}

// The node of a shell magazine placed so that the loading hand's palm meets `port` from below.
int shell_magazine_node(Gun& g, std::string_view id, glm::vec3 port) {
    // The row must have a mag_hand, as it is dereferenced here. The node is found backwards from
    // the port: node + hand + palm offset + half the palm's height gives port.y, so the palm's top
    // touches the port, and in z the palm's centre lies under it. port.x is not used; the node
    // stays on the middle plane.
    const glm::vec3 hand = *row(id).mag_hand;
    return g.b.node(NODE_MAGAZINE, {0, port.y - hand.y - (SUPPORT_PALM_OFFSET.y + 0.5f * SUPPORT_PALM_SIZE.y),
                                    port.z - hand.z - SUPPORT_PALM_OFFSET.z});
}

// A bipod folded forward under the fore-end.
void folded_bipod(Gun& g, float z, float y, float length, int mat) {
    g.b.box(g.body, mat, {0, y, z - 0.012f}, {0.03f, 0.014f, 0.024f});
    // The legs run forward (-z) from the hinge block and spread by 2 mm a side. On the sniper, z
    // -0.48 and length 0.17 put the feet at -0.65.
    for (float side : {-1.0f, 1.0f}) {
        g.b.cylinder(g.body, mat, {side * 0.011f, y - 0.002f, z - 0.01f},
                     {side * 0.013f, y - 0.004f, z - length}, 0.005f, 8);
        g.b.box(g.body, mat, {side * 0.013f, y - 0.006f, z - length}, {0.012f, 0.01f, 0.012f});
    }
}

// Ported muzzle brake: a lathed can with slots on both sides.
void round_brake(Gun& g, glm::vec3 at, float r, float length, int mat, int port_mat) {
    // Profile points are a radius and a distance along the axis, so the can grows forward from
    // `at` and ends at at.z - length. Callers put the muzzle there: on the riot -0.52 - 0.045 =
    // -0.565.
    g.b.lathe(g.body, mat, at, {0, 0, -1}, {{r * 0.8f, 0.0f}, {r, 0.004f}, {r, length}}, 12);
    // Slots are centred 12, 24 and 36 mm from the back and are 6 mm long, so the can must be
    // longer than 39 mm. Their x ignores at.x, so the brake has to sit on the middle plane.
    for (int i = 0; i < 3; ++i)
        for (float side : {-1.0f, 1.0f})
            g.mark(g.body, port_mat, {side * (r - 0.0004f), at.y, at.z - 0.012f - 0.012f * float(i)},
                   {0.0016f, 0.6f * r, 0.006f});
}

} // namespace

// Fixed parts go on g.body; the tube and the pump get nodes of their own so they can be placed and
// moved apart from it. Positions are metres in the gun's space, with the barrel pointing to -z.
std::vector<uint8_t> shotgun_model() {
    Gun g("shotgun", 0xc4483a);
    const int blued = g.m("blued_steel"), wood = g.m("wood"), dark = g.m("dark_steel");
    const float barrel_y = 0.104f;
    g.b.box(g.body, blued, {0, 0.077f, -0.045f}, {0.038f, 0.082f, 0.17f});
    // The loading port. Its z of -0.09 is repeated in the shell_magazine_node call below, which
    // brings the loading hand here; change both together.
    g.mark(g.body, dark, {0, RECEIVER_BOTTOM - 0.0004f, -0.09f}, {0.016f, 0.0012f, 0.06f});
    g.b.cylinder(g.body, blued, {0, barrel_y, -0.13f}, {0, barrel_y, -0.66f}, 0.0105f, 12);
    // The rib lies on the barrel, whose top is 0.104 + 0.0105 = 0.1145, and covers its full length
    // from -0.13 to -0.66.
    g.b.box(g.body, blued, {0, 0.116f, -0.395f}, {0.006f, 0.003f, 0.53f});
    g.b.cylinder(g.body, g.m("brass"), {0, 0.117f, -0.655f}, {0, 0.1195f, -0.655f}, 0.0018f, 8);
    // 1.5 mm above the top of the brass bead (0.1195), so the bead stays just below this point.
    ads(g, {0, 0.121f, 0.0f});
    muzzle(g, {0, barrel_y, -0.66f});
    // Tube magazine under the barrel, held by a clamp.
    const int mag = shell_magazine_node(g, "shotgun", {0, RECEIVER_BOTTOM, -0.09f});
    g.b.cylinder(mag, blued, {0, BORE_Y, -0.13f}, {0, BORE_Y, -0.6f}, 0.0105f, 12);
    g.b.lathe(mag, dark, {0, BORE_Y, -0.6f}, {0, 0, -1}, {{0.012f, 0.0f}, {0.012f, 0.01f}, {0.009f, 0.013f}},
              12);
    // Belongs to the body, and stands ahead of the pump, whose front end is at -0.41.
    g.b.box(g.body, dark, {0, 0.088f, -0.585f}, {0.012f, 0.032f, 0.012f});
    // The pump is the bolt: it slides back along the tube.
    const int pump = g.b.node(NODE_BOLT_RIFLE, {0, BORE_Y, -0.35f});
    // Shapes on a node keep the gun's coordinates and are not offsets from the node: this box is
    // centred at z -0.35, the same z the node was given.
    g.b.box(pump, wood, {0, 0.069f, -0.35f}, {2 * HANDGUARD_HALF - 0.001f, 0.048f, 0.12f});
    for (int i = 0; i < 6; ++i)
        for (float side : {-1.0f, 1.0f})
            g.mark(pump, dark, {side * (HANDGUARD_HALF - 0.0004f), 0.074f, -0.4f + 0.02f * float(i)},
                   {0.0014f, 0.03f, 0.003f});
    // Action bars from the pump's back end (-0.29) to -0.15, 2 cm short of the receiver. They are
    // on the pump's node, so they slide with it, and being narrower than the receiver they pass
    // into it.
    for (float side : {-1.0f, 1.0f})
        g.b.box(pump, dark, {side * 0.012f, 0.058f, -0.22f}, {0.003f, 0.005f, 0.14f});
    // Pistol grip, wooden stock, rubber pad.
    grip_box(g, RIFLE_GRIP, wood);
    // Outline points are (z, y), extruded across x. The stock starts at 0.04, the receiver's back
    // face, and ends at 0.29, where the rubber pad begins.
    const Outline stock = {{0.04f, 0.116f}, {0.29f, 0.098f}, {0.29f, -0.012f},
                           {0.25f, 0.004f}, {0.12f, 0.045f}, {0.04f, 0.052f}};
    g.b.extrude(g.body, wood, stock, -0.018f, 0.018f);
    g.b.box(g.body, g.m("rubber"), {0, 0.043f, 0.297f}, {0.038f, 0.114f, 0.014f});
    rifle_trigger(g, g.m("steel"), blued);
    g.b.box(g.body, g.m("accent"), {0.0045f, 0.031f, -0.02f}, {0.003f, 0.005f, 0.005f});
    // x is half the receiver's width (0.038 / 2), which puts the port on its right face.
    ejection_port(g, {0.019f, 0.094f, -0.07f}, 0.06f, dark);
    return g.b.encode();
}

std::vector<uint8_t> riot_model() {
    Gun g("riot", 0xa83226);
    const int poly = g.m("polymer"), metal = g.m("gunmetal"), dark = g.m("dark_gunmetal");
    const float barrel_y = 0.09f;
    g.b.box(g.body, metal, {0, 0.0735f, -0.045f}, {0.04f, 0.075f, 0.19f});
    g.mark(g.body, dark, {0, RECEIVER_BOTTOM - 0.0004f, -0.09f}, {0.016f, 0.0012f, 0.06f});
    // Takes its numbers from the receiver box: top 0.0735 + 0.0375 = 0.111, ends at -0.14 and
    // 0.05. If the box changes, these must follow.
    top_rail(g, -0.14f, 0.05f, 0.111f, 0.0105f, dark);
    // Ghost ring rear sight and a protected front post.
    g.b.box(g.body, dark, {0, 0.1215f, 0.03f}, {0.022f, 0.007f, 0.016f});
    g.b.ring(g.body, dark, {0, 0.132f, 0.03f}, {0, 0, 1}, 0.0065f, 0.002f, 12);
    for (float side : {-1.0f, 1.0f})
        g.b.box(g.body, dark, {side * 0.0115f, 0.129f, 0.03f}, {0.003f, 0.022f, 0.012f});
    // The centre of the ghost ring. The front post's top is 0.1205 + 0.011 = 0.1315, half a
    // millimetre below it, so the post's tip shows in the middle of the ring.
    ads(g, {0, 0.132f, 0.03f});
    g.b.cylinder(g.body, g.m("steel"), {0, barrel_y, -0.14f}, {0, barrel_y, -0.52f}, 0.0105f, 12);
    g.b.box(g.body, dark, {0, 0.104f, -0.5f}, {0.014f, 0.014f, 0.018f});
    g.b.box(g.body, dark, {0, 0.1205f, -0.5f}, {0.0025f, 0.022f, 0.0025f});
    for (float side : {-1.0f, 1.0f})
        g.b.box(g.body, dark, {side * 0.0065f, 0.118f, -0.5f}, {0.002f, 0.018f, 0.01f});
    round_brake(g, {0, barrel_y, -0.52f}, 0.0125f, 0.045f, g.m("dark_steel"), dark);
    muzzle(g, {0, barrel_y, -0.565f});
    g.b.box(g.body, poly, {0, BORE_Y, -0.235f}, {2 * HANDGUARD_HALF - 0.001f, 2 * HANDGUARD_HALF, 0.19f});
    for (int i = 0; i < 3; ++i)
        for (float side : {-1.0f, 1.0f})
            g.mark(g.body, dark,
                   {side * (HANDGUARD_HALF - 0.0003f), BORE_Y + 0.008f, -0.16f - 0.03f * float(i)},
                   {0.0012f, 0.02f, 0.012f});
    const int mag = shell_magazine_node(g, "riot", {0, RECEIVER_BOTTOM, -0.09f});
    // The visible tube starts at -0.33, where the handguard ends. It hangs at 0.062, below the
    // barrel's 0.09, and the clamp further on spans both heights.
    g.b.cylinder(mag, metal, {0, 0.062f, -0.33f}, {0, 0.062f, -0.46f}, 0.0105f, 12);
    g.b.lathe(mag, dark, {0, 0.062f, -0.46f}, {0, 0, -1},
              {{0.0125f, 0.0f}, {0.0125f, 0.012f}, {0.01f, 0.015f}}, 12);
    g.b.box(g.body, dark, {0, 0.076f, -0.45f}, {0.014f, 0.04f, 0.014f});
    buffer_tube_stock(g, 0.05f, 0.22f, dark, poly, g.m("rubber"));
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), metal);
    g.b.box(g.body, g.m("accent"), {0.0045f, 0.031f, -0.02f}, {0.003f, 0.005f, 0.005f});
    side_charging_handle(g, {-0.02f, 0.09f, -0.125f}, g.m("steel"), dark);
    ejection_port(g, {0.02f, 0.088f, -0.07f}, 0.07f, dark);
    // Side saddle with four spare shells (red hulls, brass heads down).
    g.b.box(g.body, poly, {-0.023f, 0.061f, -0.068f}, {0.006f, 0.03f, 0.09f});
    for (int i = 0; i < 4; ++i) {
        // Shells stand 22 mm apart, from z -0.101 to -0.035, and their hulls are 19 mm thick,
        // which leaves 3 mm between them. At x -0.0355 a hull just touches the saddle's outer face
        // at -0.026.
        const glm::vec3 at{-0.0355f, 0.0f, -0.101f + 0.022f * float(i)};
        g.b.cylinder(g.body, g.m("accent"), at + glm::vec3(0, 0.054f, 0), at + glm::vec3(0, 0.09f, 0),
                     0.0095f, 6);
        g.b.cylinder(g.body, g.m("brass"), at + glm::vec3(0, 0.046f, 0), at + glm::vec3(0, 0.054f, 0),
                     0.0098f, 6);
    }
    return g.b.encode();
}

std::vector<uint8_t> sawn_model() {
    Gun g("sawn", 0xa8823a);
    const int blued = g.m("blued_steel"), wood = g.m("light_wood"), action = g.m("light_gunmetal");
    // The radius is also each barrel's distance from the middle, so the two tubes touch along x =
    // 0 whatever its value.
    const float barrel_y = 0.088f, barrel_r = 0.0115f;
    g.b.box(g.body, action, {0, 0.068f, -0.02f}, {0.044f, 0.064f, 0.11f});
    // The hinge pin sticks out 1 mm on both sides of the action, which is 0.022 to a side.
    g.b.cylinder(g.body, g.m("steel"), {-0.023f, 0.047f, -0.068f}, {0.023f, 0.047f, -0.068f}, 0.004f, 8);
    for (float side : {-1.0f, 1.0f})
        g.b.cylinder(g.body, blued, {side * barrel_r, barrel_y, -0.075f}, {side * barrel_r, barrel_y, -0.34f},
                     barrel_r, 12);
    g.b.box(g.body, blued, {0, 0.0985f, -0.2075f}, {0.007f, 0.004f, 0.265f});
    g.b.cylinder(g.body, g.m("brass"), {0, 0.1f, -0.335f}, {0, 0.1025f, -0.335f}, 0.0016f, 8);
    ads(g, {0, 0.1035f, 0.0f});
    muzzle(g, {0, barrel_y, -0.34f});
    // Wooden fore-end under the barrels, a cut-down grip and stock stub.
    g.b.box(g.body, wood, {0, 0.061f, -0.185f}, {2 * HANDGUARD_HALF - 0.001f, 0.032f, 0.13f});
    grip_box(g, RIFLE_GRIP, wood);
    // Given in the grip's axes and turned with it, so the cap leans with the grip and its upper
    // face meets the grip's lower end.
    g.b.box(g.body, g.m("rubber"), RIFLE_GRIP.at({0, -RIFLE_GRIP.h.y - 0.002f, 0}),
            {2 * RIFLE_GRIP.h.x + 0.001f, 0.004f, 2 * RIFLE_GRIP.h.z + 0.001f}, RIFLE_GRIP.turn());
    const Outline stub = {
        {0.035f, 0.1f}, {0.075f, 0.092f}, {0.095f, 0.05f}, {0.06f, 0.036f}, {0.035f, 0.036f}};
    g.b.extrude(g.body, wood, stub, -0.018f, 0.018f);
    rifle_trigger(g, g.m("steel"), action);
    // The top lever is the bolt; the shells sit in the breech.
    const int lever = g.b.node(NODE_BOLT_RIFLE, {0.006f, 0.102f, 0.02f});
    g.b.box(lever, g.m("accent"), {0.015f, 0.1015f, 0.03f}, {0.018f, 0.004f, 0.008f}, turn_y(-25.0f));
    // The pivot pin stands at the x and z of the lever's node.
    g.b.cylinder(lever, action, {0.006f, 0.1f, 0.02f}, {0.006f, 0.1035f, 0.02f}, 0.004f, 8);
    // There is no port in a receiver floor here, so the palm is brought to the underside of the
    // fore-end: 0.061 - 0.016 = 0.045.
    const int shells = shell_magazine_node(g, "sawn", {0, 0.045f, -0.135f});
    // Brass discs on the barrels' axes, 3 mm to either side of the barrels' back end at -0.075 and
    // thinner than the barrels, so they look seated in the breech.
    for (float side : {-1.0f, 1.0f})
        g.b.cylinder(shells, g.m("brass"), {side * barrel_r, barrel_y, -0.072f},
                     {side * barrel_r, barrel_y, -0.078f}, 0.0095f, 10);
    // The node is placed directly, just outside the action's right face, without the ejection_port
    // call the other guns here make.
    g.b.node(NODE_EJECT, {0.023f, 0.09f, -0.07f});
    return g.b.encode();
}

std::vector<uint8_t> sniper_model() {
    Gun g("sniper", 0x5a82b8);
    const auto& r = row("sniper");
    const int olive = g.m("olive"), dark = g.m("dark_gunmetal"), metal = g.m("gunmetal");
    const float barrel_y = 0.086f;
    // Chassis: a channelled fore-end, the action bed and a thumbhole butt.
    g.b.box(g.body, olive, {0, 0.0625f, -0.3f}, {2 * HANDGUARD_HALF - 0.001f, 0.035f, 0.36f});
    // Side walls standing on the fore-end's top at 0.08. They leave about 17 mm on either side of
    // the middle, so the barrel, 9.5 mm in radius, runs between them without touching.
    for (float side : {-1.0f, 1.0f})
        g.b.box(g.body, olive, {side * 0.0222f, 0.0895f, -0.3f}, {0.0095f, 0.019f, 0.36f});
    g.b.box(g.body, olive, {0, 0.0645f, -0.04f}, {0.044f, 0.057f, 0.17f});
    const Outline butt = {{0.045f, 0.093f}, {0.2f, 0.106f}, {0.33f, 0.106f}, {0.33f, -0.03f}, {0.3f, -0.035f},
                          {0.27f, 0.0f},    {0.14f, 0.03f}, {0.1f, 0.036f},  {0.045f, 0.036f}};
    g.b.extrude(g.body, olive, butt, -0.019f, 0.019f);
    g.b.box(g.body, olive, {0, -0.046f, 0.155f}, {0.03f, 0.014f, 0.253f}, turn_x(-6.4f));
    g.b.box(g.body, dark, {0, 0.112f, 0.24f}, {0.026f, 0.012f, 0.12f});
    g.b.box(g.body, g.m("rubber"), {0, 0.038f, 0.336f}, {0.04f, 0.146f, 0.012f});
    // Round action, long barrel, brake.
    g.b.cylinder(g.body, metal, {0, barrel_y, 0.045f}, {0, barrel_y, -0.13f}, 0.0155f, 12);
    // The rail sinks half a millimetre into the round action, whose top is 0.1015, so no gap
    // shows. Its own top, 0.107, is the height passed to scope() below.
    g.b.box(g.body, dark, {0, 0.104f, -0.045f}, {0.016f, 0.006f, 0.16f});
    g.b.cylinder(g.body, g.m("steel"), {0, barrel_y, -0.13f}, {0, barrel_y, -0.78f}, 0.0095f, 12);
    round_brake(g, {0, barrel_y, -0.78f}, 0.0135f, 0.05f, g.m("dark_steel"), dark);
    // The brake's front end: -0.78 - 0.05. Move it with the barrel or the brake.
    muzzle(g, {0, barrel_y, -0.83f});
    folded_bipod(g, -0.48f, 0.04f, 0.17f, dark);
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), metal);
    // Like the shell magazines, this needs a mag_hand in the gun's catalogue row.
    rifle_magazine(g, *r.mag_hand, -0.115f, 0.05f, 0.013f, 0.07f, 0.0f, g.m("dark_steel"), dark);
    // Bolt: handle on the right and the shroud at the back of the action.
    const int bolt = g.b.node(NODE_BOLT_RIFLE, {0.0155f, 0.09f, -0.1f});
    g.b.cylinder(bolt, g.m("steel"), {0.012f, 0.09f, -0.1f}, {0.038f, 0.079f, -0.1f}, 0.0035f, 8);
    // The knob's axis is the handle's own direction, (0.026, -0.011) made unit length, so it
    // continues the rod. It starts 2 mm before the rod's end to hide the joint.
    g.b.lathe(bolt, g.m("accent"), {0.036f, 0.08f, -0.1f}, glm::normalize(glm::vec3(0.92f, -0.39f, 0.0f)),
              {{0.0f, 0.0f}, {0.006f, 0.002f}, {0.0075f, 0.007f}, {0.006f, 0.012f}, {0.0f, 0.014f}}, 10);
    // The shroud begins 5 mm inside the action's back end (0.045) and is on the bolt's node, so it
    // moves with the handle.
    g.b.cylinder(bolt, dark, {0, barrel_y, 0.04f}, {0, barrel_y, 0.062f}, 0.011f, 10);
    ejection_port(g, {0.0155f, 0.09f, -0.06f}, 0.06f, dark);
    scope(g, -0.24f, 0.03f, 0.107f, 0.0127f, 0.025f, 0.036f);
    return g.b.encode();
}

std::vector<uint8_t> anvil_model() {
    Gun g("anvil", 0xd8d060);
    const auto& r = row("anvil");
    const int tan = g.m("dark_tan"), metal = g.m("light_gunmetal"), dark = g.m("dark_gunmetal");
    // Long flat receiver, barrel shroud, heavy barrel and a two-chamber brake.
    g.b.box(g.body, metal, {0, 0.0705f, -0.08f}, {0.048f, 0.069f, 0.34f});
    // Covers the receiver from end to end (-0.25 to 0.09) at its top, 0.0705 + 0.0345 = 0.105.
    top_rail(g, -0.25f, 0.09f, 0.105f, 0.011f, dark);
    g.b.box(g.body, metal, {0, 0.028f, -0.14f}, {0.036f, 0.018f, 0.096f});
    g.b.box(g.body, tan, {0, BORE_Y, -0.355f}, {2 * HANDGUARD_HALF - 0.001f, 2 * HANDGUARD_HALF, 0.21f});
    for (int i = 0; i < 4; ++i)
        g.mark(g.body, dark, {0, RECEIVER_TOP + 0.0002f, -0.28f - 0.045f * float(i)},
               {0.03f, 0.0012f, 0.02f});
    // Eight sides, turned by 22.5 degrees, half of the 45 between two corners.
    g.b.cylinder(g.body, g.m("steel"), {0, BORE_Y, -0.46f}, {0, BORE_Y, -0.9f}, 0.012f, 8, 22.5f);
    g.b.box(g.body, g.m("dark_steel"), {0, BORE_Y, -0.93f}, {0.046f, 0.032f, 0.06f});
    // The two slots lie 15 mm either side of the brake's middle at -0.93. The brake spans -0.9 to
    // -0.96, and the muzzle is set at its front end.
    for (float z : {-0.915f, -0.945f})
        for (float side : {-1.0f, 1.0f})
            g.mark(g.body, dark, {side * 0.0232f, BORE_Y, z}, {0.0012f, 0.02f, 0.012f});
    muzzle(g, {0, BORE_Y, -0.96f});
    folded_bipod(g, -0.47f, 0.048f, 0.23f, dark);
    // Stock with cheek rest and rear monopod.
    g.b.box(g.body, tan, {0, 0.075f, 0.2f}, {0.04f, 0.05f, 0.22f});
    g.b.box(g.body, tan, {0, 0.04f, 0.27f}, {0.036f, 0.03f, 0.08f});
    g.b.box(g.body, dark, {0, 0.108f, 0.2f}, {0.03f, 0.016f, 0.12f});
    g.b.cylinder(g.body, dark, {0, 0.03f, 0.25f}, {0, -0.01f, 0.25f}, 0.007f, 8);
    // Starts at 0.31, the back end of the stock: 0.2 + 0.11.
    g.b.box(g.body, g.m("rubber"), {0, 0.06f, 0.316f}, {0.046f, 0.12f, 0.012f});
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), metal);
    rifle_magazine(g, *r.mag_hand, -0.14f, 0.09f, 0.015f, 0.09f, 0.0f, g.m("dark_steel"), dark);
    // Bolt handle on the left.
    const int bolt = g.b.node(NODE_BOLT_RIFLE, {-0.024f, 0.085f, -0.12f});
    g.b.cylinder(bolt, g.m("steel"), {-0.022f, 0.085f, -0.12f}, {-0.05f, 0.08f, -0.12f}, 0.004f, 8);
    // The knob points straight out to the left although the rod slopes; y 0.0804 is the rod's
    // height at x -0.048, so the two still meet.
    g.b.lathe(bolt, g.m("accent"), {-0.048f, 0.0804f, -0.12f}, {-1, 0, 0},
              {{0.0f, 0.0f}, {0.007f, 0.002f}, {0.009f, 0.008f}, {0.007f, 0.015f}, {0.0f, 0.017f}}, 10);
    // The bolt's slot, from z -0.125 to -0.045. The handle rests near its front end at -0.12,
    // which leaves the slot's length behind it for the way back. It is on the body, so it stays
    // while the bolt moves.
    g.mark(g.body, dark, {-0.0243f, 0.085f, -0.085f}, {0.0012f, 0.01f, 0.08f});
    ejection_port(g, {0.024f, 0.085f, -0.1f}, 0.07f, dark);
    scope(g, -0.23f, 0.06f, 0.112f, 0.015f, 0.029f, 0.042f);
    return g.b.encode();
}

} // namespace weapon_models
