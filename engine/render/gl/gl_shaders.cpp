/*
 * Assembles the GLSL text for the renderer's passes: lit surfaces, depth, sky, motion vectors,
 * decals, volumetric haze with its composite, and the 2D canvas. Each function returns one stage's
 * body without a #version line or feature defines; the features are tested with #ifdef, so both
 * have to be put in front before compiling. Shared snippets for colour, sun shadows and haze are
 * spliced into the passes that need them, which keeps their maths equal. Caller-supplied source
 * goes between the globals it uses and the main() that fills them, calls its entry function and
 * reads the results. Stages meet by varying name, so a rename must reach both.
 */
#include "engine/render/gl/gl_shaders.h"

namespace engine::glsl {

namespace {

// Keep in step with engine/render/triplanar.h.
const char* k_common = R"(
const float PI = 3.14159265358979;
vec3 srgb_to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
vec3 linear_to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
vec2 dir_to_equirect(vec3 d) {
    return vec2(atan(d.x, -d.z) / (2.0 * PI) + 0.5, acos(clamp(d.y, -1.0, 1.0)) / PI);
}
)";

// Except for TIME these are plain globals, the interface between a material's source and main().
// The whole list goes into both stages because the same source compiles in both, so a name that
// only fragment() uses must still exist in the vertex stage. There main() fills just VERTEX,
// NORMAL, UV and COLOR and reads back only VERTEX and NORMAL; v_uv and v_color carry the
// attributes whatever vertex() does to UV and COLOR.
const char* k_scene_builtins = R"(
uniform float TIME;
vec3 VERTEX;
vec3 NORMAL;
vec2 UV;
vec4 COLOR;
vec3 ALBEDO;
float ALPHA;
vec3 EMISSION;
float ROUGHNESS;
float METALLIC;
vec3 WORLD_POSITION;
vec3 WORLD_NORMAL;
vec3 VIEW_DIR;
)";

// The sun's shadow at a world point, from the cascades in the atlas (1 lit, 0 shadowed); PCF_LOW
// and PCF_MEDIUM soften it. Past the shadows' reach everything is lit.
const char* k_sun_shadow = R"(
#ifdef SUN_SHADOWS
uniform highp sampler2DShadow u_shadow_atlas;
uniform mat4 u_cascade_mat[4];
uniform vec4 u_cascade_rect[4];
uniform vec4 u_cascade_split;  // view depth where each cascade ends
uniform vec4 u_cascade_texel;  // world metres per texel
uniform vec4 u_cascade_bias;   // depth units
uniform int u_cascade_count;
uniform vec4 u_shadow_params;  // normal bias (texels), blur, fade start (m), max distance (m)
uniform vec2 u_shadow_texel;   // 1 / atlas size
float shadow_tap(vec2 uv, float z, vec4 rect) {
    uv = clamp(uv, rect.xy + u_shadow_texel * 0.5, rect.xy + rect.zw - u_shadow_texel * 0.5);
    return texture(u_shadow_atlas, vec3(uv, z));
}
float sun_shadow(vec3 wp, vec3 n, float depth) {
    if (depth > u_shadow_params.w) return 1.0;
    int c = u_cascade_count - 1;
    for (int i = 0; i < 4; ++i) {
        if (i < u_cascade_count && depth <= u_cascade_split[i]) { c = i; break; }
    }
    vec3 p = wp + n * (u_cascade_texel[c] * u_shadow_params.x);
    vec4 lp = u_cascade_mat[c] * vec4(p, 1.0);
    vec3 s = lp.xyz / lp.w * 0.5 + 0.5;
    if (s.z >= 1.0) return 1.0;
    vec4 rect = u_cascade_rect[c];
    vec2 uv = rect.xy + s.xy * rect.zw;
    float z = s.z - u_cascade_bias[c];
    vec2 k = u_shadow_texel * max(u_shadow_params.y, 0.0);
    float sh;
#if defined(PCF_MEDIUM)
    // Five bilinear comparisons (centre and four diagonals): a smooth footprint of about 4.5 texels.
    sh = (shadow_tap(uv, z, rect) * 2.0 + shadow_tap(uv + vec2(-1.25, -1.25) * k, z, rect) +
          shadow_tap(uv + vec2(1.25, -1.25) * k, z, rect) + shadow_tap(uv + vec2(-1.25, 1.25) * k, z, rect) +
          shadow_tap(uv + vec2(1.25, 1.25) * k, z, rect)) / 6.0;
#elif defined(PCF_LOW)
    sh = (shadow_tap(uv + vec2(-0.5, -0.5) * k, z, rect) + shadow_tap(uv + vec2(0.5, -0.5) * k, z, rect) +
          shadow_tap(uv + vec2(-0.5, 0.5) * k, z, rect) + shadow_tap(uv + vec2(0.5, 0.5) * k, z, rect)) * 0.25;
#else
    sh = shadow_tap(uv, z, rect);
#endif
    float fade = smoothstep(u_shadow_params.z, u_shadow_params.w, depth);
    return mix(sh, 1.0, fade);
}
#endif

)";

// Volumetric haze, in the single-scattering terms the fog pass and see-through surfaces share:
// light fades by exp(-density x distance) over the first `length` metres of a view ray; the
// haze adds what it scatters toward the eye, ambient light evenly and sunlight by a phase
// function leaning forward (haze glows toward the sun).
const char* k_haze = R"(
float haze_phase(float cos_sun) {
    const float g = 0.3; // forward scattering; 1 on average over all directions
    return (1.0 - g * g) / pow(1.0 + g * g - 2.0 * g * cos_sun, 1.5);
}
// rgb: light scattered toward the eye over `dist` metres of uniformly lit haze; a: what is left of
// the light from behind.
vec4 haze_uniform(float density, float dist, vec3 ambient, vec3 sun, float cos_sun) {
    float t = exp(-density * dist);
    return vec4((ambient + sun * haze_phase(cos_sun)) * (1.0 - t), t);
}
)";

} // namespace

