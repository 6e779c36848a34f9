/*
 * Draws tessellated canvases with GL and keeps finished pictures of those that repeat unchanged.
 * draw() asks keep() whether a picture pays off; if one is ready, composite() puts it on the
 * target and tessellation is skipped. Otherwise the canvas is tessellated, packed and uploaded,
 * then drawn directly or into a new picture that is composited at once. `_geometry` and `_vbo`
 * hold the last canvas tessellated, and both draw_batches() and draw_into_picture() read them, so
 * they must follow that upload.
 */
#include "engine/render/gl/gl_canvas.h"

#include "engine/core/log.h"
#include "engine/render/gl/gl_shaders.h"
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Rounds to the nearest step, so 0.5 becomes 128, and cuts off values outside 0..1 that would not
// fit a byte.
uint8_t unorm8(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Layout of PackedVertex for one vertex array.
void set_vertex_layout(GLuint vao, GLuint vbo, GLsizei stride, size_t pos, size_t uv, size_t color,
                       size_t slot) {
    glBindVertexArray(vao);
    // Must be bound before the pointer calls, since each of them records the buffer bound at that
    // moment.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)pos);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)uv);
    glEnableVertexAttribArray(3);
    // Colour bytes are normalised to 0..1, but the slot below is not: a slot of 3 has to reach the
    // shader as 3.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)color);
    glEnableVertexAttribArray(12);
    glVertexAttribPointer(12, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride, (void*)slot);
    glBindVertexArray(0);
}

// Uploads `bytes` into a stream buffer, growing it as needed.
void upload(GLuint vbo, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) {
        // At least doubles, so a slowly growing canvas seldom reallocates: 1200 bytes into a
        // capacity of 1000 make it 2000.
        capacity = std::max(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    }
    // Overwrites from the start and leaves old bytes after the new ones, so a draw must not read
    // past what it uploaded.
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
}

} // namespace

GlCanvasRenderer::GlCanvasRenderer(GlDevice& device) : _dev(device) {
    const GLsizei stride = sizeof(PackedVertex);
    const size_t pos = offsetof(PackedVertex, pos), uv = offsetof(PackedVertex, uv),
                 color = offsetof(PackedVertex, color), slot = offsetof(PackedVertex, slot);
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    set_vertex_layout(_vao, _vbo, stride, pos, uv, color, slot);
    // The composites of kept pictures have their own buffer, so drawing a picture right after
    // drawing into it never waits on the layer's vertices.
    glGenVertexArrays(1, &_composite_vao);
    glGenBuffers(1, &_composite_vbo);
    set_vertex_layout(_composite_vao, _composite_vbo, stride, pos, uv, color, slot);
    // All made now, so no frame builds one later.
    for (int i = 0; i < 5; ++i) _plain[i] = make_program({}, "canvas", i == 0 ? 0 : 1 << (i - 1));
}

// Deletes GL objects, so the context must still be current.
GlCanvasRenderer::~GlCanvasRenderer() {
    for (Kept& k : _kept) release_picture(k);
    glDeleteBuffers(1, &_vbo);
    glDeleteVertexArrays(1, &_vao);
    glDeleteBuffers(1, &_composite_vbo);
    glDeleteVertexArrays(1, &_composite_vao);
    for (const Program& p : _plain)
        if (p.id) glDeleteProgram(p.id);
    for (auto& [k, p] : _materials)
        if (p.id) glDeleteProgram(p.id);
}

