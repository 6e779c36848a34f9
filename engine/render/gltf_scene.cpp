// GltfScene loading. Sections:
//   1. container checks (done before the parser sees a byte)
//   2. parsing with tinygltf (no outside files, images decoded later by us)
//   3. accessors, read with every offset checked
//   4. images, textures, materials, meshes, nodes
//   5. load, cache, instantiate
//
// tinygltf 2.7 trusts parts of a .glb it should not: the BIN chunk may end past the file, an image's
// buffer view is read without a range check, and deeply nested JSON is walked recursively. Those are
// closed here before or instead of the parser's own handling.
#include "engine/render/gltf_scene.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <tiny_gltf.h>
#include <unordered_map>

namespace engine {

namespace {

// --- 1. Container -------------------------------------------------------------------------------

uint32_t read_u32(const uint8_t* p) {
    // Puts the bytes together lowest first, so the result does not depend on the host's byte order
    // and `p` need not be aligned. The caller guarantees four readable bytes.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Deepest nesting of arrays and objects in JSON text (strings skipped).
int json_depth(std::span<const uint8_t> text) {
    // Follows brackets in one pass with no recursion, so the scan itself cannot run out of stack.
    // {"a":[1]} gives 2.
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (uint8_t c : text) {
        if (in_string) {
            // An escape covers exactly one character, so \" stays inside the string, while in \\"
            // the second backslash is used up and the quote ends it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The header and chunk table of a .glb; "" when they hold together, else the reason.
std::string check_container(std::span<const uint8_t> b) {
    // The order of these tests matters: each read below relies on an earlier length test. The 20
    // bytes are the 12-byte file header plus the 8-byte header of the first chunk, which the reads
    // up to b[19] need.
    if (b.size() > GltfLimits::MAX_FILE_BYTES) return "file is larger than the model limit";
    if (b.size() < 20) return "too short for a binary glTF header";
    if (std::memcmp(b.data(), "glTF", 4) != 0) return "not a binary glTF file (bad magic)";
    if (read_u32(&b[4]) != 2) return "unsupported binary glTF version";
    // Lengths are widened to 64 bits so that sums such as 20 + json_len cannot wrap around before
    // they are compared.
    const uint64_t length = read_u32(&b[8]);
    // A header length shorter than the data is accepted; the bytes after it are not examined here.
    if (length > b.size()) return "truncated (header length past the end of the file)";
    if (length < 20) return "header length too small";
    const uint64_t json_len = read_u32(&b[12]);
    // The four ASCII letters JSON read as a little-endian number.
    if (read_u32(&b[16]) != 0x4E4F534Au) return "first chunk is not JSON";
    if (json_len == 0 || 20 + json_len > length) return "truncated JSON chunk";
    if (json_len > GltfLimits::MAX_JSON_BYTES) return "JSON chunk larger than the model limit";
    // Must happen before parse_glb(), because the parser recurses once per level and could exhaust
    // the stack on deep nesting.
    if (json_depth(b.subspan(20, size_t(json_len))) > GltfLimits::MAX_JSON_DEPTH)
        return "JSON nested too deeply";
    const uint64_t bin_at = 20 + json_len;
    // The binary chunk is optional, so a file that ends right after its JSON is complete.
    if (bin_at == length) return {};
    // Since 20 is a multiple of four, this tests the JSON length: 101 bytes put the next chunk at
    // 121, which is refused.
    if (bin_at % 4 != 0) return "JSON chunk not padded to four bytes";
    if (bin_at + 8 > length) return "truncated binary chunk header";
    const uint64_t bin_len = read_u32(&b[size_t(bin_at)]);
    if (read_u32(&b[size_t(bin_at + 4)]) != 0x004E4942u) return "second chunk is not binary data";
    if (bin_at + 8 + bin_len > length) return "truncated binary chunk";
    return {};
}

// --- 2. Parsing ---------------------------------------------------------------------------------

// Image bytes stay encoded here: tinygltf would hand us an unchecked buffer-view pointer, so images
// in buffer views are decoded later from checked ranges, and data-URI images keep their bytes.
bool keep_image_bytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
    // An image with a buffer view is left empty here, and GltfBuilder::images() finds its bytes
    // through the view. Returning true keeps the parser going either way.
    if (image->bufferView < 0 && bytes && size > 0) image->image.assign(bytes, bytes + size);
    return true;
}

// Outside references are answered "exists" so that the reader below refuses them with a clear reason.
bool any_file_exists(const std::string&, void*) {
    return true;
}
std::string same_path(const std::string& p, void*) {
    return p;
}
bool no_file_read(std::vector<unsigned char>*, std::string* err, const std::string&, void*) {
    // This text reaches the log: the parser collects it in its error string, which parse_glb()
    // hands back as the reason.
    if (err) *err = "models may not refer to outside files";
    return false;
}
bool no_file_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "not supported";
    return false;
}

// Expects bytes that check_container() has accepted. On failure `why` holds the reason and `model`
// may be partly filled, so the caller must drop it.
bool parse_glb(std::span<const uint8_t> bytes, tinygltf::Model& model, std::string& why) {
    try {
        tinygltf::TinyGLTF io;
        io.SetImageLoader(&keep_image_bytes, nullptr);
        io.SetFsCallbacks({&any_file_exists, &same_path, &no_file_read, &no_file_write, nullptr});
        std::string err, warn;
        if (!io.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), unsigned(bytes.size()), "")) {
            // The parser may end its message with line breaks; they are trimmed so the refusal
            // stays on one log line. Its warnings are not reported.
            why = err.empty() ? "parse failed" : err;
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Exceptions raised while parsing, including failed allocations, end here as an ordinary
        // refusal instead of leaving the loader.
        why = std::string("parse failed: ") + e.what();
    } catch (...) {
        why = "parse failed";
    }
    return false;
}

// --- 3. Accessors -------------------------------------------------------------------------------

int component_bytes(int component_type) {
    // A result of 0 marks a type that is not read, such as double; view_accessor() turns it into a
    // refusal.
    switch (component_type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// Matrix types give 0 and are refused by view_accessor(), so column padding never has to be
// handled.
int type_components(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    default:
        return 0;
    }
}

// A checked view of an accessor's elements.
struct AccessorView {
    const uint8_t* data = nullptr; // nullptr: no buffer view, every element is zero
    size_t count = 0;
    // Bytes from the start of one element to the start of the next, at least the size of one
    // element whenever `data` is set.
    size_t stride = 0;
    int components = 0;
    int component_type = 0;
    bool normalized = false;

    // Component c of element i as a float (integers normalised when the accessor says so).
    float get(size_t i, int c) const {
        // Indices are not checked here. view_accessor() has proved that `count` elements lie
        // inside the buffer, so callers must keep i below `count` and c below `components`.
        if (!data) return 0.0f;
        const uint8_t* p = data + i * stride + size_t(c) * size_t(component_bytes(component_type));
        switch (component_type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            // Copied rather than cast, because file offsets give no promise that the address is
            // aligned for a float.
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? float(*p) / 255.0f : float(*p);
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const float v = float(int8_t(*p));
            // Signed bytes reach one step further below zero than above: -128 / 127 is about
            // -1.008, which the clamp brings back to -1.
            return normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t u;
            std::memcpy(&u, p, 2);
            return normalized ? float(u) / 65535.0f : float(u);
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t s;
            std::memcpy(&s, p, 2);
            return normalized ? std::max(float(s) / 32767.0f, -1.0f) : float(s);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t u;
            std::memcpy(&u, p, 4);
            // A float holds whole numbers exactly only up to 16777216, which is why vertex indices
            // go through get_index() instead.
            return float(u);
        }
        default:
            return 0.0f;
        }
    }
    uint32_t get_index(size_t i) const {
        // With no buffer view every index is 0, matching the all-zero rule of get().
        if (!data) return 0;
        const uint8_t* p = data + i * stride;
        switch (component_type) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return *p;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t u;
            std::memcpy(&u, p, 2);
            return u;
        }
        // Reads four bytes for whatever type is left, so the component type must be checked before
        // the call, as primitive() does.
        default: {
            uint32_t u;
            std::memcpy(&u, p, 4);
            return u;
        }
        }
    }
};

// Byte range [offset, offset + length) inside a buffer of `size` bytes, without overflow.
bool range_inside(uint64_t offset, uint64_t length, uint64_t size) {
    // Comparing with what is left after `offset` avoids the sum, which could wrap. For offset 90,
    // length 20 and size 100 it tests 20 <= 10 and fails. The first test keeps the subtraction
    // from going below zero.
    return offset <= size && length <= size - offset;
}

// Resolves accessor `index` whose type must have one of the given component counts and whose count
// may not pass `max_count`; false with a reason otherwise.
bool view_accessor(const tinygltf::Model& m, int index, std::initializer_list<int> component_counts,
                   size_t max_count, AccessorView& out, std::string& why) {
    if (index < 0 || size_t(index) >= m.accessors.size()) {
        why = "accessor index out of range";
        return false;
    }
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    // The replacement values of a sparse accessor live outside its main view, so reading that view
    // alone would give wrong data; the file is refused.
    if (a.sparse.isSparse) {
        why = "sparse accessors are not supported";
        return false;
    }
    const int comps = type_components(a.type);
    const int csize = component_bytes(a.componentType);
    if (comps == 0 || csize == 0 ||
        std::find(component_counts.begin(), component_counts.end(), comps) == component_counts.end()) {
        why = "accessor has the wrong type";
        return false;
    }
    // An accessor without a buffer view has no bytes to back its count, so this limit is what
    // bounds the arrays callers allocate for it.
    if (a.count > max_count) {
        why = "accessor count past the model limit";
        return false;
    }
    // Reset only after the type and count are accepted. On a later failure `out` is half filled
    // and must not be used.
    out = {};
    out.count = a.count;
    out.components = comps;
    out.component_type = a.componentType;
    out.normalized = a.normalized;
    const size_t elem = size_t(comps) * size_t(csize);
    if (a.bufferView < 0) return true; // all zeros
    if (size_t(a.bufferView) >= m.bufferViews.size()) {
        why = "accessor's buffer view out of range";
        return false;
    }
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) {
        why = "buffer view's buffer out of range";
        return false;
    }
    const std::vector<unsigned char>& buf = m.buffers[size_t(v.buffer)].data;
    if (!range_inside(v.byteOffset, v.byteLength, buf.size())) {
        why = "buffer view past the end of its buffer";
        return false;
    }
    // A stride of 0 means tightly packed: three floats then advance by 12 bytes.
    const size_t stride = v.byteStride ? v.byteStride : elem;
    if (stride < elem) {
        why = "buffer view stride smaller than an element";
        return false;
    }
    if (a.count > 0) {
        // The last element needs only its own bytes, not a whole stride. Three 12-byte elements at
        // stride 16 need 2 x 16 + 12 = 44 bytes, not 48. An empty accessor is skipped, as count -
        // 1 would wrap.
        const uint64_t span = uint64_t(a.count - 1) * stride + elem;
        if (!range_inside(a.byteOffset, span, v.byteLength)) {
            why = "accessor past the end of its buffer view";
            return false;
        }
    }
    out.stride = stride;
    // Points into the model's own buffer, so the view is valid only while the model lives and its
    // buffers are not changed.
    out.data = buf.data() + v.byteOffset + a.byteOffset;
    return true;
}