// Joins shared helpers, inputs, the guarded material source and main(), in that order because GLSL
// needs a declaration before its use. `user` takes part only where SHADER_MATERIAL is defined, and
// must define vertex() when SHADER_VERTEX is defined too.
std::string scene_vertex(const std::string& user) {
    std::string s = k_common;
    // The model matrix comes per instance as three rows, so each world coordinate is one dot
    // product with (pos, 1): a row (1, 0, 0, 5) takes x = 2 to 7. a_lights packs light indices
    // into floats: 3 and 7 become 3 + 7 * 32 = 227. Four indices of 5 bits take 20 bits, within
    // the 24 a float holds exactly; a fifth would not fit.
    s += R"(
in vec3 a_position;
in vec3 a_normal;
in vec2 a_uv;
in vec4 a_color;
in vec4 a_model0;
in vec4 a_model1;
in vec4 a_model2;
in vec3 a_nrm0;
in vec3 a_nrm1;
in vec3 a_nrm2;
in vec4 a_tint;   // linear rgb, alpha
in vec3 a_lights; // count, indices 0..3 and 4..7 (5 bits each)
uniform mat4 u_view_proj;
uniform mat4 u_view;
uniform vec3 u_uv_scale;
invariant gl_Position;
uniform vec3 u_uv_offset;
#ifdef LINE_WIDTH
uniform float u_line_width; // world metres the minimum width spans at clip w = 1
#endif
out vec3 v_world_pos;
out vec3 v_world_normal;
out vec3 v_obj_pos;
out vec3 v_obj_normal;
out vec2 v_uv;
out vec4 v_color;
out float v_view_depth;
flat out vec4 v_tint; // per instance
#ifdef LIGHTS
flat out ivec3 v_lights;
#endif
)";
    // The test is made by the GLSL preprocessor, so whatever is in `user` is skipped in programs
    // built without SHADER_MATERIAL.
    s += "#ifdef SHADER_MATERIAL\n";
    // The material's whole source compiles in this stage too, for its vertex(), and its fragment()
    // with it: the screen-space derivatives only the fragment stage has read as zero here.
    s += "#define dFdx(p) ((p) * 0.0)\n#define dFdy(p) ((p) * 0.0)\n#define fwidth(p) ((p) * 0.0)\n";
    s += k_scene_builtins;
    s += user;
    // The leading newline matters: a material may end without one, or in a // comment, and #endif
    // has to start a line of its own.
    s += "\n#endif\n";
    // Attributes arrive as floats, so 0.5 is added before ivec3() truncates: 226.99 still gives
    // 227. The line widening runs after vertex() and so works on the displaced position. With
    // u_line_width 0.002 and w = 10, needed is 0.0141; a corner 0.005 off the axis is scaled by
    // about 2.83, while one already farther out keeps its place. Points on the axis have h = 0 and
    // are skipped, which avoids dividing by zero. The camera looks down negative z, so
    // v_view_depth is negated to grow forwards, as the cascade splits expect.
    s += R"(
void main() {
#ifdef LIGHTS
    v_lights = ivec3(a_lights + 0.5);
#endif
    vec3 pos = a_position;
    vec3 nrm = a_normal;
#if defined(SHADER_MATERIAL) && defined(SHADER_VERTEX)
    VERTEX = pos;
    NORMAL = nrm;
    UV = a_uv;
    COLOR = a_color;
    vertex();
    pos = VERTEX;
    nrm = NORMAL;
#endif
    vec4 p = vec4(pos, 1.0);
#ifdef LINE_WIDTH
    {
        // Widened about the local z axis until the cross-section's half-diagonal spans half the
        // minimum width (times the square root of two) where this corner is drawn: seen face on or
        // across a corner, the line is then at least that many pixels wide.
        vec3 wp0 = vec3(dot(a_model0, p), dot(a_model1, p), dot(a_model2, p));
        float w = abs((u_view_proj * vec4(wp0, 1.0)).w);
        vec2 axis_scale = vec2(length(vec3(a_model0.x, a_model1.x, a_model2.x)),
                               length(vec3(a_model0.y, a_model1.y, a_model2.y)));
        float h = length(pos.xy * axis_scale);
        float needed = 0.70710678 * u_line_width * w;
        if (h > 0.0) pos.xy *= max(1.0, needed / h);
        p = vec4(pos, 1.0);
    }
#endif
    vec3 wp = vec3(dot(a_model0, p), dot(a_model1, p), dot(a_model2, p));
    mat3 nm = mat3(a_nrm0, a_nrm1, a_nrm2);
    v_world_pos = wp;
    v_world_normal = nm * nrm;
    v_obj_pos = pos;
    v_obj_normal = nrm;
    v_uv = a_uv * u_uv_scale.xy + u_uv_offset.xy;
    v_color = a_color;
    v_tint = a_tint; // linear already (converted once per instance)
    v_view_depth = -(u_view * vec4(wp, 1.0)).z;
    gl_Position = u_view_proj * vec4(wp, 1.0);
}
)";
    return s;
}

