// Rifle-style guns that take a magazine: the submachine guns, the rifles and the machine gun.
#include "designs.h"
#include "game/core/weapon_catalogue.h"
#include "weapon_parts.h"

namespace weapon_models {

namespace {

// The lookup result is dereferenced directly, so `id` must name an entry in the catalogue.
const orvel::WeaponStats& row(std::string_view id) {
    return *orvel::WeaponCatalogue::stats(id);
}

// Lower receiver with its magazine well, shared by the rifles.
void ar_lower(Gun& g, float z_front, float z_rear, float well_z, float well_depth, float well_half, int mat) {
    // z_front is the more negative end, so the length z_rear - z_front comes out positive: -0.14
    // and 0.05 give 0.19 m centred on -0.045. The top lands at y = 0.068, where the uppers of the
    // guns that call this begin.
    g.b.box(g.body, mat, {0, 0.052f, 0.5f * (z_front + z_rear)}, {0.038f, 0.032f, z_rear - z_front});
    // well_half is a half width but well_depth is a full length. The extra 6 mm leaves 3 mm of
    // wall on each side: 0.011 makes a well 28 mm wide. It reaches up to y = 0.038, 2 mm into the
    // lower, so no gap shows.
    g.b.box(g.body, mat, {0, 0.029f, well_z}, {2 * well_half + 0.006f, 0.018f, well_depth + 0.006f});
}

// A flash hider: a short lathed cone with its slots.
void flash_hider(Gun& g, float z, float length, float r, int mat, int slot_mat) {
    // The solid runs forward from z, widening to r over the first 6 mm, so `length` must be more
    // than that. Its front face is at z - length, which is the point the callers hand to muzzle().
    g.b.lathe(g.body, mat, {0, BORE_Y, z}, {0, 0, -1}, {{r * 0.85f, 0.0f}, {r, 0.006f}, {r, length}}, 10);
    // The slots are boxes rather than cuts: their outer faces lie 0.3 mm beyond r to stay visible.
    // They cover 0.325 to 0.875 of the length, or 13 to 35 mm on a 40 mm hider.
    for (float side : {-1.0f, 1.0f})
        g.b.box(g.body, slot_mat, {side * (r - 0.0005f), BORE_Y, z - 0.6f * length},
                {0.0016f, 0.003f, 0.55f * length});
}

// Selector lever above the grip on the left.
void selector(Gun& g) {
    // On the lower made by ar_lower, whose left face is at x = -0.019, this sinks 0.6 mm in and
    // stands 2.2 mm out.
    g.b.box(g.body, g.m("accent"), {-0.0198f, 0.056f, -0.004f}, {0.0028f, 0.006f, 0.014f});
}

} // namespace

// Like the other builders here, it places parts directly in model space, with the front towards
// -z, and calls encode last because that writes out what has been added so far. The catalogue row
// is needed only for mag_hand, which is dereferenced, so the row must have one.
std::vector<uint8_t> rifle_model() {
    Gun g("rifle", 0xd8681a);
    const auto& r = row("rifle");
    const int metal = g.m("gunmetal"), dark = g.m("dark_gunmetal"), poly = g.m("polymer");
    ar_lower(g, -0.14f, 0.05f, -0.113f, 0.046f, 0.011f, metal);
    // Spans y = 0.068 to 0.099. The bottom edge is exactly the top of the lower, so changing
    // either height opens a gap or an overlap.
    g.b.box(g.body, metal, {0, 0.0835f, -0.07f}, {0.042f, 0.031f, 0.25f});
    octagon_handguard(g, -0.46f, -0.19f, poly, dark);
    top_rail(g, -0.19f, 0.05f, RECEIVER_TOP, 0.0105f, dark);
    // Covers z = -0.46 to -0.19, the same two ends as the handguard, and rests its underside on
    // RECEIVER_TOP.
    g.b.box(g.body, dark, {0, RECEIVER_TOP + 0.002f, -0.325f}, {0.021f, 0.004f, 0.27f});
    g.b.box(g.body, g.m("steel"), {0, BORE_Y + 0.004f, -0.472f}, {0.02f, 0.026f, 0.018f});
    // The front parts form a chain: the barrel starts at the handguard's front (-0.46), the hider
    // starts where the barrel ends (-0.565), and the muzzle point is the hider's front face
    // (-0.565 - 0.04 = -0.605). Moving one link means moving those ahead of it.
    barrel(g, -0.46f, -0.565f, 0.0085f, g.m("steel"));
    flash_hider(g, -0.565f, 0.04f, 0.0115f, g.m("dark_steel"), dark);
    muzzle(g, {0, BORE_Y, -0.605f});
    buffer_tube_stock(g, 0.05f, 0.22f, dark, poly, g.m("rubber"));
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), metal);
    selector(g);
    // The numbers -0.113, 0.046 and 0.011 repeat the well position, depth and half width given to
    // ar_lower; change them together or the magazine no longer matches its well.
    rifle_magazine(g, *r.mag_hand, -0.113f, 0.046f, 0.011f, 0.145f, 14.0f, g.m("tan"), g.m("tan"));
    // x = -0.021 is the left face of the 42 mm wide upper, and the ejection port uses +0.021 for
    // the right face. A wider receiver needs both moved, as the guns with 44 mm receivers show
    // with 0.022.
    side_charging_handle(g, {-0.021f, 0.088f, -0.175f}, g.m("steel"), dark);
    ejection_port(g, {0.021f, 0.082f, -0.075f}, 0.05f, dark);
    reflex_sight(g, -0.07f, RECEIVER_TOP + 0.007f, 0.022f);
    return g.b.encode();
}

