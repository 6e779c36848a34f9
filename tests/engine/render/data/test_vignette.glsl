// Darkens the corners by `vignette`, leaving the middle alone.
uniform float vignette = 0.0;

void fragment() {
    float d = distance(SCREEN_UV, vec2(0.5)) * 1.4142;
    COLOR = vec4(0.0, 0.0, 0.0, smoothstep(0.85, 1.0, d) * vignette);
}