// Colours stay linear from the inputs to the last lines. main() starts from the uniforms and
// multiplies in texture and vertex colour; a material's fragment() then replaces albedo, alpha,
// emission, roughness and metallic outright, and the instance tint multiplies whichever result
// stands. Lighting comes next, then distance fog, then haze. Without HDR_OUTPUT, exposure and sRGB
// encoding are applied here at the very end, so anything added after that point would be mixed in
// the wrong space.
std::string scene_fragment(const std::string& user) {
    std::string s = k_common;
    // The light arrays hold 32 entries because a 5-bit index reaches 31; enlarging them means
    // widening the packing in a_lights as well. Spot attenuation is stored four lights to a
    // vector: light 13 is found at u_light_spot_atten[3][1], from 13 >> 2 and 13 & 3.
    s += R"(
in vec3 v_world_pos;
in vec3 v_world_normal;
in vec3 v_obj_pos;
in vec3 v_obj_normal;
in vec2 v_uv;
in vec4 v_color;
in float v_view_depth;
flat in vec4 v_tint;
#ifdef LIGHTS
flat in ivec3 v_lights;
#endif
out vec4 frag_color;

uniform vec4 u_albedo;         // linear rgb, alpha
uniform sampler2D u_albedo_tex;
uniform vec3 u_uv_scale;
uniform vec3 u_uv_offset;
uniform float u_tri_sharpness;
uniform float u_roughness;
uniform float u_metallic;
uniform vec3 u_emission;       // linear, times energy
uniform vec3 u_camera_pos;
uniform vec3 u_ambient;        // linear, times energy
uniform float u_sky_share;
uniform sampler2D u_sky_pano;
uniform vec3 u_sun_dir;        // toward the sun
uniform vec3 u_sun_color;
uniform int u_light_count;
uniform vec4 u_light_pos_range[32];
uniform vec4 u_light_color_atten[32];
uniform vec4 u_light_dir_cos[32];
uniform vec4 u_light_spot_atten[8]; // four lights to a vector
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform vec2 u_vfog;           // volumetric fog density (1/m), length (m)
uniform vec3 u_vfog_ambient;   // ambient light its haze scatters, linear
uniform vec3 u_vfog_sky;       // times the sky's average light (the panorama's last level)
uniform vec3 u_vfog_sun;       // sunlight its haze scatters, linear
uniform float u_exposure;
)";
    // sun_shadow() takes the first cascade whose split reaches the fragment's depth: with splits
    // 10, 30 and 80, depth 25 uses cascade 1. Deeper than all splits, the last one stays chosen.
    // The point is pushed along the normal by a number of that cascade's own texels, and the bias
    // pulls the compared depth toward the light, both to keep a surface from shadowing itself.
    // shadow_tap() clamps to half a texel inside the cascade's rectangle, since bilinear filtering
    // at its edge would otherwise read the neighbouring cascade in the atlas.
    s += k_sun_shadow;
    // Surfaces and the fog pass must use the same formulas, or a see-through object would stand
    // out against the haze around it. Looking at the sun haze_phase() gives 0.91 / 0.343, about
    // 2.65, and looking away from it about 0.41. With density 0.02 over 50 m, exp(-1) leaves 37%
    // of the light behind, and the haze adds the other 63% of its own colour.
    s += k_haze;
    // The same guard as in scene_vertex(), but without the derivative macros: this stage has real
    // derivatives, and the texture lookups below depend on them for their mip level.
    s += "#ifdef SHADER_MATERIAL\n";
    s += k_scene_builtins;
    // Placed after the shared helpers, so a material can call srgb_to_linear() or haze_uniform(),
    // but before albedo_lookup() and light_surface(), which are not yet declared for it. Functions
    // added above this point become visible to materials and can clash with names they define.
    s += user;
    s += "\n#endif\n";
    // For n = (0.6, 0.8, 0) triplanar_texture() picks y as m1 and x as m2; with sharpness 4 the
    // weights are 0.41 and 0.13, so x gets 24%. In the light loop k carries on between passes, and
    // eight passes suffice for the eight packed indices. The scan admits only dist < range, which
    // keeps the base of the attenuation's pow() positive. A cutoff of -1 marks a light without a
    // cone; outside a cone scos is clamped to cutoff, so rim is 1 and the light falls to zero.
    // Shininess runs from 2048 at roughness 0 to 2 at roughness 1.
    s += R"(
// A texture lookup with explicit gradients; SOFT_ANISO filters it 2x anisotropically by hand:
// two probes along the footprint's long axis, each with half its length.
vec4 albedo_lookup(vec2 uv, vec2 dx, vec2 dy) {
#ifdef SOFT_ANISO
    float lx = dot(dx, dx), ly = dot(dy, dy);
    vec2 major = lx > ly ? dx : dy;
    vec2 minor = lx > ly ? dy : dx;
    vec2 half_major = major * 0.5;
    return 0.5 * (textureGrad(u_albedo_tex, uv - half_major * 0.5, half_major, minor) +
                  textureGrad(u_albedo_tex, uv + half_major * 0.5, half_major, minor));
#else
    return textureGrad(u_albedo_tex, uv, dx, dy);
#endif
}

