#include "engine/render/gl/gl_post.h"

#include "engine/core/log.h"

#include <algorithm>

namespace engine {

namespace {

const char* k_vs = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* k_bright = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
uniform vec2 u_texel;      // of the source
uniform float u_threshold;
uniform float u_bloom;
uniform float u_exposure;
void main() {
    // Four bilinear taps: a 4x4 box of the full-size scene into one half-size texel.
    vec3 c = (texture(u_tex, v_uv + u_texel * vec2(-1.0, -1.0)).rgb + texture(u_tex, v_uv + u_texel * vec2(1.0, -1.0)).rgb +
              texture(u_tex, v_uv + u_texel * vec2(-1.0, 1.0)).rgb + texture(u_tex, v_uv + u_texel * vec2(1.0, 1.0)).rgb) * 0.25;
    c *= u_exposure;
    frag_color = vec4(mix(max(c - vec3(u_threshold), 0.0), c, u_bloom), 1.0);
}
)";

const char* k_blur = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
uniform vec2 u_texel;
uniform vec2 u_dir; // texel step along the blur, widened by the glow strength
void main() {
    const float w0 = 0.227027, w1 = 0.1945946, w2 = 0.1216216, w3 = 0.054054, w4 = 0.016216;
    vec2 d = u_dir * u_texel;
    vec3 c = texture(u_tex, v_uv).rgb * w0;
    c += (texture(u_tex, v_uv + d).rgb + texture(u_tex, v_uv - d).rgb) * w1;
    c += (texture(u_tex, v_uv + d * 2.0).rgb + texture(u_tex, v_uv - d * 2.0).rgb) * w2;
    c += (texture(u_tex, v_uv + d * 3.0).rgb + texture(u_tex, v_uv - d * 3.0).rgb) * w3;
    c += (texture(u_tex, v_uv + d * 4.0).rgb + texture(u_tex, v_uv - d * 4.0).rgb) * w4;
    frag_color = vec4(c, 1.0);
}
)";

const char* k_composite = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;   // the scene, linear light
uniform vec2 u_texel;      // of the scene
uniform sampler2D u_glow;
uniform float u_glow_intensity;
uniform float u_exposure;
uniform vec3 u_bcs;        // brightness, contrast, saturation
uniform float u_sharpness; // 0..1
vec3 linear_to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    vec4 m = texture(u_tex, v_uv);
    vec3 c = m.rgb;
#ifdef SHARPEN
    // Contrast-adaptive sharpening over the cross of neighbours: strong where the local contrast
    // is low, gentle on edges that are already hard (no ringing).
    vec3 n = texture(u_tex, v_uv + vec2(0.0, -u_texel.y)).rgb;
    vec3 s = texture(u_tex, v_uv + vec2(0.0, u_texel.y)).rgb;
    vec3 e = texture(u_tex, v_uv + vec2(u_texel.x, 0.0)).rgb;
    vec3 w = texture(u_tex, v_uv + vec2(-u_texel.x, 0.0)).rgb;
    vec3 mn = min(c, min(min(n, s), min(e, w)));
    vec3 mx = max(c, max(max(n, s), max(e, w)));
    vec3 amp = sqrt(clamp(min(mn, 2.0 - mx) / max(mx, vec3(1e-4)), 0.0, 1.0));
    vec3 wt = -amp * mix(0.125, 0.2, clamp(u_sharpness, 0.0, 1.0));
    c = max((c + (n + s + e + w) * wt) / (1.0 + 4.0 * wt), 0.0);
#endif
    c *= u_exposure;
#ifdef GLOW
    c += texture(u_glow, v_uv).rgb * u_glow_intensity;
#endif
    c = linear_to_srgb(c);
#ifdef ADJUST
    c *= u_bcs.x;
    c = mix(vec3(0.5), c, u_bcs.y);
    c = mix(vec3(dot(c, vec3(0.2126, 0.7152, 0.0722))), c, u_bcs.z);
    c = clamp(c, 0.0, 1.0);
#endif
    frag_color = vec4(c, m.a);
}
)";

const char* k_fxaa = R"(
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
uniform vec2 u_texel;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 nw = texture(u_tex, v_uv + vec2(-1.0, -1.0) * u_texel).rgb;
    vec3 ne = texture(u_tex, v_uv + vec2(1.0, -1.0) * u_texel).rgb;
    vec3 sw = texture(u_tex, v_uv + vec2(-1.0, 1.0) * u_texel).rgb;
    vec3 se = texture(u_tex, v_uv + vec2(1.0, 1.0) * u_texel).rgb;
    vec4 mc = texture(u_tex, v_uv);
    float lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se), lm = luma(mc.rgb);
    float lmin = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float lmax = max(lm, max(max(lnw, lne), max(lsw, lse)));
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * (0.25 / 8.0), 1.0 / 128.0);
    float rcp_min = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcp_min, vec2(-8.0), vec2(8.0)) * u_texel;
    vec3 a = 0.5 * (texture(u_tex, v_uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(u_tex, v_uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(u_tex, v_uv - dir * 0.5).rgb + texture(u_tex, v_uv + dir * 0.5).rgb);
    float lb = luma(b);
    frag_color = vec4((lb < lmin || lb > lmax) ? a : b, mc.a);
}
)";