std::vector<uint8_t> carbine_model() {
    Gun g("carbine", 0xb8a040);
    const auto& r = row("carbine");
    const int metal = g.m("gunmetal"), dark = g.m("dark_gunmetal"), olive = g.m("olive");
    ar_lower(g, -0.14f, 0.05f, -0.113f, 0.046f, 0.011f, metal);
    g.b.box(g.body, metal, {0, 0.0835f, -0.07f}, {0.042f, 0.031f, 0.25f});
    // Ribbed round handguard.
    const float hr = HANDGUARD_HALF / 0.96593f;
    // With 12 sides a flat lies at cos 15° = 0.96593 of the corner radius, so hr puts the flats at
    // HANDGUARD_HALF. The 15° phase turns flats to the sides and bottom, where the marks below are
    // laid.
    g.b.lathe(g.body, olive, {0, BORE_Y, -0.185f}, {0, 0, -1}, {{hr, 0.0f}, {hr, 0.16f}}, 12, 15.0f);
    // Five rows 30 mm apart, from z = -0.205 to -0.325, all short of the handguard's front at
    // -0.345. Their centres lie 0.2 mm outside the flats.
    for (int i = 0; i < 5; ++i) {
        const float z = -0.205f - 0.03f * float(i);
        for (float side : {-1.0f, 1.0f})
            g.mark(g.body, dark, {side * (HANDGUARD_HALF + 0.0002f), BORE_Y, z}, {0.0008f, 0.03f, 0.006f});
        g.mark(g.body, dark, {0, BORE_Y - HANDGUARD_HALF - 0.0002f, z}, {0.03f, 0.0008f, 0.006f});
    }
    // A collar 1 mm larger in radius covers the front edge and ends at z = -0.351, so the barrel
    // starting at -0.35 begins just inside it.
    g.b.lathe(g.body, dark, {0, BORE_Y, -0.345f}, {0, 0, -1}, {{hr + 0.001f, 0.0f}, {hr + 0.001f, 0.006f}},
              12, 15.0f);
    top_rail(g, -0.19f, 0.05f, RECEIVER_TOP, 0.0105f, dark);
    // Barrel with its triangular front sight base.
    barrel(g, -0.35f, -0.43f, 0.0085f, g.m("steel"));
    const Outline post = {{-0.36f, 0.06f},   {-0.385f, 0.06f},  {-0.385f, 0.095f},
                          {-0.378f, 0.112f}, {-0.372f, 0.112f}, {-0.366f, 0.086f}};
    g.b.extrude(g.body, dark, post, -0.008f, 0.008f);
    // Stands on the flat top of the post: its bottom is at y = 0.112 and its z is midway between
    // the outline's -0.378 and -0.372.
    g.b.box(g.body, dark, {0, 0.116f, -0.375f}, {0.0025f, 0.008f, 0.0025f});
    flash_hider(g, -0.43f, 0.04f, 0.0115f, g.m("dark_steel"), dark);
    muzzle(g, {0, BORE_Y, -0.47f});
    // Collapsible stock on its tube.
    g.b.cylinder(g.body, dark, {0, 0.084f, 0.05f}, {0, 0.084f, 0.24f}, 0.0135f, 12);
    const Outline stock = {{0.14f, 0.101f}, {0.235f, 0.106f}, {0.235f, 0.018f},
                           {0.21f, 0.03f},  {0.17f, 0.062f},  {0.14f, 0.068f}};
    g.b.extrude(g.body, olive, stock, -0.016f, 0.016f);
    // Matches the stock's rear edge: it starts at z = 0.235 and spans y = 0.018 to 0.106.
    // Reshaping that end of the outline means resizing this pad.
    g.b.box(g.body, g.m("rubber"), {0, 0.062f, 0.241f}, {0.034f, 0.088f, 0.012f});
    g.b.box(g.body, dark, {0, 0.062f, 0.12f}, {0.012f, 0.012f, 0.04f});
    grip_box(g, RIFLE_GRIP, g.m("polymer"));
    rifle_trigger(g, g.m("steel"), metal);
    selector(g);
    rifle_magazine(g, *r.mag_hand, -0.113f, 0.046f, 0.011f, 0.14f, 14.0f, g.m("dark_gunmetal"),
                   g.m("polymer"));
    side_charging_handle(g, {-0.021f, 0.09f, -0.165f}, g.m("steel"), dark);
    ejection_port(g, {0.021f, 0.082f, -0.075f}, 0.05f, dark);
    tube_dot_sight(g, -0.06f, RECEIVER_TOP + 0.007f, 0.045f);
    return g.b.encode();
}

