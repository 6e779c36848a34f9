// GlCanvasRenderer: draws a Canvas with batched triangles (internal).
#pragma once

#include "engine/render/canvas_tessellator.h"
#include "engine/render/gl/gl_device.h"

#include <unordered_map>

namespace engine {

class GlCanvasRenderer {
public:
    explicit GlCanvasRenderer(GlDevice& device);
    ~GlCanvasRenderer();
    // Draws into the currently bound framebuffer of `target_size` pixels; returns draw calls made.
    uint32_t draw(const Canvas& canvas, glm::ivec2 target_size, double time, uint32_t& triangles);

private:
    struct Program {
        GLuint id = 0;
        GLint target_size = -1, texture = -1, tex_px = -1, screen_px = -1, time = -1;
        bool material = false; // a canvas shader material's
        std::unordered_map<std::string, GLint> user;
    };
    // A material's program, or the plain one that samples `textures` textures.
    Program* program_for(const ShaderMaterial* mat, uint32_t textures);
    Program make_program(const std::string& user, std::string_view name, int slots = 1);

    GlDevice& _dev;
    GLuint _vao = 0, _vbo = 0;
    size_t _vbo_capacity = 0;
    // The plain programs by the slots they sample: 0, 1, 2, 4, 8.
    Program _plain[5];
    std::unordered_map<uint64_t, Program> _materials; // by shader id
    CanvasGeometry _geometry;
};

} // namespace engine
