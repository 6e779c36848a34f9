/*
 * Turns .glb bytes into a node tree, a material list and a flat list of model-space triangles.
 * read_model lets tinygltf parse the bytes, builds local transforms and parent links, then walks
 * the chosen scene so that a parent's world transform is ready before its children's, and only
 * then reads triangles through those transforms. The two accessor readers check positions in the
 * data before copying, and a refused read ends the load with an error. find_node searches the
 * depth-first list the walk leaves behind.
 */
#include "model_reader.h"

#include <cstring>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <tiny_gltf.h>

namespace weapon_models {

namespace {

// Reads element i of a float accessor with `n` components; false when out of range.
bool read_floats(const tinygltf::Model& m, int accessor, size_t i, int n, float* out) {
    if (accessor < 0 || size_t(accessor) >= m.accessors.size()) return false;
    const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || i >= a.count) return false;
    if (a.bufferView < 0 || size_t(a.bufferView) >= m.bufferViews.size()) return false;
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) return false;
    // A zero byteStride means tightly packed elements. For positions (n = 3) that gives 12 bytes,
    // so element 2 starts 24 bytes past the two offsets.
    const size_t stride = v.byteStride ? v.byteStride : size_t(n) * 4;
    const size_t at = v.byteOffset + a.byteOffset + i * stride;
    const auto& data = m.buffers[size_t(v.buffer)].data;
    // The element must end inside both the buffer and its view, or a read could run on into data
    // that belongs to another view.
    if (at + size_t(n) * 4 > data.size() || at + size_t(n) * 4 > v.byteOffset + v.byteLength) return false;
    std::memcpy(out, data.data() + at, size_t(n) * 4);
    return true;
}

// Unlike read_floats, this indexes m.accessors directly, so the caller must have range-checked
// `accessor`; read_model does so before its triangle loop.
bool read_index(const tinygltf::Model& m, int accessor, size_t i, uint32_t& out) {
    const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
    if (i >= a.count || a.bufferView < 0 || size_t(a.bufferView) >= m.bufferViews.size()) return false;
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) return false;
    const auto& data = m.buffers[size_t(v.buffer)].data;
    size_t size = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT  ? 2
                  : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT  ? 4
                  : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ? 1
                                                                             : 0;
    if (!size) return false;
    const size_t at = v.byteOffset + a.byteOffset + i * size;
    if (at + size > data.size()) return false;
    uint32_t value = 0;
    // Only `size` bytes are copied, so the zero set above fills the upper bytes of 8- and 16-bit
    // indices on a little-endian machine.
    std::memcpy(&value, data.data() + at, size);
    out = value;
    return true;
}

} // namespace

