#include "engine/render/gl/gl_canvas.h"

#include "engine/core/log.h"
#include "engine/render/gl/gl_shaders.h"
#include "engine/render/material.h"

namespace engine {

namespace {

struct PackedCanvasVertex {
    float pos[2];
    float uv[2];
    uint8_t color[4];
    uint8_t slot[4]; // the first byte is read
};

uint8_t unorm8(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

GlCanvasRenderer::GlCanvasRenderer(GlDevice& device) : _dev(device) {
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    const GLsizei stride = sizeof(PackedCanvasVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PackedCanvasVertex, pos));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PackedCanvasVertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          (void*)offsetof(PackedCanvasVertex, color));
    glEnableVertexAttribArray(12);
    glVertexAttribPointer(12, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                          (void*)offsetof(PackedCanvasVertex, slot));
    glBindVertexArray(0);
    // All made now, so no frame builds one later.
    for (int i = 0; i < 5; ++i) _plain[i] = make_program({}, "canvas", i == 0 ? 0 : 1 << (i - 1));
}

GlCanvasRenderer::~GlCanvasRenderer() {
    glDeleteBuffers(1, &_vbo);
    glDeleteVertexArrays(1, &_vao);
    for (const Program& p : _plain)
        if (p.id) glDeleteProgram(p.id);
    for (auto& [k, p] : _materials)
        if (p.id) glDeleteProgram(p.id);
}

GlCanvasRenderer::Program GlCanvasRenderer::make_program(const std::string& user, std::string_view name,
                                                         int slots) {
    Program p;
    p.id = _dev.compile_program(name, _dev.prelude("") + glsl::canvas_vertex(),
                                _dev.prelude("") + glsl::canvas_fragment(user, slots));
    if (!p.id) return p;
    p.target_size = glGetUniformLocation(p.id, "u_target_size");
    p.texture = glGetUniformLocation(p.id, "TEXTURE");
    p.tex_px = glGetUniformLocation(p.id, "TEXTURE_PIXEL_SIZE");
    p.screen_px = glGetUniformLocation(p.id, "SCREEN_PIXEL_SIZE");
    p.time = glGetUniformLocation(p.id, "TIME");
    p.material = !user.empty();
    if (user.empty()) {
        // The plain program's slots sample units 0..7, for good.
        glUseProgram(p.id);
        for (int i = 0; i < slots; ++i) {
            const std::string slot = "u_textures[" + std::to_string(i) + "]";
            glUniform1i(glGetUniformLocation(p.id, slot.c_str()), GLint(i));
        }
        glUseProgram(0);
    }
    return p;
}

GlCanvasRenderer::Program* GlCanvasRenderer::program_for(const ShaderMaterial* mat, uint32_t textures) {
    Program* plain = &_plain[textures == 0   ? 0
                             : textures == 1 ? 1
                             : textures == 2 ? 2
                             : textures <= 4 ? 3
                                             : 4];
    if (!plain->id) plain = &_plain[4]; // any plain program draws every batch
    if (!mat || !mat->shader()) return plain;
    const Shader& sh = *mat->shader();
    auto it = _materials.find(sh.id());
    if (it == _materials.end()) {
        // A shader that fails to compile keeps a zero program: drawn as plain, logged once.
        it = _materials
                 .emplace(sh.id(), make_program(sh.code(), sh.name().empty() ? "canvas material" : sh.name()))
                 .first;
        for (const auto& u : sh.uniforms())
            if (it->second.id) it->second.user[u.name] = glGetUniformLocation(it->second.id, u.name.c_str());
    }
    return it->second.id ? &it->second : plain;
}

uint32_t GlCanvasRenderer::draw(const Canvas& canvas, glm::ivec2 size, double time, uint32_t& triangles) {
    tessellate_canvas(canvas, glm::vec2(size), _geometry);
    if (_geometry.batches.empty() || !_plain[4].id) return 0;
    std::vector<PackedCanvasVertex> packed(_geometry.vertices.size());
    for (size_t i = 0; i < packed.size(); ++i) {
        const CanvasVertex& v = _geometry.vertices[i];
        packed[i] = {{v.pos.x, v.pos.y},
                     {v.uv.x, v.uv.y},
                     {unorm8(v.color.r), unorm8(v.color.g), unorm8(v.color.b), unorm8(v.color.a)},
                     {uint8_t(v.slot), 0, 0, 0}};
    }
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    const size_t bytes = packed.size() * sizeof(PackedCanvasVertex);
    if (bytes > _vbo_capacity) {
        _vbo_capacity = std::max(bytes, _vbo_capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_vbo_capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), packed.data());

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Straight alpha for colour; alpha accumulates so transparent targets composite correctly.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    uint32_t calls = 0, bound = 0;
    const Program* current = nullptr;
    for (const CanvasBatch& b : _geometry.batches) {
        Program* p = program_for(b.material, b.texture_count);
        if (p != current) {
            glUseProgram(p->id);
            glUniform2f(p->target_size, float(size.x), float(size.y));
            glUniform1i(p->texture, 0);
            glUniform2f(p->screen_px, 1.0f / float(size.x), 1.0f / float(size.y));
            glUniform1f(p->time, float(time));
            current = p;
        }
        const bool material = p->material;
        if (material) {
            for (const auto& [name, loc] : p->user) {
                if (auto v = b.material->parameter(name)) gl_set_uniform(loc, *v);
            }
        }
        // Each slot on its own unit; a material's program reads unit 0 as TEXTURE. Uploads bind
        // on the active unit, so every texture is made current before any unit is set.
        GLuint names[CANVAS_BATCH_TEXTURES] = {};
        for (uint32_t i = 0; i < b.texture_count; ++i) {
            const Texture* t = b.textures[i].texture;
            names[i] = t ? _dev.texture(*t) : 0;
            if (!names[i]) names[i] = _dev.white_texture();
        }
        for (uint32_t i = 0; i < b.texture_count; ++i) {
            const Texture* t = b.textures[i].texture;
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, names[i]);
            glBindSampler(i,
                          _dev.sampler(t ? b.textures[i].filter : TextureFilter::Nearest, t && t->repeat()));
            bound = std::max(bound, i + 1);
        }
        if (material) {
            const Texture* t = b.textures[0].texture;
            const int tw = t ? std::max(t->width(), 1) : 1, th = t ? std::max(t->height(), 1) : 1;
            glUniform2f(p->tex_px, 1.0f / float(tw), 1.0f / float(th));
        }
        if (b.clip) {
            const Rect2& r = *b.clip;
            if (!r.has_area()) continue;
            glEnable(GL_SCISSOR_TEST);
            const int x0 = int(std::floor(r.position.x)), y1 = int(std::ceil(r.end().y));
            const int x1 = int(std::ceil(r.end().x)), y0 = int(std::floor(r.position.y));
            glScissor(x0, size.y - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
        triangles += b.count / 3;
        ++calls;
    }
    glDisable(GL_SCISSOR_TEST);
    for (uint32_t i = 0; i < bound; ++i) glBindSampler(i, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    return calls;
}

} // namespace engine