// --- 4. Building --------------------------------------------------------------------------------

float linear_to_srgb(float x) {
    // The curve is defined for 0..1, so brighter values are cut to 1: a factor of 3.0 ends as
    // plain full intensity.
    x = std::clamp(x, 0.0f, 1.0f);
    // Uses the straight segment near black and the power curve above it; 0.5 becomes about 0.735.
    return x <= 0.0031308f ? x * 12.92f : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

// glTF colour factors are linear, while the Color built here is sRGB-encoded. Alpha is coverage,
// not light, so it is only clamped. Channels that are missing or not finite count as 1, and an
// empty list gives white with the fallback alpha.
Color display_color(const std::vector<double>& f, float fallback_alpha) {
    auto at = [&](size_t i, float def) { return i < f.size() && std::isfinite(f[i]) ? float(f[i]) : def; };
    return {linear_to_srgb(at(0, 1.0f)), linear_to_srgb(at(1, 1.0f)), linear_to_srgb(at(2, 1.0f)),
            std::clamp(at(3, fallback_alpha), 0.0f, 1.0f)};
}

float unit(double v, float def) {
    // Clamps finite values, so 1.7 becomes 1, but NaN and infinity take the default instead of an
    // end of the range.
    return std::isfinite(v) ? std::clamp(float(v), 0.0f, 1.0f) : def;
}

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Names the instance root after its file: "models/tree.v2.glb" gives "tree.v2". Only the last
// extension goes, a leading dot is kept as part of the name, and a path ending in a slash gives
// "Model".
std::string stem_of(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return base.empty() ? std::string("Model") : std::string(base);
}

TextureFilter filter_of(const tinygltf::Sampler* s) {
    if (!s) return TextureFilter::LinearMipmap;
    // The magnification filter decides only when the minification filter is linear with mipmaps or
    // not set; the other minification modes settle the choice alone.
    const bool nearest = s->magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST;
    switch (s->minFilter) {
    case TINYGLTF_TEXTURE_FILTER_NEAREST:
        return TextureFilter::Nearest;
    case TINYGLTF_TEXTURE_FILTER_LINEAR:
        return TextureFilter::Linear;
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST:
    case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR:
        return TextureFilter::NearestMipmap;
    case TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST:
    case TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR:
        return nearest ? TextureFilter::NearestMipmap : TextureFilter::LinearMipmap;
    // Covers a minification filter the file left out. A nearest magnification filter then selects
    // plain Nearest, without mipmaps.
    default:
        return nearest ? TextureFilter::Nearest : TextureFilter::LinearMipmap;
    }
}

} // namespace

