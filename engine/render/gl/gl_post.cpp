/*
 * Turns a view drawn into offscreen linear-light targets into the finished image of an output.
 * begin() picks the targets kept under the output's key, sizes them and binds them for the scene;
 * compute_ssao(), apply_ao(), begin_cover() and begin_motion() work on that same view in between;
 * end() resolves the samples, runs temporal anti-aliasing and glow, then tone-maps and optionally
 * sharpens, smooths or upscales into the caller's framebuffer. These steps share the view chosen
 * by the latest begin(), so that call comes first. Targets are made on first use and remade when
 * their size changes, while the TAA history carries over from one frame to the next.
 */
#include "engine/render/gl/gl_post.h"

#include "engine/core/log.h"
#include "engine/render/gl/gl_shaders.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {

// One triangle that covers the whole viewport, built from the vertex number alone. Vertices 0, 1
// and 2 give p = (0,0), (2,0) and (0,2), which become clip positions (-1,-1), (3,-1) and (-1,3).
// The visible part spans uv 0..1; what sticks out is clipped, and there is no diagonal seam as two
// triangles would have.
const char* k_vs = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The threshold is applied after exposure, so it is measured in the brightness the viewer sees.
// Bloom blends between "only the excess over the threshold" and "the whole colour": with an
// exposed value of 1.5, threshold 1 and bloom 0.2 the result is mix(0.5, 1.5, 0.2) = 0.7. At bloom
// 0 anything below the threshold gives black.
const char* k_bright = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
uniform vec2 u_texel;      // of the source
uniform float u_threshold;
uniform float u_bloom;
uniform float u_exposure;
void main() {
    // Four bilinear taps: a 4x4 box of the full-size scene into one quarter-size texel.
    vec3 c = (texture(u_tex, v_uv + u_texel * vec2(-1.0, -1.0)).rgb + texture(u_tex, v_uv + u_texel * vec2(1.0, -1.0)).rgb +
              texture(u_tex, v_uv + u_texel * vec2(-1.0, 1.0)).rgb + texture(u_tex, v_uv + u_texel * vec2(1.0, 1.0)).rgb) * 0.25;
    c *= u_exposure;
    frag_color = vec4(mix(max(c - vec3(u_threshold), 0.0), c, u_bloom), 1.0);
}
)";

// A 9-tap Gaussian from five bilinear taps (pairs of texels merged at their weighted centre).
const char* k_blur = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
uniform vec2 u_texel;
uniform vec2 u_dir; // texel step along the blur, widened by the glow strength
void main() {
    vec2 d = u_dir * u_texel;
    vec3 c = texture(u_tex, v_uv).rgb * 0.227027;
    c += (texture(u_tex, v_uv + d * 1.3846154).rgb + texture(u_tex, v_uv - d * 1.3846154).rgb) * 0.3162162;
    c += (texture(u_tex, v_uv + d * 3.2307692).rgb + texture(u_tex, v_uv - d * 3.2307692).rgb) * 0.0702703;
    frag_color = vec4(c, 1.0);
}
)";

// The order of steps matters. Sharpening works on the scene's own linear values; exposure follows;
// glow is added after it, because the bright pass has already exposed the glow and a second
// exposure would count twice. Only then is the colour clamped and encoded as sRGB, and brightness,
// contrast (around 0.5) and saturation act on the encoded values. The sharpening weight lies
// between -0.2 and 0, so the divisor 1 + 4 * wt stays at 0.2 or more, and a flat area comes out
// unchanged. Alpha is the scene's.
const char* k_composite = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;   // the scene, linear light
uniform vec2 u_texel;      // of the scene
uniform sampler2D u_glow;
uniform float u_glow_intensity;
uniform float u_exposure;
uniform vec3 u_bcs;        // brightness, contrast, saturation
uniform float u_sharpness; // 0..1
vec3 linear_to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    vec4 m = texture(u_tex, v_uv);
    vec3 c = m.rgb;
#ifdef SHARPEN
    // Contrast-adaptive sharpening over the cross of neighbours: strong where the local contrast
    // is low, gentle on edges that are already hard (no ringing).
    vec3 n = texture(u_tex, v_uv + vec2(0.0, -u_texel.y)).rgb;
    vec3 s = texture(u_tex, v_uv + vec2(0.0, u_texel.y)).rgb;
    vec3 e = texture(u_tex, v_uv + vec2(u_texel.x, 0.0)).rgb;
    vec3 w = texture(u_tex, v_uv + vec2(-u_texel.x, 0.0)).rgb;
    vec3 mn = min(c, min(min(n, s), min(e, w)));
    vec3 mx = max(c, max(max(n, s), max(e, w)));
    vec3 amp = sqrt(clamp(min(mn, 2.0 - mx) / max(mx, vec3(1e-4)), 0.0, 1.0));
    vec3 wt = -amp * mix(0.125, 0.2, clamp(u_sharpness, 0.0, 1.0));
    c = max((c + (n + s + e + w) * wt) / (1.0 + 4.0 * wt), 0.0);
#endif
    c *= u_exposure;
#ifdef GLOW
    c += texture(u_glow, v_uv).rgb * u_glow_intensity;
#endif
    c = linear_to_srgb(c);
#ifdef ADJUST
    c *= u_bcs.x;
    c = mix(vec3(0.5), c, u_bcs.y);
    c = mix(vec3(dot(c, vec3(0.2126, 0.7152, 0.0722))), c, u_bcs.z);
    c = clamp(c, 0.0, 1.0);
#endif
    frag_color = vec4(c, m.a);
}
)";

// Compares the brightness of the four diagonal neighbours to find the direction along an edge,
// then averages samples along it. The step is limited to 8 texels each way, and the reduce term
// keeps the division finite where there is no gradient. The wider average b is taken only if its
// brightness stays within the range of the neighbourhood; otherwise it has reached past the edge
// and the narrow average a is used. It expects display-encoded colour, so it runs after the
// composite.
const char* k_fxaa = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
uniform vec2 u_texel;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 nw = texture(u_tex, v_uv + vec2(-1.0, -1.0) * u_texel).rgb;
    vec3 ne = texture(u_tex, v_uv + vec2(1.0, -1.0) * u_texel).rgb;
    vec3 sw = texture(u_tex, v_uv + vec2(-1.0, 1.0) * u_texel).rgb;
    vec3 se = texture(u_tex, v_uv + vec2(1.0, 1.0) * u_texel).rgb;
    vec4 mc = texture(u_tex, v_uv);
    float lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se), lm = luma(mc.rgb);
    float lmin = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float lmax = max(lm, max(max(lnw, lne), max(lsw, lse)));
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * (0.25 / 8.0), 1.0 / 128.0);
    float rcp_min = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcp_min, vec2(-8.0), vec2(8.0)) * u_texel;
    vec3 a = 0.5 * (texture(u_tex, v_uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(u_tex, v_uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(u_tex, v_uv - dir * 0.5).rgb + texture(u_tex, v_uv + dir * 0.5).rgb);
    float lb = luma(b);
    frag_color = vec4((lb < lmin || lb > lmax) ? a : b, mc.a);
}
)";

