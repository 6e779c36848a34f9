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
    glBindVertexArray(0);
    _plain = make_program({}, "canvas");
}

GlCanvasRenderer::~GlCanvasRenderer() {
    glDeleteBuffers(1, &_vbo);
    glDeleteVertexArrays(1, &_vao);
    if (_plain.id) glDeleteProgram(_plain.id);
    for (auto& [k, p] : _materials)
        if (p.id) glDeleteProgram(p.id);
}

GlCanvasRenderer::Program GlCanvasRenderer::make_program(const std::string& user, std::string_view name) {
    Program p;
    p.id = _dev.compile_program(name, _dev.prelude("") + glsl::canvas_vertex(),
                                _dev.prelude("") + glsl::canvas_fragment(user));
    if (!p.id) return p;
    p.target_size = glGetUniformLocation(p.id, "u_target_size");
    p.texture = glGetUniformLocation(p.id, "TEXTURE");
    p.tex_px = glGetUniformLocation(p.id, "TEXTURE_PIXEL_SIZE");
    p.screen_px = glGetUniformLocation(p.id, "SCREEN_PIXEL_SIZE");
    p.time = glGetUniformLocation(p.id, "TIME");
    p.flip_v = glGetUniformLocation(p.id, "u_flip_v");
    return p;
}

GlCanvasRenderer::Program* GlCanvasRenderer::program_for(const ShaderMaterial* mat) {
    if (!mat || !mat->shader()) return &_plain;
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
    return it->second.id ? &it->second : &_plain;
}

uint32_t GlCanvasRenderer::draw(const Canvas& canvas, glm::ivec2 size, double time, uint32_t& triangles) {
    tessellate_canvas(canvas, glm::vec2(size), _geometry);
    if (_geometry.batches.empty() || !_plain.id) return 0;
    std::vector<PackedCanvasVertex> packed(_geometry.vertices.size());
    for (size_t i = 0; i < packed.size(); ++i) {
        const CanvasVertex& v = _geometry.vertices[i];
        packed[i] = {{v.pos.x, v.pos.y},
                     {v.uv.x, v.uv.y},
                     {unorm8(v.color.r), unorm8(v.color.g), unorm8(v.color.b), unorm8(v.color.a)}};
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
    glActiveTexture(GL_TEXTURE0);
    uint32_t calls = 0;
    const Program* current = nullptr;
    for (const CanvasBatch& b : _geometry.batches) {
        Program* p = program_for(b.material);
        if (p != current) {
            glUseProgram(p->id);
            glUniform2f(p->target_size, float(size.x), float(size.y));
            glUniform1i(p->texture, 0);
            glUniform2f(p->screen_px, 1.0f / float(size.x), 1.0f / float(size.y));
            glUniform1f(p->time, float(time));
            current = p;
        }
        if (b.material && p != &_plain) {
            for (const auto& [name, loc] : p->user) {
                if (auto v = b.material->parameter(name)) gl_set_uniform(loc, *v);
            }
        }
        GLuint tex = b.texture ? _dev.texture(*b.texture) : _dev.white_texture();
        if (!tex) tex = _dev.white_texture();
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindSampler(
            0, _dev.sampler(b.texture ? b.filter : TextureFilter::Nearest, b.texture && b.texture->repeat()));
        const int tw = b.texture ? std::max(b.texture->width(), 1) : 1,
                  th = b.texture ? std::max(b.texture->height(), 1) : 1;
        glUniform2f(p->tex_px, 1.0f / float(tw), 1.0f / float(th));
        glUniform1f(p->flip_v, b.flip_v ? 1.0f : 0.0f);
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
    glBindSampler(0, 0);
    glBindVertexArray(0);
    return calls;
}

} // namespace engine