std::vector<uint8_t> smg_model() {
    Gun g("smg", 0xc4421a);
    const auto& r = row("smg");
    const int metal = g.m("gunmetal"), dark = g.m("dark_gunmetal"), poly = g.m("polymer");
    // Stamped receiver: flat sides, round top.
    g.b.box(g.body, metal, {0, 0.056f, -0.055f}, {0.04f, 0.04f, 0.23f});
    // The axis lies in the top plane of the box (y = 0.076) and the radius is half the box's
    // width, so the curve continues from the flat sides. Both parts share the same z ends.
    g.b.cylinder(g.body, metal, {0, 0.076f, 0.06f}, {0, 0.076f, -0.17f}, 0.02f, 12);
    g.b.box(g.body, metal, {0, 0.03f, -0.115f}, {0.026f, 0.016f, 0.04f});
    // Tapered handguard with grooves.
    const float hr = HANDGUARD_HALF / 0.96593f;
    // Straight for 130 mm, then narrowing to 0.8 of the radius at z = -0.315. The barrel cylinder
    // starts at -0.31, 5 mm inside, which hides the joint.
    g.b.lathe(g.body, poly, {0, BORE_Y, -0.17f}, {0, 0, -1}, {{hr, 0.0f}, {hr, 0.13f}, {hr * 0.8f, 0.145f}},
              12, 15.0f);
    for (int i = 0; i < 3; ++i)
        for (float side : {-1.0f, 1.0f})
            g.mark(g.body, dark,
                   {side * (HANDGUARD_HALF + 0.0002f), BORE_Y + 0.012f, -0.275f + 0.014f * float(i)},
                   {0.0012f, 0.012f, 0.006f});
    // Cocking tube over the barrel, hooded front sight, drum rear sight.
    g.b.cylinder(g.body, metal, {0, 0.104f, -0.12f}, {0, 0.104f, -0.335f}, 0.0075f, 10);
    g.b.box(g.body, metal, {0, 0.1f, -0.325f}, {0.016f, 0.012f, 0.014f});
    // Front and rear rings share the centre height y = 0.1175, and ads() gets the rear ring's
    // centre. The front post ends at y = 0.117, half a millimetre under that line, so these
    // heights must move together.
    g.b.ring(g.body, metal, {0, 0.1175f, -0.325f}, {0, 0, 1}, 0.0085f, 0.0018f, 12);
    g.b.box(g.body, metal, {0, 0.111f, -0.325f}, {0.002f, 0.012f, 0.002f});
    g.b.box(g.body, metal, {0, 0.1f, 0.03f}, {0.024f, 0.012f, 0.02f});
    g.b.ring(g.body, metal, {0, 0.1175f, 0.03f}, {0, 0, 1}, 0.0065f, 0.0022f, 12);
    ads(g, {0, 0.1175f, 0.03f});
    g.b.cylinder(g.body, dark, {0, BORE_Y, -0.31f}, {0, BORE_Y, -0.345f}, 0.009f, 10);
    g.b.lathe(g.body, g.m("steel"), {0, BORE_Y, -0.345f}, {0, 0, -1},
              {{0.0105f, 0.0f}, {0.0105f, 0.012f}, {0.008f, 0.016f}}, 10);
    muzzle(g, {0, BORE_Y, -0.361f});
    // Retractable stock: two rods and a butt plate.
    for (float side : {-1.0f, 1.0f})
        g.b.cylinder(g.body, g.m("steel"), {side * 0.014f, 0.07f, 0.05f}, {side * 0.014f, 0.07f, 0.215f},
                     0.004f, 8);
    // The plate begins at z = 0.214, so the rods, which end at 0.215, run 1 mm into it.
    g.b.box(g.body, g.m("rubber"), {0, 0.064f, 0.22f}, {0.036f, 0.076f, 0.012f});
    g.b.box(g.body, poly, {0, 0.045f, -0.01f}, {0.034f, 0.02f, 0.11f});
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), poly);
    selector(g);
    rifle_magazine(g, *r.mag_hand, -0.115f, 0.032f, 0.0095f, 0.16f, 18.0f, g.m("dark_steel"), dark);
    // The cocking handle rides in a slot on the left of the tube.
    const int ch = g.b.node(NODE_BOLT_RIFLE, {-0.0075f, 0.104f, -0.165f});
    // Handle parts are given in model space although they belong to the node; the kit makes them
    // relative. The node's x of -0.0075 is the tube's left surface, since the tube's radius is 7.5
    // mm.
    g.b.box(ch, g.m("steel"), {-0.014f, 0.104f, -0.165f}, {0.014f, 0.005f, 0.007f});
    g.b.box(ch, g.m("accent"), {-0.023f, 0.104f, -0.165f}, {0.007f, 0.009f, 0.012f});
    // Belongs to the body, not to the handle's node, so the slot stays put when that node is
    // moved.
    g.mark(g.body, dark, {-0.0077f, 0.104f, -0.13f}, {0.0012f, 0.005f, 0.08f});
    ejection_port(g, {0.02f, 0.078f, -0.06f}, 0.045f, dark);
    return g.b.encode();
}