// Ambient occlusion from the depth alone (half size): points on a disc around each pixel, taken
// back to view space, occlude by how much they rise above the surface's plane, fading with
// distance so foreground edges do not darken what lies far behind them.
//
// Every point is rebuilt from one depth texel and that texel's own centre. A half-size pixel's
// centre falls on the corner between four depth texels, so a point rebuilt from the pixel's uv but
// another texel's depth leaves the surface's plane; on ground seen at a grazing angle that shows as
// occlusion in bands of rows, and a neighbour that rounds to the centre's own texel makes the
// normal zero.
const char* k_ssao = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform highp sampler2D u_depth;
uniform mat4 u_inv_proj;
uniform vec2 u_proj_scale;  // projection[0][0], projection[1][1]
uniform vec2 u_depth_size;  // texels
uniform float u_radius;     // metres
uniform float u_intensity;
float depth_at(ivec2 t) {
    return texelFetch(u_depth, clamp(t, ivec2(0), ivec2(u_depth_size) - 1), 0).r;
}
vec3 view_pos(ivec2 t, float d) {
    vec2 uv = (vec2(t) + 0.5) / u_depth_size;
    vec4 p = u_inv_proj * vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
}
vec3 view_pos(ivec2 t) {
    t = clamp(t, ivec2(0), ivec2(u_depth_size) - 1);
    return view_pos(t, texelFetch(u_depth, t, 0).r);
}
// Of the two neighbours' steps along one axis, the one that stays on this surface (the smaller
// change in depth), so silhouettes do not bend the normal; a step past the screen's edge is none.
vec3 surface_step(vec3 P, ivec2 t, ivec2 axis) {
    ivec2 hi = t + axis, lo = t - axis;
    ivec2 last = ivec2(u_depth_size) - 1;
    bool hi_in = all(lessThanEqual(hi, last)), lo_in = all(greaterThanEqual(lo, ivec2(0)));
    vec3 a = hi_in ? view_pos(hi) - P : vec3(0.0), b = lo_in ? P - view_pos(lo) : vec3(0.0);
    if (!hi_in) return b;
    if (!lo_in) return a;
    return abs(a.z) < abs(b.z) ? a : b;
}
void main() {
    ivec2 t = ivec2(gl_FragCoord.xy) * 2;
    float d = depth_at(t);
    if (d >= 1.0) { frag_color = vec4(1.0); return; }
    vec3 P = view_pos(t, d);
    vec3 n = cross(surface_step(P, t, ivec2(1, 0)), surface_step(P, t, ivec2(0, 1)));
    vec3 N = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
    if (dot(N, P) > 0.0) N = -N; // toward the camera
    // Screen radius of the world radius at this depth, in texels.
    vec2 r = u_radius * u_proj_scale * 0.5 * u_depth_size / max(-P.z, 0.05);
    r = min(r, vec2(0.2 * u_depth_size.y));
    float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    float a0 = noise * 6.2831853;
    float occ = 0.0;
    const int N_SAMPLES = 8;
    for (int i = 0; i < N_SAMPLES; ++i) {
        float s = (float(i) + 0.5) / float(N_SAMPLES);
        float a = a0 + float(i) * 2.3999632; // golden angle
        ivec2 q = t + ivec2(floor(vec2(cos(a), sin(a)) * r * sqrt(s) + 0.5));
        if (q == t || any(lessThan(q, ivec2(0))) || any(greaterThan(q, ivec2(u_depth_size) - 1))) continue;
        vec3 v = view_pos(q) - P;
        float vv = dot(v, v);
        float fall = clamp(1.0 - vv / (u_radius * u_radius), 0.0, 1.0);
        occ += max(dot(v, N) - 0.01 * -P.z, 0.0) / (vv + 0.01) * fall;
    }
    float ao = clamp(1.0 - u_intensity * 2.0 * u_radius * occ / float(N_SAMPLES), 0.0, 1.0);
    frag_color = vec4(vec3(ao), 1.0);
}
)";

// k_ssao turns its sample disc by a different angle at each pixel, which leaves fine noise;
// averaging nearby results trades it for a smooth value. The four taps share the weight equally,
// so open areas stay at 1 and taps of 1, 1, 0.6 and 0.6 give 0.8.
const char* k_ssao_blur = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
uniform vec2 u_texel;
void main() {
    // Four bilinear taps: a 4x4 box, enough to hide the rotated sampling pattern.
    float a = texture(u_tex, v_uv + u_texel * vec2(-1.0, -1.0)).r + texture(u_tex, v_uv + u_texel * vec2(1.0, -1.0)).r +
              texture(u_tex, v_uv + u_texel * vec2(-1.0, 1.0)).r + texture(u_tex, v_uv + u_texel * vec2(1.0, 1.0)).r;
    frag_color = vec4(vec3(a * 0.25), 1.0);
}
)";

// Copies the occlusion from the red channel to red, green and blue, since an R8 texture would
// otherwise read as (r, 0, 0). The multiplication itself is done by the blend state that
// apply_ao() sets, so drawn without it this shader would overwrite the scene.
const char* k_multiply = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
void main() { frag_color = vec4(vec3(texture(u_tex, v_uv).r), 1.0); }
)";

// Temporal anti-aliasing: this frame (jittered) blended into the history, which is reprojected by
// the camera's motion and clamped to this frame's neighbourhood so moving things leave no trails.
const char* k_taa = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;      // this frame, linear light
uniform sampler2D u_history;  // the last result
uniform highp sampler2D u_depth;
uniform mat4 u_reproject;     // this frame's clip space to the last frame's
uniform sampler2D u_motion;   // last frame's uv minus this one's, for moving surfaces
uniform float u_has_motion;
uniform vec2 u_texel;
uniform float u_history_valid;
vec3 tm(vec3 c) { return c / (1.0 + max(c.r, max(c.g, c.b))); }
vec3 untm(vec3 c) { return c / max(1.0 - max(c.r, max(c.g, c.b)), 1e-4); }
void main() {
    vec4 m = texture(u_tex, v_uv);
    vec3 cur = tm(m.rgb);
    vec3 mn = cur, mx = cur;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            if (x == 0 && y == 0) continue;
            vec3 c = tm(texture(u_tex, v_uv + vec2(float(x), float(y)) * u_texel).rgb);
            mn = min(mn, c);
            mx = max(mx, c);
        }
    // Moving surfaces say where they were; everything else moved only with the camera.
    vec2 motion = u_has_motion > 0.5 ? texture(u_motion, v_uv).rg : vec2(1e4);
    vec2 puv;
    if (motion.x < 100.0) {
        puv = v_uv + motion;
    } else {
        float d = texture(u_depth, v_uv).r;
        vec4 prev = u_reproject * vec4(v_uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
        puv = prev.xy / prev.w * 0.5 + 0.5;
    }
    float inside = step(0.0, puv.x) * step(puv.x, 1.0) * step(0.0, puv.y) * step(puv.y, 1.0);
    vec3 hist = clamp(tm(texture(u_history, puv).rgb), mn, mx);
    float w = mix(1.0, 0.1, u_history_valid * inside);
    frag_color = vec4(untm(mix(hist, cur, w)), m.a);
}
)";

