// GlCanvasRenderer: draws a Canvas with batched triangles (internal).
//
// Kept pictures: a canvas drawn a third time with the same revision (an interface layer where
// nothing changed) is drawn once more into a texture of the target's size, and from then on only
// that texture is composited, over the tiles the layer touches. The canvas's blend accumulates
// alpha, so the texture holds premultiplied colour and compositing it gives what drawing the
// commands would. A canvas is drawn directly, and its picture dropped, when its revision, the
// target's size or the pixels of a texture it samples changed; canvases with a shader material
// (which reads the time and its parameters) or a render-target texture (a view that is redrawn)
// are always drawn directly, and so is everything into a multisampled window.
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

    static constexpr uint32_t KEEP_AFTER = 3;   // draws of one revision before its picture is made
    static constexpr int PICTURE_TILE = 32;     // px; the composite covers the tiles a layer touches
    static constexpr size_t MAX_PICTURES = 4;   // textures kept at once
    static constexpr uint64_t PICTURE_AGE = 64; // draws after which an unseen revision is forgotten

private:
    struct Program {
        GLuint id = 0;
        GLint target_size = -1, texture = -1, tex_px = -1, screen_px = -1, time = -1;
        bool material = false; // a canvas shader material's
        std::unordered_map<std::string, GLint> user;
    };
    struct PackedVertex {
        float pos[2];
        float uv[2];
        uint8_t color[4];
        uint8_t slot[4]; // the first byte is read
    };
    // A canvas revision seen at one target size, and its picture once one is kept.
    struct Kept {
        uint64_t revision = 0;
        glm::ivec2 size{0};
        bool keepable = false;                // no shader material, no render-target texture
        std::vector<const Texture*> textures; // sampled by the commands, each once
        std::vector<uint64_t> versions;       // what those textures showed (see texture_state)
        GLuint fbo = 0, color = 0;            // the picture; 0 until one is drawn
        bool drawn = false;
        uint32_t draws = 0;                  // of this revision at this size, in a row of equal textures
        std::vector<PackedVertex> composite; // quads over the touched tiles, sampling the picture
        uint64_t used = 0;                   // _clock at the last draw
    };

    // A material's program, or the plain one that samples `textures` textures.
    Program* program_for(const ShaderMaterial* mat, uint32_t textures);
    Program make_program(const std::string& user, std::string_view name, int slots = 1);

    // The kept entry through which this canvas is drawn from a picture, or null to draw it directly.
    Kept* keep(const Canvas& canvas, glm::ivec2 size);
    std::vector<uint64_t> texture_state(const std::vector<const Texture*>& textures) const;
    bool make_picture(Kept& k);
    void release_picture(Kept& k);
    void forget_old();
    // Draws _geometry's batches into the bound framebuffer.
    uint32_t draw_batches(glm::ivec2 size, double time, uint32_t& triangles);
    void draw_into_picture(Kept& k, glm::ivec2 size, double time);
    uint32_t composite(const Kept& k, glm::ivec2 size, uint32_t& triangles);

    GlDevice& _dev;
    GLuint _vao = 0, _vbo = 0;
    size_t _vbo_capacity = 0;
    GLuint _composite_vao = 0, _composite_vbo = 0;
    size_t _composite_capacity = 0;
    // The plain programs by the slots they sample: 0, 1, 2, 4, 8.
    Program _plain[5];
    std::unordered_map<uint64_t, Program> _materials; // by shader id
    CanvasGeometry _geometry;
    std::vector<PackedVertex> _packed;
    std::vector<Kept> _kept;
    uint64_t _clock = 0; // draws so far
};

} // namespace engine
