// Deconflict: removes z-fighting between coplanar box faces of a freshly built level.
//
// A level is hundreds of textured boxes; where two of them have faces in one plane, facing the same
// way, overlapping and drawn with different materials, the renderer flickers between them. run()
// finds every such pair once per load (after the map is built, before batching) and pulls one face
// of each pair SEPARATION behind the other by shortening that box's mesh and shifting it. Only meshes
// change: collision shapes stay exactly as the map made them.
//
// Glossary: a candidate is a visible MeshInstance3D with its own BoxMesh and an instance material
// (the material override); it is solid when its parent is a StaticBody3D, decoration otherwise. A
// face is one of a candidate's six faces; a conflict is a pair of faces to separate.
//
// Static operations only; no state survives a call. Threading: main thread only.
#pragma once

#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace engine {
class MeshInstance3D;
class Node;
} // namespace engine

namespace orvel {

class Deconflict {
public:
    static constexpr double WINDOW = 0.008;        // metres: planes at most this far apart are coplanar
    static constexpr double SEPARATION = 0.012;    // metres: the losing face ends this far behind
    static constexpr double MIN_AREA = 0.004;      // square metres: smaller overlaps are left alone
    static constexpr double MIN_THICKNESS = 0.004; // metres: a box is never made thinner
    static constexpr double BURIED_PROBE = 0.03;   // metres in front of the overlap for the buried test
    static constexpr double INSIDE_MARGIN = 0.001; // metres within each half size to count as inside

    // One face of a candidate box, measured from the box's world transform when collected.
    struct Face {
        engine::MeshInstance3D* mi = nullptr;
        int axis = 0;              // local axis the face is perpendicular to (0 x, 1 y, 2 z)
        glm::dvec3 normal{0};      // outward unit normal in world space
        glm::dvec3 centre{0};      // world position of the face centre
        double dist = 0.0;         // normal . centre
        glm::dvec3 u{0}, v{0};     // the box's unit axes (axis + 1) % 3 and (axis + 2) % 3, world space
        double hu = 0.0, hv = 0.0; // half sizes along u and v
        double volume = 0.0;       // the whole box's volume
        bool solid = false;        // the box sits in a static collision body
    };

    struct Conflict {
        Face a, b;         // a has the smaller or equal dist
        double area = 0.0; // overlap, m^2
        glm::dvec3 at{0};  // world position of the overlap's centre
    };

    // Every conflict below `world`, in the order found; subtrees of `skip` nodes are ignored (null
    // entries too). Changes nothing.
    static std::vector<Conflict> find_conflicts(engine::Node* world,
                                                std::span<engine::Node* const> skip = {});
    // Resolves every conflict of find_conflicts() in order; returns the number of boxes changed.
    static int run(engine::Node* world, std::span<engine::Node* const> skip = {});

    // Plane geometry, exposed for tests.
    using Polygon = std::vector<glm::dvec2>;
    // Whether face `a` is the one to move in the pair (a, b).
    static bool _loses(const Face& a, const Face& b);
    // The overlap area of two faces, measured in a's plane.
    static double _overlap(const Face& a, const Face& b);
    // The world position of the overlap's centre (a's centre when they do not overlap).
    static glm::dvec3 _overlap_centre(const Face& a, const Face& b);
    // A face's four corners in the plane frame (origin, e1, e2).
    static Polygon _quad(const Face& face, const glm::dvec3& origin, const glm::dvec3& e1,
                         const glm::dvec3& e2);
    // Signed shoelace area.
    static double _area(const Polygon& polygon);
    // Intersection of two convex polygons of either winding; empty when they do not overlap.
    static Polygon _clip(const Polygon& subject, const Polygon& clip);

    Deconflict() = delete;
};

} // namespace orvel