// Edge-adaptive spatial upscaling: twelve source taps around the output pixel weighted by a
// Lanczos-like lobe stretched along the local edge direction, clamped to the four nearest taps.
const char* k_easu = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;  // display-encoded colour at the scene size
uniform vec2 u_texel;     // of the source
uniform vec2 u_src_size;
float luma(vec3 c) { return dot(c, vec3(0.5, 1.0, 0.5)); }
vec3 tap(vec2 p) { return texture(u_tex, (p + 0.5) * u_texel).rgb; }
void accumulate(vec2 off, vec2 dir, vec2 len2, float lob, float clp, vec3 c, inout vec3 acc, inout float wsum) {
    vec2 v = vec2(dot(off, dir), dot(off, vec2(-dir.y, dir.x))) * len2;
    float d2 = min(dot(v, v), clp);
    float wb = 2.0 / 5.0 * d2 - 1.0;
    float wa = lob * d2 - 1.0;
    wb *= wb;
    wa *= wa;
    float w = (25.0 / 16.0 * wb - (25.0 / 16.0 - 1.0)) * wa;
    acc += c * w;
    wsum += w;
}
void main() {
    vec2 pp = v_uv * u_src_size - 0.5;
    vec2 fp = floor(pp);
    pp -= fp;
    //    b c
    //  e f g h
    //  i j k l
    //    n o
    vec3 b = tap(fp + vec2(0, -1)), c = tap(fp + vec2(1, -1));
    vec3 e = tap(fp + vec2(-1, 0)), f = tap(fp), g = tap(fp + vec2(1, 0)), h = tap(fp + vec2(2, 0));
    vec3 i = tap(fp + vec2(-1, 1)), j = tap(fp + vec2(0, 1)), k = tap(fp + vec2(1, 1)), l = tap(fp + vec2(2, 1));
    vec3 n = tap(fp + vec2(0, 2)), o = tap(fp + vec2(1, 2));
    float lb = luma(b), lc = luma(c), le = luma(e), lf = luma(f), lg = luma(g), lh = luma(h);
    float li = luma(i), lj = luma(j), lk = luma(k), ll = luma(l), ln = luma(n), lo = luma(o);
    // Direction and edge length from the four 2x2 quads, weighted bilinearly.
    vec2 dir = vec2(0.0);
    float len = 0.0;
    vec4 wq = vec4((1.0 - pp.x) * (1.0 - pp.y), pp.x * (1.0 - pp.y), (1.0 - pp.x) * pp.y, pp.x * pp.y);
    // For a centre tap: gradients from its cross, normalised by the local range.
    vec3 centres[4];
    centres[0] = vec3(lf, 0.0, 0.0);
    float dcx, dcy, lx, ly;
    // f: neighbours e (left) g (right) b (up) j (down)
    dcx = lg - le; dcy = lj - lb;
    lx = abs(dcx) / max(max(abs(lf - le), abs(lg - lf)), 1e-5);
    ly = abs(dcy) / max(max(abs(lf - lb), abs(lj - lf)), 1e-5);
    dir += vec2(dcx, dcy) * wq.x; len += (clamp(lx, 0.0, 1.0) * clamp(lx, 0.0, 1.0) + clamp(ly, 0.0, 1.0) * clamp(ly, 0.0, 1.0)) * wq.x;
    // g: f h c k
    dcx = lh - lf; dcy = lk - lc;
    lx = abs(dcx) / max(max(abs(lg - lf), abs(lh - lg)), 1e-5);
    ly = abs(dcy) / max(max(abs(lg - lc), abs(lk - lg)), 1e-5);
    dir += vec2(dcx, dcy) * wq.y; len += (clamp(lx, 0.0, 1.0) * clamp(lx, 0.0, 1.0) + clamp(ly, 0.0, 1.0) * clamp(ly, 0.0, 1.0)) * wq.y;
    // j: i k f n
    dcx = lk - li; dcy = ln - lf;
    lx = abs(dcx) / max(max(abs(lj - li), abs(lk - lj)), 1e-5);
    ly = abs(dcy) / max(max(abs(lj - lf), abs(ln - lj)), 1e-5);
    dir += vec2(dcx, dcy) * wq.z; len += (clamp(lx, 0.0, 1.0) * clamp(lx, 0.0, 1.0) + clamp(ly, 0.0, 1.0) * clamp(ly, 0.0, 1.0)) * wq.z;
    // k: j l g o
    dcx = ll - lj; dcy = lo - lg;
    lx = abs(dcx) / max(max(abs(lk - lj), abs(ll - lk)), 1e-5);
    ly = abs(dcy) / max(max(abs(lk - lg), abs(lo - lk)), 1e-5);
    dir += vec2(dcx, dcy) * wq.w; len += (clamp(lx, 0.0, 1.0) * clamp(lx, 0.0, 1.0) + clamp(ly, 0.0, 1.0) * clamp(ly, 0.0, 1.0)) * wq.w;
    float d2 = dot(dir, dir);
    bool flat_area = d2 < 1.0 / 32768.0;
    dir = flat_area ? vec2(1.0, 0.0) : dir * inversesqrt(d2);
    len = clamp(len * 0.5, 0.0, 1.0);
    len *= len;
    // Stretch along the edge, shrink across it; the lobe narrows on edges.
    float stretch = dot(dir, dir) / max(abs(dir.x), abs(dir.y));
    vec2 len2 = vec2(1.0 + (stretch - 1.0) * len, 1.0 - 0.5 * len);
    float lob = 0.5 + ((1.0 / 4.0 - 0.04) - 0.5) * len;
    float clp = 1.0 / lob;
    vec3 acc = vec3(0.0);
    float wsum = 0.0;
    accumulate(vec2(0, -1) - pp, dir, len2, lob, clp, b, acc, wsum);
    accumulate(vec2(1, -1) - pp, dir, len2, lob, clp, c, acc, wsum);
    accumulate(vec2(-1, 0) - pp, dir, len2, lob, clp, e, acc, wsum);
    accumulate(vec2(0, 0) - pp, dir, len2, lob, clp, f, acc, wsum);
    accumulate(vec2(1, 0) - pp, dir, len2, lob, clp, g, acc, wsum);
    accumulate(vec2(2, 0) - pp, dir, len2, lob, clp, h, acc, wsum);
    accumulate(vec2(-1, 1) - pp, dir, len2, lob, clp, i, acc, wsum);
    accumulate(vec2(0, 1) - pp, dir, len2, lob, clp, j, acc, wsum);
    accumulate(vec2(1, 1) - pp, dir, len2, lob, clp, k, acc, wsum);
    accumulate(vec2(2, 1) - pp, dir, len2, lob, clp, l, acc, wsum);
    accumulate(vec2(0, 2) - pp, dir, len2, lob, clp, n, acc, wsum);
    accumulate(vec2(1, 2) - pp, dir, len2, lob, clp, o, acc, wsum);
    vec3 mn = min(min(f, g), min(j, k)), mx = max(max(f, g), max(j, k));
    vec3 res = clamp(acc / max(wsum, 1e-5), mn, mx);
    frag_color = vec4(res, texture(u_tex, v_uv).a);
}
)";

