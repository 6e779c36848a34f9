// The world's screen-edge vignette: a black veil that thickens toward the edges and corners, drawn
// over the 3D view and under the HUD.
//
// vignette (0..1): the strength; at 1 the corners go almost black. The middle of the screen is never
// touched.
uniform float vignette = 0.15;

void fragment() {
    vec2 d = UV - vec2(0.5);
    // 0 in the middle, 1 in the corners; a little wider than tall, like the screen.
    float r = length(d * vec2(1.15, 1.0)) * 1.32;
    float a = smoothstep(0.35, 1.05, r) * clamp(vignette, 0.0, 1.0);
    COLOR = vec4(0.0, 0.0, 0.0, a * 0.92);
}
