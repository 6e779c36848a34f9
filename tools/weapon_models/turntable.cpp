/*
 * Draws each model twice into one large canvas and writes the canvas as a PNG. render_turntable()
 * lays out the cells and calls draw_view(), which fits a parallel camera to the model's bounds,
 * shades each triangle in one flat colour and passes it to fill(). All views share the canvas's
 * colour and depth buffers and are kept apart by their clip rectangles alone. Within a view the
 * order counts: opaque triangles first, then translucent ones, then the hand boxes and node
 * markers. Everything is drawn at SS times the final size and averaged down at the end.
 */
#include "turntable.h"

#include "game/core/weapon_catalogue.h"
#include "weapon_parts.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <stb/stb_image_write.h>

namespace weapon_models {

namespace {

// At 2 each output pixel averages 4 samples. Pixel distances on the canvas are multiplied by SS to
// keep their size in the output.
constexpr int SS = 2; // supersampling per axis

// A parallel view without perspective; right, up and forward are unit vectors at right angles.
struct Camera {
    glm::vec3 centre, right, up, forward;
    float scale;   // pixels per metre
    glm::vec2 mid; // pixel centre of the view
};

// Depth grows away from the viewer, so the start value of 1e9 loses to everything drawn.
struct Canvas {
    int w, h;
    std::vector<glm::vec3> rgb;
    std::vector<float> depth;