// Turns a parsed model into the scene's own objects, one stage after another. Each stage returns
// false with the reason in `why`, leaving `out` half filled, so the caller must discard it then.
// Both the model and the scene are held by reference and have to outlive the builder.
struct GltfBuilder {
    const tinygltf::Model& m;
    GltfScene& out;
    std::string_view origin; // names the file in messages
    std::string why;
    // These totals run over the whole file, so the vertex and index limits bound all primitives
    // together and not each one alone.
    size_t total_vertices = 0;
    size_t total_indices = 0;

    // Returns false so that a stage can record its reason and stop in one statement.
    bool fail(std::string reason) {
        why = std::move(reason);
        return false;
    }

    bool build() {
        if (!m.asset.version.starts_with("2."))
            return fail("glTF version '" + m.asset.version + "' is not 2.x");
        // Nothing here reads an extension: a file that cannot be shown without one is refused.
        if (!m.extensionsRequired.empty())
            return fail("it needs the extension " + m.extensionsRequired.front() +
                        ", which is not supported");
        // The counts are checked before any stage runs, so the work and memory of the loops below
        // are bounded from the start.
        if (m.nodes.size() > GltfLimits::MAX_NODES) return fail("too many nodes");
        if (m.meshes.size() > GltfLimits::MAX_MESHES) return fail("too many meshes");
        if (m.materials.size() > GltfLimits::MAX_MATERIALS) return fail("too many materials");
        if (m.images.size() > GltfLimits::MAX_IMAGES) return fail("too many images");
        if (m.textures.size() > GltfLimits::MAX_MATERIALS) return fail("too many textures");
        // The order is a dependency chain: textures look up images, materials look up textures,
        // meshes look up materials, nodes look up meshes, and scene() needs finished parent links.
        // The first failure stops the rest.
        return images() && textures() && materials() && meshes() && nodes() && scene();
    }

