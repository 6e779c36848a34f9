/*
 * Gives materials their identity and stores shader parameters and textures by name. Parameter
 * reads try the material's own value first, then the shader's declared default.
 */
#include "engine/render/material.h"

namespace engine {

namespace {
uint64_t g_next_material_id = 0;
}

Material::Material(Kind k) : _kind(k), _id(++g_next_material_id) {}
// A copy takes the kind, name and priority but draws a fresh id, so two materials do not share
// one.
Material::Material(const Material& o)
    : render_priority(o.render_priority), _kind(o._kind), _id(++g_next_material_id), _name(o._name) {}

void ShaderMaterial::set_parameter(const std::string& name, float value) {
    _params[name] = {ShaderValueType::Float, {value, 0, 0, 0}};
}
// Values of every size share one vec4 padded with zeros; the stored type tells how many components
// count.
void ShaderMaterial::set_parameter(const std::string& name, const glm::vec2& value) {
    _params[name] = {ShaderValueType::Vec2, {value, 0, 0}};
}
void ShaderMaterial::set_parameter(const std::string& name, const glm::vec3& value) {
    _params[name] = {ShaderValueType::Vec3, {value, 0}};
}
void ShaderMaterial::set_parameter(const std::string& name, const glm::vec4& value) {
    _params[name] = {ShaderValueType::Vec4, value};
}
void ShaderMaterial::set_texture(const std::string& name, std::shared_ptr<Texture> texture) {
    _textures[name] = std::move(texture);
}

std::optional<ShaderValue> ShaderMaterial::parameter(const std::string& name) const {
    if (auto it = _params.find(name); it != _params.end()) return it->second;
    if (_shader)
        if (const ShaderUniform* u = _shader->find_uniform(name)) return u->default_value;
    return std::nullopt;
}

// Returns the first component whatever the type: a Vec3 of (2, 5, 7) gives 2. The fallback applies
// only when neither material nor shader knows the name.
float ShaderMaterial::parameter_float(const std::string& name, float fallback) const {
    auto v = parameter(name);
    return v ? v->v.x : fallback;
}

std::shared_ptr<Texture> ShaderMaterial::texture(const std::string& name) const {
    auto it = _textures.find(name);
    return it == _textures.end() ? nullptr : it->second;
}

} // namespace engine