std::vector<uint8_t> thumper_model() {
    Gun g("thumper", 0x7fa05a);
    const auto& r = row("thumper");
    const int body = g.m("grey_polymer"), dark = g.m("dark_gunmetal"), poly = g.m("polymer");
    // Boxy polymer receiver running into a square handguard.
    g.b.box(g.body, body, {0, 0.0675f, -0.05f}, {0.044f, 0.063f, 0.24f});
    // Taking 1 mm off the width puts the side faces at HANDGUARD_HALF - 0.0005. The marks, centred
    // at HANDGUARD_HALF - 0.0003, therefore lie 0.2 mm outside them. The rear end meets the
    // receiver at z = -0.17.
    g.b.box(g.body, body, {0, BORE_Y, -0.235f}, {2 * HANDGUARD_HALF - 0.001f, 2 * HANDGUARD_HALF, 0.13f});
    for (int i = 0; i < 4; ++i)
        for (float side : {-1.0f, 1.0f})
            g.mark(g.body, poly,
                   {side * (HANDGUARD_HALF - 0.0003f), BORE_Y + 0.01f, -0.205f - 0.02f * float(i)},
                   {0.0012f, 0.014f, 0.01f});
    g.b.box(g.body, body, {0, 0.028f, -0.118f}, {0.032f, 0.02f, 0.052f});
    top_rail(g, -0.17f, 0.065f, RECEIVER_TOP, 0.0105f, dark);
    g.b.cylinder(g.body, dark, {0, BORE_Y, -0.3f}, {0, BORE_Y, -0.335f}, 0.0105f, 10);
    g.b.lathe(g.body, g.m("steel"), {0, BORE_Y, -0.335f}, {0, 0, -1}, {{0.008f, 0.0f}, {0.008f, 0.014f}}, 10);
    muzzle(g, {0, BORE_Y, -0.349f});
    // Side-folding skeleton stock.
    g.b.box(g.body, body, {0, 0.09f, 0.15f}, {0.024f, 0.014f, 0.17f});
    g.b.box(g.body, body, {0, 0.04f, 0.17f}, {0.024f, 0.012f, 0.13f});
    // The upright spans y = 0.044 to 0.084 and so enters the lower bar by 2 mm and the upper one
    // by 1 mm, tying them together at the front.
    g.b.box(g.body, body, {0, 0.064f, 0.105f}, {0.024f, 0.04f, 0.012f});
    g.b.box(g.body, body, {0, 0.062f, 0.232f}, {0.03f, 0.09f, 0.014f});
    g.b.box(g.body, g.m("rubber"), {0, 0.062f, 0.244f}, {0.032f, 0.094f, 0.01f});
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), body);
    selector(g);
    rifle_magazine(g, *r.mag_hand, -0.118f, 0.042f, 0.0125f, 0.13f, 0.0f, poly, dark);
    side_charging_handle(g, {-0.022f, 0.09f, -0.165f}, g.m("steel"), dark);
    ejection_port(g, {0.022f, 0.082f, -0.06f}, 0.045f, dark);
    g.mark(g.body, g.m("accent"), {-0.0222f, 0.05f, -0.16f}, {0.0008f, 0.006f, 0.03f});
    tube_dot_sight(g, -0.03f, RECEIVER_TOP + 0.007f, 0.04f);
    return g.b.encode();
}