    bool images() {
        for (size_t i = 0; i < m.images.size(); ++i) {
            const tinygltf::Image& gi = m.images[i];
            std::span<const uint8_t> bytes;
            if (gi.bufferView >= 0) {
                if (size_t(gi.bufferView) >= m.bufferViews.size())
                    return fail("image buffer view out of range");
                const tinygltf::BufferView& v = m.bufferViews[size_t(gi.bufferView)];
                if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size())
                    return fail("image buffer out of range");
                const auto& buf = m.buffers[size_t(v.buffer)].data;
                if (!range_inside(v.byteOffset, v.byteLength, buf.size()))
                    return fail("image buffer view past the end of its buffer");
                // Only borrowed from the model's buffer; the bytes are decoded within this
                // iteration.
                bytes = {buf.data() + v.byteOffset, v.byteLength};
            } else {
                bytes = gi.image; // a data URI's bytes (outside files are never read)
            }
            std::shared_ptr<Image> img;
            int w = 0, h = 0;
            // The dimensions are tested before the full decode, so an image past the limit is
            // refused without being unpacked. An unreadable image only costs its textures, but an
            // oversized one refuses the whole file.
            if (!Image::probe(bytes, w, h)) {
                log_warn("glTF {}: image {} cannot be decoded; its textures stay blank", origin, i);
            } else if (w > GltfLimits::MAX_IMAGE_SIDE || h > GltfLimits::MAX_IMAGE_SIDE) {
                return fail("image larger than the model limit");
            } else {
                img = Image::load_from_memory(bytes);
                if (!img) log_warn("glTF {}: image {} cannot be decoded; its textures stay blank", origin, i);
            }
            // Pushed even when null: glTF refers to images by position, and skipping one would
            // shift every later index.
            out._images.push_back(std::move(img));
        }
        return true;
    }

    bool textures() {
        for (const tinygltf::Texture& gt : m.textures) {
            std::shared_ptr<Texture> tex;
            // Stays null when the texture names no sampler, which means default filtering and
            // repeat.
            const tinygltf::Sampler* sampler = nullptr;
            if (gt.sampler >= 0) {
                if (size_t(gt.sampler) >= m.samplers.size()) return fail("texture sampler out of range");
                sampler = &m.samplers[size_t(gt.sampler)];
            }
            if (gt.source >= 0) {
                if (size_t(gt.source) >= out._images.size()) return fail("texture image out of range");
                if (const auto& img = out._images[size_t(gt.source)]) {
                    // One flag serves both axes and comes from wrapS. Anything but clamp-to-edge,
                    // mirrored repeat included, counts as repeat.
                    const bool repeat = !sampler || sampler->wrapS != TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
                    tex = Texture::create(img, filter_of(sampler), repeat);
                }
            }
            // A texture without a source or with an undecoded image becomes a null entry, which
            // keeps the later ones at their file positions.
            out._textures.push_back(std::move(tex));
        }
        return true;
    }

    bool materials() {
        for (const tinygltf::Material& gm : m.materials) {
            auto mat = StandardMaterial3D::create();
            mat->set_name(gm.name);
            const tinygltf::PbrMetallicRoughness& pbr = gm.pbrMetallicRoughness;
            mat->albedo_color = display_color(pbr.baseColorFactor, 1.0f);
            mat->metallic = unit(pbr.metallicFactor, 1.0f);
            mat->roughness = unit(pbr.roughnessFactor, 1.0f);
            if (const int t = pbr.baseColorTexture.index; t >= 0) {
                if (size_t(t) >= out._textures.size()) return fail("material texture out of range");
                // May be null when the image could not be decoded; the material then has only its
                // albedo colour.
                mat->albedo_texture = out._textures[size_t(t)];
            }
            // A factor of all zeros is glTF's default for no glow, so emission is enabled only
            // when a channel is above zero.
            const bool glows = std::any_of(gm.emissiveFactor.begin(), gm.emissiveFactor.end(),
                                           [](double v) { return std::isfinite(v) && v > 0.0; });
            if (glows) {
                std::vector<double> e(gm.emissiveFactor.begin(), gm.emissiveFactor.end());
                // display_color() reads a missing channel as 1. Padding with zeros keeps a short
                // list such as {0.5} from glowing in green and blue.
                e.resize(3, 0.0);
                mat->emission_enabled = true;
                mat->emission = display_color(e, 1.0f);
            }
            // Cut-out materials are blended as well; the alpha cutoff is not read.
            if (gm.alphaMode == "BLEND" || gm.alphaMode == "MASK")
                mat->transparency = Transparency::AlphaBlend;
            mat->cull = gm.doubleSided ? CullMode::Disabled : CullMode::Back;
            out._materials.push_back(std::move(mat));
        }
        return true;
    }

    // Serves only the refusal message in primitive(), so the triangle modes it accepts have no
    // case here.
    static std::string mode_name(int mode) {
        switch (mode) {
        case TINYGLTF_MODE_POINTS:
            return "points";
        case TINYGLTF_MODE_LINE:
            return "lines";
        case TINYGLTF_MODE_LINE_LOOP:
            return "a line loop";
        case TINYGLTF_MODE_LINE_STRIP:
            return "a line strip";
        default:
            return "the unknown primitive mode " + std::to_string(mode);
        }
    }

    // Rewrites the corners of a triangle strip or fan (its indices, or the vertices in order) as
    // the triangle list they draw, keeping each triangle's winding.
    bool to_triangle_list(SurfaceArrays& a, int mode) {
        std::vector<uint32_t> corners = std::move(a.indices);
        // Without indices a strip or fan takes its vertices in order, so the list 0, 1, 2, ... is
        // written out to give both cases the same path.
        if (corners.empty()) {
            corners.resize(a.positions.size());
            for (size_t i = 0; i < corners.size(); ++i) corners[i] = uint32_t(i);
        }
        // Each corner after the second adds one triangle. Fewer than three corners give 0, where
        // the plain subtraction would wrap.
        const size_t triangles = corners.size() < 3 ? 0 : corners.size() - 2;
        // Dividing the remaining room by three avoids multiplying an unchecked count. The running
        // total never passes the limit, so the subtraction cannot wrap. The check comes before
        // reserve(), since a list takes about three times the corners of its strip.
        if (triangles > (GltfLimits::MAX_INDICES - total_indices) / 3)
            return fail("triangles past the model limit");
        a.indices.clear();
        a.indices.reserve(triangles * 3);
        for (size_t t = 0; t < triangles; ++t) {
            if (mode == TINYGLTF_MODE_TRIANGLE_FAN) {
                // Four corners give (1, 2, 0) and (2, 3, 0). Starting at the rim instead of the
                // hub only rotates the three corners, which keeps the winding.
                a.indices.insert(a.indices.end(), {corners[t + 1], corners[t + 2], corners[0]});
            } else if (t % 2 == 0) {
                a.indices.insert(a.indices.end(), {corners[t], corners[t + 1], corners[t + 2]});
            } else {
                // Every second triangle of a strip runs the other way round, so its first two
                // corners are swapped. Corners 0 1 2 3 give (0, 1, 2) and then (2, 1, 3).
                a.indices.insert(a.indices.end(), {corners[t + 1], corners[t], corners[t + 2]});
            }
        }
        return true;
    }

    bool read_vec(const tinygltf::Primitive& p, const char* attr, std::initializer_list<int> comps,
                  size_t count, AccessorView& v, bool& present) {
        auto it = p.attributes.find(attr);
        // A missing attribute is no error: the call succeeds and `present` tells the caller to
        // leave that array empty.
        present = it != p.attributes.end();
        if (!present) return true;
        if (!view_accessor(m, it->second, comps, GltfLimits::MAX_VERTICES, v, why)) return false;
        // The loops in primitive() read one element per position from every attribute, so a
        // shorter accessor would be read past its checked range.
        if (v.count != count) return fail(std::string(attr) + " count differs from POSITION's");
        return true;
    }

    bool primitive(const tinygltf::Primitive& p, ArrayMesh& mesh, size_t mesh_index) {
        // The parser reports -1 when the file gives no mode, and glTF's default is triangles.
        const int mode = p.mode == -1 ? TINYGLTF_MODE_TRIANGLES : p.mode;
        if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
            mode != TINYGLTF_MODE_TRIANGLE_FAN)
            return fail("mesh " + std::to_string(mesh_index) + " has " + mode_name(mode) +
                        ", which cannot be drawn (only triangles, strips and fans)");
        auto pos_it = p.attributes.find("POSITION");
        if (pos_it == p.attributes.end()) return fail("primitive without POSITION");
        AccessorView pos, nrm, uv, col;
        // Passing the room that is left as the limit keeps the running total within MAX_VERTICES,
        // so this subtraction cannot wrap for later primitives.
        if (!view_accessor(m, pos_it->second, {3}, GltfLimits::MAX_VERTICES - total_vertices, pos, why))
            return false;
        total_vertices += pos.count;
        const size_t n = pos.count;
        bool has_n = false, has_uv = false, has_col = false;
        if (!read_vec(p, "NORMAL", {3}, n, nrm, has_n) || !read_vec(p, "TEXCOORD_0", {2}, n, uv, has_uv) ||
            !read_vec(p, "COLOR_0", {3, 4}, n, col, has_col))
            return false;

        SurfaceArrays a;
        a.positions.resize(n);
        for (size_t i = 0; i < n; ++i) {
            // get() converts any component type that is read, so integer positions are accepted
            // like float ones.
            a.positions[i] = {pos.get(i, 0), pos.get(i, 1), pos.get(i, 2)};
            if (!finite(a.positions[i])) return fail("position is not a finite number");
        }
        if (has_n) {
            a.normals.resize(n);
            for (size_t i = 0; i < n; ++i) {
                a.normals[i] = {nrm.get(i, 0), nrm.get(i, 1), nrm.get(i, 2)};
                if (!finite(a.normals[i])) return fail("normal is not a finite number");
            }
        }
        if (has_uv) {
            a.uvs.resize(n);
            for (size_t i = 0; i < n; ++i) {
                a.uvs[i] = {uv.get(i, 0), uv.get(i, 1)};
                if (!std::isfinite(a.uvs[i].x) || !std::isfinite(a.uvs[i].y))
                    return fail("texture coordinate is not a finite number");
            }
        }
        if (has_col) {
            a.colors.resize(n);
            for (size_t i = 0; i < n; ++i) {
                // Colours may have three or four components. Asking a three-component view for a
                // fourth would read into the next element, so alpha is 1 there.
                const float alpha = col.components == 4 ? col.get(i, 3) : 1.0f;
                a.colors[i] = {linear_to_srgb(col.get(i, 0)), linear_to_srgb(col.get(i, 1)),
                               linear_to_srgb(col.get(i, 2)),
                               std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f};
            }
        }
        if (p.indices >= 0) {
            AccessorView idx;
            if (!view_accessor(m, p.indices, {1}, GltfLimits::MAX_INDICES - total_indices, idx, why))
                return false;
            // get_index() would read a signed or float accessor as raw unsigned bits, so only the
            // three unsigned types may reach it.
            if (idx.component_type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                idx.component_type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                idx.component_type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
                return fail("indices are not unsigned integers");
            a.indices.resize(idx.count);
            for (size_t i = 0; i < idx.count; ++i) {
                a.indices[i] = idx.get_index(i);
                // Indices count within this primitive's own vertices, not the mesh's. With no
                // vertices at all, every index is refused.
                if (a.indices[i] >= n) return fail("index past the last vertex");
            }
        }
        if (mode != TINYGLTF_MODE_TRIANGLES) {
            // Runs after the bounds check above: it only rearranges existing corners, so the new
            // list needs no second check.
            if (!to_triangle_list(a, mode)) return false;
            // The primitive is dropped without an error, and the mesh simply has one surface
            // fewer.
            if (a.indices.empty()) return true; // fewer than three corners: nothing to draw
        }
        // Counts the expanded list, not the strip's shorter one. Unindexed triangle lists add
        // nothing here and are bounded by the vertex total.
        total_indices += a.indices.size();
        // A plain list of 7 corners is refused, whereas lists made from strips and fans are
        // multiples of three by construction.
        if (a.corner_count() % 3 != 0) return fail("triangle list whose corners are not a multiple of three");

        std::shared_ptr<StandardMaterial3D> mat;
        // Without a material index `mat` stays null and the surface gets an empty name.
        if (p.material >= 0) {
            if (size_t(p.material) >= out._materials.size()) return fail("primitive material out of range");
            mat = out._materials[size_t(p.material)];
            if (has_col) mat->vertex_color_use_as_albedo = true;
        }
        // Needs the final triangle list, since a flat normal belongs to one triangle; before the
        // strip conversion the corners would not yet form separate triangles.
        if (!has_n && a.corner_count() > 0) generate_flat_normals(a);
        std::string surface_name = mat ? mat->name() : std::string();
        if (!mesh.add_surface(std::move(a), mat, std::move(surface_name)))
            return fail("invalid surface arrays");
        return true;
    }

    bool meshes() {
        size_t primitives = 0;
        for (size_t mi = 0; mi < m.meshes.size(); ++mi) {
            const tinygltf::Mesh& gm = m.meshes[mi];
            // Added before the mesh's primitives are built, so a file over the limit stops before
            // that mesh costs any work.
            primitives += gm.primitives.size();
            if (primitives > GltfLimits::MAX_PRIMITIVES) return fail("too many primitives");
            auto mesh = ArrayMesh::create();
            for (const tinygltf::Primitive& p : gm.primitives)
                if (!primitive(p, *mesh, mi)) return false;
            // Kept even when it ended up with no surfaces, because nodes refer to meshes by
            // position.
            out._meshes.push_back(std::move(mesh));
        }
        return true;
    }

    bool node_transform(const tinygltf::Node& gn, Transform3D& t) {
        // A matrix takes precedence: when one is present, translation, rotation and scale are not
        // looked at.
        if (gn.matrix.size() == 16) {
            glm::mat4 mat(1.0f);
            for (int i = 0; i < 16; ++i) glm::value_ptr(mat)[i] = float(gn.matrix[size_t(i)]); // column-major
            for (int i = 0; i < 16; ++i)
                if (!std::isfinite(glm::value_ptr(mat)[i])) return fail("node matrix is not finite");
            t = Transform3D::from_mat4(mat);
            return true;
        }
        if (!gn.matrix.empty()) return fail("node matrix does not have 16 numbers");
        // Parts the file leaves out keep these neutral values, so a node with none of them gets
        // the identity transform.
        glm::vec3 tr(0.0f), sc(1.0f);
        glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
        if (gn.translation.size() == 3)
            tr = {float(gn.translation[0]), float(gn.translation[1]), float(gn.translation[2])};
        else if (!gn.translation.empty())
            return fail("node translation does not have 3 numbers");
        if (gn.scale.size() == 3)
            sc = {float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2])};
        else if (!gn.scale.empty())
            return fail("node scale does not have 3 numbers");
        if (gn.rotation.size() == 4) {
            // glTF stores a quaternion as x, y, z, w, but this constructor takes w first.
            q = glm::quat(float(gn.rotation[3]), float(gn.rotation[0]), float(gn.rotation[1]),
                          float(gn.rotation[2]));
        } else if (!gn.rotation.empty()) {
            return fail("node rotation does not have 4 numbers");
        }
        if (!finite(tr) || !finite(sc) || !std::isfinite(q.w) || !finite({q.x, q.y, q.z}))
            return fail("node transform is not finite");
        const float ql = glm::length(q);
        // mat3_cast() gives a pure rotation only for unit length, so (0, 0, 0, 2) is brought to
        // (0, 0, 0, 1). A length near zero has no direction to keep and becomes no rotation.
        q = ql > 1e-8f ? q / ql : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::mat3 basis = glm::mat3_cast(q);
        // Scaling the columns equals rotation times scale: a point is scaled along the node's own
        // axes first, then rotated, then moved.
        basis[0] *= sc.x;
        basis[1] *= sc.y;
        basis[2] *= sc.z;
        t = Transform3D(basis, tr);
        return true;
    }

    bool nodes() {
        // All entries must exist before the loop, because a node writes its index into children
        // that may come later in the file.
        out._nodes.resize(m.nodes.size());
        for (size_t i = 0; i < m.nodes.size(); ++i) {
            const tinygltf::Node& gn = m.nodes[i];
            GltfScene::NodeDesc& d = out._nodes[i];
            if (!node_transform(gn, d.transform)) return false;
            if (gn.mesh >= 0) {
                if (size_t(gn.mesh) >= out._meshes.size()) return fail("node mesh out of range");
                d.mesh = out._meshes[size_t(gn.mesh)];
            }
            d.name = gn.name;
            // An unnamed node takes its mesh's name, and "Node" when that is empty too. The mesh
            // index was checked just above, and `out._meshes` has one entry per file mesh.
            if (d.name.empty())
                d.name = gn.mesh >= 0 && !m.meshes[size_t(gn.mesh)].name.empty()
                             ? m.meshes[size_t(gn.mesh)].name
                             : std::string("Node");
            for (int c : gn.children) {
                if (c < 0 || size_t(c) >= m.nodes.size()) return fail("node child out of range");
                // A parent that is already set means a second claim. This also catches a child
                // listed twice by the same node, and the first test catches a node that lists
                // itself.
                if (size_t(c) == i || out._nodes[size_t(c)].parent >= 0) return fail("node has two parents");
                out._nodes[size_t(c)].parent = int(i);
                d.children.push_back(c);
            }
        }
        // Every node has at most one parent now, so nodes that no parentless node reaches sit in (or
        // hang off) a cycle. Depths are checked here for the whole file, which also bounds every
        // walk up the parents later.
        size_t reached = 0;
        std::vector<std::pair<int, int>> stack; // node, depth
        for (size_t i = 0; i < out._nodes.size(); ++i)
            if (out._nodes[i].parent < 0) stack.push_back({int(i), 1});
        // Each node has at most one parent, so it is pushed at most once and the walk ends. If A
        // and B are each other's child, neither is a starting point: 0 of 2 are reached and the
        // file is refused.
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            // Roots count as depth 1. The limit also bounds the recursion of build_node().
            if (depth > GltfLimits::MAX_NODE_DEPTH) return fail("node tree nested too deeply");
            ++reached;
            for (int c : out._nodes[size_t(node)].children) stack.push_back({c, depth + 1});
        }
        if (reached != out._nodes.size()) return fail("node tree has a cycle");
        return true;
    }

    bool scene() {
        // A file that names no default scene gets its first one.
        const int si = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (!m.scenes.empty()) {
            if (size_t(si) >= m.scenes.size()) return fail("default scene out of range");
            for (int r : m.scenes[size_t(si)].nodes) {
                if (r < 0 || size_t(r) >= out._nodes.size()) return fail("scene node out of range");
                // instantiate() builds a whole subtree for each root. A root that also hangs under
                // another node would be built twice, as would one listed twice.
                if (out._nodes[size_t(r)].parent >= 0) return fail("scene root is another node's child");
                if (std::find(out._roots.begin(), out._roots.end(), r) != out._roots.end())
                    return fail("scene lists a root twice");
                out._roots.push_back(r);
            }
        } else {
            // With no scenes in the file, every parentless node becomes a root, so the whole tree
            // is shown.
            for (size_t i = 0; i < out._nodes.size(); ++i)
                if (out._nodes[i].parent < 0) out._roots.push_back(int(i));
        }
        // Bounds of the scene's meshes in the instance root's space.
        bool any = false;
        // A node still to visit, with its transform already carried up to the instance root's
        // space.
        struct Item {
            int node;
            Transform3D xf;
        };
        std::vector<Item> stack;
        for (auto it = out._roots.rbegin(); it != out._roots.rend(); ++it)
            stack.push_back({*it, out._nodes[size_t(*it)].transform});
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            const GltfScene::NodeDesc& d = out._nodes[size_t(item.node)];
            // A mesh without surfaces has no extent, so its box is left out of the bounds.
            if (d.mesh && d.mesh->surface_count() > 0) {
                const Aabb box = d.mesh->aabb().transformed(item.xf);
                // The first box replaces the initial one instead of being merged with it, so a
                // model far from the origin is not stretched back to the default box. Without
                // meshes `_aabb` stays as it was.
                out._aabb = any ? out._aabb.merged(box) : box;
                any = true;
            }
            // Parent times child takes the child's space through the parent's into the root's, the
            // same product model_transform() builds from below.
            for (auto c = d.children.rbegin(); c != d.children.rend(); ++c)
                stack.push_back({*c, item.xf * out._nodes[size_t(*c)].transform});
        }
        return true;
    }
};

