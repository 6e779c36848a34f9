// Materials: how a surface is shaded.
//
// StandardMaterial3D covers the lit and unshaded looks the game uses (plain fields: set them at any
// time, the renderer reads them every frame, so tweening a field just works). ShaderMaterial runs a
// GLSL Shader (see shader.h) with named parameters, on meshes, as a sky, or on the canvas.
//
// Identity: a material is shared by shared_ptr; duplicate() makes a new material (new id()) with the
// same settings. id() is unique for the whole run.
//
// Colours (albedo, emission) are display (sRGB) colours; the shader converts them to linear light.
#pragma once

#include "engine/core/color.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class Material {
public:
    enum class Kind : uint8_t { Standard, Shader };

    virtual ~Material() = default;
    Kind kind() const { return _kind; }
    bool is_standard() const { return _kind == Kind::Standard; }
    uint64_t id() const { return _id; }
    const std::string& name() const { return _name; }
    void set_name(std::string n) { _name = std::move(n); }
    // A new material with the same settings (and a new id).
    virtual std::shared_ptr<Material> duplicate() const = 0;
    // Drawn in the sorted, blended pass.
    virtual bool is_transparent() const = 0;

    int render_priority = 0; // transparent pass: higher draws later (on top) at equal depth

protected:
    explicit Material(Kind k);
    Material(const Material& o);
    Material& operator=(const Material&) = delete;

private:
    Kind _kind;
    uint64_t _id;
    std::string _name;
};

enum class ShadingMode : uint8_t { Lit, Unshaded };
enum class Transparency : uint8_t { Opaque, AlphaBlend };
enum class CullMode : uint8_t { Back, Front, Disabled };
enum class BillboardMode : uint8_t {
    Disabled,
    Enabled, // faces the camera; with billboard_keep_scale the node's scale and in-plane roll are kept
    FixedY,  // turns about the world's vertical axis only, to face the camera (labels, signs)
};

class StandardMaterial3D final : public Material {
public:
    StandardMaterial3D() : Material(Kind::Standard) {}
    StandardMaterial3D(const StandardMaterial3D&) = default;
    static std::shared_ptr<StandardMaterial3D> create() { return std::make_shared<StandardMaterial3D>(); }
    std::shared_ptr<Material> duplicate() const override {
        return std::make_shared<StandardMaterial3D>(*this);
    }
    std::shared_ptr<StandardMaterial3D> copy() const { return std::make_shared<StandardMaterial3D>(*this); }
    // Blended when set so, or when the albedo alpha is below 1 with AlphaBlend.
    bool is_transparent() const override { return transparency == Transparency::AlphaBlend; }

    Color albedo_color{1, 1, 1, 1};
    std::shared_ptr<Texture> albedo_texture; // multiplied with albedo_color
    bool vertex_color_use_as_albedo = false; // multiply in the mesh's vertex colours
    float roughness = 1.0f;                  // 0..1
    float metallic = 0.0f;                   // 0..1
    bool emission_enabled = false;           //
    Color emission{0, 0, 0, 1};              // added light, times emission_energy
    float emission_energy = 1.0f;            // >= 0; above 1 feeds glow
    ShadingMode shading = ShadingMode::Lit;  // Unshaded: albedo (+ emission) only, no lights or shadows
    Transparency transparency = Transparency::Opaque;
    CullMode cull = CullMode::Back;              // Disabled: both faces, normal flipped on the back face
    bool no_depth_test = false;                  // drawn over everything (in the transparent pass)
    bool fog_disabled = false;                   // distance fog leaves it alone (not the haze)
    glm::vec3 uv1_scale{1.0f};                   // texture coordinates times this, plus the offset
    glm::vec3 uv1_offset{0.0f};                  //
    bool uv1_triplanar = false;                  // project the texture from three planes (see triplanar.h)
    bool uv1_world_triplanar = false;            // project world positions (else the object's own)
    float uv1_triplanar_sharpness = 1.0f;        // blend exponent of the three planes
    std::optional<TextureFilter> texture_filter; // unset: each texture's own filter
    BillboardMode billboard = BillboardMode::Disabled;
    bool billboard_keep_scale = false; // keep the node's scale and roll when facing the camera
    // Pixels; above 0, a thin mesh laid along its local z axis (a tracer, a wire) is widened about
    // that axis in the vertex stage wherever it would show thinner than this, so it stays one
    // unbroken line at any distance and render scale. 0: drawn as modelled.
    float min_line_width = 0.0f;
};

class ShaderMaterial final : public Material {
public:
    explicit ShaderMaterial(std::shared_ptr<Shader> shader = nullptr)
        : Material(Kind::Shader), _shader(std::move(shader)) {}
    ShaderMaterial(const ShaderMaterial&) = default;
    static std::shared_ptr<ShaderMaterial> create(std::shared_ptr<Shader> shader) {
        return std::make_shared<ShaderMaterial>(std::move(shader));
    }
    std::shared_ptr<Material> duplicate() const override { return std::make_shared<ShaderMaterial>(*this); }
    bool is_transparent() const override { return transparent; }

    const std::shared_ptr<Shader>& shader() const { return _shader; }
    void set_shader(std::shared_ptr<Shader> s) { _shader = std::move(s); }

    // Parameters by uniform name; a name the shader lacks is kept but ignored when drawing.
    void set_parameter(const std::string& name, float value);
    void set_parameter(const std::string& name, const glm::vec2& value);
    void set_parameter(const std::string& name, const glm::vec3& value);
    void set_parameter(const std::string& name, const glm::vec4& value);
    void set_parameter(const std::string& name, const Color& value) { set_parameter(name, value.vec4()); }
    void set_texture(const std::string& name, std::shared_ptr<Texture> texture);
    // The set value, else the shader's default, else nothing.
    std::optional<ShaderValue> parameter(const std::string& name) const;
    float parameter_float(const std::string& name, float fallback = 0.0f) const;
    std::shared_ptr<Texture> texture(const std::string& name) const;
    const std::map<std::string, ShaderValue>& parameters() const { return _params; }
    const std::map<std::string, std::shared_ptr<Texture>>& textures() const { return _textures; }

    bool transparent = false;       // meshes: blended pass
    CullMode cull = CullMode::Back; // meshes
    bool unshaded = false;          // meshes: skip lights (ALBEDO + EMISSION as they are)

private:
    std::shared_ptr<Shader> _shader;
    std::map<std::string, ShaderValue> _params;
    std::map<std::string, std::shared_ptr<Texture>> _textures;
};

} // namespace engine
