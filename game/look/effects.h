// Effects: the short-lived combat visuals -- bullet holes, spark bursts, tracers, explosions and
// stains on the ground.
//
// Each call builds its nodes under the parent it is given (the level or world node), starts their
// animation and lets them free themselves, so the caller keeps nothing. Every animation is a tween
// bound to the node it moves: an effect whose parent goes early simply ends with it.
//
// Lifetimes: sparks and smoke go when their burst has finished, tracers after 0.08 s, the fireball
// after 0.3 s, the ring and the flash after 0.35 s, a scorch after 33 s, other stains after their
// life plus 3 s (or with their parent when the life is 0). Holes stay until MAX_HOLES newer ones
// push them out or their level is freed.
//
// Shared for the whole run, made at the first call: the hole quad and its material, the spark
// cube, the tracer material (each tracer glows in a copy of it) and the blob texture of stains.
// The hole list holds weak handles only, because levels free their holes behind its back.
//
// Orientation rule (holes, sparks, tracers): a node's forward axis (-z) is turned along a
// direction with the world's up as the reference, or the world's forward (0, 0, -1) when the
// direction is within about 8 degrees of vertical (|dot(direction, up)| >= 0.99).
//
// Positions and directions are global. Main thread only.
#pragma once

#include "engine/core/color.h"

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>
#include <memory>

namespace engine {
class Decal;
class Node;
class Rng;
class Texture;
} // namespace engine

namespace orvel {

class Effects {
public:
    static constexpr int MAX_HOLES = 80;             // bullet holes that exist at once
    static constexpr float TRACER_MIN_LENGTH = 0.5f; // metres; shorter shots draw no tracer
    static constexpr engine::Color SPARK_COLOR{1.0f, 0.7f, 0.3f};
    static constexpr engine::Color TRACER_COLOR{1.0f, 0.8f, 0.4f};
    static constexpr float DEFAULT_EXPLOSION_RADIUS = 7.0f; // metres; grenades use 9, the bomb 16

    // A bullet hole on a surface: a dark 7 cm square 5 mm off it, facing along the normal. The
    // oldest hole still alive is freed once more than MAX_HOLES exist.
    static void bullet_hole(engine::Node* parent, const glm::vec3& position, const glm::vec3& normal);
    // A burst of `amount` glowing sparks flying out along the normal.
    static void sparks(engine::Node* parent, const glm::vec3& position, const glm::vec3& normal,
                       const engine::Color& color = SPARK_COLOR, int amount = 8);
    // A glowing streak between two points that fades out over 0.08 s; nothing when they are less
    // than TRACER_MIN_LENGTH apart. However far and at whatever render scale, it shows as an
    // unbroken line at least a pixel wide.
    static void tracer(engine::Node* parent, const glm::vec3& from, const glm::vec3& to,
                       const engine::Color& color = TRACER_COLOR);
    // Sparks, a fireball, a ring, smoke, a flash of light and a scorch mark sized by `radius`.
    static void explosion(engine::Node* parent, const glm::vec3& position,
                          float radius = DEFAULT_EXPLOSION_RADIUS);
    // A blob painted onto the level geometry below and around the position (a decal size x 0.6 x
    // size), tinted by `color`, turned by a random angle from the global generator (one draw), so
    // stains laid while a map is built under a fixed seed land the same way on every load. With
    // life > 0 it waits that long, fades out over 3 s and is freed. Returns the stain (null without
    // a parent) for callers that place or turn it further.
    static engine::Decal* stain(engine::Node* parent, const glm::vec3& position, float size,
                                const engine::Color& color, float life = 0.0f);
    // The same stain with its turn drawn from `turn` instead of the global generator. A map's
    // dressing lays its stains this way: their number follows the user's settings, and the global
    // stream must not, because the level's solid pieces are drawn from it after them.
    static engine::Decal* stain(engine::Node* parent, const glm::vec3& position, float size,
                                const engine::Color& color, float life, engine::Rng& turn);
    // The stains' 32 x 32 white texture with a ragged, disc-shaped alpha mask (alpha 1, 0.55 or
    // 0); the same object, and the same pixels on every run.
    static std::shared_ptr<engine::Texture> blob_texture();

    // The basis of the orientation rule for a direction (identity for a zero direction).
    static glm::mat3 facing(const glm::vec3& direction);
};

} // namespace orvel
