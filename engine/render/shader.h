// Shader: GLSL source for a shader material, with its uniforms and their default values.
//
// A shader file is plain GLSL (the version line and built-ins are added by the backend) holding
// uniform declarations and one or more entry functions, by where the material is used:
//   - meshes:  void fragment()  writes ALBEDO (vec3), ALPHA, EMISSION (vec3), ROUGHNESS, METALLIC;
//              optional void vertex() may change VERTEX (object space) and NORMAL.
//              Reads UV, COLOR, VERTEX, NORMAL, WORLD_POSITION, WORLD_NORMAL, VIEW_DIR, TIME.
//              The whole source is compiled for the vertex stage too: there dFdx, dFdy and fwidth
//              read as zero, so fragment() may use them.
//   - sky:     void sky()  writes COLOR (vec3); reads EYEDIR (unit, world), SUN_DIRECTION (unit,
//              toward the sun), SUN_COLOR, SUN_ENERGY, SCREEN_UV, TIME.
//   - canvas:  void fragment()  writes COLOR (vec4); reads UV, SCREEN_UV, COLOR (the command's
//              modulate), TEXTURE (sampler2D), TEXTURE_PIXEL_SIZE, SCREEN_PIXEL_SIZE, TIME.
// A uniform may carry a default: `uniform float vignette = 0.4;`. The backend strips the
// initialiser (GLSL ES forbids it) and sets the value itself unless the material overrides it.
//
// Threading: main thread only.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ShaderValueType : uint8_t { Float, Vec2, Vec3, Vec4, Int, Bool, Sampler2D };

struct ShaderValue {
    ShaderValueType type = ShaderValueType::Float;
    glm::vec4 v{0.0f}; // components in order; ints and bools in v.x

    static ShaderValue from_float(float f) { return {ShaderValueType::Float, {f, 0, 0, 0}}; }
    float as_float() const { return v.x; }
};

struct ShaderUniform {
    std::string name;
    ShaderValueType type = ShaderValueType::Float;
    ShaderValue default_value; // zero when the file gives none
};

class Shader {
public:
    // Loads a file below the resource root ("shaders/sky.glsl"); nullptr (and a warning) when the
    // path is refused or cannot be read.
    static std::shared_ptr<Shader> load(std::string_view resource_relative_path);
    static std::shared_ptr<Shader> from_source(std::string source, std::string name = {});

    const std::string& name() const { return _name; }
    const std::string& source() const { return _source; }
    // The source with uniform initialisers removed: what the backend compiles.
    const std::string& code() const { return _code; }
    const std::vector<ShaderUniform>& uniforms() const { return _uniforms; }
    const ShaderUniform* find_uniform(std::string_view name) const;
    // Whether an entry function "void <name>()" is defined.
    bool has_function(std::string_view name) const;
    uint64_t id() const { return _id; }

private:
    Shader() = default;
    std::string _name;
    std::string _source;
    std::string _code;
    std::vector<ShaderUniform> _uniforms;
    uint64_t _id = 0;
};

} // namespace engine