// --- 5. Load, cache, instantiate ------------------------------------------------------------------

namespace {

// Keyed by the resolved path and created on first use. The shared pointers keep each scene alive
// until clear_cache(). Access is not locked here, so calls from several threads need a lock
// outside.
std::unordered_map<std::string, std::shared_ptr<GltfScene>>& cache() {
    static std::unordered_map<std::string, std::shared_ptr<GltfScene>> c;
    return c;
}

// Recurses once per tree level, which nodes() has bounded. The file's node index also picks the
// kind: a MeshInstance3D where there is a mesh, a plain Node3D otherwise.
void build_node(const GltfScene& scene, int index, Node3D& parent) {
    const GltfScene::NodeDesc& d = scene.nodes()[size_t(index)];
    std::unique_ptr<Node3D> node;
    if (d.mesh) {
        auto mi = std::make_unique<MeshInstance3D>(d.name);
        // The mesh is shared and not duplicated, so all instances of a scene refer to the same
        // geometry.
        mi->set_mesh(d.mesh);
        node = std::move(mi);
    } else {
        node = std::make_unique<Node3D>(d.name);
    }
    node->set_transform(d.transform);
    Node3D* added = parent.add(std::move(node));
    // If the parent does not take the node there is nothing to attach the children to, and that
    // whole branch is left out.
    if (!added) return;
    for (int c : d.children) build_node(scene, c, *added);
}

} // namespace

