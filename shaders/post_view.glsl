// The last pass over the reduced-resolution 3D view, drawn stretched over the screen.
//
// sharpness (0..1): an unsharp mask over the view's own pixels (one texel of the source, whatever
// the stretch), held inside the range of the neighbouring texels so edges gain contrast without
// bright or dark halos.
// vignette (0..1): darkens toward the edges; at 1 the very corners go black, the middle third
// is never touched.
// The result replaces the picture as it is (the control's modulate does not apply).
uniform float sharpness = 0.0;
uniform float vignette = 0.0;

void fragment() {
    vec4 base = texture(TEXTURE, UV);
    vec3 c = base.rgb;
    if (sharpness > 0.0) {
        vec2 px = TEXTURE_PIXEL_SIZE;
        vec3 n = texture(TEXTURE, UV + vec2(0.0, px.y)).rgb;
        vec3 s = texture(TEXTURE, UV - vec2(0.0, px.y)).rgb;
        vec3 e = texture(TEXTURE, UV + vec2(px.x, 0.0)).rgb;
        vec3 w = texture(TEXTURE, UV - vec2(px.x, 0.0)).rgb;
        vec3 lo = min(c, min(min(n, s), min(e, w)));
        vec3 hi = max(c, max(max(n, s), max(e, w)));
        vec3 detail = c - (n + s + e + w) * 0.25;
        c = clamp(c + detail * (sharpness * 2.0), lo, hi);
    }
    if (vignette > 0.0) {
        // 0 at the centre, 1 in the corners.
        float r = length(UV - vec2(0.5)) * 1.41421356;
        c *= 1.0 - vignette * smoothstep(0.33, 1.0, r);
    }
    COLOR = vec4(c, base.a);
}