std::vector<uint8_t> wasp_model() {
    Gun g("wasp", 0xe0b020);
    const auto& r = row("wasp");
    const int tan = g.m("tan"), dark = g.m("dark_gunmetal"), poly = g.m("polymer");
    // Long upper, short handguard, and a lower that slopes down into the magazine well.
    g.b.box(g.body, poly, {0, 0.0845f, -0.115f}, {0.042f, 0.029f, 0.35f});
    g.b.box(g.body, tan, {0, BORE_Y, -0.225f}, {2 * HANDGUARD_HALF - 0.001f, 2 * HANDGUARD_HALF, 0.13f});
    // Points are (z, y). The top edge at 0.071 overlaps the upper, which starts at 0.07, by 1 mm.
    // The well's mouth at y = 0 runs from z = -0.142 to -0.096; its middle, -0.119, is the
    // position passed to rifle_magazine.
    const Outline lower = {{0.05f, 0.071f}, {-0.16f, 0.071f},  {-0.16f, 0.046f}, {-0.142f, 0.0f},
                           {-0.096f, 0.0f}, {-0.086f, 0.036f}, {0.05f, 0.036f}};
    g.b.extrude(g.body, tan, lower, -0.0195f, 0.0195f);
    top_rail(g, -0.16f, 0.05f, RECEIVER_TOP, 0.0105f, dark);
    // The tip ends at -0.29 - 0.036 = -0.326, the muzzle point. The three marks that follow stay
    // on the straight first 30 mm, before the taper.
    g.b.lathe(g.body, dark, {0, BORE_Y, -0.29f}, {0, 0, -1},
              {{0.012f, 0.0f}, {0.012f, 0.03f}, {0.009f, 0.036f}}, 10);
    for (int i = 0; i < 3; ++i)
        g.mark(g.body, poly, {0, BORE_Y + 0.0118f, -0.298f - 0.009f * float(i)}, {0.008f, 0.0012f, 0.004f});
    muzzle(g, {0, BORE_Y, -0.326f});
    // Folding stock: a bar and a pad.
    g.b.box(g.body, poly, {0, 0.085f, 0.14f}, {0.022f, 0.022f, 0.18f});
    g.b.box(g.body, tan, {0, 0.06f, 0.232f}, {0.03f, 0.082f, 0.016f});
    g.b.box(g.body, g.m("rubber"), {0, 0.06f, 0.244f}, {0.032f, 0.084f, 0.008f});
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), tan);
    selector(g);
    // The magazine sits in the sloped well, well ahead of the trigger.
    rifle_magazine(g, *r.mag_hand, -0.119f, 0.03f, 0.01f, 0.2f, 0.0f, poly, g.m("accent"));
    side_charging_handle(g, {-0.021f, 0.09f, -0.165f}, g.m("steel"), dark);
    ejection_port(g, {0.021f, 0.084f, -0.06f}, 0.04f, dark);
    reflex_sight(g, -0.05f, RECEIVER_TOP + 0.007f, 0.021f);
    return g.b.encode();
}