std::shared_ptr<GltfScene> GltfScene::load_from_memory(std::span<const uint8_t> bytes,
                                                       std::string_view origin) {
    // The container is checked before the parser gets the bytes. parse_glb() relies on that.
    if (std::string why = check_container(bytes); !why.empty()) {
        log_warn("glTF {}: refused: {}", origin, why);
        return nullptr;
    }
    tinygltf::Model model;
    std::string why;
    if (!parse_glb(bytes, model, why)) {
        log_warn("glTF {}: refused: {}", origin, why);
        return nullptr;
    }
    auto scene = std::make_shared<GltfScene>();
    // instantiate() gives this name to the root node.
    scene->_name = stem_of(origin);
    GltfBuilder b{model, *scene, origin, {}};
    bool ok = false;
    // The builder allocates a great deal; an exception such as a failed allocation becomes a
    // refusal with its text as the reason.
    try {
        ok = b.build();
    } catch (const std::exception& e) {
        b.why = e.what();
    }
    // Returning null frees the half-built scene, so callers only ever get a complete one.
    if (!ok) {
        log_warn("glTF {}: refused: {}", origin, b.why);
        return nullptr;
    }
    return scene;
}

std::shared_ptr<GltfScene> GltfScene::load(std::string_view path) {
    // The resolved path is the cache key, so different spellings that resolve to the same path
    // share one scene.
    const std::string full = resource_path(path);
    if (full.empty()) {
        log_warn("glTF {}: refused: not a relative resource path", path);
        return nullptr;
    }
    // A cached scene is returned without looking at the disk, so a changed file is seen only after
    // clear_cache().
    if (auto it = cache().find(full); it != cache().end()) return it->second;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        log_warn("glTF {}: no such file", path);
        return nullptr;
    }
    const auto size = std::filesystem::file_size(full, ec);
    // Tested before reading, so an oversized file never fills memory. check_container() tests the
    // size again on the bytes actually read.
    if (ec || size > GltfLimits::MAX_FILE_BYTES) {
        log_warn("glTF {}: refused: {}", path,
                 ec ? "cannot read its size" : "file is larger than the model limit");
        return nullptr;
    }
    std::string bytes;
    if (!read_file(full, bytes)) {
        log_warn("glTF {}: cannot be read", path);
        return nullptr;
    }
    auto scene = load_from_memory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, path);
    // Only successes are stored. A refused or unreadable file is tried afresh on the next call,
    // for instance after it has been corrected on disk.
    if (scene) cache()[full] = scene;
    return scene;
}

