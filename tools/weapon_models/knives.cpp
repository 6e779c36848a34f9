// The three knives and the frag.
//
// A knife's handle fills the knife grip; its blade rises from the top of the handle along the grip's
// up axis, edge toward -z (the fingers' side). Outlines are written in the grip's own axes (z, y) and
// turned into model space. Knife materials carry the skin part names exactly: KNF_blade, KNF_handle,
// KNF_guard, KNF_accent.
#include "designs.h"
#include "weapon_parts.h"

#include <cmath>
#include <glm/trigonometric.hpp>

namespace weapon_models {

namespace {

struct KnifeLooks {
    uint32_t blade, handle, guard, accent;
};

struct Knife {
    ModelBuilder b;
    int node, blade, handle, guard, accent;

    Knife(const char* id, const KnifeLooks& looks) : b(id) {
        node = b.node("Knife", glm::vec3(0.0f));
        blade = b.material({"KNF_blade", looks.blade, 0.85f, 0.3f});
        handle = b.material({"KNF_handle", looks.handle, 0.0f, 0.85f});
        guard = b.material({"KNF_guard", looks.guard, 0.7f, 0.45f});
        accent = b.material({"KNF_accent", looks.accent, 0.3f, 0.6f});
    }
    // A box given in the grip's axes.
    void grip_box(int mat, glm::vec3 centre, glm::vec3 size) {
        b.box(node, mat, KNIFE_GRIP.at(centre), size, KNIFE_GRIP.turn());
    }
    // A bevelled blade from an outline in the grip's (z, y) plane.
    void blade_outline(const Outline& grip_outline, const std::vector<float>& half) {
        Outline o;
        for (glm::vec2 p : grip_outline) {
            glm::vec3 m = KNIFE_GRIP.at({0, p.y, p.x});
            o.push_back({m.z, m.y});
        }
        b.extrude_bevel(node, blade, o, 0.0f, half);
    }
};

} // namespace

std::vector<uint8_t> knife_combat_model() {
    Knife k("knife_combat", {0x8c9299, 0x26282b, 0x3a3d42, 0x5b6440});
    const glm::vec3 h = KNIFE_GRIP.h;
    k.grip_box(k.handle, {0, 0, 0}, h * 2.0f);
    for (float y : {0.032f, 0.0f, -0.03f})
        k.grip_box(k.accent, {0, y, 0}, {2 * h.x + 0.0012f, 0.004f, 2 * h.z + 0.0012f});
    k.grip_box(k.guard, {0, -h.y - 0.006f, 0}, {2 * h.x + 0.002f, 0.012f, 2 * h.z + 0.002f});
    k.grip_box(k.guard, {0, h.y + 0.0035f, -0.002f}, {0.012f, 0.007f, 0.066f});
    k.blade_outline({{0.013f, 0.057f},
                     {0.013f, 0.17f},
                     {0.008f, 0.195f},
                     {0.0f, 0.213f},
                     {-0.009f, 0.227f},
                     {-0.013f, 0.214f},
                     {-0.016f, 0.19f},
                     {-0.017f, 0.165f},
                     {-0.017f, 0.057f}},
                    {0.0022f, 0.0022f, 0.0012f, 0.0008f, 0.0004f, 0.0004f, 0.0004f, 0.0004f, 0.0005f});
    return k.b.encode();
}

std::vector<uint8_t> knife_karambit_model() {
    Knife k("knife_karambit", {0x9aa0a8, 0x2b2d30, 0x44484e, 0xd8681a});
    const glm::vec3 h = KNIFE_GRIP.h;
    k.grip_box(k.handle, {0, 0, 0}, h * 2.0f);
    for (float side : {-1.0f, 1.0f})
        k.grip_box(k.accent, {side * (h.x + 0.0003f), 0.0f, 0.0f}, {0.0008f, 0.07f, 0.01f});
    k.grip_box(k.guard, {0, h.y + 0.003f, 0}, {2 * h.x + 0.002f, 0.006f, 2 * h.z + 0.002f});
    // The finger ring below the handle (its hole lies across x).
    k.grip_box(k.guard, {0, -0.052f, 0}, {0.007f, 0.008f, 0.012f});
    k.b.ring(k.node, k.guard, KNIFE_GRIP.at({0, -0.0685f, 0}), {1, 0, 0}, 0.0135f, 0.0035f, 16);
    // A claw: an arc about a centre ahead of the handle, narrowing to the tip; the edge is inside.
    const glm::vec2 centre{-0.075f, 0.052f};
    const float radius = 0.075f, end_deg = 72.0f;
    Outline spine, edge;
    std::vector<float> half_spine, half_edge;
    for (int i = 0; i <= 5; ++i) {
        float deg = end_deg * float(i) / 6.0f;
        float w = 0.022f * std::pow(1.0f - deg / end_deg, 0.6f);
        float a = glm::radians(deg);
        glm::vec2 dir{std::cos(a), std::sin(a)};
        spine.push_back(centre + dir * (radius + 0.5f * w));
        edge.push_back(centre + dir * (radius - 0.5f * w));
        half_spine.push_back(0.002f);
        half_edge.push_back(0.0004f);
    }
    const float a_tip = glm::radians(end_deg);
    Outline o = spine;
    std::vector<float> half = half_spine;
    o.push_back(centre + glm::vec2(std::cos(a_tip), std::sin(a_tip)) * radius);
    half.push_back(0.0004f);
    for (int i = 5; i >= 0; --i) {
        o.push_back(edge[size_t(i)]);
        half.push_back(half_edge[size_t(i)]);
    }
    k.blade_outline(o, half);
    return k.b.encode();
}

std::vector<uint8_t> knife_machete_model() {
    Knife k("knife_machete", {0x7f858c, 0x5a3a22, 0x2f3236, 0xa8823a});
    const glm::vec3 h = KNIFE_GRIP.h;
    k.grip_box(k.handle, {0, 0, 0}, h * 2.0f);
    for (float y : {-0.028f, 0.0f, 0.028f}) {
        glm::vec3 c = KNIFE_GRIP.at({0, y, 0.003f});
        k.b.cylinder(k.node, k.accent, c - glm::vec3(h.x + 0.0008f, 0, 0), c + glm::vec3(h.x + 0.0008f, 0, 0),
                     0.0035f, 8);
    }
    k.grip_box(k.guard, {0, h.y + 0.003f, -0.002f}, {2 * h.x + 0.002f, 0.006f, 2 * h.z + 0.008f});
    k.grip_box(k.guard, {0, -h.y - 0.004f, -0.003f}, {2 * h.x + 0.002f, 0.008f, 2 * h.z + 0.006f});
    k.blade_outline({{0.012f, 0.056f},
                     {0.012f, 0.3f},
                     {0.011f, 0.4f},
                     {0.006f, 0.44f},
                     {-0.004f, 0.458f},
                     {-0.018f, 0.46f},
                     {-0.03f, 0.45f},
                     {-0.037f, 0.42f},
                     {-0.037f, 0.36f},
                     {-0.03f, 0.2f},
                     {-0.022f, 0.08f},
                     {-0.02f, 0.056f}},
                    {0.0024f, 0.0024f, 0.0022f, 0.0016f, 0.0006f, 0.0005f, 0.0005f, 0.0005f, 0.0005f, 0.0005f,
                     0.0005f, 0.0006f});
    return k.b.encode();
}

std::vector<uint8_t> frag_model() {
    ModelBuilder b("grenade");
    const int n = b.node("Frag", glm::vec3(0.0f));
    const int body = b.material({"frag_olive", 0x4d5535, 0.1f, 0.75f});
    const int metal = b.material({"frag_dark_steel", 0x3a3d42, 0.75f, 0.45f});
    const int band = b.material({"frag_accent", 0xc2a23a, 0.2f, 0.6f});
    const int ring = b.material({"frag_steel", 0x9ca2aa, 0.9f, 0.3f});
    // Body about its centre (the model's origin), fuse on top, lever down one side, pin ring.
    b.lathe(n, body, {0, 0, 0}, {0, 1, 0},
            {{0.0f, -0.035f},
             {0.016f, -0.034f},
             {0.027f, -0.027f},
             {0.033f, -0.014f},
             {0.0345f, 0.0f},
             {0.033f, 0.014f},
             {0.027f, 0.025f},
             {0.016f, 0.031f},
             {0.0f, 0.032f}},
            16);
    b.lathe(n, band, {0, 0.006f, 0}, {0, 1, 0}, {{0.0348f, 0.0f}, {0.0342f, 0.006f}}, 16);
    b.cylinder(n, metal, {0, 0.028f, 0}, {0, 0.045f, 0}, 0.0095f, 12);
    const Outline lever = {{0.0f, 0.0475f},    {0.014f, 0.0475f},  {0.031f, 0.03f},  {0.0375f, 0.01f},
                           {0.0375f, -0.012f}, {0.0345f, -0.012f}, {0.0345f, 0.01f}, {0.0285f, 0.0275f},
                           {0.0125f, 0.0445f}, {0.0f, 0.0445f}};
    b.extrude(n, metal, lever, -0.0075f, 0.0075f);
    b.ring(n, ring, {-0.017f, 0.039f, 0.0f}, {0, 0, 1}, 0.009f, 0.0011f, 14);
    b.cylinder(n, ring, {-0.011f, 0.039f, 0.0f}, {-0.008f, 0.039f, 0.0f}, 0.0012f, 6);
    return b.encode();
}

} // namespace weapon_models