void make_color_texture(GLuint tex, glm::ivec2 size, bool hdr) {
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, hdr ? GL_RGBA16F : GL_RGBA8, size.x, size.y, 0, GL_RGBA,
                 hdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

} // namespace

GlPost::GlPost(GlDevice& device) : _dev(device) {
    _float_ok = !device.is_mobile() || epoxy_has_gl_extension("GL_EXT_color_buffer_float");
    glGenVertexArrays(1, &_vao);
    for (int sharpen = 0; sharpen < 2; ++sharpen)
        for (int glow = 0; glow < 2; ++glow) {
            std::string d = "#define ADJUST 1\n"; // identity unless the environment adjusts
            if (sharpen) d += "#define SHARPEN 1\n";
            if (glow) d += "#define GLOW 1\n";
            _composite[sharpen][glow] = make("post composite", d.c_str(), k_composite);
        }
    _bright = make("glow bright pass", "", k_bright);
    _blur = make("glow blur", "", k_blur);
    _fxaa = make("fxaa", "", k_fxaa);
}

GlPost::~GlPost() {
    GLuint fbos[] = {_scene_fbo, _msaa_fbo, _glow_fbo[0], _glow_fbo[1], _ldr_fbo};
    glDeleteFramebuffers(5, fbos);
    GLuint texs[] = {_scene_tex, _glow_tex[0], _glow_tex[1], _ldr_tex};
    glDeleteTextures(4, texs);
    GLuint rbs[] = {_scene_depth, _msaa_color, _msaa_depth};
    glDeleteRenderbuffers(3, rbs);
    glDeleteVertexArrays(1, &_vao);
    for (auto& row : _composite)
        for (auto& p : row)
            if (p.id) glDeleteProgram(p.id);
    for (auto* p : {&_bright, &_blur, &_fxaa})
        if (p->id) glDeleteProgram(p->id);
}

GlPost::Program GlPost::make(const char* name, const char* defines, const std::string& fs) {
    Program p;
    p.id = _dev.compile_program(name, _dev.prelude("") + k_vs, _dev.prelude(defines) + fs);
    if (!p.id) return p;
    auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.tex = loc("u_tex");
    p.texel = loc("u_texel");
    p.glow = loc("u_glow");
    p.glow_intensity = loc("u_glow_intensity");
    p.exposure = loc("u_exposure");
    p.bcs = loc("u_bcs");
    p.sharpness = loc("u_sharpness");
    p.dir = loc("u_dir");
    p.threshold = loc("u_threshold");
    p.bloom = loc("u_bloom");
    glUseProgram(p.id);
    glUniform1i(p.tex, 0);
    glUniform1i(p.glow, 1);
    return p;
}

bool GlPost::wanted(const RenderSettings& s, const PostParams& p) {
    return std::fabs(s.render_scale - 1.0f) > 1e-3f || s.msaa > 1 || s.fxaa || p.glow || p.adjust ||
           s.scale_filter == ScaleFilter::Sharpened;
}

void GlPost::ensure(glm::ivec2 out_size, glm::ivec2 scene_size, int msaa, bool fxaa, bool glow) {
    if (scene_size != _scene_size) {
        if (!_scene_fbo) {
            glGenFramebuffers(1, &_scene_fbo);
            glGenTextures(1, &_scene_tex);
            glGenRenderbuffers(1, &_scene_depth);
        }
        make_color_texture(_scene_tex, scene_size, _float_ok);
        glBindRenderbuffer(GL_RENDERBUFFER, _scene_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, scene_size.x, scene_size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, _scene_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _scene_tex, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _scene_depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_error("gl: post scene target incomplete");
        _scene_size = scene_size;
        _msaa = -1; // remake the multisampled buffers at the new size
        _glow_size = {0, 0};
    }
    if (msaa != _msaa) {
        if (msaa > 1) {
            if (!_msaa_fbo) {
                glGenFramebuffers(1, &_msaa_fbo);
                glGenRenderbuffers(1, &_msaa_color);
                glGenRenderbuffers(1, &_msaa_depth);
            }
            GLint max_samples = 1;
            glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
            const int n = std::min(msaa, int(max_samples));
            glBindRenderbuffer(GL_RENDERBUFFER, _msaa_color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, _float_ok ? GL_RGBA16F : GL_RGBA8,
                                             scene_size.x, scene_size.y);
            glBindRenderbuffer(GL_RENDERBUFFER, _msaa_depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH24_STENCIL8, scene_size.x,
                                             scene_size.y);
            glBindFramebuffer(GL_FRAMEBUFFER, _msaa_fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaa_color);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      _msaa_depth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                log_error("gl: MSAA target incomplete");
        }
        _msaa = msaa;
    }
    if (glow) {
        const glm::ivec2 gs = glm::max(scene_size / 2, glm::ivec2(1));
        if (gs != _glow_size) {
            for (int i = 0; i < 2; ++i) {
                if (!_glow_fbo[i]) {
                    glGenFramebuffers(1, &_glow_fbo[i]);
                    glGenTextures(1, &_glow_tex[i]);
                }
                make_color_texture(_glow_tex[i], gs, _float_ok);
                glBindFramebuffer(GL_FRAMEBUFFER, _glow_fbo[i]);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _glow_tex[i], 0);
            }
            _glow_size = gs;
        }
    }
    if (fxaa && (out_size != _out_size || !_has_ldr)) {
        if (!_ldr_fbo) {
            glGenFramebuffers(1, &_ldr_fbo);
            glGenTextures(1, &_ldr_tex);
        }
        make_color_texture(_ldr_tex, out_size, false);
        glBindFramebuffer(GL_FRAMEBUFFER, _ldr_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _ldr_tex, 0);
        _has_ldr = true;
        _out_size = out_size;
    }
}

