// Shared pieces of the weapon models: where the first-person hands hold a model, the looks behind
// the material names, and parts that several guns share (grips, triggers, sights, magazines).
//
// Frame (the first-person gun node's space): metres, x right, y up, -z toward the muzzle, the origin
// at the top of the pistol grip. Rifle-style guns share one receiver height so that the support hand
// (fixed relative to the catalogue's "lh") meets every handguard: palm under the handguard at
// y = 0.045, fingers along its right side at x = 0.027, handguard top about y = 0.099.
#pragma once

#include "model_builder.h"

#include <glm/vec3.hpp>
#include <string>
#include <string_view>

namespace weapon_models {

// A grip as the hand rig holds it: a box of half extents h, raked by `tilt_deg` about x, centred on c.
struct GripSpec {
    glm::vec3 c;
    float tilt_deg;
    glm::vec3 h;
    glm::mat3 turn() const { return turn_x(tilt_deg); }
    // A point given in the grip's own axes (x across, y up the handle, z toward the shooter).
    glm::vec3 at(glm::vec3 local) const { return c + turn() * local; }
};

inline const GripSpec RIFLE_GRIP{{0.0f, -0.0086f, 0.0055f}, -18.0f, {0.016f, 0.05f, 0.018f}};
inline const GripSpec PISTOL_GRIP{{0.0f, -0.0119f, -0.0028f}, -16.0f, {0.0165f, 0.055f, 0.0225f}};
inline const GripSpec KNIFE_GRIP{{0.0f, -0.0119f, -0.0028f}, -16.0f, {0.0145f, 0.05f, 0.0205f}};

// The support hand under a rifle-style handguard, relative to the row's "lh" (inner gun node axes).
inline const glm::vec3 SUPPORT_PALM_OFFSET{0.004f, 0.0054f, -0.01f}; // palm box centre minus "lh"
inline const glm::vec3 SUPPORT_PALM_SIZE{0.05f, 0.022f, 0.09f};
inline constexpr float SUPPORT_FINGER_X = 0.0345f; // finger centres along the right side
inline constexpr float SUPPORT_FINGER_R = 0.0075f;
inline constexpr float SUPPORT_FINGER_Z[4] = {-0.04f, -0.02f, 0.0f, 0.02f};   // minus "lh".z
inline constexpr float SUPPORT_FINGER_Y0 = 0.01f, SUPPORT_FINGER_Y1 = 0.068f; // minus "lh".y

// Rifle-style receiver heights.
inline constexpr float RECEIVER_BOTTOM = 0.036f;
inline constexpr float BORE_Y = 0.072f;
inline constexpr float RECEIVER_TOP = 0.099f;
inline constexpr float HANDGUARD_HALF = 0.027f; // half width and half height about the bore
// Pistol-style frame and slide.
inline constexpr float FRAME_TOP = 0.046f;

// Named nodes of the model contract.
inline constexpr const char* NODE_MAGAZINE = "Magazine";
inline constexpr const char* NODE_TRIGGER = "Trigger";
inline constexpr const char* NODE_MUZZLE = "Muzzle";
inline constexpr const char* NODE_EJECT = "EjectionPort";
inline constexpr const char* NODE_ADS = "ADS";
inline constexpr const char* NODE_BOLT_RIFLE = "ChargingHandle";
inline constexpr const char* NODE_BOLT_PISTOL = "Slide";

// One gun under construction: the builder, the material prefix, the accent colour and the body node
// that holds every part that does not move.
struct Gun {
    ModelBuilder b;
    std::string prefix;
    uint32_t accent_rgb;
    int body;

    Gun(std::string id, uint32_t accent);
    // The material "<prefix>_<look>"; the last word of the look picks the skin part (see looks.cpp).
    int m(std::string_view look);
    // A flat mark (slot, port, stripe, sight dot) in place of a thin box of `size` at `centre`: the
    // face of the box that points away from the gun (+z for marks that face the shooter).
    void mark(int node, int mat, glm::vec3 centre, glm::vec3 size);
};

// --- Parts shared by several guns (all positions in model space) ---

// The pistol grip as a box at the grip spec (the surface the hand rig wraps).
void grip_box(Gun& g, const GripSpec& grip, int mat);
// Grip with side panels of another material flush with the grip's sides.
void grip_panels(Gun& g, const GripSpec& grip, int core, int panels);
// Trigger (node) and trigger guard of a rifle-style lower receiver.
void rifle_trigger(Gun& g, int trigger_mat, int guard_mat);
// Trigger (node) and trigger guard of a pistol-style frame.
void pistol_trigger(Gun& g, int trigger_mat, int guard_mat);
// The named empty nodes.
void muzzle(Gun& g, glm::vec3 at);
void ejection_port(Gun& g, glm::vec3 at, float length, int cover_mat);
void ads(Gun& g, glm::vec3 at);
// A short left-side charging handle that slides back in its slot.
void side_charging_handle(Gun& g, glm::vec3 at, int mat, int slot_mat);
// A reflex sight on a rail top at y_base; its glass centre at z; sets the ADS node.
void reflex_sight(Gun& g, float z, float y_base, float dot_height);
// A closed-housing red dot (tube) on a rail top; sets the ADS node.
void tube_dot_sight(Gun& g, float z, float y_base, float length);
// A telescopic sight with its rings; the ADS node at the eyepiece.
void scope(Gun& g, float z_front, float z_rear, float y_base, float tube_r, float bell_r, float axis_height);
// A picatinny rail along the top.
void top_rail(Gun& g, float z_front, float z_rear, float y, float half_width, int mat);
// Octagonal free-float handguard about the bore from z_rear to z_front.
void octagon_handguard(Gun& g, float z_front, float z_rear, int mat, int slot_mat);
// Barrel from z0 to z1 (z1 the front) at the bore height.
void barrel(Gun& g, float z0, float z1, float r, int mat, float y = BORE_Y);
// A magazine under a rifle-style receiver: straight top in the well at z_mid, `length` down, curved
// forward by `curve_deg` over its lower half. Its node is placed so that the reload hand (`mag_hand`
// of the row) holds its base.
void rifle_magazine(Gun& g, glm::vec3 mag_hand, float z_mid, float depth, float half_width, float length,
                    float curve_deg, int mat, int base_mat);
// A straight magazine along the pistol grip, its base plate at the grip's bottom plus `extra`.
void pistol_magazine(Gun& g, float extra, int mat, int base_mat);
// Fixed rifle stock behind the receiver (buffer tube and butt).
void buffer_tube_stock(Gun& g, float z_start, float length, int tube_mat, int stock_mat, int pad_mat);

} // namespace weapon_models
