// A plain gradient sky with a sun disc, for the renderer's tests.
uniform vec3 sky_top = vec3(0.05, 0.25, 0.75);
uniform vec3 sky_horizon = vec3(0.55, 0.65, 0.85);
uniform vec3 ground_color = vec3(0.15, 0.13, 0.1);
uniform float sun_size = 400.0;

void sky() {
    float y = EYEDIR.y;
    vec3 c = y > 0.0 ? mix(sky_horizon, sky_top, sqrt(y)) : mix(sky_horizon, ground_color, sqrt(-y));
    float sun = pow(max(dot(EYEDIR, SUN_DIRECTION), 0.0), sun_size);
    COLOR = c + SUN_COLOR * sun * SUN_ENERGY;
}