bool GltfScene::is_cached(std::string_view path) {
    // Asks for the same key as load(), but never loads anything itself.
    const std::string full = resource_path(path);
    return !full.empty() && cache().count(full) > 0;
}

void GltfScene::clear_cache() {
    // Drops only the cache's own references: scenes still held elsewhere stay valid, and a later
    // load() of the same path builds a separate one.
    cache().clear();
}

std::unique_ptr<Node3D> GltfScene::instantiate() const {
    // Each call builds a new tree that the caller owns. Moving or renaming its nodes leaves the
    // scene and other instances alone, while the meshes and their materials are shared.
    auto root = std::make_unique<Node3D>(_name);
    for (int r : _roots) build_node(*this, r, *root);
    return root;
}

int GltfScene::find_node(std::string_view name) const {
    // Walks parents before children in file order and returns the first match. Pushing in reverse
    // makes the first child come off the stack first: A with children B and C is visited as A, B,
    // C. Nodes outside the chosen scene are not found.
    std::vector<int> stack(_roots.rbegin(), _roots.rend());
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const NodeDesc& d = _nodes[size_t(i)];
        if (d.name == name) return i;
        stack.insert(stack.end(), d.children.rbegin(), d.children.rend());
    }
    return -1;
}

Transform3D GltfScene::model_transform(int node) const {
    Transform3D t;
    // Climbs from the node to its root, putting each parent on the left, so the result maps the
    // node's space to the model's. An index out of range gives the identity. The climb ends
    // because nodes() refused cycles.
    for (int i = node; i >= 0 && size_t(i) < _nodes.size(); i = _nodes[size_t(i)].parent)
        t = _nodes[size_t(i)].transform * t;
    return t;
}

std::shared_ptr<StandardMaterial3D> GltfScene::find_material(std::string_view name) const {
    // Names need not be unique in a file; the first match in file order is returned. The material
    // is the shared one, so changing it shows in every instance that uses it.
    for (const auto& mat : _materials)
        if (mat->name() == name) return mat;
    return nullptr;
}

} // namespace engine