// Robust contrast-adaptive sharpening at the output size: the most negative lobe that keeps the
// cross of neighbours inside 0..1, scaled by the sharpness.
const char* k_rcas = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
uniform vec2 u_texel;
uniform float u_amount;   // exp2(-stops): 1 is the sharpest
void main() {
    vec4 m = texture(u_tex, v_uv);
    vec3 e = m.rgb;
    vec3 b = texture(u_tex, v_uv + vec2(0.0, -u_texel.y)).rgb;
    vec3 h = texture(u_tex, v_uv + vec2(0.0, u_texel.y)).rgb;
    vec3 d = texture(u_tex, v_uv + vec2(-u_texel.x, 0.0)).rgb;
    vec3 f = texture(u_tex, v_uv + vec2(u_texel.x, 0.0)).rgb;
    vec3 mn4 = min(min(b, d), min(f, h));
    vec3 mx4 = max(max(b, d), max(f, h));
    vec3 hit_min = mn4 / max(4.0 * mx4, vec3(1e-5));
    vec3 hit_max = (1.0 - mx4) / min(4.0 * mn4 - 4.0, vec3(-1e-5));
    vec3 lobe3 = max(-hit_min, hit_max);
    float lobe = max(-(0.25 - 1.0 / 16.0), min(max(lobe3.r, max(lobe3.g, lobe3.b)), 0.0)) * u_amount;
    vec3 c = (lobe * (b + d + f + h) + e) / (4.0 * lobe + 1.0);
    frag_color = vec4(clamp(c, 0.0, 1.0), m.a);
}
)";

// Where the shaded pixels' depth leaves one plane within a pixel's reach: 1 where the 3x3 block
// around a pixel is not all one flat surface (an edge, a crease or a sliver), 0 inside a surface.
// Window depth is affine across a plane, so inside one its second differences vanish.
const char* k_edges = R"(
out vec4 frag_color;
uniform highp sampler2D u_depth;
highp float d(ivec2 p, ivec2 o, ivec2 last) { return texelFetch(u_depth, clamp(p + o, ivec2(0), last), 0).r; }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(u_depth, 0) - 1;
    highp float c = d(p, ivec2(0), last);
    highp vec4 a = vec4(d(p, ivec2(-1, 0), last), d(p, ivec2(0, -1), last), d(p, ivec2(-1, -1), last),
                        d(p, ivec2(1, -1), last));
    highp vec4 b = vec4(d(p, ivec2(1, 0), last), d(p, ivec2(0, 1), last), d(p, ivec2(1, 1), last),
                        d(p, ivec2(-1, 1), last));
    highp vec4 bend = abs(a + b - 2.0 * c);
    frag_color = vec4(max(max(bend.x, bend.y), max(bend.z, bend.w)) > 4e-6 ? 1.0 : 0.0);
}
)";

// A multisampled fragment's colour from the pixels the opaque pass shaded: the pixel's own when this
// surface won its centre (the same depth there), else the neighbour's whose depth lies on this
// surface's plane carried over (the far side of an edge this pixel straddles). Inside a flat
// surface a fragment that lost the centre is hidden at every sample: it searches nothing. A sliver
// that won no centre nearby takes the closest match; MSAA weighs it by the few samples it covers.
const char* k_cover = R"(
out vec4 frag_color;
uniform sampler2D u_tex;          // the shaded pixels
uniform highp sampler2D u_depth;  // their depth
uniform sampler2D u_edges;        // 1 where the pixels' depth bends (k_edges)
const ivec2 k_around[8] = ivec2[8](ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1),
                                   ivec2(-1, -1), ivec2(1, -1), ivec2(-1, 1), ivec2(1, 1));
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(u_depth, 0) - 1;
    highp float z = gl_FragCoord.z;
    highp vec2 dz = vec2(dFdx(z), dFdy(z));
    highp float best = abs(texelFetch(u_depth, p, 0).r - z);
    ivec2 pick = p;
    // Within the depth's rounding the centre is this surface's. The search runs only where it can
    // change something (a loop ends as soon as no pixel of the block needs it).
    int search = best <= 2e-6 || texelFetch(u_edges, p, 0).r < 0.5 ? 0 : 8;
    for (int k = 0; k < search; ++k) {
        ivec2 q = clamp(p + k_around[k], ivec2(0), last);
        highp float e = abs(texelFetch(u_depth, q, 0).r - (z + dot(dz, vec2(k_around[k]))));
        bool better = e < best;
        best = better ? e : best;
        pick = better ? q : pick;
    }
    frag_color = texelFetch(u_tex, pick, 0);
}
)";

// Halton (2, 3), eight points: a well-spread sub-pixel pattern.
float halton(uint32_t i, uint32_t base) {
    // Mirrors the digits of i in the given base behind the decimal point: f is the weight of the
    // current digit and shrinks by the base each round. For i = 3 in base 2 the digits 1 and 1 add
    // 0.5 and 0.25, giving 0.75; i = 1 in base 3 gives 1/3. i = 0 returns 0, and the base has to
    // be at least 2 or the loop would not end.
    float f = 1.0f, r = 0.0f;
    while (i > 0) {
        f /= float(base);
        r += f * float(i % base);
        i /= base;
    }
    return r;
}

} // namespace

// Compiles the programs up front and records what the device can do. A program that fails to
// build, or is not built for this kind of device, is noticed later through its id, and the effect
// that needs it is left out or replaced by a simpler path. The GL context has to be current here
// and in the destructor.
GlPost::GlPost(GlDevice& device) : _dev(device) {
    // Decides between half-float and 8-bit colour for the scene, glow and history targets. Desktop
    // GL can render to RGBA16F without asking; a mobile context needs the extension. Without it
    // the scene is held in RGBA8, where light above 1 is cut off before tone mapping.
    _float_ok = !device.is_mobile() || epoxy_has_gl_extension("GL_EXT_color_buffer_float");
    _software = device.is_software();
    glGenVertexArrays(1, &_vao);
    // Builds the four combinations of sharpening and glow as separate programs, so a view without
    // them does not pay for their texture reads. end() picks one with the same two indices,
    // [sharpen][glow].
    for (int sharpen = 0; sharpen < 2; ++sharpen)
        for (int glow = 0; glow < 2; ++glow) {
            // ADJUST is compiled into each variant, and end() passes 1, 1, 1 when the environment
            // asks for no adjustment. Those values leave a colour as it is: times 1, then both
            // mixes return their second argument.
            std::string d = "#define ADJUST 1\n"; // identity unless the environment adjusts
            if (sharpen) d += "#define SHARPEN 1\n";
            if (glow) d += "#define GLOW 1\n";
            _composite[sharpen][glow] = make("post composite", d, k_composite);
        }
    _bright = make("glow bright pass", "", k_bright);
    _blur = make("glow blur", "", k_blur);
    _fxaa = make("fxaa", "", k_fxaa);
    _easu = make("edge-adaptive upscale", "", k_easu);
    _rcas = make("robust sharpening", "", k_rcas);
    _multiply = make("ssao apply", "", k_multiply);
    // Only a software device gets the cover programs. _cover does not go through make(), because
    // it rasterises the scene's geometry with the depth vertex shader instead of the full-screen
    // triangle. Its samplers sit on units 0, 1 and 2, the order in which begin_cover() binds
    // colour, depth and edge mask.
    if (_software) {
        _cover.id = _dev.compile_program("msaa cover", _dev.prelude("") + glsl::depth_vertex(),
                                         _dev.prelude("") + k_cover);
        _edges = make("msaa cover edges", "", k_edges);
        if (_cover.id && _edges.id) {
            glUseProgram(_cover.id);
            glUniform1i(_cover.loc("u_tex"), 0);
            glUniform1i(_cover.loc("u_depth"), 1);
            glUniform1i(_cover.loc("u_edges"), 2);
            // The location doubles as the on/off switch for shading once per pixel: begin()
            // requires it to be 0 or more. If either program fails to build it is set to -1, and
            // the view is multisampled in the ordinary way.
            _cover_vp = _cover.loc("u_view_proj");
            glUseProgram(_edges.id);
            // make() has just put u_depth on unit 2. begin_cover() binds the depth on unit 0 for
            // this program, so the assignment is replaced here.
            glUniform1i(_edges.loc("u_depth"), 0);
        } else {
            _cover_vp = -1;
        }
    }
    // On mobile these programs are not built. compute_ssao() then returns 0 and end() skips the
    // temporal step, which matches wanted(), where ambient occlusion does not count as a reason
    // for post processing on mobile.
    if (!device.is_mobile()) {
        _ssao = make("ssao", "", k_ssao);
        _ssao_blur = make("ssao blur", "", k_ssao_blur);
        _taa = make("taa", "", k_taa);
    }
}

