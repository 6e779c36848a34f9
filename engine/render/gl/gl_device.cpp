/*
 * Turns engine resources into GL objects: shader programs, textures, samplers and mesh vertex
 * arrays. Textures and mesh surfaces are uploaded on first use and cached in a GpuSlot held by the
 * resource, which records the context generation and the versions uploaded; a mismatch in either
 * leads to a new upload. Ids released by their owners wait in a queue until collect_garbage
 * deletes them. The calls here change GL bindings and do not restore them, and all of them need
 * the device's context to be current.
 */
#include "engine/render/gl/gl_device.h"

#include "engine/core/log.h"
#include "engine/render/shader.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// Returns 0 after logging the compiler's message, with the failed shader object already deleted,
// so the caller has nothing to clean up for this stage.
GLuint compile_stage(GLenum type, const std::string& src, std::string_view name) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The reported length includes the terminating zero and can be 0 when there is no log; at
        // least one byte is kept so the buffer is never empty.
        std::string log(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        log_error("gl: {} shader of {} failed: {}", type == GL_VERTEX_SHADER ? "vertex" : "fragment", name,
                  log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Interleaved layout of a mesh vertex: 12 + 12 + 8 + 4 = 36 bytes, which is the stride
// mesh_surface gives to GL. Changing a field means changing its attribute pointer there too.
struct PackedVertex {
    float pos[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};

// Clamps first, then rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1.7 becomes 255 instead
// of wrapping round.
uint8_t unorm8(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

// Allocates storage with undefined contents, for drawing into. Calling it again on the same
// texture replaces the storage, which is how a target is resized. The texture stays bound.
void gl_size_target_texture(GLuint tex, glm::ivec2 size, GLenum internal_format, GLenum format, GLenum type,
                            GLint filter) {
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal_format), size.x, size.y, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 exists, so sampling is limited to it; the texture is then complete without a
    // mipmap chain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

// Leaves the framebuffer bound whether or not it is complete, so a caller that gets false still
// has to bind another one.
bool gl_attach_color_target(GLuint fbo, GLuint tex) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Takes a fresh generation number for this context. Slots filled under another generation are
// thereby recognised as stale, even if their ids happen to match ids in use here.
GlDevice::GlDevice(GlProfile profile) : _profile(profile), _generation(gpu_new_context_generation()) {
    if (const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        const std::string name(r);
        _software = name.find("llvmpipe") != std::string::npos ||
                    name.find("softpipe") != std::string::npos ||
                    name.find("SwiftShader") != std::string::npos;
    }
    // One opaque white texel stands in for textures without an image: multiplying a colour by it
    // changes nothing, so shaders need no separate case.
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    _has_aniso = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                 epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    if (_has_aniso) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &_max_anisotropy);
}

GlDevice::~GlDevice() {
    // Pending releases are deleted while this generation is still known; after gpu_forget_context
    // below they could no longer be matched to it.
    collect_garbage();
    glDeleteTextures(1, &_white);
    for (auto& [k, s] : _samplers) glDeleteSamplers(1, &s);
    // Resources still alive keep ids of this generation; they re-upload in a later context and
    // their releases are ignored.
    gpu_forget_context(_generation);
}

// Takes only the releases of this generation, because in another context the same number may name
// a different, live object.
void GlDevice::collect_garbage() {
    for (const GpuRelease& r : gpu_take_releases(_generation)) {
        switch (r.kind) {
        case GpuObjectKind::Texture:
            glDeleteTextures(1, &r.id);
            break;
        case GpuObjectKind::Buffer:
            glDeleteBuffers(1, &r.id);
            break;
        case GpuObjectKind::VertexArray:
            glDeleteVertexArrays(1, &r.id);
            break;
        case GpuObjectKind::Framebuffer:
            glDeleteFramebuffers(1, &r.id);
            break;
        case GpuObjectKind::Renderbuffer:
            glDeleteRenderbuffers(1, &r.id);
            break;
        }
    }
}

// GLSL requires the #version line before anything else but blanks and comments, so this text must
// come first in a source. compile_program does not add it. Each entry in defines needs its own
// line break; one is added after the last.
std::string GlDevice::prelude(std::string_view defines) const {
    std::string s = is_mobile() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                  "precision highp sampler2D;\nprecision highp sampler2DShadow;\n"
                                : "#version 330 core\n";
    s += is_mobile() ? "#define MOBILE 1\n" : "#define DESKTOP 1\n";
    s += defines;
    s += "\n";
    return s;
}

// Returns 0 if either stage or the link fails, with every object made on the way deleted. The
// counter goes up for each attempt, failed ones included.
GLuint GlDevice::compile_program(std::string_view name, const std::string& vs, const std::string& fs) {
    ++_programs_compiled;
    GLuint v = compile_stage(GL_VERTEX_SHADER, vs, name);
    if (!v) return 0;
    GLuint f = compile_stage(GL_FRAGMENT_SHADER, fs, name);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Locations take effect at link time, so they are bound before glLinkProgram. Fixing them for
    // every program lets one vertex array serve them all; 0 to 3 must agree with the pointers set
    // in mesh_surface.
    glBindAttribLocation(p, 0, "a_position");
    glBindAttribLocation(p, 1, "a_normal");
    glBindAttribLocation(p, 2, "a_uv");
    glBindAttribLocation(p, 3, "a_color");
    glBindAttribLocation(p, 12, "a_slot"); // the canvas's texture slot
    const char* instance_attrs[] = {"a_model0", "a_model1", "a_model2", "a_nrm0",
                                    "a_nrm1",   "a_nrm2",   "a_tint",   "a_lights"};
    // The eight instance attributes fill locations 4 to 11: a_model0 gets 4 and a_lights gets 4 +
    // 7 = 11, just below a_slot at 12.
    for (GLuint i = 0; i < 8; ++i) glBindAttribLocation(p, 4 + i, instance_attrs[i]);
    glLinkProgram(p);
    // The shaders are still attached, so GL only marks them here and frees them together with the
    // program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::string log(size_t(std::max(len, 1)), '\0');
        glGetProgramInfoLog(p, len, nullptr, log.data());
        log_error("gl: linking {} failed: {}", name, log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Returns the GL name to sample, uploading first if the cached copy is out of date. An upload
// leaves the texture bound to the active unit, while a cache hit binds nothing, so callers must
// bind the result themselves.
GLuint GlDevice::texture(const Texture& tex) {
    GpuSlot& slot = tex.gpu();
    // A render target has no image to upload: its id comes from bind_render_target_texture, and 0
    // means none was registered in this context.
    if (tex.is_render_target()) return slot.context == _generation ? slot.ids[0] : 0;
    const Image* img = tex.image().get();
    if (!img || img->is_empty()) return _white;
    // Ids from another context mean nothing here, so they are forgotten rather than deleted.
    if (slot.context != _generation) slot = {};
    const bool want_mips = texture_filter_uses_mipmaps(tex.filter());
    // A copy uploaded with mipmaps also serves a filter that needs none, but not the other way
    // round: going from Linear to LinearMipmap uploads again with the full chain.
    if (slot.ids[0] && slot.uploaded_version == tex.version() &&
        slot.uploaded_image_version == img->version() && (!want_mips || slot.flags == 1))
        return slot.ids[0];
    if (!slot.ids[0]) glGenTextures(1, &slot.ids[0]);
    slot.context = _generation;
    glBindTexture(GL_TEXTURE_2D, slot.ids[0]);
    // Rows are tightly packed. An RGB row 5 pixels wide takes 15 bytes, but GL's default alignment
    // of 4 would step 16 and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool rgba = img->format() == ImageFormat::RGBA8;
    const GLenum ifmt = rgba ? GL_RGBA8 : GL_RGB8, fmt = rgba ? GL_RGBA : GL_RGB;
    // Mipmaps come from the image's own chain so both profiles get identical levels.
    if (want_mips && !img->has_mipmaps()) tex.image()->generate_mipmaps();
    const int levels = want_mips ? img->mip_count() : 1;
    for (int l = 0; l < levels; ++l) {
        const Image* m = img->mip_level(l);
        glTexImage2D(GL_TEXTURE_2D, l, GLint(ifmt), m->width(), m->height(), 0, fmt, GL_UNSIGNED_BYTE,
                     m->data().data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Four uploaded levels give a maximum of 3. With GL's default maximum, a texture lacking the
    // smaller levels would be incomplete for mipmapped sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    // Parameters for use without a sampler object; the renderers bind samplers anyway.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    slot.uploaded_version = tex.version();
    // Read after generate_mipmaps has run, so the version recorded is the one the image has once
    // its chain exists.
    slot.uploaded_image_version = img->version();
    slot.flags = want_mips ? 1 : 0;
    return slot.ids[0];
}

// Records an id made elsewhere so that texture() can return it. A previous id in the slot is
// overwritten, not deleted.
void GlDevice::bind_render_target_texture(const Texture& tex, GLuint id) {
    GpuSlot& slot = tex.gpu();
    slot.context = _generation;
    slot.ids[0] = id;
}

// Samplers already made keep their level; the level is part of the cache key, so later sampler()
// calls look up or create one for the new setting.
void GlDevice::set_anisotropy(int level) {
    _anisotropy = std::clamp(level, 1, 16);
}

GLuint GlDevice::sampler(TextureFilter filter, bool repeat) {
    // The filter sits in the low byte, repeat in bit 8 and anisotropy from bit 16 up: repeat at
    // level 4 gives 0x40100 combined with the filter. Settings that differ in any part never share
    // a sampler.
    const uint32_t key = uint32_t(filter) | (repeat ? 0x100u : 0u) | (uint32_t(_anisotropy) << 16);
    auto it = _samplers.find(key);
    if (it != _samplers.end()) return it->second;
    GLuint s = 0;
    glGenSamplers(1, &s);
    GLint minf = GL_NEAREST, magf = GL_NEAREST;
    switch (filter) {
    case TextureFilter::Nearest:
        break;
    case TextureFilter::NearestMipmap:
    case TextureFilter::NearestMipmapAnisotropic:
        // Takes the nearest texel within each level but blends between two levels. Magnification
        // stays nearest, so texels keep hard edges close up.
        minf = GL_NEAREST_MIPMAP_LINEAR;
        break;
    case TextureFilter::Linear:
        minf = magf = GL_LINEAR;
        break;
    case TextureFilter::LinearMipmap:
        minf = GL_LINEAR_MIPMAP_LINEAR;
        magf = GL_LINEAR;
        break;
    }
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minf);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magf);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
    // The requested level is capped by what the driver supports; without the extension this filter
    // behaves like NearestMipmap.
    if (_has_aniso && filter == TextureFilter::NearestMipmapAnisotropic)
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(float(_anisotropy), _max_anisotropy));
    _samplers[key] = s;
    return s;
}

// Returns the vertex array and corner count for one surface, uploading if the mesh version
// changed. A surface without positions or corners gives a default result and touches no GL state.
GlMeshSurface GlDevice::mesh_surface(const Mesh& mesh, size_t i) {
    const SurfaceArrays& a = mesh.surface_arrays(i);
    GpuSlot& slot = mesh.surface_gpu(i);
    GlMeshSurface out;
    out.indexed = !a.indices.empty();
    out.count = GLsizei(a.corner_count());
    if (a.positions.empty() || out.count == 0) return {};
    if (slot.context != _generation) slot = {};
    if (slot.ids[0] && slot.uploaded_version == mesh.version()) {
        out.vao = slot.ids[0];
        return out;
    }
    // The three names are made once per context; a later version of the mesh refills the same
    // buffers, so the vertex array id stays the same.
    if (!slot.ids[0]) {
        glGenVertexArrays(1, &slot.ids[0]);
        glGenBuffers(1, &slot.ids[1]);
        glGenBuffers(1, &slot.ids[2]);
    }
    slot.context = _generation;
    std::vector<PackedVertex> verts(a.positions.size());
    for (size_t v = 0; v < verts.size(); ++v) {
        PackedVertex& p = verts[v];
        // Missing arrays get defaults: normal up, uv zero, colour white. An array that is present
        // must have an entry for every position, since it is read with the same index.
        const glm::vec3 n = a.normals.empty() ? glm::vec3(0, 1, 0) : a.normals[v];
        const glm::vec2 uv = a.uvs.empty() ? glm::vec2(0) : a.uvs[v];
        const Color c = a.colors.empty() ? Color(1, 1, 1, 1) : a.colors[v];
        p = {{a.positions[v].x, a.positions[v].y, a.positions[v].z},
             {n.x, n.y, n.z},
             {uv.x, uv.y},
             {unorm8(c.r), unorm8(c.g), unorm8(c.b), unorm8(c.a)}};
    }
    glBindVertexArray(slot.ids[0]);
    glBindBuffer(GL_ARRAY_BUFFER, slot.ids[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(PackedVertex)), verts.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(PackedVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PackedVertex, pos));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PackedVertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PackedVertex, uv));
    glEnableVertexAttribArray(3);
    // Normalised, so the shader sees bytes 0 to 255 as 0.0 to 1.0, reversing unorm8.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(PackedVertex, color));
    // The element buffer binding is stored in the vertex array, so this must happen while the
    // array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot.ids[2]);
    if (out.indexed)
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(a.indices.size() * sizeof(uint32_t)),
                     a.indices.data(), GL_STATIC_DRAW);
    // Unbound so that later element buffer binds do not alter this mesh's array.
    glBindVertexArray(0);
    slot.uploaded_version = mesh.version();
    out.vao = slot.ids[0];
    return out;
}

void gl_set_uniform(GLint loc, const ShaderValue& v) {
    // GL gives location -1 for a uniform that the program lacks or the linker dropped, so such a
    // value is skipped.
    if (loc < 0) return;
    switch (v.type) {
    case ShaderValueType::Float:
        glUniform1f(loc, v.v.x);
        break;
    case ShaderValueType::Vec2:
        glUniform2f(loc, v.v.x, v.v.y);
        break;
    case ShaderValueType::Vec3:
        glUniform3f(loc, v.v.x, v.v.y, v.v.z);
        break;
    case ShaderValueType::Vec4:
        glUniform4f(loc, v.v.x, v.v.y, v.v.z, v.v.w);
        break;
    case ShaderValueType::Int:
    case ShaderValueType::Bool:
        // Integers and booleans travel in the x component too; the cast cuts off any fraction, so
        // 2.9 is set as 2.
        glUniform1i(loc, int(v.v.x));
        break;
    // A texture has no number to set here, so the sampler uniform keeps its current unit.
    case ShaderValueType::Sampler2D:
        break;
    }
}

} // namespace engine