    Canvas(int width, int height)
        : w(width), h(height), rgb(size_t(width * height)), depth(size_t(width * height), 1e9f) {}
};

// Returns canvas x and y plus the depth along the view. Up is subtracted because canvas rows count
// downward. Depth is measured from the model's centre, so nearer points are negative.
glm::vec3 project(const Camera& cam, glm::vec3 p) {
    glm::vec3 d = p - cam.centre;
    return {cam.mid.x + glm::dot(d, cam.right) * cam.scale, cam.mid.y - glm::dot(d, cam.up) * cam.scale,
            glm::dot(d, cam.forward)};
}

// Twice the signed area of the triangle a, b, p; the sign tells on which side of the line a-b the
// point lies.
float edge(glm::vec2 a, glm::vec2 b, glm::vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Fills a screen triangle with one colour; blended ones leave the depth alone.
void fill(Canvas& c, glm::vec3 s0, glm::vec3 s1, glm::vec3 s2, glm::vec3 color, float alpha,
          glm::ivec4 clip) {
    const float area = edge(s0, s1, s2);
    // A triangle seen edge-on covers nothing, and its area would be a zero divisor below.
    if (std::fabs(area) < 1e-9f) return;
    // The clip rectangle holds left, top, right and bottom, with right and bottom exclusive. A
    // triangle wholly outside gives an empty range and the loops do not run.
    int x0 = std::max(clip.x, int(std::floor(std::min({s0.x, s1.x, s2.x}))));
    int x1 = std::min(clip.z - 1, int(std::ceil(std::max({s0.x, s1.x, s2.x}))));
    int y0 = std::max(clip.y, int(std::floor(std::min({s0.y, s1.y, s2.y}))));
    int y1 = std::min(clip.w - 1, int(std::ceil(std::max({s0.y, s1.y, s2.y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            glm::vec2 p(float(x) + 0.5f, float(y) + 0.5f);
            // Dividing by the signed area makes the weights positive inside for either winding:
            // area -8 with edges -2, -2 and -4 gives 0.25, 0.25 and 0.5. Back faces are therefore
            // drawn too, and the depth test sorts them out.
            float w0 = edge(s1, s2, p) / area, w1 = edge(s2, s0, p) / area, w2 = edge(s0, s1, p) / area;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            float z = w0 * s0.z + w1 * s1.z + w2 * s2.z;
            size_t i = size_t(y * c.w + x);
            if (z >= c.depth[i]) continue;
            if (alpha >= 1.0f) {
                c.depth[i] = z;
                c.rgb[i] = color;
            } else {
                // The result depends on the order in which translucent triangles arrive, as they
                // do not hide one another.
                c.rgb[i] = glm::mix(c.rgb[i], color, alpha);
            }
        }
}

float to_srgb(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // The standard sRGB curve: linear 0.18 becomes about 0.46.
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

glm::vec3 shade(const ReadModel& m, const ReadTriangle& t, const Camera& cam) {
    glm::vec3 n = glm::cross(t.b - t.a, t.c - t.a);
    // A triangle without area has no normal, and normalising a zero vector would give NaN.
    if (glm::dot(n, n) < 1e-20f) return glm::vec3(0);
    n = glm::normalize(n);
    // Turns the normal towards the viewer, so the winding of a triangle does not affect its light.
    if (glm::dot(n, cam.forward) > 0) n = -n;
    glm::vec4 base(0.6f, 0.6f, 0.6f, 1);
    glm::vec3 emissive(0);
    float metallic = 0;
    if (t.material >= 0 && size_t(t.material) < m.materials.size()) {
        base = m.materials[size_t(t.material)].base_color;
        emissive = m.materials[size_t(t.material)].emissive;
        metallic = m.materials[size_t(t.material)].metallic;
    }
    const glm::vec3 light = glm::normalize(glm::vec3(0.35f, 0.85f, 0.4f));
    // Key light, a lamp at the viewer and a constant floor. A face looking straight at the viewer
    // but away from the key light gets 0.35 + 0.18 = 0.53.
    float diffuse =
        std::max(glm::dot(n, light), 0.0f) * 0.9f + std::max(-glm::dot(n, cam.forward), 0.0f) * 0.35f + 0.18f;
    glm::vec3 r = glm::reflect(-light, n);
    float spec = std::pow(std::max(glm::dot(r, -cam.forward), 0.0f), 24.0f) * (0.15f + 0.7f * metallic);
    glm::vec3 lin = glm::vec3(base) * diffuse * (1.0f - 0.35f * metallic) + glm::vec3(spec) + emissive;
    // The canvas holds sRGB values from here on, so blending and the final averaging work on
    // those.
    return {to_srgb(lin.x), to_srgb(lin.y), to_srgb(lin.z)};
}

// A translucent box for the hand overlay.
void overlay_box(Canvas& c, const Camera& cam, glm::vec3 centre, glm::vec3 half, const glm::mat3& turn,
                 glm::vec3 color, glm::ivec4 clip) {
    glm::vec3 p[8];
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        p[i] = centre + turn * glm::vec3((i & 1 ? 1 : -1) * half.x, (i & 2 ? 1 : -1) * half.y,
                                         (i & 4 ? 1 : -1) * half.z);
    // Corners go round the rim of each face; otherwise the two triangles made from them would not
    // cover it.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        glm::vec3 s[4];
        for (int k = 0; k < 4; ++k) s[k] = project(cam, p[f[k]]);
        fill(c, s[0], s[1], s[2], color, 0.28f, clip);
        fill(c, s[0], s[2], s[3], color, 0.28f, clip);
    }
}

// A square of 9 by 9 canvas pixels without a depth test, so that nodes inside the gun still show.
void dot(Canvas& c, glm::vec3 s, glm::vec3 color, glm::ivec4 clip) {
    for (int dy = -2 * SS; dy <= 2 * SS; ++dy)
        for (int dx = -2 * SS; dx <= 2 * SS; ++dx) {
            int x = int(s.x) + dx, y = int(s.y) + dy;
            if (x < clip.x || y < clip.y || x >= clip.z || y >= clip.w) continue;
            c.rgb[size_t(y * c.w + x)] = color;
        }
}

void draw_view(Canvas& c, const TurntableEntry& e, float yaw_deg, float pitch_deg, glm::ivec4 clip,
               bool hands) {
    const ReadModel& m = e.model;
    if (m.triangles.empty()) return;
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const ReadTriangle& t : m.triangles)
        for (glm::vec3 p : {t.a, t.b, t.c}) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    Camera cam;
    cam.centre = 0.5f * (lo + hi);
    const float yaw = glm::radians(yaw_deg), pitch = glm::radians(pitch_deg);
    // Yaw 0 looks from +x, the gun's right. Yaw 215 with pitch 22 gives about (-0.76, 0.37, 0.53):
    // left, above and behind.
    const glm::vec3 to_eye(std::cos(pitch) * std::cos(yaw), std::sin(pitch),
                           -std::cos(pitch) * std::sin(yaw));
    cam.forward = -to_eye;
    // Breaks down when looking straight up or down, where forward is parallel to the y axis.
    cam.right = glm::normalize(glm::cross(cam.forward, glm::vec3(0, 1, 0)));
    cam.up = glm::cross(cam.right, cam.forward);
    cam.scale = 1.0f;
    cam.mid = {0.5f * float(clip.x + clip.z), 0.5f * float(clip.y + clip.w)};
    float ex = 0, ey = 0;
    for (const ReadTriangle& t : m.triangles)
        for (glm::vec3 p : {t.a, t.b, t.c}) {
            glm::vec3 d = p - cam.centre;
            ex = std::max(ex, std::fabs(glm::dot(d, cam.right)));
            ey = std::max(ey, std::fabs(glm::dot(d, cam.up)));
        }
    // Fits the tighter direction and leaves a tenth of the cell free. The small addend prevents a
    // division by zero for a model without extent.
    cam.scale =
        0.9f * std::min(float(clip.z - clip.x) / (2 * ex + 1e-6f), float(clip.w - clip.y) / (2 * ey + 1e-6f));

    auto draw_pass = [&](bool blended) {
        for (const ReadTriangle& t : m.triangles) {
            bool blend = t.material >= 0 && m.materials[size_t(t.material)].blend;
            if (blend != blended) continue;
            glm::vec3 col = shade(m, t, cam);
            if (blend) col = glm::vec3(0.6f, 0.85f, 0.8f);
            fill(c, project(cam, t.a), project(cam, t.b), project(cam, t.c), col, blend ? 0.3f : 1.0f, clip);
        }
    };
    // The opaque pass must fill the depth buffer first, or glass would be painted over by parts
    // behind it.
    draw_pass(false);
    draw_pass(true);

    // Ten centimetres for scale.
    glm::vec3 bar0(float(clip.x + 8 * SS), float(clip.w - 8 * SS), 0);
    // Each view has its own scale, so the bars differ in length: 3000 canvas pixels per metre give
    // 300, which is 150 in the output.
    for (int x = 0; x < int(0.1f * cam.scale); ++x)
        for (int y = 0; y < SS * 2; ++y)
            c.rgb[size_t((int(bar0.y) - y) * c.w + int(bar0.x) + x)] = glm::vec3(0.9f);

    if (!hands) return;
    const orvel::WeaponStats* row = orvel::WeaponCatalogue::stats(e.id);
    if (!row) return;
    const glm::vec3 skin(1.0f, 0.55f, 0.2f);
    const std::string_view style = orvel::WeaponCatalogue::style_of(e.id);
    const GripSpec* grip = style == "rifle"    ? &RIFLE_GRIP
                           : style == "pistol" ? &PISTOL_GRIP
                           : style == "knife"  ? &KNIFE_GRIP
                                               : nullptr;
    // Grown by 1 mm on each side so that the overlay lies outside a grip of the exact size and
    // passes the depth test.
    if (grip) overlay_box(c, cam, grip->c, grip->h + glm::vec3(0.001f), grip->turn(), skin, clip);
    if (style == "rifle") {
        // The support hand comes from the catalogue row of this weapon, while the grip above is
        // shared by the whole style.
        overlay_box(c, cam, row->lh + SUPPORT_PALM_OFFSET, 0.5f * SUPPORT_PALM_SIZE, glm::mat3(1.0f), skin,
                    clip);
        for (float z : SUPPORT_FINGER_Z) {
            float y0 = row->lh.y + SUPPORT_FINGER_Y0, y1 = row->lh.y + SUPPORT_FINGER_Y1;
            overlay_box(c, cam, {SUPPORT_FINGER_X, 0.5f * (y0 + y1), row->lh.z + z},
                        {SUPPORT_FINGER_R, 0.5f * (y1 - y0), SUPPORT_FINGER_R}, glm::mat3(1.0f), skin, clip);
        }
    }
    struct Marker {
        const char* name;
        glm::vec3 color;
    };
    for (Marker mk : {Marker{NODE_MUZZLE, {1, 0.2f, 0.2f}}, Marker{NODE_ADS, {0.2f, 1, 0.3f}},
                      Marker{NODE_EJECT, {1, 1, 0.2f}}, Marker{NODE_MAGAZINE, {0.3f, 0.5f, 1}},
                      Marker{NODE_TRIGGER, {1, 0.3f, 1}}}) {
        int n = find_node(m, mk.name);
        // Column 3 of the world matrix is the node's position; models lacking a node skip its
        // marker.
        if (n >= 0) dot(c, project(cam, glm::vec3(m.nodes[size_t(n)].world[3])), mk.color, clip);
    }
}

} // namespace

bool render_turntable(const std::vector<TurntableEntry>& entries, const TurntableOptions& options,
                      const std::string& png_path) {
    const int cw = options.cell_width * SS, ch = options.cell_height * SS;
    const int cols = std::max(1, options.columns);
    // Rounds up: 5 models in 2 columns take 3 rows.
    const int rows = int((entries.size() + size_t(cols) - 1) / size_t(cols));
    Canvas canvas(cw * 2 * cols, ch * std::max(rows, 1));
    for (int y = 0; y < canvas.h; ++y)
        for (int x = 0; x < canvas.w; ++x) {
            float t = float(y % ch) / float(ch);
            canvas.rgb[size_t(y * canvas.w + x)] =
                glm::mix(glm::vec3(0.32f, 0.34f, 0.37f), glm::vec3(0.2f, 0.21f, 0.23f), t);
        }
    for (size_t i = 0; i < entries.size(); ++i) {
        const int col = int(i) % cols, row = int(i) / cols;
        // A model takes two cells side by side. The inset of SS leaves one output pixel free along
        // each edge of a view.
        const int x = col * 2 * cw, y = row * ch;
        draw_view(canvas, entries[i], 0.0f, 0.0f, {x + SS, y + SS, x + cw - SS, y + ch - SS}, options.hands);
        // From behind on the left, above: about where the player's eye sees a held gun.
        draw_view(canvas, entries[i], 215.0f, 22.0f, {x + cw + SS, y + SS, x + 2 * cw - SS, y + ch - SS},
                  options.hands);
    }
    // Downsample and write.
    const int w = canvas.w / SS, h = canvas.h / SS;
    std::vector<uint8_t> px(size_t(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            glm::vec3 sum(0);
            for (int sy = 0; sy < SS; ++sy)
                for (int sx = 0; sx < SS; ++sx)
                    sum += canvas.rgb[size_t((y * SS + sy) * canvas.w + x * SS + sx)];
            sum /= float(SS * SS);
            // Adding 0.5 rounds to the nearest byte instead of cutting off.
            for (int k = 0; k < 3; ++k)
                px[size_t((y * w + x) * 3 + k)] = uint8_t(std::clamp(sum[k], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return stbi_write_png(png_path.c_str(), w, h, 3, px.data(), w * 3) != 0;
}

} // namespace weapon_models