#ifdef TRIPLANAR
// q = p * scale + offset, q.y negated; along x: (q.z, q.y), along y: (q.x, -q.z), along z: (q.x, q.y).
// The two planes that face the normal most are sampled and blended by |n|^sharpness; the third is
// left out (it only shows near corners of soft blends). Branch-free: software rasterisers run both
// sides of a per-pixel branch anyway.
vec4 triplanar_texture(vec3 p, vec3 n) {
    vec3 q = p * u_uv_scale + u_uv_offset;
    q.y = -q.y;
    vec2 ux = vec2(q.z, q.y), uy = vec2(q.x, -q.z), uz = vec2(q.x, q.y);
    vec3 w = pow(abs(n), vec3(u_tri_sharpness));
    // Dominant axis (ties go to x, then y) and the runner-up.
    vec3 a = abs(n);
    float mx = step(a.y, a.x) * step(a.z, a.x);
    float my = (1.0 - mx) * step(a.z, a.y);
    vec3 m1 = vec3(mx, my, 1.0 - mx - my);
    vec3 rest = (1.0 - m1) * (a + 1.0);  // the other two, shifted above zero
    float ry = step(rest.x, rest.y) * step(rest.z, rest.y);
    float rx = (1.0 - ry) * step(rest.z, rest.x) * (1.0 - m1.x);
    vec3 m2 = vec3(rx, ry, 0.0);
    m2.z = (1.0 - m1.z) * (1.0 - rx - ry);
    // Gradients are taken before selecting so mipmapped lookups stay well defined.
    vec2 dxx = dFdx(ux), dyx = dFdy(ux), dxy = dFdx(uy), dyy = dFdy(uy), dxz = dFdx(uz), dyz = dFdy(uz);
    vec2 u1 = ux * m1.x + uy * m1.y + uz * m1.z;
    vec2 u2 = ux * m2.x + uy * m2.y + uz * m2.z;
    vec4 c1 = albedo_lookup(u1, dxx * m1.x + dxy * m1.y + dxz * m1.z, dyx * m1.x + dyy * m1.y + dyz * m1.z);
    vec4 c2 = albedo_lookup(u2, dxx * m2.x + dxy * m2.y + dxz * m2.z, dyx * m2.x + dyy * m2.y + dyz * m2.z);
    float w1 = dot(w, m1), w2 = dot(w, m2);
    return mix(c1, c2, w2 / max(w1 + w2, 1e-20));
}
#endif

vec3 light_surface(vec3 L, vec3 radiance, vec3 N, vec3 V, vec3 diffuse, vec3 spec, float shininess, float spec_weight) {
    float ndl = max(dot(N, L), 0.0);
    vec3 H = normalize(L + V);
    float s = pow(max(dot(N, H), 0.0), shininess) * (shininess + 8.0) / (8.0 * PI);
    return (diffuse + spec * s * spec_weight) * radiance * ndl;
}

void main() {
    vec3 albedo = u_albedo.rgb;
    float alpha = u_albedo.a;
    vec3 N = normalize(v_world_normal);
#ifdef DOUBLE_SIDED
    if (!gl_FrontFacing) N = -N;
#endif
    vec3 emission = u_emission;
    float roughness = u_roughness;
    float metallic = u_metallic;
#ifdef ALBEDO_TEX
#ifdef TRIPLANAR
#ifdef TRIPLANAR_WORLD
    vec4 t = triplanar_texture(v_world_pos, N);
#else
    vec4 t = triplanar_texture(v_obj_pos, normalize(v_obj_normal));
#endif
#else
#ifdef SOFT_ANISO
    vec4 t = albedo_lookup(v_uv, dFdx(v_uv), dFdy(v_uv));
#else
    vec4 t = texture(u_albedo_tex, v_uv);
#endif
#endif
    albedo *= srgb_to_linear(t.rgb);
    alpha *= t.a;
#endif
#ifdef VERTEX_COLOR
    albedo *= srgb_to_linear(v_color.rgb);
    alpha *= v_color.a;
#endif
#ifdef SHADER_MATERIAL
    VERTEX = v_obj_pos;
    NORMAL = N;
    UV = v_uv;
    COLOR = v_color;
    ALBEDO = vec3(1.0);
    ALPHA = 1.0;
    EMISSION = vec3(0.0);
    ROUGHNESS = 1.0;
    METALLIC = 0.0;
    WORLD_POSITION = v_world_pos;
    WORLD_NORMAL = N;
    VIEW_DIR = normalize(u_camera_pos - v_world_pos);
    fragment();
    albedo = ALBEDO;
    alpha = ALPHA;
    emission = EMISSION;
    roughness = ROUGHNESS;
    metallic = METALLIC;
    N = normalize(WORLD_NORMAL);
#endif
    albedo *= v_tint.rgb;
    alpha *= v_tint.a;

#ifdef UNSHADED
    vec3 color = albedo + emission;
#else
    vec3 V = normalize(u_camera_pos - v_world_pos);
    vec3 diffuse = albedo * (1.0 - metallic);
    vec3 spec = mix(vec3(0.04), albedo, metallic);
    float shininess = exp2(10.0 * (1.0 - roughness) + 1.0);
    float spec_weight = 1.0 - 0.9 * roughness;
    vec3 ambient = u_ambient;
#ifdef SKY_AMBIENT
    ambient = mix(ambient, textureLod(u_sky_pano, dir_to_equirect(N), 3.0).rgb, u_sky_share);
#endif
    vec3 color = diffuse * ambient + emission;
#ifdef SUN
    float sh = 1.0;
#ifdef SUN_SHADOWS
    sh = sun_shadow(v_world_pos, N, v_view_depth);
#endif
    color += light_surface(u_sun_dir, u_sun_color * sh, N, V, diffuse, spec, shininess, spec_weight);
#endif
#ifdef LIGHTS
    // Only the lights that reach this object, and of those only the ones whose range holds this
    // fragment: a cheap scan finds the next such light before the lighting itself runs, because a
    // software rasteriser runs the body for a whole block of fragments as long as any of them needs
    // it. A big object (a merged mesh) then pays for the lights near each fragment, not for all.
    int k = 0;
    for (int pass = 0; pass < 8; ++pass) {
        int i = 0;
        for (; k < v_lights.x; ++k) {
            i = ((k < 4 ? v_lights.y : v_lights.z) >> (5 * (k & 3))) & 31;
            if (i < u_light_count && length(u_light_pos_range[i].xyz - v_world_pos) < u_light_pos_range[i].w)
                break;
        }
        if (k >= v_lights.x) break;
        ++k;
        vec3 d = u_light_pos_range[i].xyz - v_world_pos;
        float dist = length(d);
        float range = u_light_pos_range[i].w;
        vec3 L = d / max(dist, 1e-5);
        float att = pow(1.0 - dist / range, u_light_color_atten[i].w);
        float cutoff = u_light_dir_cos[i].w;
        if (cutoff > -1.0) {
            float scos = max(dot(-L, u_light_dir_cos[i].xyz), cutoff);
            float rim = max(1e-4, (1.0 - scos) / (1.0 - cutoff));
            att *= 1.0 - pow(rim, u_light_spot_atten[i >> 2][i & 3]);
        }
        color += light_surface(L, u_light_color_atten[i].rgb * att, N, V, diffuse, spec, shininess, spec_weight);
    }
#endif
#endif
#ifdef FOG
    float fog_dist = length(u_camera_pos - v_world_pos);
    float f = 1.0 - exp(-u_fog_density * fog_dist);
    color = mix(color, u_fog_color, f);
#endif
#ifdef VOLUMETRIC_FOG
    // See-through surfaces, drawn after the fog pass, take the haze in front of them here (without
    // the sun's shadows in it).
    {
        vec3 to_eye = u_camera_pos - v_world_pos;
        float d = length(to_eye);
        vec3 haze_ambient = u_vfog_ambient + u_vfog_sky * textureLod(u_sky_pano, vec2(0.5), 8.0).rgb;
        vec4 h = haze_uniform(u_vfog.x, min(d, u_vfog.y), haze_ambient, u_vfog_sun,
                              dot(-to_eye / max(d, 1e-4), u_sun_dir));
        color = color * h.a + h.rgb;
    }
#endif
#ifdef ALPHA_BLEND
    float out_alpha = clamp(alpha, 0.0, 1.0);
#else
    float out_alpha = 1.0;
#endif
#ifdef HDR_OUTPUT
    frag_color = vec4(color, out_alpha); // exposure and display encoding come in the post pass
#else
    frag_color = vec4(linear_to_srgb(color * u_exposure), out_alpha);
#endif
}
)";
    return s;
}