glm::ivec2 GlPost::begin(glm::ivec2 out_size, const RenderSettings& s, bool glow) {
    const float scale = std::clamp(s.render_scale, 0.25f, 2.0f);
    const glm::ivec2 scene_size = glm::max(glm::ivec2(glm::vec2(out_size) * scale + 0.5f), glm::ivec2(1));
    const int msaa = s.msaa >= 4 ? 4 : (s.msaa >= 2 ? 2 : 0);
    ensure(out_size, scene_size, msaa, s.fxaa, glow);
    _target_size = out_size;
    glBindFramebuffer(GL_FRAMEBUFFER, msaa > 1 ? _msaa_fbo : _scene_fbo);
    glViewport(0, 0, scene_size.x, scene_size.y);
    return scene_size;
}

void GlPost::fullscreen() {
    glBindVertexArray(_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

uint32_t GlPost::end(GLuint out_fbo, const RenderSettings& s, const PostParams& p) {
    uint32_t calls = 0;
    const glm::ivec2 ss = _scene_size;
    if (_msaa > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaa_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _scene_fbo);
        glBlitFramebuffer(0, 0, ss.x, ss.y, 0, 0, ss.x, ss.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    glBindSampler(1, 0);
    const bool glow = p.glow && _bright.id && _blur.id && _glow_size.x > 0;
    if (glow) {
        const glm::vec2 src_texel = 1.0f / glm::vec2(ss), glow_texel = 1.0f / glm::vec2(_glow_size);
        glBindFramebuffer(GL_FRAMEBUFFER, _glow_fbo[0]);
        glViewport(0, 0, _glow_size.x, _glow_size.y);
        glUseProgram(_bright.id);
        glBindTexture(GL_TEXTURE_2D, _scene_tex);
        glUniform2f(_bright.texel, src_texel.x, src_texel.y);
        glUniform1f(_bright.threshold, p.glow_threshold);
        glUniform1f(_bright.bloom, std::clamp(p.glow_bloom, 0.0f, 1.0f));
        glUniform1f(_bright.exposure, p.exposure);
        fullscreen();
        ++calls;
        glUseProgram(_blur.id);
        glUniform2f(_blur.texel, glow_texel.x, glow_texel.y);
        const float w = std::max(p.glow_strength, 0.0f) * 1.5f;
        for (int pass = 0; pass < 2; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, _glow_fbo[1]);
            glBindTexture(GL_TEXTURE_2D, _glow_tex[0]);
            glUniform2f(_blur.dir, w, 0.0f);
            fullscreen();
            glBindFramebuffer(GL_FRAMEBUFFER, _glow_fbo[0]);
            glBindTexture(GL_TEXTURE_2D, _glow_tex[1]);
            glUniform2f(_blur.dir, 0.0f, w);
            fullscreen();
            calls += 2;
        }
    }
    const bool fxaa = s.fxaa && _fxaa.id && _has_ldr;
    const Program& comp = _composite[s.scale_filter == ScaleFilter::Sharpened ? 1 : 0][glow ? 1 : 0];
    glBindFramebuffer(GL_FRAMEBUFFER, fxaa ? _ldr_fbo : out_fbo);
    glViewport(0, 0, _target_size.x, _target_size.y);
    glUseProgram(comp.id);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glow ? _glow_tex[0] : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _scene_tex);
    const GLint filter = s.scale_filter == ScaleFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glUniform2f(comp.texel, 1.0f / float(ss.x), 1.0f / float(ss.y));
    glUniform1f(comp.glow_intensity, p.glow_intensity);
    glUniform1f(comp.exposure, p.exposure);
    glUniform3f(comp.bcs, p.adjust ? p.brightness : 1.0f, p.adjust ? p.contrast : 1.0f,
                p.adjust ? p.saturation : 1.0f);
    glUniform1f(comp.sharpness, s.sharpness);
    fullscreen();
    ++calls;
    if (fxaa) {
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glUseProgram(_fxaa.id);
        glBindTexture(GL_TEXTURE_2D, _ldr_tex);
        glUniform2f(_fxaa.texel, 1.0f / float(_out_size.x), 1.0f / float(_out_size.y));
        fullscreen();
        ++calls;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    return calls;
}

} // namespace engine