// Frees the GL objects of one view. The first three deletes need no checks, as GL ignores the name
// 0, so a view that never used multisampling goes through the same path. The scene and multisample
// names are not reset in v, so the view must be dropped or overwritten afterwards and not drawn
// with again.
void GlPost::release(View& v) {
    GLuint fbos[] = {v.scene_fbo, v.msaa_fbo};
    glDeleteFramebuffers(2, fbos);
    GLuint texs[] = {v.scene_tex, v.scene_depth};
    glDeleteTextures(2, texs);
    GLuint rbs[] = {v.msaa_color, v.msaa_depth};
    glDeleteRenderbuffers(2, rbs);
    // Clearing the target also resets its size and names, so a later ensure_target() would create
    // it afresh instead of taking it for ready.
    auto drop = [](Target& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.tex) glDeleteTextures(1, &t.tex);
        t = {};
    };
    // The list is written out by hand: a Target added to View has to be added here too, or its
    // texture and framebuffer leak when an output goes away.
    for (Target* t : {&v.glow[0], &v.glow[1], &v.ao[0], &v.ao[1], &v.edges, &v.ldr_scene, &v.ldr_scene2,
                      &v.ldr_out, &v.history.tex[0], &v.history.tex[1], &v.motion})
        drop(*t);
}

GlPost::~GlPost() {
    for (auto& [key, v] : _views) release(v);
    glDeleteVertexArrays(1, &_vao);
    for (auto& row : _composite)
        for (auto& p : row)
            if (p.id) glDeleteProgram(p.id);
    for (auto* p :
         {&_bright, &_blur, &_fxaa, &_ssao, &_ssao_blur, &_multiply, &_taa, &_easu, &_rcas, &_cover, &_edges})
        if (p->id) glDeleteProgram(p->id);
}

// Compiles a full-screen pass: the shared triangle vertex shader plus the given fragment source,
// with the defines going to the fragment stage only. On failure the returned Program has id 0,
// which callers test before using the effect.
GlPost::Program GlPost::make(const char* name, const std::string& defines, const std::string& fs) {
    Program p;
    p.id = _dev.compile_program(name, _dev.prelude("") + k_vs, _dev.prelude(defines) + fs);
    if (!p.id) return p;
    // glUniform1i writes to the program in use, so it has to be made current first. The sampler
    // units are one layout for these passes: 0 for the source, 1 for glow or history, 2 for depth,
    // 3 for motion. Names a shader lacks resolve to -1, which GL ignores, so the same lines serve
    // each program. Glow and history can share unit 1 because no shader here reads both.
    glUseProgram(p.id);
    glUniform1i(p.loc("u_tex"), 0);
    glUniform1i(p.loc("u_glow"), 1);
    glUniform1i(p.loc("u_history"), 1);
    glUniform1i(p.loc("u_depth"), 2);
    glUniform1i(p.loc("u_motion"), 3);
    return p;
}

// Tells from the settings alone whether a view needs these targets and passes. Values are compared
// with a small tolerance, so a render scale of 1.0005 or a contrast of 1.00005 counts as 1.
// Exposure is not among the reasons, nor are the nearest and plain filters, which make a
// difference only once the scale does.
bool GlPost::wanted(const RenderSettings& s, const PostParams& p, bool mobile) {
    // Adjustments that change nothing need no pass of their own.
    const bool adjusting =
        p.adjust && (std::fabs(p.brightness - 1.0f) > 1e-4f || std::fabs(p.contrast - 1.0f) > 1e-4f ||
                     std::fabs(p.saturation - 1.0f) > 1e-4f);
    return std::fabs(s.render_scale - 1.0f) > 1e-3f || s.msaa > 1 || s.fxaa || p.glow || adjusting ||
           s.scale_filter == ScaleFilter::Sharpened || s.scale_filter == ScaleFilter::Fsr ||
           (p.ssao && !mobile) || taa_on(s, mobile);
}

// Makes a colour-only target on first use and resizes it when asked for another size. `hdr` counts
// only for the RGBA formats; R8 and RG16F ignore it.
void GlPost::ensure_target(Target& t, glm::ivec2 size, bool hdr, GLenum format) {
    // Only the size is compared, not the format. A given Target therefore has to be requested with
    // the same format each time, or it would silently keep the old one.
    if (t.fbo && t.size == size) return;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.tex);
    }
    if (format == GL_R8)
        gl_size_target_texture(t.tex, size, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    else if (format == GL_RG16F)
        gl_size_target_texture(t.tex, size, GL_RG16F, GL_RG, GL_HALF_FLOAT);
    else
        gl_size_target_texture(t.tex, size, hdr ? GL_RGBA16F : GL_RGBA8, GL_RGBA,
                               hdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE);
    if (!gl_attach_color_target(t.fbo, t.tex)) log_error("gl: post target {}x{} incomplete", size.x, size.y);
    // The size is stored even if the framebuffer was incomplete. The error is then logged once per
    // size rather than in each frame.
    t.size = size;
}