// Repeats scene_vertex()'s position arithmetic term by term, with the same invariant qualifier.
// Invariance holds only for matching expressions, so a change to either must be made in both, or
// the depths of one triangle may differ slightly between the passes and an equal-depth test would
// flicker. Neither vertex() nor line widening is applied here.
std::string depth_vertex() {
    return R"(
in vec3 a_position;
in vec4 a_model0;
in vec4 a_model1;
in vec4 a_model2;
uniform mat4 u_view_proj;
invariant gl_Position;
void main() {
    vec4 p = vec4(a_position, 1.0);
    gl_Position = u_view_proj * vec4(dot(a_model0, p), dot(a_model1, p), dot(a_model2, p), 1.0);
}
)";
}

// The depth written is the rasteriser's own. Nothing is sampled or discarded, so a triangle counts
// as solid over its whole area, whatever the alpha of its texture.
std::string depth_fragment() {
    return R"(
out vec4 frag_color;
void main() { frag_color = vec4(1.0); }
)";
}

// Draws one oversized triangle from gl_VertexID alone, with no vertex attributes: ids 0, 1 and 2
// give (-1, -1), (3, -1) and (-1, 3), which covers the screen without a diagonal seam. z = w = 1
// puts it on the far plane, so against a depth buffer cleared to 1 the test must accept equal
// depths.
std::string sky_vertex() {
    return R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";
}

// `user` must always define sky(), which reads EYEDIR, the SUN_ values and SCREEN_UV and leaves
// linear colour in COLOR. One source serves two uses: the visible background and, with PANORAMA,
// the equirectangular picture from which scene_fragment() and the haze take their sky light.
std::string sky_fragment(const std::string& user) {
    std::string s = k_common;
    // The matrix leaves out the camera's position, so the unprojected point is itself a direction
    // from the eye; with a translation in it EYEDIR would drift as the camera moves.
    s += R"(
in vec2 v_ndc;
out vec4 frag_color;
uniform mat4 u_inv_view_proj;  // of the camera's rotation only
uniform vec3 u_sun_dir;        // toward the sun
uniform vec3 u_sun_color;      // linear (colour only)
uniform float u_sun_energy;
uniform vec3 u_fog_color;
uniform float u_fog_sky;
uniform float u_exposure;
uniform float u_energy;
uniform float TIME;
vec3 EYEDIR;
vec3 SUN_DIRECTION;
vec3 SUN_COLOR;
float SUN_ENERGY;
vec2 SCREEN_UV;
vec3 COLOR;
)";
    // No guard surrounds this text, unlike in the scene programs. The next piece starts with a
    // newline, which closes a // comment on the source's last line.
    s += user;
    // The panorama branch is the inverse of dir_to_equirect(), and the two have to change
    // together: uv (0.5, 0.5) gives phi 0 and theta PI / 2, hence (0, 0, -1), which maps back to
    // the centre. It stores linear colour clamped to 0..1, without fog, exposure or encoding,
    // since its readers use the texels as linear light. COLOR is cleared first, so a sky() that
    // writes nothing gives black. SCREEN_UV runs from the top down, against v_ndc.
    s += R"(
