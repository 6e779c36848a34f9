// Open water: a dark sea whose surface moves under five travelling waves, lit by the scene's sun
// and lamps like any surface and then fogged by the scene's fog (the renderer fogs every mesh
// after its fragment). The waves only bend the surface's normal; the plane itself stays flat, so
// a single quad of any size is enough.
//
// Colours are display colours. The defaults are the docks' harbour at night; nothing else sets
// them.
//
//   deep_color      the water looked straight down into
//   sheen_color     the sky's sheen, strongest at grazing angles
//   wave_height     slope of the waves (0 still water, 1 the usual chop)
//   wave_speed      how fast the waves travel (1 as deep water of their length would)
//   wave_scale      frequency of every wave (above 1 shorter waves)
//   water_roughness the surface's roughness: lower gives sharper glints of the lamps
//
// Each wave fades out where a pixel covers more than a fraction of its length, so the distant
// water turns smooth instead of shimmering; the fade reads the screen-space footprint, and works
// alike at any resolution and on both renderer profiles.
uniform vec3 deep_color = vec3(0.035, 0.07, 0.1);
uniform vec3 sheen_color = vec3(0.16, 0.2, 0.3);
uniform float wave_height = 1.0;
uniform float wave_speed = 1.0;
uniform float wave_scale = 1.0;
uniform float water_roughness = 0.22;

const float WATER_TAU = 6.28318530718;

vec3 water_linear(vec3 c) {
    return pow(max(c, vec3(0.0)), vec3(2.2));
}

// One wave's slope at p (d: unit travel direction, wavelength in metres, steepness = amplitude x
// wavenumber), faded by the pixel's footprint in metres.
vec2 wave_slope(vec2 p, vec2 d, float wavelength, float steepness, float footprint) {
    float len = wavelength / wave_scale;
    float k = WATER_TAU / len;
    // Deep water: a wave of wavenumber k travels at angular frequency sqrt(g k).
    float omega = sqrt(9.81 * k) * wave_speed;
    float fade = 1.0 - smoothstep(len * 0.1, len * 0.4, footprint);
    return d * (steepness * fade * cos(k * dot(d, p) - omega * TIME));
}

void fragment() {
    vec2 p = WORLD_POSITION.xz;
    float footprint = max(length(dFdx(p)), length(dFdy(p)));
    vec2 slope = wave_slope(p, vec2(0.96, -0.28), 19.0, 0.05, footprint);
    slope += wave_slope(p, vec2(0.6, 0.8), 7.3, 0.09, footprint);
    slope += wave_slope(p, vec2(-0.77, 0.64), 4.1, 0.08, footprint);
    slope += wave_slope(p, vec2(0.2, -0.98), 2.3, 0.07, footprint);
    slope += wave_slope(p, vec2(-0.94, -0.34), 1.3, 0.05, footprint);
    slope *= wave_height;
    vec3 n = normalize(vec3(-slope.x, 1.0, -slope.y));

    // Fresnel (Schlick, water's 2 %): the sheen rises toward the horizon.
    float facing = clamp(dot(n, VIEW_DIR), 0.0, 1.0);
    float fresnel = 0.02 + 0.98 * pow(1.0 - facing, 5.0);

    WORLD_NORMAL = n;
    ALBEDO = water_linear(deep_color) * (1.0 - fresnel);
    EMISSION = water_linear(sheen_color) * fresnel;
    ROUGHNESS = water_roughness;
    METALLIC = 0.0;
}