// Empty `user` code gives a plain program with `slots` samplers, anything else a material's
// program. On failure the id is 0, which the callers test.
GlCanvasRenderer::Program GlCanvasRenderer::make_program(const std::string& user, std::string_view name,
                                                         int slots) {
    Program p;
    p.id = _dev.compile_program(name, _dev.prelude("") + glsl::canvas_vertex(),
                                _dev.prelude("") + glsl::canvas_fragment(user, slots));
    if (!p.id) return p;
    // A uniform the shader does not use gets location -1, which the glUniform calls ignore, so no
    // caller needs to check.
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

// Picks the smallest plain program with enough slots: they have 0, 1, 2, 4 and 8, so 3 textures
// use the one with 4. Material programs are built on first use.
GlCanvasRenderer::Program* GlCanvasRenderer::program_for(const ShaderMaterial* mat, uint32_t textures) {
    Program* plain = &_plain[textures == 0   ? 0
                             : textures == 1 ? 1
                             : textures == 2 ? 2
                             : textures <= 4 ? 3
                                             : 4];
    if (!plain->id) plain = &_plain[4]; // any plain program draws every batch
    if (!mat || !mat->shader()) return plain;
    const Shader& sh = *mat->shader();
    // Keyed by shader, so materials that share a shader share a program. Their parameter values
    // are set for each batch.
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

// --- Drawing ---

uint32_t GlCanvasRenderer::draw(const Canvas& canvas, glm::ivec2 size, double time, uint32_t& triangles) {
    // Counts draw calls rather than frames, and the ages of pictures are measured in it.
    ++_clock;
    Kept* kept = keep(canvas, size);
    if (kept && kept->drawn) return composite(*kept, size, triangles);
    tessellate_canvas(canvas, glm::vec2(size), _geometry);
    // The 8-slot plain program is the fallback for all the others, so nothing can be drawn without
    // it.
    if (_geometry.batches.empty() || !_plain[4].id) return 0;
    _packed.resize(_geometry.vertices.size());
    for (size_t i = 0; i < _packed.size(); ++i) {
        const CanvasVertex& v = _geometry.vertices[i];
        // A slot is at most 255 (CANVAS_PLAIN_SLOT), so it fits into one byte.
        _packed[i] = {{v.pos.x, v.pos.y},
                      {v.uv.x, v.uv.y},
                      {unorm8(v.color.r), unorm8(v.color.g), unorm8(v.color.b), unorm8(v.color.a)},
                      {uint8_t(v.slot), 0, 0, 0}};
    }
    upload(_vbo, _vbo_capacity, _packed.data(), _packed.size() * sizeof(PackedVertex));
    // If no picture can be made, the vertices just uploaded are drawn directly instead.
    if (kept && make_picture(*kept)) {
        draw_into_picture(*kept, size, time);
        return composite(*kept, size, triangles);
    }
    return draw_batches(size, time, triangles);
}

// Draws `_geometry` in batch order into whatever framebuffer is bound and returns the number of
// draw calls. It sets the depth, cull and blend state it needs and does not put the old state
// back.
uint32_t GlCanvasRenderer::draw_batches(glm::ivec2 size, double time, uint32_t& triangles) {
    glBindVertexArray(_vao);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Straight alpha for colour; alpha accumulates so transparent targets composite correctly.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // `bound` is one past the highest unit that got a sampler, for the clean-up at the end.
    uint32_t calls = 0, bound = 0;
    const Program* current = nullptr;
    for (const CanvasBatch& b : _geometry.batches) {
        Program* p = program_for(b.material, b.texture_count);
        // Uniform values belong to a program, so they are set again on each switch and left alone
        // while it stays the same.
        if (p != current) {
            glUseProgram(p->id);
            glUniform2f(p->target_size, float(size.x), float(size.y));
            glUniform1i(p->texture, 0);
            glUniform2f(p->screen_px, 1.0f / float(size.x), 1.0f / float(size.y));
            glUniform1f(p->time, float(time));
            current = p;
        }
        // False when a material's shader failed to compile. The batch then runs on a plain
        // program, which has no user uniforms to set.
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
            // White leaves the vertex colour unchanged when multiplied, so an absent texture shows
            // as plain colour.
            if (!names[i]) names[i] = _dev.white_texture();
        }
        for (uint32_t i = 0; i < b.texture_count; ++i) {
            const Texture* t = b.textures[i].texture;
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, names[i]);
            // A sampler object overrides the texture's own settings, so one texture can be nearest
            // in one slot and linear in another.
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
            // An empty clip hides the whole batch.
            if (!r.has_area()) continue;
            glEnable(GL_SCISSOR_TEST);
            // Rounds outwards, so partly covered pixels stay visible: 10.4 to 20.2 becomes 10 to
            // 21.
            const int x0 = int(std::floor(r.position.x)), y1 = int(std::ceil(r.end().y));
            const int x1 = int(std::ceil(r.end().x)), y0 = int(std::floor(r.position.y));
            // GL counts scissor rows from the bottom. In a target 600 high, a clip from y 100 to
            // 150 starts at 450.
            glScissor(x0, size.y - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
        triangles += b.count / 3;
        ++calls;
    }
    glDisable(GL_SCISSOR_TEST);
    // A sampler left on a unit would override the settings of whatever texture is bound there
    // later.
    for (uint32_t i = 0; i < bound; ++i) glBindSampler(i, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    return calls;
}

// --- Kept pictures ---

namespace {

// Whether a canvas can be drawn from a picture, and the textures its pixels depend on.
bool keepable_commands(const Canvas& canvas, std::vector<const Texture*>& textures) {
    textures.clear();
    for (const CanvasCommand& c : canvas.commands()) {
        // A material can read TIME, and its parameters may change, without any change to the
        // commands.
        if (c.material) return false;
        const Texture* t = c.texture.get();
        if (!t) continue;
        // What a target shows can change from frame to frame while the commands stay the same.
        if (t->is_render_target()) return false;
        // Each texture is listed once, in order of first use, so two states of the list can be
        // compared entry by entry.
        if (std::find(textures.begin(), textures.end(), t) == textures.end()) textures.push_back(t);
    }
    return true;
}

bool window_is_multisampled() {
    // Asks about the framebuffer now bound for drawing, so the target must be bound before draw().
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    return samples > 1;
}

} // namespace

std::vector<uint64_t> GlCanvasRenderer::texture_state(const std::vector<const Texture*>& textures) const {
    // Textures are held alive by the commands of the revision that named them.
    std::vector<uint64_t> v;
    v.reserve(textures.size() * 3 + 1);
    // Anisotropy changes how every texture is filtered, so a new setting must also make the
    // pictures stale.
    v.push_back(uint64_t(_dev.anisotropy()));
    for (const Texture* t : textures) {
        const Image* img = t->image().get();
        v.push_back(t->version());
        // The address shows a replaced image and the versions an edited one. Two textures give 1 +
        // 2 * 3 = 7 values.
        v.push_back(uint64_t(reinterpret_cast<uintptr_t>(img)));
        v.push_back(img ? img->version() : 0);
    }
    return v;
}

// Returns an entry when its picture is ready or worth making, and null when the canvas should be
// drawn directly. The pointer holds until the next call, as nothing else adds or erases entries.
GlCanvasRenderer::Kept* GlCanvasRenderer::keep(const Canvas& canvas, glm::ivec2 size) {
    // Comes before the search, since erasing entries would invalidate the iterator found.
    forget_old();
    // A changed canvas has a new revision and gets a new entry, and so does the same canvas at
    // another size. The old entry is no longer found and ages out.
    auto it = std::find_if(_kept.begin(), _kept.end(),
                           [&](const Kept& k) { return k.revision == canvas.revision() && k.size == size; });
    if (it == _kept.end()) {
        // First seen: drawn directly; a second draw of the same revision keeps a picture.
        Kept& k = _kept.emplace_back();
        k.revision = canvas.revision();
        k.size = size;
        k.keepable = keepable_commands(canvas, k.textures);
        if (k.keepable) k.versions = texture_state(k.textures);
        k.used = _clock;
        k.draws = 1;
        return nullptr;
    }
    // Marked even if the canvas cannot be kept, so the entry stays and its commands are not
    // examined again on each draw.
    it->used = _clock;
    if (!it->keepable || canvas.is_empty()) return nullptr;
    std::vector<uint64_t> now = texture_state(it->textures);
    if (now != it->versions) {
        // A texture changed under the same commands (glyphs added to an atlas, an edited image).
        it->versions = std::move(now);
        // The GL texture stays with the entry, and a later picture is drawn into it again.
        it->drawn = false;
        it->draws = 1;
        return nullptr;
    }
    // A layer that changes most frames and now and then draws the same twice gains nothing from a
    // picture it would make and drop at once.
    if (++it->draws < KEEP_AFTER) return nullptr;
    if (window_is_multisampled()) return nullptr; // a picture would lose the window's edge samples
    return &*it;
}

void GlCanvasRenderer::forget_old() {
    std::erase_if(_kept, [this](Kept& k) {
        if (_clock - k.used < PICTURE_AGE) return false;
        // The GL names are lost with the entry, so they are deleted first.
        release_picture(k);
        return true;
    });
}

// Makes sure the entry has a texture and framebuffer to draw into, taking them from the least
// recently used picture when the limit is reached. False means the layer has to be drawn directly.
bool GlCanvasRenderer::make_picture(Kept& k) {
    if (k.color) return true;
    size_t pictures = 0;
    Kept* oldest = nullptr;
    for (Kept& o : _kept) {
        // Entries without a picture do not count towards the limit. That includes `k` itself, so
        // it cannot be chosen as the oldest.
        if (!o.color) continue;
        ++pictures;
        if (!oldest || o.used < oldest->used) oldest = &o;
    }
    if (pictures >= MAX_PICTURES && oldest) {
        if (oldest->size == k.size) {
            // Same size: its texture serves the new picture as it is.
            std::swap(k.fbo, oldest->fbo);
            // `k` has no picture here, so the swap leaves zeros in the old entry.
            std::swap(k.color, oldest->color);
            oldest->drawn = false;
            // The old layer has to repeat several times again before it earns a picture, which
            // keeps two layers from taking the same one from each other on every draw.
            oldest->draws = 0;
            return true;
        }
        release_picture(*oldest);
    }
    glGenTextures(1, &k.color);
    glGenFramebuffers(1, &k.fbo);
    // The calls below may change the bindings, and the caller's target must be bound again before
    // the composite.
    GLint draw_fbo = 0, read_fbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
    gl_size_target_texture(k.color, k.size, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
    const bool complete = gl_attach_color_target(k.fbo, k.color);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fbo));
    if (!complete) {
        log_warn("canvas: a layer's picture cannot be drawn into; layers are drawn anew each frame");
        release_picture(k);
        // Stops this entry from trying again on each draw.
        k.keepable = false;
    }
    return complete;
}

// Does nothing for ids that are already zero, so it can be called twice. The entry itself stays,
// without a picture.
void GlCanvasRenderer::release_picture(Kept& k) {
    if (k.fbo) glDeleteFramebuffers(1, &k.fbo);
    if (k.color) glDeleteTextures(1, &k.color);
    k.fbo = k.color = 0;
    k.drawn = false;
}

// Renders the uploaded vertices into the picture, then works out which parts of it the composite
// has to draw. The framebuffers, viewport and clear colour it changes are put back in between.
void GlCanvasRenderer::draw_into_picture(Kept& k, glm::ivec2 size, double time) {
    GLint draw_fbo = 0, read_fbo = 0, viewport[4] = {};
    GLfloat clear[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glBindFramebuffer(GL_FRAMEBUFFER, k.fbo);
    glViewport(0, 0, size.x, size.y);
    // glClear obeys the scissor, so a leftover one would keep old pixels in a reused texture.
    glDisable(GL_SCISSOR_TEST);
    // Blending onto transparent black leaves premultiplied colour: red at alpha 0.5 is stored as
    // red 0.5, alpha 0.5. composite() relies on that.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Dropped on purpose: draw() reports the composite's triangles for this layer.
    uint32_t triangles = 0;
    draw_batches(size, time, triangles);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    k.drawn = true;

    // The tiles any triangle can reach (its bounds within its clip): pixels outside them are
    // transparent in the picture, so the composite leaves them out.
    const int T = PICTURE_TILE, tx = (size.x + T - 1) / T, ty = (size.y + T - 1) / T;
    std::vector<uint8_t> touched(size_t(tx) * size_t(ty), 0);
    for (const CanvasBatch& b : _geometry.batches) {
        glm::vec2 lo(0.0f), hi(size);
        if (b.clip) {
            if (!b.clip->has_area()) continue;
            lo = glm::max(lo, b.clip->position);
            hi = glm::min(hi, b.clip->end());
        }
        for (uint32_t i = b.first; i + 2 < b.first + b.count; i += 3) {
            const glm::vec2 a = _geometry.vertices[i].pos, c = _geometry.vertices[i + 1].pos,
                            d = _geometry.vertices[i + 2].pos;
            const glm::vec2 p0 = glm::max(glm::min(glm::min(a, c), d), lo);
            const glm::vec2 p1 = glm::min(glm::max(glm::max(a, c), d), hi);
            // Skips triangles that lie outside the clip or cover no area. Being negated, the test
            // also drops NaN bounds before they are cast to int.
            if (!(p0.x < p1.x && p0.y < p1.y)) continue;
            // The bounds are never below 0 here, so integer division rounds down as needed.
            const int x0 = int(std::floor(p0.x)) / T, y0 = int(std::floor(p0.y)) / T;
            // The 1 is subtracted because the end is exclusive: with tiles of 64, a triangle
            // ending at 64 stays in tile 0, and one ending at 65 reaches tile 1.
            const int x1 = (int(std::ceil(p1.x)) - 1) / T, y1 = (int(std::ceil(p1.y)) - 1) / T;
            for (int y = y0; y <= std::min(y1, ty - 1); ++y)
                for (int x = x0; x <= std::min(x1, tx - 1); ++x)
                    touched[size_t(y) * size_t(tx) + size_t(x)] = 1;
        }
    }
    // One quad per run of touched tiles in a row; texture rows are bottom-up.
    k.composite.clear();
    const glm::vec2 px = 1.0f / glm::vec2(size);
    for (int y = 0; y < ty; ++y)
        for (int x = 0; x < tx;) {
            if (!touched[size_t(y) * size_t(tx) + size_t(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < tx && touched[size_t(y) * size_t(tx) + size_t(end)]) ++end;
            // The last tile is cut at the target's edge, so texture coordinates stay within 0..1.
            const float x0 = float(x * T), x1 = float(std::min(end * T, size.x));
            const float y0 = float(y * T), y1 = float(std::min((y + 1) * T, size.y));
            // Screen y runs down and texture v up, so y = 0 samples v = 1. White at slot 0 passes
            // the picture's pixels through unchanged.
            auto v = [&](float vx, float vy) {
                return PackedVertex{
                    {vx, vy}, {vx * px.x, 1.0f - vy * px.y}, {255, 255, 255, 255}, {0, 0, 0, 0}};
            };
            k.composite.insert(k.composite.end(),
                               {v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y0), v(x1, y1), v(x0, y1)});
            // Goes on after the run, so no tile is drawn twice, which would blend the picture over
            // itself.
            x = end;
        }
}

// Draws the kept picture into the bound framebuffer with a single call, whatever number of batches
// went into it.
uint32_t GlCanvasRenderer::composite(const Kept& k, glm::ivec2 size, uint32_t& triangles) {
    // Nothing visible was drawn, so there is no call to count.
    if (k.composite.empty()) return 0;
    // All pictures share this buffer, so their quads are uploaded for each composite.
    upload(_composite_vbo, _composite_capacity, k.composite.data(),
           k.composite.size() * sizeof(PackedVertex));
    // Either program reads slot 0 from unit 0, where the picture is bound below.
    const Program& p = _plain[1].id ? _plain[1] : _plain[4];
    glUseProgram(p.id);
    glUniform2f(p.target_size, float(size.x), float(size.y));
    glBindVertexArray(_composite_vao);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // The picture's colour is premultiplied: "over" as the commands' own blend would have done.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, k.color);
    // The entry matches the target's size, so picture pixels fall one to one on target pixels and
    // need no smoothing.
    glBindSampler(0, _dev.sampler(TextureFilter::Nearest, false));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(k.composite.size()));
    glBindSampler(0, 0);
    glBindVertexArray(0);
    triangles += uint32_t(k.composite.size() / 3);
    return 1;
}

} // namespace engine