void main() {
#ifdef PANORAMA
    vec2 uv = v_ndc * 0.5 + 0.5;
    float phi = (uv.x - 0.5) * 2.0 * PI;
    float theta = uv.y * PI;
    EYEDIR = vec3(sin(theta) * sin(phi), cos(theta), -sin(theta) * cos(phi));
#else
    vec4 d = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
    EYEDIR = normalize(d.xyz / d.w);
#endif
    SUN_DIRECTION = u_sun_dir;
    SUN_COLOR = u_sun_color;
    SUN_ENERGY = u_sun_energy;
    SCREEN_UV = vec2(v_ndc.x * 0.5 + 0.5, 0.5 - v_ndc.y * 0.5);
    COLOR = vec3(0.0);
    sky();
    vec3 c = COLOR * u_energy;
#ifdef PANORAMA
    frag_color = vec4(clamp(c, 0.0, 1.0), 1.0);
#else
    c = mix(c, u_fog_color, u_fog_sky);
#ifdef HDR_OUTPUT
    frag_color = vec4(c, 1.0);
#else
    frag_color = vec4(linear_to_srgb(c * u_exposure), 1.0);
#endif
#endif
}
)";
    return s;
}

// The triangle is placed with the jittered matrix so that it lands on the same pixels as the
// scene's depth, while both varyings use unjittered ones, or a still object would seem to move by
// the jitter. They are passed as clip positions and divided per fragment, because values divided
// by w do not interpolate correctly across a triangle. Both frames use the same a_position, so
// only movement of the model or the camera is recorded.
std::string motion_vertex() {
    return R"(
in vec3 a_position;
uniform mat4 u_view_proj;      // as drawn (jittered)
uniform mat4 u_cur_view_proj;  // this frame's, unjittered
uniform mat4 u_prev_view_proj; // last frame's, unjittered
uniform mat4 u_model;
uniform mat4 u_prev_model;
out vec4 v_cur;
out vec4 v_prev;
void main() {
    vec4 w = u_model * vec4(a_position, 1.0);
    gl_Position = u_view_proj * w;
    v_cur = u_cur_view_proj * w;
    v_prev = u_prev_view_proj * (u_prev_model * vec4(a_position, 1.0));
}
)";
}

// Writes the offset from this frame's place to last frame's, in units of the screen: a point now
// at x = 0.50 that was at 0.48 gives -0.02, so adding the value to a pixel's uv finds its old
// position. The depth is fetched by pixel coordinates, so the target and u_depth must be the same
// size.
std::string motion_fragment() {
    return R"(
in vec4 v_cur;
in vec4 v_prev;
out vec4 frag_color;
uniform highp sampler2D u_depth;
void main() {
    // Only where this surface is what the view shows: neither behind what was drawn there nor in
    // front of it (texels its material cut away). The slack covers the scene program's own
    // arithmetic for the same triangle: a few depth units plus the depth's change across a pixel,
    // never a fixed share of the range (far away that would span metres).
    float d = texelFetch(u_depth, ivec2(gl_FragCoord.xy), 0).r;
    if (abs(gl_FragCoord.z - d) > 1e-6 + fwidth(gl_FragCoord.z)) discard;
    vec2 cur = v_cur.xy / v_cur.w * 0.5 + 0.5;
    vec2 prev = v_prev.xy / v_prev.w * 0.5 + 0.5;
    frag_color = vec4(prev - cur, 0.0, 1.0);
}
)";
}

// The box only selects which pixels run the fragment stage; the decal's place on the surface comes
// from the depth there. The mesh therefore has to cover the whole -0.5..0.5 cube that
// decal_fragment() tests against.
std::string decal_vertex() {
    return R"(
in vec3 a_position;
uniform mat4 u_view_proj;
uniform mat4 u_model;
void main() { gl_Position = u_view_proj * u_model * vec4(a_position, 1.0); }
)";
}

std::string decal_fragment() {
    std::string s = k_common;
    s += R"(
out vec4 frag_color;
uniform highp sampler2D u_depth;
uniform sampler2D u_albedo;
uniform mat4 u_inv_view_proj;
uniform mat4 u_world_to_box;
uniform vec3 u_up;
uniform vec4 u_modulate;     // linear rgb, alpha
uniform float u_normal_fade;
uniform vec2 u_screen_size;
uniform vec3 u_camera_pos;
uniform vec3 u_ambient;
uniform vec3 u_sun_dir;      // toward the sun
uniform vec3 u_sun_color;
uniform vec3 u_fog_color;
uniform float u_fog_density;
void main() {
    vec2 suv = gl_FragCoord.xy / u_screen_size;
    float d = texture(u_depth, suv).r;
    if (d >= 1.0) discard;
    vec4 wp = u_inv_view_proj * vec4(suv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    vec3 p = wp.xyz / wp.w;
    vec3 lp = (u_world_to_box * vec4(p, 1.0)).xyz;
    // The surface normal from the depth: derivatives are taken before any discard below.
    vec3 n = normalize(cross(dFdx(p), dFdy(p)));
    if (dot(n, u_camera_pos - p) < 0.0) n = -n;
    if (any(greaterThan(abs(lp), vec3(0.5)))) discard;
    float fade = 1.0;
    if (u_normal_fade > 0.0) fade = clamp((dot(n, u_up) - u_normal_fade) / max(1.0 - u_normal_fade, 1e-3), 0.0, 1.0);
    vec4 t = texture(u_albedo, vec2(lp.x + 0.5, lp.z + 0.5));
    vec3 albedo = srgb_to_linear(t.rgb) * u_modulate.rgb;
    vec3 light = u_ambient + u_sun_color * max(dot(n, u_sun_dir), 0.0);
    vec3 color = albedo * light;
    float f = 1.0 - exp(-u_fog_density * length(u_camera_pos - p));
    color = mix(color, u_fog_color, f);
    frag_color = vec4(color, t.a * u_modulate.a * fade);
}
)";
    return s;
}

