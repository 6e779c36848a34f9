// The world's sky: four colour bands from the zenith to below the horizon, the sun's disc and its
// halo, a drifting cloud layer and, where a map asks for them, stars.
//
// Colours are display colours, as the maps give them; the defaults are the world scene's own look
// (the yard's). The sun stands where the scene's Sun light comes from.
//
//   top_color, mid_color, horizon_color, ground_color   the bands: zenith, mid sky, horizon, below
//   sun_color                                           the sun drawn in the sky
//   cloud_shadow, cloud_lit                             the clouds' shaded and sunlit colours
//   cloud_coverage (0..1)                               share of the sky under cloud
//   stars (0 none)                                      brightness of the stars
//   sun_size (1 the usual size), sun_glow (halo strength), sun_disc (the disc's brightness)
//   cloud_speed                                         how fast the clouds drift (per second)
//
// The phone renderer freezes the clouds: it declares cloud_time just before cloud_speed, reads it
// in place of TIME and runs the cloud loop below three times instead of five.
uniform vec3 top_color = vec3(0.24, 0.43, 0.7);
uniform vec3 mid_color = vec3(0.45, 0.62, 0.83);
uniform vec3 horizon_color = vec3(0.76, 0.82, 0.88);
uniform vec3 ground_color = vec3(0.36, 0.35, 0.33);
uniform vec3 sun_color = vec3(1.0, 0.94, 0.8);
uniform vec3 cloud_shadow = vec3(0.6, 0.65, 0.72);
uniform vec3 cloud_lit = vec3(1.0, 0.98, 0.95);
uniform float cloud_coverage = 0.4;
uniform float stars = 0.0;
uniform float sun_size = 1.0;
uniform float sun_glow = 0.35;
uniform float sun_disc = 1.0;
uniform float cloud_speed = 0.006;

vec3 to_linear(vec3 c) {
    return pow(max(c, vec3(0.0)), vec3(2.2));
}

float hash12(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float value_noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash12(i);
    float b = hash12(i + vec2(1.0, 0.0));
    float c = hash12(i + vec2(0.0, 1.0));
    float d = hash12(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// Layered noise over the cloud plane, 0..1.
float cloud_noise(vec2 p) {
    float sum = 0.0;
    float amp = 0.5;
    float norm = 0.0;
    for (int i = 0; i < 5; i++) {
        sum += value_noise(p) * amp;
        norm += amp;
        p = p * 2.03 + vec2(17.1, 9.3);
        amp *= 0.5;
    }
    return sum / norm;
}

void sky() {
    vec3 dir = normalize(EYEDIR);
    float y = dir.y;

    // The bands.
    vec3 top = to_linear(top_color);
    vec3 mid = to_linear(mid_color);
    vec3 horizon = to_linear(horizon_color);
    vec3 ground = to_linear(ground_color);
    vec3 c;
    if (y >= 0.0) {
        float h = sqrt(y);
        c = h < 0.35 ? mix(horizon, mid, h / 0.35) : mix(mid, top, (h - 0.35) / 0.65);
    } else {
        c = mix(horizon, ground, clamp(sqrt(-y) * 2.2, 0.0, 1.0));
    }

    // Stars, above the horizon, fading toward it.
    if (stars > 0.0 && y > 0.0) {
        vec2 cell = vec2(atan(dir.z, dir.x) * 90.0, acos(clamp(y, -1.0, 1.0)) * 90.0);
        vec2 id = floor(cell);
        float h = hash12(id);
        float point = smoothstep(0.38, 0.0, length(fract(cell) - 0.5));
        c += vec3(step(0.985, h) * point * stars * 2.0 * smoothstep(0.0, 0.3, y));
    }

    // The sun: a disc and a halo.
    vec3 sun_dir = normalize(SUN_DIRECTION);
    float cos_a = dot(dir, sun_dir);
    float angle = acos(clamp(cos_a, -1.0, 1.0));
    float radius = 0.03 * max(sun_size, 0.01);
    vec3 sun = to_linear(sun_color);
    float disc = smoothstep(radius, radius * 0.8, angle);
    float halo = exp(-angle * 9.0 / max(sun_size, 0.2)) * sun_glow;
    c += sun * (halo + disc * sun_disc * 6.0);

    // Clouds, on a plane high above the map, thinning toward the horizon.
    if (y > 0.0 && cloud_coverage > 0.0) {
        vec2 uv = dir.xz / (y + 0.12) * 1.4;
        vec2 drift = vec2(TIME * cloud_speed, TIME * cloud_speed * 0.4);
        float n = cloud_noise(uv + drift);
        float edge = 1.0 - cloud_coverage;
        float density = smoothstep(edge - 0.08, edge + 0.22, n);
        // Brighter toward the sun and where the layer is thin.
        float lit = clamp(0.35 + 0.65 * max(cos_a, 0.0) + (1.0 - density) * 0.25, 0.0, 1.0);
        vec3 cloud = mix(to_linear(cloud_shadow), to_linear(cloud_lit), lit);
        float fade = smoothstep(0.0, 0.18, y);
        c = mix(c, cloud, density * fade * 0.92);
    }

    COLOR = c;
}