// Brings the view's single-sample scene target and, if wanted, its multisampled twin to the given
// size and sample count. The two parts are checked separately, so switching MSAA leaves the scene
// textures alone, while a new size rebuilds both.
void GlPost::ensure_scene(View& v, glm::ivec2 scene_size, int msaa) {
    if (scene_size != v.scene_size) {
        if (!v.scene_fbo) {
            glGenFramebuffers(1, &v.scene_fbo);
            glGenTextures(1, &v.scene_tex);
            glGenTextures(1, &v.scene_depth);
        }
        // This format is the same as that of the multisampled colour buffer below. Keep the two in
        // step: GLES allows a resolving blit, such as the one in end(), only between equal
        // formats.
        gl_size_target_texture(v.scene_tex, scene_size, _float_ok ? GL_RGBA16F : GL_RGBA8, GL_RGBA,
                               _float_ok ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE);
        // A texture, so that the cover pass and the effects can read the depth of shaded pixels.
        gl_size_target_texture(v.scene_depth, scene_size, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
                               GL_UNSIGNED_INT_24_8, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, v.scene_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.scene_tex, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, v.scene_depth, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_error("gl: post scene target incomplete");
        v.scene_size = scene_size;
        v.msaa = -1; // remake the multisampled buffers at the new size
    }
    // v.msaa holds the count that was asked for, not the one the driver granted. Asked for 4 with
    // a maximum of 2, n becomes 2 but 4 is stored, so the next frame finds no difference and does
    // not reallocate. When the count drops to 0 the old buffers stay until release(); on its
    // return they get new storage under the same names.
    if (msaa != v.msaa) {
        if (msaa > 1) {
            if (!v.msaa_fbo) {
                glGenFramebuffers(1, &v.msaa_fbo);
                glGenRenderbuffers(1, &v.msaa_color);
                glGenRenderbuffers(1, &v.msaa_depth);
            }
            GLint max_samples = 1;
            glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
            const int n = std::min(msaa, int(max_samples));
            glBindRenderbuffer(GL_RENDERBUFFER, v.msaa_color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, _float_ok ? GL_RGBA16F : GL_RGBA8,
                                             scene_size.x, scene_size.y);
            glBindRenderbuffer(GL_RENDERBUFFER, v.msaa_depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH24_STENCIL8, scene_size.x,
                                             scene_size.y);
            glBindFramebuffer(GL_FRAMEBUFFER, v.msaa_fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, v.msaa_color);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      v.msaa_depth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                log_error("gl: MSAA target incomplete");
        }
        v.msaa = msaa;
    }
}

// Makes the next temporal pass start over, for example after a cut, while the targets stay
// allocated. With the history marked invalid the shader gives this frame full weight. The lookup
// uses find() because operator[] would create a view for an unknown key.
void GlPost::forget_history(uint64_t key) {
    const auto it = _views.find(key);
    if (it == _views.end()) return;
    it->second.history.valid = false;
    it->second.last_models.clear();
}

// Starts a view: selects its state by key, sizes its targets and leaves the right framebuffer and
// viewport bound for the scene. Returns the size the scene is to be drawn at, which differs from
// out_size as soon as the render scale is not 1.
glm::ivec2 GlPost::begin(uint64_t key, glm::ivec2 out_size, const RenderSettings& s) {
    _view = &_views[key];
    // The counter moves on with each begin(), not with each frame, so the age of a view is
    // measured in views drawn by all outputs together. Stamping comes before drop_unused(), so
    // that the view just selected counts as the most recent and is not the one given back.
    _view->used = ++_use_counter;
    // Outputs that stopped drawing (a closed sub-viewport) give their targets back.
    drop_unused(_views, _use_counter, 240, [&](View& v) { release(v); });
    View& v = *_view;
    // The scale is held to 0.25..2, and adding 0.5 before the conversion rounds to the nearest
    // pixel. An output of 1280x720 at 0.77 gives 985.6 x 554.4, hence 986x554. The lower limit of
    // 1 keeps a tiny output from asking for an empty texture.
    const float scale = std::clamp(s.render_scale, 0.25f, 2.0f);
    const glm::ivec2 scene_size = glm::max(glm::ivec2(glm::vec2(out_size) * scale + 0.5f), glm::ivec2(1));
    // Rounds the setting down to a supported count: 8 becomes 4, 3 becomes 2, and 1 becomes 0,
    // which means no multisampled buffers.
    const int msaa = s.msaa >= 4 ? 4 : (s.msaa >= 2 ? 2 : 0);
    ensure_scene(v, scene_size, msaa);
    v.target_size = out_size;
    // Needs the prepass: hidden fragments are rejected early only behind a finished depth.
    v.per_pixel = _cover_vp >= 0 && s.msaa_shade_per_pixel && s.depth_prepass;
    // When shading once per pixel the opaque pass draws into the single-sample target first;
    // begin_cover() moves on to the multisampled one later. Otherwise the scene goes straight to
    // the framebuffer that the rest of the view uses.
    glBindFramebuffer(GL_FRAMEBUFFER, shades_per_pixel() ? v.scene_fbo : scene_framebuffer());
    glViewport(0, 0, scene_size.x, scene_size.y);
    return scene_size;
}

// Switches a view that shades once per pixel from its single-sample target to the multisampled
// one. It first marks where the shaded depth bends, then clears the multisampled buffers and
// leaves the cover program, its textures and the framebuffer bound. The caller draws the opaque
// geometry again after setting the view-projection matrix at the returned location. A result of -1
// means this view does not work that way, and nothing has been changed. Blending, culling and the
// stencil test are off on return.
GLint GlPost::begin_cover() {
    View& v = *_view;
    if (!shades_per_pixel()) return -1;
    ensure_target(v.edges, v.scene_size, false, GL_R8);
    glBindFramebuffer(GL_FRAMEBUFFER, v.edges.fbo);
    glViewport(0, 0, v.scene_size.x, v.scene_size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glUseProgram(_edges.id);
    // A sampler object bound to a unit overrides the filter stored in the texture, so leftovers
    // from the scene's materials are removed from the three units used here.
    for (GLuint u = 0; u < 3; ++u) glBindSampler(u, 0);
    bind_texture(0, v.scene_depth, GL_NEAREST);
    fullscreen();
    glEnable(GL_DEPTH_TEST);
    // From here on the scene's colour and depth textures are only read. They belong to scene_fbo,
    // and drawing goes to msaa_fbo, so no texture is read and written at once.
    glBindFramebuffer(GL_FRAMEBUFFER, v.msaa_fbo);
    glViewport(0, 0, v.scene_size.x, v.scene_size.y);
    // glClear respects the scissor box and the colour, depth and stencil masks. Each is opened
    // first, because one left over from an earlier pass would keep old samples in part of the
    // buffer.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glUseProgram(_cover.id);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, v.edges.tex);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, v.scene_depth);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, v.scene_tex);
    return _cover_vp;
}

// Binds and clears the target that moving surfaces write their uv offset into, and returns its
// texture, which suits the velocity field of the TaaView given to end(). The target has no depth
// buffer, so the depth test rejects nothing while drawing into it.
GLuint GlPost::begin_motion() {
    View& v = *_view;
    ensure_target(v.motion, v.scene_size, true, GL_RG16F);
    glBindFramebuffer(GL_FRAMEBUFFER, v.motion.fbo);
    glViewport(0, 0, v.scene_size.x, v.scene_size.y);
    // Real offsets are a matter of a few screen widths at most, and k_taa treats an x of 100 or
    // more as unset, using depth and the camera's motion instead. 1e4 is far above that limit and
    // still fits a half float.
    glClearColor(1e4f, 1e4f, 0.0f, 0.0f); // the TAA pass reads this as "nothing moved here"
    glClear(GL_COLOR_BUFFER_BIT);
    return v.motion.tex;
}

// Gives the next sub-pixel offset of this view, in pixels around the centre, and advances its
// sequence. The pattern repeats after eight calls, so it should be called once per drawn view.
glm::vec2 GlPost::next_jitter() {
    History& h = _view->history;
    // The sequence runs from 1 to 8 because point 0 is 0 in both bases and would sit in the
    // pixel's corner. Index 1 gives (0.5, 1/3) and so an offset of (0, -0.167); index 2 gives
    // (0.25, 2/3) and so (-0.25, 0.167).
    const uint32_t i = (h.jitter_index++ % 8u) + 1u;
    return {halton(i, 2) - 0.5f, halton(i, 3) - 0.5f};
}

void GlPost::fullscreen() {
    // The vertex array has no attributes, as the shader needs only gl_VertexID, but a core profile
    // refuses to draw without one. It stays bound afterwards, which is why most callers end by
    // binding 0.
    glBindVertexArray(_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Binds a texture with a chosen filter, or unbinds the unit when tex is 0. The filter is stored in
// the texture and outlasts this call, so each use states the one it needs. The sampler is removed
// because it would override that filter. Unit 0 is active again on return, which callers that bind
// textures directly can rely on.
void GlPost::bind_texture(int unit, GLuint tex, GLint filter) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindSampler(GLuint(unit), 0);
    if (tex) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Computes ambient occlusion at half the scene size and blurs it, returning the texture to hand to
// apply_ao(), or 0 if the programs or the depth are not there. `depth` has to be a single-sample
// texture of the scene's size, because the shader turns texel numbers into uv with that size.
// `proj` must be the projection the depth was drawn with, or the rebuilt positions are off.
GLuint GlPost::compute_ssao(GLuint depth, const glm::mat4& proj, const PostParams& p, uint32_t& calls) {
    View& v = *_view;
    if (!_ssao.id || !_ssao_blur.id || !depth) return 0;
    const glm::ivec2 half = glm::max(v.scene_size / 2, glm::ivec2(1));
    ensure_target(v.ao[0], half, false, GL_R8);
    ensure_target(v.ao[1], half, false, GL_R8);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, v.ao[0].fbo);
    glViewport(0, 0, half.x, half.y);
    glUseProgram(_ssao.id);
    bind_texture(2, depth, GL_NEAREST);
    const glm::mat4 inv = glm::inverse(proj);
    glUniformMatrix4fv(_ssao.loc("u_inv_proj"), 1, GL_FALSE, glm::value_ptr(inv));
    // These two entries turn a radius in metres into one in texels. With a radius of 0.5, a
    // vertical scale of 1.5, a height of 720 and a surface 5 m away: 0.5 * 1.5 * 0.5 * 720 / 5 =
    // 54 texels. The shader caps it at a fifth of the height, here 144.
    glUniform2f(_ssao.loc("u_proj_scale"), proj[0][0], proj[1][1]);
    glUniform2f(_ssao.loc("u_depth_size"), float(v.scene_size.x), float(v.scene_size.y));
    // The shader divides by the squared radius, so a setting of 0 has to be kept away from it.
    glUniform1f(_ssao.loc("u_radius"), std::max(p.ssao_radius, 0.01f));
    glUniform1f(_ssao.loc("u_intensity"), std::max(p.ssao_intensity, 0.0f));
    fullscreen();
    glBindFramebuffer(GL_FRAMEBUFFER, v.ao[1].fbo);
    glUseProgram(_ssao_blur.id);
    bind_texture(0, v.ao[0].tex);
    glUniform2f(_ssao_blur.loc("u_texel"), 1.0f / float(half.x), 1.0f / float(half.y));
    fullscreen();
    // Releases the depth texture before the scene's framebuffer is bound again, since it may be
    // attached there and must not be sampled while it is written.
    bind_texture(2, 0);
    glBindVertexArray(0);
    // Puts the caller back on the scene's framebuffer and viewport with depth test and depth
    // writes on. Blending and culling stay off, so passes that need them have to enable them.
    glBindFramebuffer(GL_FRAMEBUFFER, scene_framebuffer());
    glViewport(0, 0, v.scene_size.x, v.scene_size.y);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    calls += 2;
    return v.ao[1].tex;
}

// Darkens the colour drawn so far by the occlusion and returns the number of draw calls, 0 if
// there was nothing to apply. It scales whatever is in the colour buffer at that moment, so
// anything drawn later is not darkened.
uint32_t GlPost::apply_ao(GLuint ao) {
    View& v = *_view;
    if (!_multiply.id || !ao) return 0;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Multiply it into the scene's colour (alpha untouched).
    glBindFramebuffer(GL_FRAMEBUFFER, scene_framebuffer());
    glViewport(0, 0, v.scene_size.x, v.scene_size.y);
    glUseProgram(_multiply.id);
    bind_texture(0, ao);
    glEnable(GL_BLEND);
    // The result is destination times source: a scene value of 0.5 with an occlusion of 0.6
    // becomes 0.3. The alpha factors, zero for the source and one for the destination, keep the
    // old alpha. On a multisampled target the triangle covers each sample, so the samples of a
    // pixel are scaled alike.
    glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
    fullscreen();
    glDisable(GL_BLEND);
    bind_texture(0, 0);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    return 1;
}

// Finishes the view into out_fbo and returns the number of draw calls, without the resolving blit.
// `taa` may be null, which skips the temporal step. The stages pass on a single texture: the
// scene, or the TAA result, feeds both glow and the composite. On return out_fbo is bound, depth
// test and depth writes are on, and blending, culling and scissor are off.
uint32_t GlPost::end(GLuint out_fbo, const RenderSettings& s, const PostParams& p, const TaaView* taa) {
    View& v = *_view;
    uint32_t calls = 0;
    const glm::ivec2 ss = v.scene_size;
    const glm::vec2 scene_texel = 1.0f / glm::vec2(ss);
    // Averages the samples into scene_tex, the texture the following passes read. Only colour is
    // resolved; the temporal step takes its depth from the TaaView. A multisampled blit cannot
    // scale, hence the equal rectangles.
    if (v.msaa > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, v.msaa_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, v.scene_fbo);
        glBlitFramebuffer(0, 0, ss.x, ss.y, 0, 0, ss.x, ss.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    for (GLuint u = 0; u < 4; ++u) glBindSampler(u, 0);
    GLuint source = v.scene_tex; // linear light at the scene size, from here on

    // --- Temporal anti-aliasing ---
    if (taa && _taa.id && taa->depth) {
        History& h = v.history;
        // This check has to precede ensure_target(), which updates the size and would hide that
        // the old contents are gone. An invalid history makes the shader show this frame alone.
        for (Target& t : h.tex)
            if (t.size != ss) h.valid = false;
        ensure_target(h.tex[0], ss, _float_ok);
        ensure_target(h.tex[1], ss, _float_ok);
        // The two history textures swap roles: with current 0 the pass reads 0 and writes 1, and
        // the next frame does the reverse. Reading and writing one texture in the same draw is
        // undefined.
        const int next = h.current ^ 1;
        glBindFramebuffer(GL_FRAMEBUFFER, h.tex[next].fbo);
        glViewport(0, 0, ss.x, ss.y);
        glUseProgram(_taa.id);
        bind_texture(0, v.scene_tex, GL_NEAREST);
        bind_texture(1, h.tex[h.current].tex, GL_LINEAR);
        bind_texture(2, taa->depth, GL_NEAREST);
        bind_texture(3, taa->velocity, GL_NEAREST);
        glUniform1f(_taa.loc("u_has_motion"), taa->velocity ? 1.0f : 0.0f);
        // Read from right to left: the inverse takes this frame's clip position back to the world,
        // and last frame's matrix takes it to where the point was seen then. It must be built
        // before prev_view_projection is overwritten below.
        const glm::mat4 reproject = h.prev_view_projection * glm::inverse(taa->view_projection);
        glUniformMatrix4fv(_taa.loc("u_reproject"), 1, GL_FALSE, glm::value_ptr(reproject));
        glUniform2f(_taa.loc("u_texel"), scene_texel.x, scene_texel.y);
        glUniform1f(_taa.loc("u_history_valid"), h.valid ? 1.0f : 0.0f);
        fullscreen();
        ++calls;
        bind_texture(3, 0);
        bind_texture(2, 0);
        bind_texture(1, 0);
        // The history moves on only when the pass has really run, so picture, matrix and valid
        // flag always belong to the same frame.
        h.current = next;
        h.valid = true;
        h.prev_view_projection = taa->view_projection;
        source = h.tex[next].tex;
    }

    // --- Glow, at a quarter of the scene size ---
    const bool glow = p.glow && _bright.id && _blur.id;
    if (glow) {
        // The bright pass averages a 4x4 block of scene pixels into each texel, which is what this
        // size is matched to. The lower limit keeps very small views from getting an empty target.
        const glm::ivec2 gs = glm::max(ss / 4, glm::ivec2(1));
        ensure_target(v.glow[0], gs, _float_ok);
        ensure_target(v.glow[1], gs, _float_ok);
        const glm::vec2 glow_texel = 1.0f / glm::vec2(gs);
        glBindFramebuffer(GL_FRAMEBUFFER, v.glow[0].fbo);
        glViewport(0, 0, gs.x, gs.y);
        glUseProgram(_bright.id);
        bind_texture(0, source);
        glUniform2f(_bright.loc("u_texel"), scene_texel.x, scene_texel.y);
        glUniform1f(_bright.loc("u_threshold"), p.glow_threshold);
        glUniform1f(_bright.loc("u_bloom"), std::clamp(p.glow_bloom, 0.0f, 1.0f));
        glUniform1f(_bright.loc("u_exposure"), p.exposure);
        fullscreen();
        ++calls;
        glUseProgram(_blur.id);
        glUniform2f(_blur.loc("u_texel"), glow_texel.x, glow_texel.y);
        // The blur step in glow texels grows with the strength. At strength 1 it is 0.75, so the
        // outermost tap lies 3.23 * 0.75 = 2.4 texels away, almost 10 scene pixels. A strength of
        // 0 or less puts the taps on one spot, and nothing is blurred.
        const float w = std::max(p.glow_strength, 0.0f) * 0.75f;
        const GLint dir = _blur.loc("u_dir");
        // Each round blurs sideways from glow[0] into glow[1] and then upright back into glow[0].
        // The result therefore ends in glow[0], where the composite looks for it. Two rounds of a
        // Gaussian act like one about 1.4 times as wide.
        for (int pass = 0; pass < 2; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, v.glow[1].fbo);
            bind_texture(0, v.glow[0].tex);
            glUniform2f(dir, w, 0.0f);
            fullscreen();
            glBindFramebuffer(GL_FRAMEBUFFER, v.glow[0].fbo);
            bind_texture(0, v.glow[1].tex);
            glUniform2f(dir, 0.0f, w);
            fullscreen();
            calls += 2;
        }
    }

    // --- Tone map (and the simple upscales) ---
    const bool scaled = ss != v.target_size;
    const bool fsr = s.scale_filter == ScaleFilter::Fsr && _easu.id && _rcas.id;
    const bool fxaa = s.fxaa && _fxaa.id;
    const bool sharpen = s.scale_filter == ScaleFilter::Sharpened;
    // Where the tone-mapped image goes: straight out, or into an 8-bit image for what follows.
    GLuint comp_fbo = out_fbo;
    glm::ivec2 comp_size = v.target_size;
    // With Fsr the composite keeps the scene's size, since the upscaler wants an encoded image at
    // that size. Otherwise the composite itself stretches the scene to the output's size, and
    // FXAA, if on, then needs an intermediate image because it reads its neighbours. If the
    // upscaling programs did not build, fsr is false and the plain path serves instead.
    if (fsr) {
        ensure_target(v.ldr_scene, ss, false);
        comp_fbo = v.ldr_scene.fbo;
        comp_size = ss;
    } else if (fxaa) {
        ensure_target(v.ldr_out, v.target_size, false);
        comp_fbo = v.ldr_out.fbo;
    }
    const Program& comp = _composite[sharpen ? 1 : 0][glow ? 1 : 0];
    glBindFramebuffer(GL_FRAMEBUFFER, comp_fbo);
    glViewport(0, 0, comp_size.x, comp_size.y);
    glUseProgram(comp.id);
    bind_texture(1, glow ? v.glow[0].tex : 0);
    // Nearest filtering gives hard pixels only where this draw does the scaling. At equal sizes,
    // or when the upscaler follows, each output pixel meets a texel's centre and linear filtering
    // gives the same result.
    bind_texture(0, source,
                 s.scale_filter == ScaleFilter::Nearest && scaled && !fsr ? GL_NEAREST : GL_LINEAR);
    glUniform2f(comp.loc("u_texel"), scene_texel.x, scene_texel.y);
    glUniform1f(comp.loc("u_glow_intensity"), p.glow_intensity);
    glUniform1f(comp.loc("u_exposure"), p.exposure);
    glUniform3f(comp.loc("u_bcs"), p.adjust ? p.brightness : 1.0f, p.adjust ? p.contrast : 1.0f,
                p.adjust ? p.saturation : 1.0f);
    glUniform1f(comp.loc("u_sharpness"), s.sharpness);
    fullscreen();
    ++calls;

    if (fsr) {
        // FXAA belongs before the upscale, on the image it was made for.
        GLuint src = v.ldr_scene.tex;
        // Needs a second image of the scene's size, since it cannot write the one it reads. The
        // viewport is still the scene's, left by the composite.
        if (fxaa) {
            ensure_target(v.ldr_scene2, ss, false);
            glBindFramebuffer(GL_FRAMEBUFFER, v.ldr_scene2.fbo);
            glUseProgram(_fxaa.id);
            bind_texture(0, src);
            glUniform2f(_fxaa.loc("u_texel"), scene_texel.x, scene_texel.y);
            fullscreen();
            ++calls;
            src = v.ldr_scene2.tex;
        }
        // At equal sizes the upscale is skipped and only the sharpening below runs, on an image
        // that already has the output's size. That is why the sharpening can use the output's
        // texel size in both cases.
        if (scaled) {
            ensure_target(v.ldr_out, v.target_size, false);
            glBindFramebuffer(GL_FRAMEBUFFER, v.ldr_out.fbo);
            glViewport(0, 0, v.target_size.x, v.target_size.y);
            glUseProgram(_easu.id);
            bind_texture(0, src, GL_NEAREST);
            glUniform2f(_easu.loc("u_texel"), scene_texel.x, scene_texel.y);
            glUniform2f(_easu.loc("u_src_size"), float(ss.x), float(ss.y));
            fullscreen();
            ++calls;
            src = v.ldr_out.tex;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glViewport(0, 0, v.target_size.x, v.target_size.y);
        glUseProgram(_rcas.id);
        bind_texture(0, src, GL_NEAREST);
        glUniform2f(_rcas.loc("u_texel"), 1.0f / float(v.target_size.x), 1.0f / float(v.target_size.y));
        // Sharpness 1 is the sharpest; each step down halves the effect over one stop.
        const float stops = 1.0f - std::clamp(s.sharpness, 0.0f, 1.0f);
        // Sharpness 1 gives 2^0 = 1, 0.5 gives about 0.71 and 0 gives 0.5, so the lowest setting
        // still sharpens at half strength.
        glUniform1f(_rcas.loc("u_amount"), std::exp2(-stops));
        fullscreen();
        ++calls;
    } else if (fxaa) {
        // The viewport already has the output's size from the composite, so only the framebuffer
        // and program change.
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glUseProgram(_fxaa.id);
        bind_texture(0, v.ldr_out.tex);
        glUniform2f(_fxaa.loc("u_texel"), 1.0f / float(v.target_size.x), 1.0f / float(v.target_size.y));
        fullscreen();
        ++calls;
    }
    // Unbinds the glow texture, so that the next view can draw into it without its still being
    // bound for reading on this unit.
    bind_texture(1, 0);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    return calls;
}

} // namespace engine