bool read_model(const std::vector<uint8_t>& bytes, ReadModel& out, std::string* error) {
    // Clears results of an earlier load. After a failure `out` may still hold whatever was filled
    // in before the error.
    out = ReadModel{};
    tinygltf::Model m;
    tinygltf::TinyGLTF io;
    std::string err, warn;
    if (!io.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), unsigned(bytes.size()))) {
        if (error) *error = "not a loadable glb: " + err;
        return false;
    }
    for (const tinygltf::Material& mat : m.materials) {
        ReadMaterial rm;
        rm.name = mat.name;
        const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
        rm.base_color =
            f.size() == 4 ? glm::vec4(float(f[0]), float(f[1]), float(f[2]), float(f[3])) : glm::vec4(1);
        const auto& e = mat.emissiveFactor;
        rm.emissive = e.size() == 3 ? glm::vec3(float(e[0]), float(e[1]), float(e[2])) : glm::vec3(0);
        rm.metallic = float(mat.pbrMetallicRoughness.metallicFactor);
        rm.roughness = float(mat.pbrMetallicRoughness.roughnessFactor);
        rm.blend = mat.alphaMode == "BLEND";
        out.materials.push_back(rm);
    }
    // Sized in full before the loop because a child's parent link may be written before or after
    // that child's own turn.
    out.nodes.resize(m.nodes.size());
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const tinygltf::Node& n = m.nodes[i];
        ReadNode& rn = out.nodes[i];
        rn.name = n.name;
        rn.mesh = n.mesh;
        if (n.matrix.size() == 16) {
            for (int k = 0; k < 16; ++k) glm::value_ptr(rn.local)[k] = float(n.matrix[size_t(k)]);
            // Compares only the upper 3x3 part, so a matrix that just moves the node leaves the
            // flag false.
            rn.has_turn_or_scale = glm::mat3(rn.local) != glm::mat3(1.0f);
        } else {
            glm::mat4 t(1.0f), r(1.0f), s(1.0f);
            if (n.translation.size() == 3)
                t[3] =
                    glm::vec4(float(n.translation[0]), float(n.translation[1]), float(n.translation[2]), 1);
            if (n.rotation.size() == 4) {
                // glTF stores a quaternion as x, y, z, w while this glm constructor takes w first,
                // hence index 3 in front.
                glm::quat q(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]),
                            float(n.rotation[2]));
                r = glm::mat4_cast(q);
                rn.has_turn_or_scale |= glm::mat3(r) != glm::mat3(1.0f);
            }
            if (n.scale.size() == 3) {
                s = glm::mat4(1.0f);
                s[0][0] = float(n.scale[0]);
                s[1][1] = float(n.scale[1]);
                s[2][2] = float(n.scale[2]);
                rn.has_turn_or_scale |= glm::mat3(s) != glm::mat3(1.0f);
            }
            // Scale applies first, then the turn, then the move, as glTF defines it. Absent parts
            // stay identity.
            rn.local = t * r * s;
        }
        for (int c : n.children) {
            // A parent already set means the node was listed as a child before, in this list or
            // another, which would not be a tree.
            if (c < 0 || size_t(c) >= m.nodes.size() || out.nodes[size_t(c)].parent >= 0) {
                if (error) *error = "bad node tree";
                return false;
            }
            out.nodes[size_t(c)].parent = int(i);
        }
    }
    const int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
    if (size_t(scene) >= m.scenes.size()) {
        if (error) *error = "no scene";
        return false;
    }
    out.roots = m.scenes[size_t(scene)].nodes;
    std::function<void(int, const glm::mat4&, int)> walk = [&](int i, const glm::mat4& parent, int depth) {
        // The parent check still lets a ring of nodes through (0 under 1, 1 under 0); this limit
        // ends the recursion there.
        if (depth > 64) return;
        ReadNode& n = out.nodes[size_t(i)];
        n.world = parent * n.local;
        out.depth_first.push_back(i);
        for (int c : m.nodes[size_t(i)].children) walk(c, n.world, depth + 1);
    };
    for (int r : out.roots) {
        if (r < 0 || size_t(r) >= m.nodes.size()) {
            if (error) *error = "bad scene root";
            return false;
        }
        walk(r, glm::mat4(1.0f), 0);
    }
    for (int i : out.depth_first) {
        const ReadNode& n = out.nodes[size_t(i)];
        // Nodes without a mesh serve only as transforms and add no triangles.
        if (n.mesh < 0 || size_t(n.mesh) >= m.meshes.size()) continue;
        for (const tinygltf::Primitive& p : m.meshes[size_t(n.mesh)].primitives) {
            auto pos = p.attributes.find("POSITION");
            if (pos == p.attributes.end() || p.indices < 0 || size_t(p.indices) >= m.accessors.size()) {
                if (error) *error = "primitive without positions or indices";
                return false;
            }
            out.primitives_without_uv += p.attributes.count("TEXCOORD_0") == 0;
            out.primitives_without_normal += p.attributes.count("NORMAL") == 0;
            const size_t corners = m.accessors[size_t(p.indices)].count;
            // Indices are taken in threes and an incomplete last group is dropped: 8 indices give
            // triangles at k = 0 and 3.
            for (size_t k = 0; k + 2 < corners; k += 3) {
                glm::vec3 v[3];
                for (int j = 0; j < 3; ++j) {
                    uint32_t idx = 0;
                    float f[3];
                    if (!read_index(m, p.indices, k + size_t(j), idx) ||
                        !read_floats(m, pos->second, idx, 3, f)) {
                        if (error) *error = "index or position out of range";
                        return false;
                    }
                    v[j] = glm::vec3(n.world * glm::vec4(f[0], f[1], f[2], 1.0f));
                }
                out.triangles.push_back({v[0], v[1], v[2], p.material, i});
            }
        }
    }
    return true;
}

int find_node(const ReadModel& model, const std::string& name) {
    // Nodes that the scene does not reach are absent from this list, so they are not found even
    // though model.nodes holds them.
    for (int i : model.depth_first)
        if (model.nodes[size_t(i)].name == name) return i;
    return -1;
}

} // namespace weapon_models
