// Pistol-style guns: the four semi-automatics and the revolver. Their bolt is the node "Slide"
// (the revolver's hammer), which the rig pulls back along +z.
#include "designs.h"
#include "weapon_parts.h"

#include <cmath>
#include <glm/trigonometric.hpp>

namespace weapon_models {

namespace {

// Lengths are in metres and the muzzle points along -z, so z_front is the smaller number. top is a
// height in the gun's space, not a thickness; the slide's underside is FRAME_TOP. Callers fill the
// fields by position, so their order matters.
struct SlideSpec {
    float z_front, z_rear, half_width, top;
};

// Dust cover and rear tang of the frame, under the slide.
void pistol_frame(Gun& g, float z_front, float half_width, int mat) {
    // Runs from z_front back to z = -0.02: for z_front = -0.15 the centre is -0.085 and the length
    // 0.13. z_front must stay below -0.02 or the length turns negative.
    g.b.box(g.body, mat, {0, 0.0405f, 0.5f * (z_front - 0.02f)}, {2 * half_width, 0.011f, -0.02f - z_front});
    // Starts at z = -0.02 where the dust cover ends, and both tops lie at y = 0.046, so the two
    // boxes read as one frame.
    g.b.box(g.body, mat, {0, 0.041f, 0.006f}, {2 * half_width, 0.01f, 0.052f});
}

// The slide with its sights, serrations and port; sets "Slide", "ADS" and "EjectionPort".
void pistol_slide(Gun& g, const SlideSpec& s, int mat, int dark) {
    // Everything that has to travel with the slide hangs on this node. The part positions below
    // are still written in the gun's space, not relative to the node's origin.
    const int n = g.b.node(NODE_BOLT_PISTOL, {0, FRAME_TOP, 0.0f});
    const float hw = s.half_width, top = s.top;
    g.b.box(n, mat, {0, 0.5f * (FRAME_TOP + top), 0.5f * (s.z_front + s.z_rear)},
            {2 * hw, top - FRAME_TOP, s.z_rear - s.z_front});
    // Serrations step forward 4.5 mm at a time from 6 mm ahead of the rear face: with z_rear =
    // 0.032 they sit at z = 0.026 down to 0.008.
    for (int i = 0; i < 5; ++i)
        for (float side : {-1.0f, 1.0f})
            g.mark(n, dark,
                   {side * hw, 0.5f * (FRAME_TOP + top) + 0.002f, s.z_rear - 0.006f - 0.0045f * float(i)},
                   {0.0012f, 0.6f * (top - FRAME_TOP), 0.0018f});
    // The port spans x from 0 to half_width + 0.6 mm and ends 0.3 mm above the slide, so its faces
    // never share a plane with the slide's.
    g.b.box(n, dark, {0.5f * hw + 0.0003f, top - 0.0035f, -0.03f}, {hw + 0.0006f, 0.0076f, 0.032f});
    // Front post with its dot, rear notch.
    g.b.box(n, dark, {0, top + 0.00275f, s.z_front + 0.007f}, {0.003f, 0.0055f, 0.006f});
    g.mark(n, g.m("sight_dot"), {0, top + 0.003f, s.z_front + 0.0101f}, {0.0018f, 0.0018f, 0.0004f});
    // The inner edges are 2 mm from the centre line, a 4 mm notch around the 3 mm front post.
    for (float side : {-1.0f, 1.0f})
        g.b.box(n, dark, {side * 0.00425f, top + 0.0029f, s.z_rear - 0.008f}, {0.0045f, 0.0058f, 0.008f});
    // Level with the top of the rear blades, which is 0.3 mm above the front post, so the post
    // stays just under the line of sight.
    ads(g, {0, top + 0.0058f, s.z_rear - 0.008f});
    g.b.node(NODE_EJECT, {hw, top - 0.004f, -0.03f});
}

// The barrel's end in the slide's face and the muzzle node in front of it.
void pistol_muzzle(Gun& g, float z_front, float y, float r, int mat) {
    // Starts 4 mm inside the slide's face and ends 1.2 mm ahead of it; the muzzle node has to sit
    // on that same end.
    g.b.cylinder(g.body, mat, {0, y, z_front + 0.004f}, {0, y, z_front - 0.0012f}, r, 10);
    muzzle(g, {0, y, z_front - 0.0012f});
}

} // namespace

std::vector<uint8_t> pistol_model() {
    Gun g("pistol", 0x3a8c5a);
    const int poly = g.m("polymer"), dark = g.m("dark_gunmetal");
    pistol_frame(g, -0.15f, 0.0125f, poly);
    // Below y = 0.06, so mark() turns it downward; it ends up 0.4 mm under the dust cover's lower
    // face at y = 0.035.
    g.mark(g.body, dark, {0, 0.0352f, -0.125f}, {0.016f, 0.0012f, 0.04f});
    grip_panels(g, PISTOL_GRIP, poly, g.m("rubber"));
    pistol_trigger(g, poly, poly);
    pistol_magazine(g, 0.0f, g.m("dark_steel"), poly);
    pistol_slide(g, {-0.155f, 0.032f, 0.0115f, 0.078f}, g.m("gunmetal"), dark);
    pistol_muzzle(g, -0.155f, 0.064f, 0.0055f, g.m("steel"));
    g.mark(g.body, g.m("accent"), {-0.0128f, 0.043f, -0.035f}, {0.0012f, 0.004f, 0.016f});
    return g.b.encode();
}

std::vector<uint8_t> mk45_model() {
    Gun g("mk45", 0xd0a030);
    const int frame = g.m("steel"), blued = g.m("blued_steel"), dark = g.m("dark_steel");
    pistol_frame(g, -0.16f, 0.0115f, frame);
    // Lengthens the tang to z = 0.046, past the slide's rear at 0.035, and overlaps it by 2 mm so
    // that no gap shows.
    g.b.box(g.body, frame, {0, 0.041f, 0.038f}, {0.02f, 0.01f, 0.016f});
    grip_panels(g, PISTOL_GRIP, frame, g.m("wood"));
    pistol_trigger(g, g.m("accent"), frame);
    pistol_magazine(g, 0.0f, g.m("dark_steel"), dark);
    pistol_slide(g, {-0.16f, 0.035f, 0.011f, 0.076f}, blued, dark);
    // Bushing round the barrel: the profile holds radius and distance along the axis, so it runs
    // from z = -0.159 to -0.163. That is why the muzzle below is placed at -0.163 and not at the
    // slide's front of -0.16.
    g.b.lathe(g.body, frame, {0, 0.062f, -0.159f}, {0, 0, -1}, {{0.0085f, 0.0f}, {0.0085f, 0.004f}}, 12);
    pistol_muzzle(g, -0.163f, 0.062f, 0.005f, g.m("bright_steel"));
    g.b.box(g.body, g.m("accent"), {-0.0122f, 0.048f, 0.012f}, {0.0014f, 0.005f, 0.014f});
    return g.b.encode();
}

std::vector<uint8_t> hornet_model() {
    Gun g("hornet", 0xe0c020);
    const int tan = g.m("tan"), dark = g.m("dark_gunmetal");
    pistol_frame(g, -0.15f, 0.0125f, tan);
    for (int i = 0; i < 3; ++i)
        g.mark(g.body, dark, {0, 0.0352f, -0.115f - 0.012f * float(i)}, {0.02f, 0.0012f, 0.006f});
    grip_panels(g, PISTOL_GRIP, tan, g.m("rubber"));
    pistol_trigger(g, g.m("polymer"), tan);
    // The 0.05 makes the magazine stick out 5 cm below the grip; the other semi-automatics pass 0
    // for a flush one.
    pistol_magazine(g, 0.05f, g.m("polymer"), g.m("accent"));
    pistol_slide(g, {-0.15f, 0.032f, 0.0115f, 0.078f}, g.m("dark_gunmetal"), g.m("polymer"));
    // Compensator ahead of the slide with ports on top.
    g.b.box(g.body, dark, {0, 0.063f, -0.1665f}, {0.023f, 0.03f, 0.033f});
    // Ports at z = -0.157, -0.167 and -0.177, all within the compensator, which spans -0.15 to
    // -0.183. It belongs to the body and stays put when the slide moves.
    for (int i = 0; i < 3; ++i)
        g.mark(g.body, g.m("polymer"), {0, 0.0782f, -0.157f - 0.01f * float(i)}, {0.008f, 0.0012f, 0.005f});
    // Uses the compensator's front face, since the slide already ends at z = -0.15.
    pistol_muzzle(g, -0.183f, 0.064f, 0.0055f, g.m("steel"));
    g.b.box(g.body, g.m("accent"), {-0.0123f, 0.068f, 0.02f}, {0.0014f, 0.008f, 0.008f});
    return g.b.encode();
}

std::vector<uint8_t> marshal_model() {
    Gun g("marshal", 0xc43a2a);
    const int steel = g.m("steel"), blued = g.m("blued_steel"), dark = g.m("dark_steel");
    // Frame around the cylinder window.
    g.b.box(g.body, blued, {0, 0.0575f, 0.009f}, {0.022f, 0.055f, 0.042f});
    // With the boxes around it, this leaves a window from y = 0.043 to 0.081 and z = -0.012 to
    // -0.06. The cylinder, radius 0.0185 around y = 0.062, clears it by 0.5 mm above and below and
    // by 1 mm at each end, so resizing one means checking the other.
    g.b.box(g.body, blued, {0, 0.084f, -0.036f}, {0.018f, 0.006f, 0.048f});
    g.b.box(g.body, blued, {0, 0.0365f, -0.036f}, {0.02f, 0.013f, 0.048f});
    g.b.box(g.body, blued, {0, 0.0585f, -0.064f}, {0.02f, 0.057f, 0.008f});
    grip_panels(g, PISTOL_GRIP, blued, g.m("wood"));
    pistol_trigger(g, steel, blued);
    // Barrel with underlug, rib and ramp front sight.
    g.b.cylinder(g.body, blued, {0, 0.066f, -0.068f}, {0, 0.066f, -0.2f}, 0.0085f, 12);
    g.b.box(g.body, blued, {0, 0.053f, -0.134f}, {0.014f, 0.018f, 0.132f});
    g.b.box(g.body, blued, {0, 0.0765f, -0.134f}, {0.008f, 0.005f, 0.132f});
    // Outline points are (z, y) pairs. The base lies on the rib's top at y = 0.079 and the rear
    // edge slopes forward as it rises.
    const Outline ramp = {{-0.186f, 0.079f}, {-0.198f, 0.079f}, {-0.198f, 0.089f}, {-0.193f, 0.089f}};
    g.b.extrude(g.body, blued, ramp, -0.0015f, 0.0015f);
    // At y = 0.0865 the ramp's sloping edge is at z = -0.19125, so the dot sits right on it.
    g.mark(g.body, g.m("sight_dot"), {0, 0.0865f, -0.1913f}, {0.0024f, 0.0024f, 0.0004f});
    // The gap is 3 mm, the same as the ramp's width. The blades end at y = 0.0895, just under the
    // aim point.
    for (float side : {-1.0f, 1.0f})
        g.b.box(g.body, blued, {side * 0.00325f, 0.08725f, 0.005f}, {0.0035f, 0.0045f, 0.01f});
    ads(g, {0, 0.0896f, 0.005f});
    g.b.cylinder(g.body, dark, {0, 0.066f, -0.199f}, {0, 0.066f, -0.2006f}, 0.0045f, 10);
    muzzle(g, {0, 0.066f, -0.2006f});
    // The cylinder is the magazine; the hammer is the bolt.
    const int cyl = g.b.node(NODE_MAGAZINE, {0, 0.062f, -0.036f});
    // Twelve sides turned by half a step, 15 degrees, put the middle of a flat at every multiple
    // of 30 degrees, where the flutes below are placed.
    g.b.lathe(cyl, steel, {0, 0.062f, -0.013f}, {0, 0, -1},
              {{0.016f, 0.0f}, {0.0185f, 0.0015f}, {0.0185f, 0.0445f}, {0.017f, 0.046f}}, 12, 15.0f);
    for (int i = 0; i < 6; ++i) {
        // Angles 30, 90 and so on to 330; turn_z gets the same angle so that each flute faces
        // outward.
        const float a = glm::radians(60.0f * float(i) + 30.0f);
        g.b.box(cyl, dark, {0.0185f * std::cos(a), 0.062f + 0.0185f * std::sin(a), -0.036f},
                {0.004f, 0.004f, 0.026f}, turn_z(60.0f * float(i) + 30.0f));
    }
    // Takes the bolt's node name, so whatever moves a pistol slide moves the hammer instead.
    const int hammer = g.b.node(NODE_BOLT_PISTOL, {0, 0.075f, 0.03f});
    g.b.box(hammer, dark, {0, 0.074f, 0.033f}, {0.006f, 0.016f, 0.01f});
    g.b.box(hammer, dark, {0, 0.083f, 0.04f}, {0.006f, 0.006f, 0.016f}, turn_x(-20.0f));
    g.b.node(NODE_EJECT, {0.019f, 0.062f, -0.036f});
    g.b.box(g.body, g.m("accent"), {-0.0112f, 0.06f, 0.0f}, {0.0014f, 0.008f, 0.01f});
    return g.b.encode();
}

std::vector<uint8_t> titan_model() {
    Gun g("titan", 0xd8d060);
    const int chrome = g.m("bright_steel"), frame = g.m("light_gunmetal"), dark = g.m("dark_steel");
    pistol_frame(g, -0.2f, 0.0135f, frame);
    grip_panels(g, PISTOL_GRIP, frame, g.m("rubber"));
    pistol_trigger(g, frame, frame);
    pistol_magazine(g, 0.0f, g.m("dark_steel"), g.m("accent"));
    // Broad slide on the rear half; the fixed barrel with its rib runs ahead of it.
    const int n = g.b.node(NODE_BOLT_PISTOL, {0, FRAME_TOP, 0.0f});
    // Ends at z = -0.11, where the fixed barrel block begins. pistol_slide() does not fit here,
    // because it puts the front sight on the moving part.
    g.b.box(n, chrome, {0, 0.066f, -0.035f}, {0.029f, 0.04f, 0.15f});
    for (int i = 0; i < 6; ++i)
        for (float side : {-1.0f, 1.0f})
            g.mark(n, dark, {side * 0.0145f, 0.068f, 0.034f - 0.0045f * float(i)},
                   {0.0012f, 0.026f, 0.0018f});
    // Tops at y = 0.097, level with the aim point and 0.3 mm above the front post. These blades
    // travel with the slide while the post stays on the body.
    for (float side : {-1.0f, 1.0f})
        g.b.box(n, dark, {side * 0.00475f, 0.0915f, 0.03f}, {0.0055f, 0.011f, 0.008f});
    ads(g, {0, 0.097f, 0.03f});
    g.b.box(g.body, chrome, {0, 0.068f, -0.155f}, {0.025f, 0.036f, 0.09f});
    g.b.box(g.body, chrome, {0, 0.0885f, -0.155f}, {0.008f, 0.005f, 0.09f});
    g.b.box(g.body, dark, {0, 0.09385f, -0.194f}, {0.003f, 0.0057f, 0.008f});
    g.mark(g.body, g.m("sight_dot"), {0, 0.0945f, -0.1899f}, {0.0018f, 0.0018f, 0.0004f});
    for (int i = 0; i < 3; ++i)
        for (float side : {-1.0f, 1.0f})
            g.mark(g.body, dark, {side * 0.0126f, 0.072f, -0.125f - 0.022f * float(i)},
                   {0.0012f, 0.018f, 0.012f});
    pistol_muzzle(g, -0.2f, 0.068f, 0.0075f, dark);
    g.b.node(NODE_EJECT, {0.0145f, 0.078f, -0.02f});
    g.b.box(g.body, g.m("accent"), {-0.0142f, 0.048f, 0.015f}, {0.0014f, 0.005f, 0.014f});
    return g.b.encode();
}

} // namespace weapon_models