std::vector<uint8_t> br9_model() {
    Gun g("br9", 0x3a6e9a);
    const auto& r = row("br9");
    const int tan = g.m("tan"), dark = g.m("dark_gunmetal"), poly = g.m("polymer");
    ar_lower(g, -0.145f, 0.05f, -0.118f, 0.056f, 0.013f, poly);
    // Monolithic upper carrying the square handguard.
    g.b.box(g.body, tan, {0, 0.0835f, -0.07f}, {0.044f, 0.031f, 0.25f});
    // Runs from z = -0.43 to -0.19, reaching 5 mm into the upper. The strip on top has the same
    // ends, and the barrel starts at the front one.
    g.b.box(g.body, tan, {0, BORE_Y, -0.31f}, {2 * HANDGUARD_HALF - 0.001f, 2 * HANDGUARD_HALF, 0.24f});
    for (float side : {-1.0f, 1.0f}) {
        g.b.box(g.body, dark, {side * (HANDGUARD_HALF + 0.002f), BORE_Y, -0.4f}, {0.004f, 0.012f, 0.06f});
        g.mark(g.body, g.m("accent"), {side * (HANDGUARD_HALF - 0.0003f), BORE_Y - 0.017f, -0.25f},
               {0.0012f, 0.004f, 0.06f});
    }
    top_rail(g, -0.19f, 0.05f, RECEIVER_TOP, 0.0105f, dark);
    g.b.box(g.body, dark, {0, RECEIVER_TOP + 0.002f, -0.31f}, {0.021f, 0.004f, 0.24f});
    barrel(g, -0.43f, -0.515f, 0.0095f, g.m("steel"));
    flash_hider(g, -0.515f, 0.045f, 0.0125f, g.m("dark_steel"), dark);
    muzzle(g, {0, BORE_Y, -0.56f});
    // Folding stock with cheek piece.
    const Outline stock = {{0.05f, 0.1f},  {0.24f, 0.1f},  {0.27f, 0.108f}, {0.27f, 0.01f},
                           {0.24f, 0.02f}, {0.12f, 0.05f}, {0.05f, 0.06f}};
    g.b.extrude(g.body, tan, stock, -0.018f, 0.018f);
    g.b.box(g.body, dark, {0, 0.114f, 0.2f}, {0.026f, 0.012f, 0.09f});
    // Starts at the stock's rear edge, z = 0.27, and extends 1 mm past it above and below (y =
    // 0.009 to 0.109).
    g.b.box(g.body, g.m("rubber"), {0, 0.059f, 0.276f}, {0.038f, 0.1f, 0.012f});
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), poly);
    selector(g);
    rifle_magazine(g, *r.mag_hand, -0.118f, 0.056f, 0.013f, 0.12f, 5.0f, poly, dark);
    side_charging_handle(g, {-0.022f, 0.09f, -0.165f}, g.m("steel"), dark);
    ejection_port(g, {0.022f, 0.082f, -0.08f}, 0.06f, dark);
    // Prism sight: a short fixed scope.
    scope(g, -0.14f, -0.035f, RECEIVER_TOP + 0.007f, 0.0155f, 0.019f, 0.028f);
    return g.b.encode();
}