// The same oversized triangle as in sky_vertex(), at mid depth and without varyings; the haze
// fragment stages find their place from gl_FragCoord alone.
std::string volumetric_fog_vertex() {
    return R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
}

// Runs at half the depth buffer's size, so pixel (10, 7) reads depth texel (20, 14). The output
// holds scattered light in rgb and the share of the background that remains in a; (0, 0, 0, 1)
// therefore means no haze at all.
std::string volumetric_fog_fragment() {
    std::string s = k_common;
    s += R"(
out vec4 frag_color;
uniform highp sampler2D u_depth; // the scene's (full size)
uniform vec2 u_depth_size;       // texels
uniform mat4 u_inv_view_proj;
uniform mat4 u_view;
uniform vec3 u_camera_pos;
uniform vec3 u_sun_dir;          // toward the sun
uniform vec2 u_haze;             // density (1/m), length (m)
uniform vec3 u_haze_ambient;     // ambient light the haze scatters, linear
uniform vec3 u_haze_sky;         // times the sky's average light
uniform vec3 u_haze_sun;         // sunlight the haze scatters, linear
uniform sampler2D u_sky_pano;
)";
    // Supplies the cascade uniforms and shadow_tap(). The march below calls shadow_tap() directly,
    // one tap a step, rather than sun_shadow(), since it has no surface normal to offset by and
    // picks its cascades itself.
    s += k_sun_shadow;
    s += k_haze;
    // Short rays take fewer steps: with a haze length of 100 m, 30 m of reach takes 5 of the 16,
    // and 10 m takes the minimum of 4. Each step scatters the same share, 1 - step_t, of the light
    // still left, so that factor is applied once after the loops. Two lit steps with step_t 0.5
    // sum to 1.5, times 0.5 is 0.75, which equals 1 - left; a fully lit ray thus matches
    // haze_uniform(). The counter i is shared by all loops, so a step is never counted twice as
    // the cascade changes.
    s += R"(
const int STEPS = 16;
void main() {
    ivec2 t = ivec2(gl_FragCoord.xy) * 2;
    float d = texelFetch(u_depth, t, 0).r;
    if (d >= 1.0) { frag_color = vec4(0.0, 0.0, 0.0, 1.0); return; } // the background: no haze
    vec2 uv = (vec2(t) + 0.5) / u_depth_size;
    vec4 w = u_inv_view_proj * vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    vec3 ray = w.xyz / w.w - u_camera_pos;
    float dist = length(ray);
    vec3 dir = ray / max(dist, 1e-5);
    float reach = min(dist, u_haze.y);
    float cos_sun = dot(dir, u_sun_dir);
    vec3 ambient = u_haze_ambient + u_haze_sky * textureLod(u_sky_pano, vec2(0.5), 8.0).rgb;
#ifdef SUN_SHADOWS
    // Marched in equal steps (each pixel starts at its own offset, so the steps' edges do not
    // show as rings); a step adds the sunlight it scatters where the sun reaches it and dims what
    // lies behind; the ambient share, lit everywhere, is summed in one go. View depth only grows
    // along the ray, so the steps run through the cascades in order, and in each (orthographic)
    // cascade a step moves the point on by a fixed amount.
    int steps = int(clamp(ceil(float(STEPS) * reach / u_haze.y), 4.0, float(STEPS)));
    float step_len = reach / float(steps);
    float step_t = exp(-u_haze.x * step_len);
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    float depth_at = -(u_view * vec4(u_camera_pos, 1.0)).z;
    float depth_by = -(u_view * vec4(dir * step_len, 0.0)).z;
    float sunlit = 0.0, left = 1.0;
    int i = 0;
    for (int c = 0; c < 4; ++c) {
        if (c >= u_cascade_count || i >= steps) break;
        vec3 at = (u_cascade_mat[c] * vec4(u_camera_pos, 1.0)).xyz * 0.5 + 0.5;
        vec3 by = (u_cascade_mat[c] * vec4(dir * step_len, 0.0)).xyz * 0.5;
        float ends = c == u_cascade_count - 1 ? u_shadow_params.w : min(u_cascade_split[c], u_shadow_params.w);
        vec4 rect = u_cascade_rect[c];
        float bias = u_cascade_bias[c];
        for (; i < steps; ++i) {
            float k = float(i) + jitter;
            float depth = depth_at + depth_by * k;
            if (depth > ends) break;
            vec3 q = at + by * k;
            float lit = q.z < 1.0 ? shadow_tap(rect.xy + q.xy * rect.zw, q.z - bias, rect) : 1.0;
            lit = mix(lit, 1.0, smoothstep(u_shadow_params.z, u_shadow_params.w, depth));
            sunlit += lit * left;
            left *= step_t;
        }
    }
    // Past the shadows' reach the sun lights every step.
    for (; i < steps; ++i) {
        sunlit += left;
        left *= step_t;
    }
    vec3 light = ambient * (1.0 - left) + u_haze_sun * haze_phase(cos_sun) * sunlit * (1.0 - step_t);
    frag_color = vec4(light, left);
#else
    frag_color = haze_uniform(u_haze.x, reach, ambient, u_haze_sun, cos_sun);
#endif
}
)";
    return s;
}

