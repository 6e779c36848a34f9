/*
 * Fills a node tree with a fixed outdoor scene and hands back the camera that looks at it. Small
 * random textures become triplanar materials, which are shared by the meshes placed under the
 * root; lights, an environment and the camera follow. The options change only the sun's shadow
 * mode, the effect switches and the exposure, so geometry and viewpoint stay the same and pictures
 * taken with different options can be compared. The nodes are added to the root directly, so a
 * second call on the same root would add a second set.
 */
#include "showroom_scene.h"

#include "engine/core/random.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"

using namespace engine;

namespace showroom {

namespace {

// The square root makes the colour change fastest near the horizon: at y = 0.25 the blend is
// already halfway to sky_top. Testing the sign of y keeps its argument from going negative, as
// max() does for the base of pow(). The exponent 600 gives a tight disc and 12 a wide halo: 10
// degrees off the sun the disc has practically vanished, while the halo still adds about 0.21 of
// SUN_COLOR.
const char* k_sky = R"(
uniform vec3 sky_top = vec3(0.05, 0.22, 0.7);
uniform vec3 sky_horizon = vec3(0.6, 0.68, 0.85);
uniform vec3 ground_color = vec3(0.16, 0.14, 0.12);
void sky() {
    float y = EYEDIR.y;
    vec3 c = y > 0.0 ? mix(sky_horizon, sky_top, sqrt(y)) : mix(sky_horizon, ground_color, sqrt(-y));
    float sun = pow(max(dot(EYEDIR, SUN_DIRECTION), 0.0), 600.0);
    float halo = pow(max(dot(EYEDIR, SUN_DIRECTION), 0.0), 12.0) * 0.25;
    COLOR = c + SUN_COLOR * (sun * 4.0 + halo);
}
)";

// A 16 x 16 texture of four shades, weighted toward the middle ones.
std::shared_ptr<Texture> palette(uint32_t seed, uint32_t dark, uint32_t light) {
    auto img = Image::create(16, 16, ImageFormat::RGB8);
    Rng rng(seed);
    const Color a = Color::hex(dark), b = Color::hex(light);
    // below(4) gives 0 to 3, so the blend is 0, 1/3, 2/3 or 1, and both end colours occur unmixed.
    // Texels are drawn row by row from one generator, so changing the loop order would change the
    // pattern.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) img->set_pixel(x, y, a.lerp(b, float(rng.below(4)) / 3.0f));
    return Texture::create(img, TextureFilter::NearestMipmapAnisotropic);
}

std::shared_ptr<StandardMaterial3D> pixel_material(std::shared_ptr<Texture> t, float ppm, bool world = true) {
    auto m = StandardMaterial3D::create();
    m->albedo_texture = std::move(t);
    m->uv1_triplanar = true;
    m->uv1_world_triplanar = world;
    m->uv1_triplanar_sharpness = 8.0f;
    // `ppm` is texels per unit, and the texture is 16 texels wide. At 16 it repeats once per unit,
    // at 8 one tile spans two units, and at 24 it repeats 1.5 times.
    m->uv1_scale = glm::vec3(ppm / 16.0f);
    m->roughness = 0.9f;
    return m;
}

// The returned node belongs to the tree; the pointer is there so callers can chain a rotation or a
// shadow setting.
MeshInstance3D* place(Node* root, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, glm::vec3 pos) {
    auto* m = root->add_new<MeshInstance3D>();
    m->set_mesh(std::move(mesh));
    m->set_material_override(std::move(mat));
    m->set_position(pos);
    return m;
}

} // namespace