std::vector<uint8_t> falcon_model() {
    Gun g("falcon", 0x5a82b8);
    const auto& r = row("falcon");
    const int metal = g.m("gunmetal"), dark = g.m("dark_gunmetal"), olive = g.m("olive");
    ar_lower(g, -0.145f, 0.05f, -0.118f, 0.056f, 0.013f, metal);
    g.b.box(g.body, metal, {0, 0.0835f, -0.07f}, {0.044f, 0.031f, 0.25f});
    octagon_handguard(g, -0.47f, -0.19f, olive, dark);
    top_rail(g, -0.19f, 0.05f, RECEIVER_TOP, 0.0105f, dark);
    g.b.box(g.body, dark, {0, RECEIVER_TOP + 0.002f, -0.33f}, {0.021f, 0.004f, 0.28f});
    barrel(g, -0.47f, -0.64f, 0.009f, g.m("steel"));
    // Muzzle brake.
    g.b.lathe(g.body, g.m("dark_steel"), {0, BORE_Y, -0.64f}, {0, 0, -1}, {{0.0125f, 0.0f}, {0.0125f, 0.05f}},
              10);
    // Dark boxes stand in for openings. They reach x = 0.013, half a millimetre beyond the brake's
    // radius, and sit at z = -0.652, -0.665 and -0.678, within the brake's -0.64 to -0.69.
    for (int i = 0; i < 3; ++i)
        for (float side : {-1.0f, 1.0f})
            g.b.box(g.body, dark, {side * 0.012f, BORE_Y, -0.652f - 0.013f * float(i)},
                    {0.002f, 0.006f, 0.006f});
    muzzle(g, {0, BORE_Y, -0.69f});
    // Precision stock with an adjustable cheek riser.
    g.b.cylinder(g.body, dark, {0, 0.084f, 0.05f}, {0, 0.084f, 0.15f}, 0.0135f, 12);
    const Outline stock = {{0.1f, 0.098f}, {0.3f, 0.098f},  {0.3f, 0.0f},    {0.27f, -0.005f},
                           {0.25f, 0.03f}, {0.18f, 0.045f}, {0.12f, 0.055f}, {0.1f, 0.06f}};
    g.b.extrude(g.body, olive, stock, -0.018f, 0.018f);
    // The riser's underside is at y = 0.098, exactly the stock's top edge, so the two touch
    // without a gap.
    g.b.box(g.body, dark, {0, 0.108f, 0.22f}, {0.026f, 0.02f, 0.12f});
    g.b.box(g.body, g.m("rubber"), {0, 0.049f, 0.306f}, {0.038f, 0.1f, 0.012f});
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), metal);
    selector(g);
    rifle_magazine(g, *r.mag_hand, -0.118f, 0.056f, 0.013f, 0.085f, 0.0f, g.m("dark_steel"), dark);
    side_charging_handle(g, {-0.022f, 0.09f, -0.165f}, g.m("steel"), dark);
    ejection_port(g, {0.022f, 0.082f, -0.08f}, 0.06f, dark);
    scope(g, -0.26f, 0.02f, RECEIVER_TOP + 0.007f, 0.0127f, 0.021f, 0.032f);
    return g.b.encode();
}

