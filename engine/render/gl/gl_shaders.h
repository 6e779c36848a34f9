// GLSL sources of the built-in programs (internal). One source per program for both profiles:
// GlDevice::prelude() supplies the version line, precision and the variant's #defines.
#pragma once

#include <string>

namespace engine::glsl {

// Scene surfaces. Defines: UNSHADED, ALBEDO_TEX, VERTEX_COLOR, TRIPLANAR, TRIPLANAR_WORLD, FOG, SUN,
// SUN_SHADOWS, PCF_LOW, PCF_MEDIUM, DOUBLE_SIDED, ALPHA_BLEND, SKY_AMBIENT, LIGHTS, SHADER_MATERIAL
// (user code in `user`), SHADER_VERTEX (the user code has vertex()), LINE_WIDTH (widened to a
// minimum width), VOLUMETRIC_FOG (the haze in front, for surfaces drawn after the fog pass).
std::string scene_vertex(const std::string& user);
std::string scene_fragment(const std::string& user);
// Depth only (shadow maps).
std::string depth_vertex();
std::string depth_fragment();
// Full-screen sky; the user code defines sky(). PANORAMA renders the equirectangular ambient map.
std::string sky_vertex();
std::string sky_fragment(const std::string& user);
// Decals: drawn as their box, projecting onto the copied scene depth.
std::string decal_vertex();
std::string decal_fragment();
// Screen motion of moving surfaces for TAA: last frame's uv minus this frame's, where the surface
// is the nearest in the copied scene depth.
std::string motion_vertex();
std::string motion_fragment();
// Volumetric fog at half size: the light the haze scatters toward the eye along each pixel's ray and
// what is left of the light behind (SUN_SHADOWS marches the sun's shadows through it); the
// composite lays it over the scene at full size, depth-aware.
std::string volumetric_fog_vertex();
std::string volumetric_fog_fragment();
std::string volumetric_fog_composite_fragment();
// Canvas: the batched 2D program, sampling `slots` textures (0, 1, 2, 4 or 8); with user code
// (fragment()) for canvas shader materials, which sample one.
std::string canvas_vertex();
std::string canvas_fragment(const std::string& user, int slots = 1);

} // namespace engine::glsl
