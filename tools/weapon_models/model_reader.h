// Reads a weapon model back: node tree, world transforms and triangles in model space.
// Used by the turntable renderer and by the model contract tests.
#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

namespace weapon_models {

struct ReadTriangle {
    glm::vec3 a, b, c;
    int material; // -1: none
    int node;
};

struct ReadMaterial {
    std::string name;
    glm::vec4 base_color; // linear, as in the file
    glm::vec3 emissive;
    float metallic, roughness;
    bool blend;
};

struct ReadNode {
    std::string name;
    int parent = -1;
    glm::mat4 local{1.0f};
    glm::mat4 world{1.0f};
    bool has_turn_or_scale = false; // rotation, scale or a matrix that is not a pure move
    int mesh = -1;
};

struct ReadModel {
    std::vector<ReadNode> nodes;  // in file order
    std::vector<int> roots;       // of the default scene
    std::vector<int> depth_first; // nodes in depth-first order from the roots
    std::vector<ReadMaterial> materials;
    std::vector<ReadTriangle> triangles;  // every primitive of every mesh node, in model space
    size_t primitives_without_uv = 0;     // primitives missing TEXCOORD_0
    size_t primitives_without_normal = 0; // primitives missing NORMAL
};

// Parses .glb bytes; false with a reason on any failure.
bool read_model(const std::vector<uint8_t>& bytes, ReadModel& out, std::string* error);
// The first node of that name in depth-first order, or -1.
int find_node(const ReadModel& model, const std::string& name);

} // namespace weapon_models
