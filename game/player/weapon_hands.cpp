// Weapon: the gloved hands, fists and forearms, built from boxes.
//
// Every piece is a box mesh with a palette material mapped in the box's own space at 100 pixels per
// metre, on the viewmodel layer, casting no shadow. The boxes of one hand shape are merged into one
// mesh per look once the shape stands; an index finger keeps a node of its own so it can turn.
//
// Shapes of the right hand are placed so that, with the hand node at its row's "rh", each coincides
// with its grip in gun space; the left hand's support and cup shapes likewise at the row's "lh".
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/look/batcher.h"
#include "game/look/pixel_tex.h"
#include "game/player/weapon.h"

#include <glm/geometric.hpp>
#include <initializer_list>

namespace orvel {

// The four palette looks of the hands and forearms.
struct WeaponArmLooks {
    std::shared_ptr<engine::StandardMaterial3D> glove, glove_dark, sleeve, vest;
};

namespace {

using engine::Node3D;
using engine::Transform3D;
using glm::vec3;

constexpr double ARM_PIXELS_PER_METRE = 100.0;
constexpr float WRAP_R = 0.82f * Weapon::FINGER_R; // wrapping fingers are a little thinner

using Looks = WeaponArmLooks;

Looks make_looks() {
    auto look = [](std::string_view palette) {
        return PixelTex::material(palette, ARM_PIXELS_PER_METRE, /*world_space=*/false);
    };
    return {look("glove"), look("glove_dark"), look("sleeve"), look("vest")};
}

engine::MeshInstance3D* box(Node3D* parent, vec3 size, vec3 centre,
                            const std::shared_ptr<engine::StandardMaterial3D>& mat) {
    auto* mi = parent->add_new<engine::MeshInstance3D>("Box");
    mi->set_mesh(engine::BoxMesh::create(size));
    mi->set_material_override(mat);
    mi->set_layers(uint32_t(Weapon::VIEW_LAYER));
    mi->set_cast_shadow(false);
    mi->set_position(centre);
    return mi;
}

// A box of thickness d from a to b (plus 0.6 d, so joints close), its long axis (z) along the
// segment and its y as close to straight up as it can be (to -z for a steep segment).
void seg(Node3D* parent, vec3 a, vec3 b, float d, const std::shared_ptr<engine::StandardMaterial3D>& mat) {
    const vec3 along = b - a;
    const float length = glm::length(along);
    auto* mi = box(parent, {d, d, length + 0.6f * d}, 0.5f * (a + b), mat);
    if (length < 1e-6f) return;
    const vec3 z = along / length;
    const vec3 hint = std::fabs(z.y) >= 0.95f ? vec3(0, 0, -1) : vec3(0, 1, 0);
    const vec3 x = glm::normalize(glm::cross(hint, z));
    mi->set_basis(engine::basis_from_axes(x, glm::cross(z, x), z));
}

// A segment between each two consecutive points; the last one is the darker fingertip.
void chain(Node3D* parent, std::initializer_list<vec3> points, float d, const Looks& looks) {
    const vec3* p = points.begin();
    for (size_t i = 0; i + 1 < points.size(); ++i)
        seg(parent, p[i], p[i + 1], d, i + 2 == points.size() ? looks.glove_dark : looks.glove);
}

Node3D* shape_node(Node3D* parent, std::string name, const Transform3D& placement) {
    auto* n = parent->add_new<Node3D>(std::move(name));
    n->set_transform(placement);
    return n;
}

// A right hand wrapped round a grip of half extents h, in the grip's own axes. Returns the wrist
// mark: where the forearm meets the hand.
vec3 wrap_hand(Node3D* shape, vec3 h, std::span<const float> levels, const Looks& looks) {
    const float gap = Weapon::SKIN_GAP;
    box(shape, {0.024f, 0.0655f, 2 * h.z + 0.012f}, {h.x + 0.012f + gap, -0.01525f, 0.004f}, looks.glove);
    const float ty = 0.45f * h.y, web = ty + 0.006f;
    box(shape, {2 * h.x + 0.024f, web + 0.048f, 0.016f}, {0.006f, 0.5f * (web - 0.048f), h.z + 0.008f + gap},
        looks.glove);
    const float fx = h.x + WRAP_R + gap, fz = h.z + WRAP_R + gap;
    for (float y : levels)
        chain(shape, {{fx, y, 0.4f * h.z}, {fx, y, -fz}, {-fx, y, -fz}, {-fx, y, -0.1f * h.z}}, 2 * WRAP_R,
              looks);
    const float tx = h.x + 0.0065f + gap;
    chain(shape, {{-tx, ty - 0.004f, h.z + 0.004f}, {-tx, ty, -0.2f * h.z}, {-tx, ty - 0.003f, -0.8f * h.z}},
          0.013f, looks);
    return {0.3f * h.x, -0.02f, h.z + 0.026f + gap + Weapon::WRIST_R};
}

std::span<const float> levels_of(const GripSpec& g) {
    return {g.levels.data(), size_t(g.level_count)};
}

// A closed fist (side 1 right, -1 left) at the hand node's origin.
vec3 fist(Node3D* node, float side, const Looks& looks) {
    box(node, {0.068f, 0.048f, 0.05f}, {0, 0, 0.005f}, looks.glove);
    for (float x : {-0.026f, -0.009f, 0.008f, 0.025f})
        chain(node, {{x, 0.016f, -0.016f}, {x, 0.018f, -0.04f}, {x, -0.008f, -0.044f}, {x, -0.016f, -0.026f}},
              0.015f, looks);
    chain(node,
          {{-0.03f * side, -0.004f, 0}, {-0.026f * side, -0.02f, -0.03f}, {0.004f * side, -0.024f, -0.048f}},
          0.015f, looks);
    node->set_rotation(side > 0 ? Weapon::RIGHT_FIST_REST : Weapon::LEFT_FIST_REST);
    return {0, -0.004f, 0.026f};
}

} // namespace

void Weapon::_build_arms() {
    const Looks looks = make_looks();
    _right_hand = _gun->add_new<Node3D>("RightHand");
    _left_hand = _gun->add_new<Node3D>("LeftHand");
    _build_right_hand(looks);
    _build_left_hand(looks);

    // One mesh per look for each shape; the index fingers stay nodes of their own.
    for (const std::vector<HandPiece>* pieces : {&_right_pieces, &_left_pieces})
        for (const HandPiece& p : *pieces) Batcher::merge_local(p.node);
    for (const auto& [style, index] : _index_nodes) Batcher::merge_local(index);

    _right_sleeve = box(this, {ARM_W, ARM_W, 1.0f}, {}, looks.sleeve);
    _right_cuff = box(this, {ARM_W + 0.006f, ARM_W + 0.006f, 0.036f}, {}, looks.vest);
    _left_sleeve = box(this, {ARM_W, ARM_W, 1.0f}, {}, looks.sleeve);
    _left_cuff = box(this, {ARM_W + 0.006f, ARM_W + 0.006f, 0.036f}, {}, looks.vest);
    _right_sleeve->set_name("RightSleeve");
    _right_cuff->set_name("RightCuff");
    _left_sleeve->set_name("LeftSleeve");
    _left_cuff->set_name("LeftCuff");
}

void Weapon::_build_right_hand(const WeaponArmLooks& looks) {
    const float gap = SKIN_GAP;
    // Right-hand grip shapes, each moved by minus its row's "rh" so that it lies on its grip when
    // the hand node is at that "rh".
    struct GripShape {
        const char* name;
        const GripSpec* grip;
        std::string_view row;
    };
    const GripSpec& rifle = *grip_spec("rifle");
    const GripSpec& pistol = *grip_spec("pistol");
    for (const GripShape& s : {GripShape{"rifle", &rifle, "rifle"}, GripShape{"pistol", &pistol, "pistol"},
                               GripShape{"knife", &KNIFE_GRIP, "knife_combat"},
                               GripShape{"knife_ring", &KNIFE_GRIP, "knife_karambit"}}) {
        const Transform3D place = Transform3D(-stats(s.row)->rh) * s.grip->placement();
        Node3D* shape = shape_node(_right_hand, s.name, place);
        vec3 wrist;
        if (std::string_view(s.name) == "knife_ring") {
            static constexpr float RING_LEVELS[] = {0.0f, -0.019f, -0.036f};
            wrist = wrap_hand(shape, s.grip->h, RING_LEVELS, looks);
            const float fx = s.grip->h.x + WRAP_R + gap, hz = s.grip->h.z;
            chain(shape, {{fx, 0.019f, 0.4f * hz}, {fx, 0.019f, 0}, {-fx, 0.019f, 0}, {-fx, 0.01f, 0.01f}},
                  2 * WRAP_R, looks);
        } else {
            wrist = wrap_hand(shape, s.grip->h, levels_of(*s.grip), looks);
        }
        if (s.grip->has_index()) {
            // Its points are given in gun space of a hand at rest: the node undoes the placement.
            const Transform3D rest = s.grip->placement().affine_inverse();
            auto* index = shape->add_new<Node3D>("Index");
            index->set_transform(rest);
            const auto& p = s.grip->index;
            chain(index, {p[0], p[1], p[2], p[3]}, s.grip->index_r, looks);
            _index_nodes[s.name] = index;
            _index_rest[s.name] = rest;
        }
        _right_grips[s.name] = shape;
        _right_pieces.push_back({shape, wrist});
    }
    {
        static constexpr float LEVELS[] = {-0.012f, -0.03f};
        Node3D* shape = shape_node(_right_hand, "grenade", Transform3D(vec3(-0.005f, 0.045f, -0.03f)));
        const vec3 wrist = wrap_hand(shape, {0.034f, 0.035f, 0.034f}, LEVELS, looks);
        _right_grips["grenade"] = shape;
        _right_pieces.push_back({shape, wrist});
    }
    _right_fist = _right_hand->add_new<Node3D>("Fist");
    _right_pieces.push_back({_right_fist, fist(_right_fist, 1.0f, looks)});
}

void Weapon::_build_left_hand(const WeaponArmLooks& looks) {
    const float gap = SKIN_GAP;
    const GripSpec& pistol = *grip_spec("pistol");
    // The support hand under a rifle-style handguard, drawn where the rifle's would be.
    {
        _left_grip = shape_node(_left_hand, "Support", Transform3D(-stats("rifle")->lh));
        box(_left_grip, {0.05f, 0.022f, 0.09f}, {-0.004f, 0.034f - gap, -0.33f}, looks.glove);
        for (float z : {-0.36f, -0.34f, -0.32f, -0.30f})
            chain(_left_grip,
                  {{0.018f, 0.036f, z}, {0.0345f, 0.038f, z}, {0.0345f, 0.08f, z}, {0.0345f, 0.096f, z}},
                  0.015f, looks);
        chain(_left_grip, {{-0.02f, 0.036f, -0.3f}, {-0.0345f, 0.036f, -0.305f}, {-0.0345f, 0.07f, -0.335f}},
              0.015f, looks);
        _left_pieces.push_back({_left_grip, {-0.012f, 0.018f, -0.285f}});
    }
    // The cup hand: fingers round the front of the right hand on a pistol grip, in the grip's axes.
    {
        const Transform3D place = pistol.placement();
        _left_cup = shape_node(_left_hand, "Cup", Transform3D(-stats("pistol")->lh) * place);
        const vec3 h = pistol.h;
        const float r = h.x + 0.024f + WRAP_R + 2 * gap;
        const float l = h.x + 2 * WRAP_R + 2 * gap;
        const float f = h.z + 3 * WRAP_R + 2 * gap;
        box(_left_cup, {0.016f, 0.07f, 0.06f}, {-l - 0.008f - gap, -0.018f, -0.008f}, looks.glove);
        for (float y : {-0.004f, -0.023f, -0.042f})
            chain(_left_cup, {{-l - WRAP_R, y, -0.03f}, {-l - WRAP_R, y, -f}, {r, y, -f}, {r, y, -0.02f}},
                  2 * WRAP_R, looks);
        const Transform3D to_grip = place.affine_inverse();
        chain(_left_cup,
              {to_grip.xform({-0.036f, 0.004f, 0.004f}), to_grip.xform({-0.037f, 0.014f, -0.02f}),
               to_grip.xform({-0.034f, 0.018f, -0.04f})},
              0.013f, looks);
        _left_pieces.push_back({_left_cup, {-l - 0.022f - WRIST_R, -0.026f, 0.012f}});
    }
    _left_fist = _left_hand->add_new<Node3D>("Fist");
    _left_pieces.push_back({_left_fist, fist(_left_fist, -1.0f, looks)});
}

void Weapon::_pose_forearm(Node3D* sleeve, Node3D* cuff, vec3 wrist, vec3 elbow) {
    const vec3 along = elbow - wrist;
    const float length = glm::length(along);
    const vec3 z = length > 1e-6f ? along / length : vec3(0, 0, 1);
    const vec3 hint = std::fabs(z.y) >= 0.98f ? vec3(0, 0, -1) : vec3(0, 1, 0);
    const vec3 x = glm::normalize(glm::cross(hint, z));
    const vec3 y = glm::cross(z, x);
    const vec3 start = wrist - z * WRIST_R;
    sleeve->set_transform(
        Transform3D(engine::basis_from_axes(x, y, z * (length + WRIST_R)), 0.5f * (start + elbow)));
    cuff->set_transform(Transform3D(engine::basis_from_axes(x, y, z), wrist + z * 0.022f));
}

} // namespace orvel
