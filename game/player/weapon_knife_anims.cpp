// Weapon: the knives' key-pose sequences — two light attacks taken in turn, the heavy attack, the
// draw and the inspect of each knife. Spins are whole turns about the knife's pivot (the draw's
// flourish, the karambit's twirls); a snap key sets its values at once, a hit key is followed by
// the strike's hit moment. Every light and heavy attack hits after its second key.
#include "game/player/weapon.h"

#include <numbers>

namespace orvel {

namespace {

using glm::vec3;

constexpr float PI = std::numbers::pi_v<float>;

// A key gliding to its targets (sine in and out unless it is marked acc or fast).
KnifeKey key(double t, vec3 p, vec3 r, vec3 s = vec3(0.0f), vec3 o = vec3(0.0f)) {
    // Targets are absolute, not steps from the key before. _play_keys glides all four vectors at
    // once, so a key that omits spin or offset brings them back to zero.
    return {.t = t, .p = p, .r = r, .s = s, .o = o};
}
// The strike's callback is queued behind the glide, so the hit falls at the key's end, when its
// cubic ease in is fastest.
KnifeKey acc_hit(KnifeKey k) {
    k.acc = k.hit = true;
    return k;
}
// _play_keys tests acc before fast, so acc decides the easing if a key carries both.
KnifeKey acc(KnifeKey k) {
    k.acc = true;
    return k;
}
KnifeKey fast(KnifeKey k) {
    k.fast = true;
    return k;
}
// The zero time is never read: _play_keys writes a snap key's values in a callback and goes on to
// the next key.
KnifeKey snap(vec3 p, vec3 r, vec3 s = vec3(0.0f)) {
    return {.t = 0, .p = p, .r = r, .s = s, .snap = true};
}
const vec3 ZERO(0.0f);

KnifeAnims combat() {
    KnifeAnims a;
    a.id = "knife_combat";
    // The hit comes at 0.1 + 0.08 = 0.18 seconds and the sequence ends at 0.53. The knife stays
    // busy until then, so a light_time shorter than that does not speed up the attacks.
    a.lights[0] = {key(0.1, {0.07f, 0.05f, 0.06f}, {0.2f, -0.6f, -0.45f}),
                   acc_hit(key(0.08, {-0.14f, -0.05f, -0.12f}, {-0.5f, 0.9f, 0.75f})),
                   fast(key(0.07, {-0.18f, -0.07f, -0.1f}, {-0.6f, 1.1f, 0.9f})), key(0.28, ZERO, ZERO)};
    // Nearly the mirror of the first attack, with x, y turn and z turn changing sign, so
    // alternating strikes sweep from opposite sides.
    a.lights[1] = {key(0.1, {-0.09f, 0.04f, 0.07f}, {0.15f, 0.75f, 0.5f}),
                   acc_hit(key(0.08, {0.13f, -0.05f, -0.12f}, {-0.45f, -0.9f, -0.8f})),
                   fast(key(0.07, {0.17f, -0.06f, -0.1f}, {-0.55f, -1.05f, -0.95f})), key(0.28, ZERO, ZERO)};
    // Mostly a thrust: z runs from 0.18 to -0.32 within the 0.08 second hit key, landing 0.3
    // seconds in.
    a.heavy = {key(0.22, {0.05f, -0.03f, 0.18f}, {0.1f, -0.25f, -0.35f}),
               acc_hit(key(0.08, {-0.08f, 0.03f, -0.32f}, {-0.55f, 0.35f, 0.3f})),
               key(0.16, {-0.08f, 0.03f, -0.3f}, {-0.55f, 0.35f, 0.3f}), key(0.38, ZERO, ZERO)};
    // The snap starts the spin at one turn, and the next key's default spin of zero unwinds it
    // over 0.34 seconds.
    a.draw = {snap({0.05f, -0.24f, 0.08f}, {-0.5f, 0.3f, 0.3f}, {2 * PI, 0, 0}),
              fast(key(0.34, {0, 0.03f, -0.02f}, {0.12f, -0.05f, 0})), key(0.18, ZERO, ZERO)};
    // Near the end the knife is tossed: half a turn while the offset rises to 0.17, the other half
    // while it falls to zero. The last two keys repeat -2 * PI because a zero there would spin the
    // knife back; _play_keys clears the spin afterwards, unseen after a whole turn.
    a.inspect = {key(0.35, {-0.08f, 0.07f, 0.03f}, {-0.4f, 1, 0.6f}),
                 key(0.6, {-0.08f, 0.075f, 0.03f}, {-0.35f, 1.05f, 0.7f}),
                 key(0.45, {-0.06f, 0.06f, 0.03f}, {-0.2f, 1.2f, 1.2f}),
                 key(0.5, {-0.06f, 0.065f, 0.03f}, {-0.2f, 1.25f, 1.3f}),
                 key(0.22, {-0.02f, -0.02f, 0.02f}, {0, 0.2f, 0.2f}),
                 fast(key(0.28, {-0.02f, 0.04f, 0}, {0.1f, 0.1f, 0.1f}, {-PI, 0, 0}, {0, 0.17f, 0})),
                 acc(key(0.28, {0, 0.02f, 0}, {0.05f, 0, 0}, {-2 * PI, 0, 0})),
                 fast(key(0.12, {0, -0.025f, 0}, {-0.06f, 0, 0}, {-2 * PI, 0, 0})),
                 key(0.3, ZERO, ZERO, {-2 * PI, 0, 0})};
    return a;
}

KnifeAnims karambit() {
    KnifeAnims a;
    a.id = "knife_karambit";
    a.lights[0] = {key(0.08, {0.08f, 0.03f, 0.06f}, {0.1f, -0.55f, -0.5f}),
                   acc_hit(key(0.08, {-0.13f, -0.05f, -0.11f}, {-0.45f, 0.85f, 0.9f})),
                   fast(key(0.06, {-0.16f, -0.06f, -0.09f}, {-0.5f, 1, 1})), key(0.22, ZERO, ZERO)};
    // The twirl takes place in the 0.3 second return, after the hit, so it does not delay the
    // strike.
    a.lights[1] = {key(0.08, {-0.08f, 0.03f, 0.06f}, {0.1f, 0.6f, 0.45f}),
                   acc_hit(key(0.08, {0.13f, -0.05f, -0.11f}, {-0.4f, -0.85f, -0.85f})),
                   fast(key(0.06, {0.16f, -0.06f, -0.09f}, {-0.45f, -1, -0.95f})),
                   key(0.3, ZERO, ZERO, {-2 * PI, 0, 0})};
    a.heavy = {key(0.2, {0.04f, -0.05f, 0.15f}, {0.3f, -0.3f, -0.4f}),
               acc_hit(key(0.08, {-0.07f, 0.04f, -0.3f}, {-0.5f, 0.35f, 0.35f})),
               key(0.14, {-0.07f, 0.045f, -0.28f}, {-0.5f, 0.35f, 0.35f}),
               key(0.38, ZERO, ZERO, {-2 * PI, 0, 0})};
    // Two turns unwind within the 0.55 second key, leaving the last one only to settle the pose.
    a.draw = {snap({0.03f, -0.2f, 0.06f}, {-0.3f, 0.1f, 0}, {4 * PI, 0, 0}),
              fast(key(0.55, {0, 0.02f, -0.01f}, {0.08f, 0, 0})), key(0.15, ZERO, ZERO)};
    // Spin targets accumulate: two turns by -4 * PI, held through the next two keys, then two more
    // to -8 * PI. A key with a smaller amount would turn the knife backwards.
    a.inspect = {key(0.3, {-0.08f, 0.07f, 0.03f}, {-0.4f, 1, 0.6f}),
                 key(0.7, {-0.08f, 0.075f, 0.03f}, {-0.35f, 1.05f, 0.65f}, {-4 * PI, 0, 0}),
                 key(0.45, {-0.06f, 0.05f, 0.03f}, {0.3f, 0.6f, 0}, {-4 * PI, 0, 0}),
                 key(0.5, {-0.06f, 0.055f, 0.03f}, {0.5f, 1.2f, 0.3f}, {-4 * PI, 0, 0}),
                 key(0.6, {-0.02f, 0.03f, 0.02f}, {0, 0.3f, 0.2f}, {-8 * PI, 0, 0}),
                 key(0.25, ZERO, ZERO, {-8 * PI, 0, 0})};
    return a;
}

KnifeAnims machete() {
    KnifeAnims a;
    a.id = "knife_machete";
    // A slower swing than the other knives': the hit lands at 0.2 + 0.13 = 0.33 seconds, and the
    // sequence ends at 0.83.
    a.lights[0] = {key(0.2, {0.17f, 0.11f, 0.11f}, {0.7f, -0.95f, -0.9f}),
                   acc_hit(key(0.13, {-0.18f, -0.09f, -0.17f}, {-0.8f, 0.95f, 1})),
                   fast(key(0.1, {-0.22f, -0.1f, -0.14f}, {-0.9f, 1.15f, 1.1f})), key(0.4, ZERO, ZERO)};
    a.lights[1] = {key(0.2, {-0.13f, 0.11f, 0.09f}, {0.6f, 0.95f, 0.8f}),
                   acc_hit(key(0.13, {0.17f, -0.1f, -0.17f}, {-0.7f, -0.95f, -0.9f})),
                   fast(key(0.1, {0.21f, -0.11f, -0.14f}, {-0.8f, -1.15f, -1})), key(0.4, ZERO, ZERO)};
    // An overhead chop, y falling from 0.22 to -0.16 in 0.1 seconds; the hit comes at 0.44.
    a.heavy = {key(0.34, {0.04f, 0.22f, 0.14f}, {0.75f, -0.1f, -0.15f}),
               acc_hit(key(0.1, {-0.01f, -0.16f, -0.3f}, {-1.1f, 0, 0.1f})),
               key(0.16, {-0.01f, -0.18f, -0.28f}, {-1.15f, 0, 0.1f}), key(0.46, ZERO, ZERO)};
    // The only draw that starts above the resting position and has no spin.
    a.draw = {snap({0.1f, 0.12f, 0.16f}, {1.3f, 0.2f, -0.4f}),
              fast(key(0.32, {-0.02f, -0.05f, -0.03f}, {-0.3f, 0.05f, 0.1f})), key(0.25, ZERO, ZERO)};
    a.inspect = {key(0.4, {-0.08f, 0.06f, 0.03f}, {-0.4f, 1, 0.6f}),
                 key(0.7, {-0.08f, 0.065f, 0.03f}, {-0.35f, 1.05f, 0.7f}),
                 key(0.5, {-0.06f, 0.06f, 0.03f}, {-0.2f, 1.2f, 1.2f}),
                 key(0.6, {-0.06f, 0.065f, 0.03f}, {-0.2f, 1.25f, 1.3f}),
                 key(0.5, {-0.05f, 0.05f, 0.03f}, {0.5f, 1.2f, 0.3f}),
                 key(0.45, ZERO, ZERO)};
    return a;
}

} // namespace

// Built at program start, in order of definition within this file, so ZERO has to stay above it.
// Initialisers in other files cannot rely on it being ready.
const std::array<KnifeAnims, 3> Weapon::KNIFE_ANIMS = {combat(), karambit(), machete()};

// The pointer leads into the static table and stays valid while the program runs. An unknown id
// gives null, on which the knife's attack, draw and inspect return before setting any state.
const KnifeAnims* Weapon::knife_anims(std::string_view id) {
    for (const KnifeAnims& a : KNIFE_ANIMS)
        if (a.id == id) return &a;
    return nullptr;
}

} // namespace orvel