std::vector<uint8_t> hammer_model() {
    Gun g("hammer", 0xc4483a);
    const auto& r = row("hammer");
    const int metal = g.m("gunmetal"), dark = g.m("dark_gunmetal"), poly = g.m("polymer");
    // Big receiver with a feed cover on top.
    g.b.box(g.body, metal, {0, 0.07f, -0.06f}, {0.05f, 0.068f, 0.27f});
    g.b.box(g.body, dark, {0, 0.104f, -0.07f}, {0.046f, 0.01f, 0.19f});
    g.b.box(g.body, metal, {0, 0.025f, -0.125f}, {0.036f, 0.024f, 0.07f});
    // Heat shield handguard.
    g.b.box(g.body, poly, {0, BORE_Y, -0.28f}, {2 * HANDGUARD_HALF - 0.001f, 2 * HANDGUARD_HALF, 0.17f});
    for (int i = 0; i < 5; ++i)
        for (float side : {-1.0f, 1.0f})
            g.mark(g.body, dark,
                   {side * (HANDGUARD_HALF - 0.0003f), BORE_Y + 0.012f, -0.205f - 0.028f * float(i)},
                   {0.0012f, 0.01f, 0.014f});
    // The rail height 0.109 is the top of the feed cover (0.104 + 0.005), not RECEIVER_TOP. The
    // reflex sight's 0.116 keeps the 7 mm offset used on the other guns.
    top_rail(g, -0.17f, 0.0f, 0.109f, 0.0105f, dark);
    // Heavy barrel, carrying handle, folded bipod.
    barrel(g, -0.345f, -0.6f, 0.011f, g.m("steel"));
    g.b.box(g.body, g.m("steel"), {0, BORE_Y, -0.43f}, {0.028f, 0.03f, 0.03f});
    g.b.box(g.body, dark, {0, 0.104f, -0.43f}, {0.012f, 0.034f, 0.012f});
    g.b.box(g.body, poly, {0, 0.118f, -0.415f}, {0.014f, 0.01f, 0.06f});
    g.b.box(g.body, g.m("steel"), {0, 0.05f, -0.545f}, {0.02f, 0.014f, 0.02f});
    // The legs start inside the mount block at z = -0.54 and run back under the barrel, spreading
    // from 8 to 10 mm off centre.
    for (float side : {-1.0f, 1.0f})
        g.b.cylinder(g.body, dark, {side * 0.008f, 0.046f, -0.54f}, {side * 0.01f, 0.046f, -0.36f}, 0.0045f,
                     8);
    g.b.box(g.body, g.m("dark_steel"), {0, BORE_Y + 0.017f, -0.58f}, {0.003f, 0.016f, 0.005f});
    flash_hider(g, -0.6f, 0.04f, 0.0125f, g.m("dark_steel"), dark);
    muzzle(g, {0, BORE_Y, -0.64f});
    // Skeleton stock.
    g.b.box(g.body, poly, {0, 0.088f, 0.17f}, {0.03f, 0.02f, 0.2f});
    g.b.box(g.body, poly, {0, 0.04f, 0.19f}, {0.03f, 0.016f, 0.16f});
    g.b.box(g.body, poly, {0, 0.064f, 0.266f}, {0.036f, 0.09f, 0.02f});
    g.b.box(g.body, g.m("rubber"), {0, 0.064f, 0.28f}, {0.038f, 0.094f, 0.01f});
    grip_box(g, RIFLE_GRIP, g.m("rubber"));
    rifle_trigger(g, g.m("steel"), metal);
    selector(g);
    // The hundred-round box hangs under the receiver.
    const glm::vec3 hand = *r.mag_hand;
    const float box_bottom = -0.075f, box_z = -0.138f;
    // Solves for the node position that makes the hand meet the box: node.y + hand.y +
    // SUPPORT_PALM_OFFSET.y + half the palm's height equals box_bottom, so the palm's top touches
    // the underside. In z the palm's centre lands on box_z. hand.x is not used; the node stays on
    // the centre plane.
    const int mag = g.b.node(NODE_MAGAZINE,
                             {0, box_bottom - hand.y - (SUPPORT_PALM_OFFSET.y + 0.5f * SUPPORT_PALM_SIZE.y),
                              box_z - hand.z - SUPPORT_PALM_OFFSET.z});
    // Spans y = -0.075 to 0.014, ending 1 mm inside the well block above it, whose underside is at
    // 0.013.
    g.b.box(mag, g.m("olive"), {0, 0.5f * (0.014f + box_bottom), box_z},
            {0.056f, 0.014f - box_bottom, 0.095f});
    g.b.box(mag, g.m("dark_olive"), {0, box_bottom + 0.04f, box_z - 0.0478f}, {0.04f, 0.05f, 0.002f});
    // Its front face is 0.4 mm ahead of the panel's, so the two do not coincide where they overlap
    // near the panel's top edge.
    g.b.box(mag, g.m("accent"), {0, -0.01f, box_z - 0.0482f}, {0.02f, 0.006f, 0.002f});
    side_charging_handle(g, {-0.025f, 0.09f, -0.165f}, g.m("steel"), dark);
    ejection_port(g, {0.025f, 0.07f, -0.07f}, 0.05f, dark);
    reflex_sight(g, -0.06f, 0.116f, 0.021f);
    return g.b.encode();
}

} // namespace weapon_models