// The output is meant to be blended as behind * a + rgb, the same sum scene_fragment() does for
// see-through surfaces. Ambient occlusion multiplies only a, so it darkens the scene behind and
// not the light the haze adds.
std::string volumetric_fog_composite_fragment() {
    // Pixel 5 has its centre at 5.5, which gives base 2, so texels 2 and 3 are compared. The depth
    // for texel q is read at q * 2, exactly where the fog pass read it; the min() covers sizes
    // that do not halve evenly. If the farthest depth is 0.99, a spread above 0.001 counts as a
    // silhouette. `best` starts at 2, more than two depths can differ, so some texel is always
    // chosen.
    return R"(
out vec4 frag_color;
uniform sampler2D u_fog;         // half size: scattered light, what is left of the light behind
uniform highp sampler2D u_depth; // full size
uniform sampler2D u_ao;          // half size ambient occlusion, when u_ao_on
uniform float u_ao_on;
uniform vec2 u_fog_size;         // texels
uniform vec2 u_depth_size;
void main() {
    // The haze is smooth, so the half-size picture is blended up as it is, except across a
    // silhouette (the four half-size texels around this pixel lie at different depths): there the
    // one nearest this pixel's depth is taken alone, so haze over a far wall does not bleed onto
    // the edge of a near post, nor the post's onto the wall. Depths are compared as stored: for a
    // perspective view, 1 - depth is near enough the inverse of the distance, so differences over
    // it measure distances relatively.
    float d = texelFetch(u_depth, ivec2(gl_FragCoord.xy), 0).r;
    vec2 uv = gl_FragCoord.xy / (2.0 * u_fog_size);
    ivec2 base = ivec2(floor(gl_FragCoord.xy * 0.5 - 0.5));
    ivec2 last = ivec2(u_fog_size) - 1, last_depth = ivec2(u_depth_size) - 1;
    float best = 2.0, lo = 2.0, hi = -1.0;
    vec2 best_uv = uv;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            ivec2 q = clamp(base + ivec2(i, j), ivec2(0), last);
            float dq = texelFetch(u_depth, min(q * 2, last_depth), 0).r;
            lo = min(lo, dq);
            hi = max(hi, dq);
            float e = abs(dq - d);
            if (e < best) {
                best = e;
                best_uv = (vec2(q) + 0.5) / u_fog_size;
            }
        }
    vec4 fog = texture(u_fog, hi - lo > 0.1 * max(1.0 - hi, 1e-6) ? best_uv : uv);
    float ao = u_ao_on > 0.5 ? texture(u_ao, gl_FragCoord.xy / u_depth_size).r : 1.0;
    frag_color = vec4(fog.rgb, fog.a * ao);
}
)";
}

// Positions are in pixels from the top left, hence the flipped y: (0, 0) becomes (-1, 1). The slot
// travels as a float and is rounded to an int; being flat, it comes from a single vertex, so all
// three corners of a triangle should name the same slot.
std::string canvas_vertex() {
    return R"(
in vec2 a_position;
in vec2 a_uv;
in vec4 a_color;
in float a_slot;
uniform vec2 u_target_size;
out vec2 v_uv;
out vec4 v_color;
flat out int v_slot;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_slot = int(a_slot + 0.5);
    vec2 ndc = a_position / u_target_size * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";
}

// An empty `user` builds the batch program for `slots` textures; otherwise `slots` is ignored and
// the source, which must define fragment(), works on the single TEXTURE. In a batch, v_slot should
// be below `slots` or be 255, as any other value samples the last texture.
std::string canvas_fragment(const std::string& user, int slots) {
    std::string s = R"(
in vec2 v_uv;
in vec4 v_color;
flat in int v_slot;
out vec4 frag_color;
uniform vec2 TEXTURE_PIXEL_SIZE;
uniform vec2 SCREEN_PIXEL_SIZE;
uniform float TIME;
)";
    if (user.empty()) {
        // Boxes, text and icons of one batch: each vertex names the texture it samples (255: plain
        // colour). Sampler arrays take constant indices only in these GLSL versions, so the slots
        // are a chain of tests; software rasterisers run every branch, hence one program per
        // number of slots and a single fetch for the usual batch of one atlas and plain boxes.
        if (slots == 0) return s + "void main() { frag_color = v_color; }\n";
        s += "uniform sampler2D u_textures[" + std::to_string(slots) + "];\n";
        s += "vec4 sample_slot(vec2 uv) {\n";
        // Three slots give tests for 0 and 1, then an unconditional return for 2; one slot gives
        // no test at all. Ending without a test means every path returns a value.
        for (int i = 0; i + 1 < slots; ++i)
            s += "    if (v_slot == " + std::to_string(i) + ") return texture(u_textures[" +
                 std::to_string(i) + "], uv);\n";
        s += "    return texture(u_textures[" + std::to_string(slots - 1) + "], uv);\n}\n";
        // A plain-colour vertex (255) also runs sample_slot() and falls through to the last
        // texture, but its texel is not used, so its uv does not matter.
        s += R"(
void main() {
    vec4 t = sample_slot(v_uv);
    frag_color = v_slot == 255 ? v_color : v_color * t;
}
)";
        return s;
    }
    // These globals have to stand before the material's source, which refers to them by name.
    s += R"(
uniform sampler2D TEXTURE;
vec2 UV;
vec2 SCREEN_UV;
vec4 COLOR;
)";
    s += user;
    // COLOR already holds the tinted texel when fragment() starts, so a material that leaves it
    // alone draws the plain picture. gl_FragCoord counts from the bottom, so y is flipped to make
    // SCREEN_UV start at the top, as canvas positions do.
    s += R"(
void main() {
    UV = v_uv;
    SCREEN_UV = vec2(gl_FragCoord.x * SCREEN_PIXEL_SIZE.x, 1.0 - gl_FragCoord.y * SCREEN_PIXEL_SIZE.y);
    COLOR = v_color * texture(TEXTURE, UV);
    fragment();
    frag_color = COLOR;
}
)";
    return s;
}

} // namespace engine::glsl