Camera3D* build_scene(Node* root, const SceneOptions& o) {
    auto concrete = pixel_material(palette(11, 0x6e6e6a, 0xa4a49c), 16);
    auto brick = pixel_material(palette(12, 0x6a3322, 0xb0644a), 16);
    auto moss = pixel_material(palette(13, 0x2f4a22, 0x6d8f45), 8);
    auto metal = pixel_material(palette(14, 0x3a4450, 0x8a98a8), 24, false);
    // The material is shared, so this applies to the box, the sphere and the torus alike.
    metal->metallic = 0.6f;
    metal->roughness = 0.4f;

    // Heights are centres: the ground, 1 thick at -0.5, has its top at y = 0, and the platform,
    // 0.5 thick at 0.25, has its top at 0.5. The 3-unit brick cube at y = 2.0 therefore rests on
    // the platform.
    place(root, BoxMesh::create({60, 1, 300}), moss, {0, -0.5f, -120});
    place(root, BoxMesh::create({12, 0.5f, 12}), concrete, {0, 0.25f, 0});
    place(root, BoxMesh::create({0.6f, 5, 8}), brick, {-4, 2.5f, -3});
    place(root, BoxMesh::create({3, 3, 3}), brick, {3, 2.0f, -4})->set_rotation({0, 0.5f, 0});
    place(root, BoxMesh::create({1, 1, 1}), metal, {1, 1.0f, 1})->set_rotation({0.3f, 0.7f, 0.1f});
    place(
        root,
        CylinderMesh::create({.top_radius = 0.6f, .bottom_radius = 0.6f, .height = 3, .radial_segments = 10}),
        concrete, {-1.5f, 2.0f, -6});
    place(root,
          CylinderMesh::create({.top_radius = 0, .bottom_radius = 1.2f, .height = 3, .radial_segments = 7}),
          moss, {6, 1.5f, -9});
    place(root, SphereMesh::create({.radius = 0.8f, .height = 1.6f, .radial_segments = 24, .rings = 12}),
          metal, {-2.5f, 1.3f, 2});
    place(root,
          TorusMesh::create({.inner_radius = 0.4f, .outer_radius = 1.0f, .rings = 24, .ring_segments = 12}),
          metal, {4, 1.5f, 1})
        ->set_rotation({1.2f, 0, 0});
    auto glow = StandardMaterial3D::create();
    glow->shading = ShadingMode::Unshaded;
    glow->albedo_color = Color::hex(0xffd27a);
    glow->emission_enabled = true;
    glow->emission = Color::hex(0xffd27a);
    glow->emission_energy = 2.0f;
    glow->fog_disabled = true;
    place(root, BoxMesh::create({0.3f, 0.3f, 0.3f}), glow, {-3.2f, 4.5f, -1})->set_cast_shadow(false);
    // Heights cycle through 2, 3 and 4 around a fixed centre at y = 1, so the tops are at 2, 2.5
    // and 3 and the taller boxes reach below ground. The row runs from z = -20 to -146, giving the
    // fog something to act on at growing distances.
    for (int i = 0; i < 8; ++i)
        place(root, BoxMesh::create({2, 2 + float(i % 3), 2}), brick, {-8, 1, -20.0f - 18.0f * float(i)});

    auto* sun = root->add_new<DirectionalLight3D>();
    sun->set_basis(basis_looking_at(glm::normalize(glm::vec3(0.8f, -0.7f, -0.35f))));
    sun->color = Color::hex(0xfff1dc);
    sun->energy = 1.1f;
    sun->shadow_enabled = true;
    sun->shadow_mode = o.shadow_mode;
    sun->shadow_max_distance = 70.0f;

    auto* omni = root->add_new<OmniLight3D>();
    omni->color = Color::hex(0xff5020);
    omni->energy = 3.0f;
    omni->range = 4.0f;
    omni->set_position({-3.2f, 1.0f, 2.5f});
    auto* spot = root->add_new<SpotLight3D>();
    spot->color = Color::hex(0x40a0ff);
    spot->energy = 5.0f;
    spot->range = 10.0f;
    spot->spot_angle = 30.0f;
    spot->set_position({4, 6, 0});
    // The spot points almost straight down, so -z is passed as the up vector; the y axis would be
    // nearly parallel to the view direction.
    spot->look_at({4, 0, 1}, {0, 0, -1});

    auto env = Environment::create();
    env->background = BackgroundMode::Sky;
    env->sky_material = ShaderMaterial::create(Shader::from_source(k_sky, "showroom sky"));
    env->ambient_light_color = Color::hex(0x3a4048);
    env->ambient_light_sky_contribution = 0.6f;
    env->fog_enabled = o.fog;
    env->fog_light_color = Color::hex(0xa8b4c8);
    env->fog_density = 0.015f;
    env->glow_enabled = o.glow;
    env->ssao_enabled = o.ssao;
    env->volumetric_fog_enabled = o.volumetric;
    // Tuning values are set even when their effect is off; only the enabled flags follow the
    // options.
    env->volumetric_fog_density = 0.03f;
    env->volumetric_fog_albedo = Color::hex(0xd8dce8);
    env->volumetric_fog_length = 40.0f;
    env->adjustment_enabled = o.adjust;
    env->adjustment_brightness = 1.05f;
    env->adjustment_contrast = 1.15f;
    env->adjustment_saturation = 1.3f;
    env->tonemap_exposure = o.exposure;
    root->add_new<WorldEnvironment>()->set_environment(env);

    auto* cam = root->add_new<Camera3D>();
    cam->fov = 70;
    cam->far = 400;
    cam->set_position({2, 4, 11});
    cam->look_at({0, 1.2f, -2});
    cam->make_current();
    return cam;
}

} // namespace showroom
