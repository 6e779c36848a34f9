// ModelBuilder: a small kit that assembles a weapon model from boxes, lathed solids, extruded
// outlines and rings, and writes it as a binary glTF file.
//
// Space: metres, x right, y up, -z ahead (the first-person gun node's axes). Every shape is given in
// model space; the kit stores it relative to the node it belongs to. Nodes carry a translation only
// (no turn, no scale), so a part's geometry in model space is its node's geometry plus the node's
// position.
//
// Output is byte-identical on every run: vertex data is snapped to fixed grids, node positions to
// micrometres, materials and primitives keep their order of first use, and the JSON is written with
// sorted keys.
#pragma once

#include <cstdint>
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace weapon_models {

struct MaterialDesc {
    std::string name;
    uint32_t rgb = 0xffffff; // base colour as 0xRRGGBB, display (sRGB) values
    float metallic = 0.0f;   // 0..1
    float roughness = 0.8f;  // 0..1
    float alpha = 1.0f;      // below 1: blended and drawn from both sides
    uint32_t emissive = 0;   // emitted colour as 0xRRGGBB; 0: none
};

// A closed outline in the side plane: x holds z, y holds y. Either winding.
using Outline = std::vector<glm::vec2>;

class ModelBuilder {
public:
    static constexpr int ROOT = 0;
    // Texture coordinates per metre: the 16-pixel skin palettes repeat every 16 cm, 100 pixels a metre.
    static constexpr float UV_PER_METRE = 6.25f;

    explicit ModelBuilder(std::string root_name);

    // Index of a new material (names are unique within a model).
    int material(const MaterialDesc& desc);
    // A node under `parent` at `position` (model space).
    int node(std::string name, glm::vec3 position, int parent = ROOT);
    glm::vec3 node_position(int node) const;

    // A box of full extents `size` centred on `centre`, turned by `turn` about its centre.
    void box(int node, int mat, glm::vec3 centre, glm::vec3 size, const glm::mat3& turn = glm::mat3(1.0f));
    // A flat rectangle of `size` (along the two other axes, in x, y, z order) facing along `axis`
    // (0 x, 1 y, 2 z) on the side `side` (+1 or -1): slots, ports and stripes laid on a surface.
    void decal(int node, int mat, glm::vec3 centre, int axis, int side, glm::vec2 size);
    // A solid of revolution about the axis from `base` along `axis` (unit): `profile` lists
    // (radius, distance along the axis) pairs in order; a first or last radius above 0 gets a flat cap.
    // `phase_deg` turns the corners about the axis (22.5 on 8 sides puts flats at the sides).
    void lathe(int node, int mat, glm::vec3 base, glm::vec3 axis, const std::vector<glm::vec2>& profile,
               int sides = 12, float phase_deg = 0.0f);
    // A cylinder of radius r from a to b.
    void cylinder(int node, int mat, glm::vec3 a, glm::vec3 b, float r, int sides = 12,
                  float phase_deg = 0.0f);
    // The outline extruded across x from x0 to x1 (a flat plate in the side plane).
    void extrude(int node, int mat, const Outline& outline, float x0, float x1);
    // The outline extruded about the plane x = cx with a half thickness per corner (a bevelled blade:
    // small values make an edge).
    void extrude_bevel(int node, int mat, const Outline& outline, float cx, const std::vector<float>& half);
    // A ring of square section: centre, axis (unit), mean radius R, section half width w.
    void ring(int node, int mat, glm::vec3 centre, glm::vec3 axis, float radius, float w, int segments = 16);

    // The finished model as a .glb byte stream.
    std::vector<uint8_t> encode() const;

private:
    struct Vertex {
        glm::vec3 p, n;
        glm::vec2 uv;
    };
    struct Primitive {
        int material;
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
    };
    struct Node {
        std::string name;
        glm::vec3 position; // model space
        int parent;
        std::vector<Primitive> primitives;
    };

    Primitive& _primitive(int node, int mat);
    // A flat polygon (convex, in order) with one normal.
    void _quad(Primitive& pr, const glm::vec3* corners, int count, glm::vec3 normal, glm::vec3 u_axis,
               glm::vec3 v_axis, glm::vec3 origin);
    void _extrude(int node, int mat, const Outline& outline, float cx, const std::vector<float>& x_lo,
                  const std::vector<float>& x_hi);

    std::vector<Node> _nodes;
    std::vector<MaterialDesc> _materials;
};

// Triangles of a simple polygon (ear clipping), as corner indices, counter-clockwise.
std::vector<uint32_t> triangulate(const Outline& outline);

// Turn about the x axis by `deg` degrees (a positive turn lifts the front, -z, upward).
glm::mat3 turn_x(float deg);
// Same about the y and z axes.
glm::mat3 turn_y(float deg);
glm::mat3 turn_z(float deg);

} // namespace weapon_models
