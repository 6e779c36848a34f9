// Deconflict: collecting candidate faces, finding coplanar overlapping pairs, and pulling the
// losing face back.
#include "game/world/deconflict.h"

#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace orvel {

using glm::dvec2;
using glm::dvec3;

namespace {

// A box as a point-in-box test needs it: a world point p maps to the box's own space as inv_basis
// * p + inv_origin, where the box is centred on zero and each coordinate compares directly with
// half.
struct Buried {
    glm::dmat3 inv_basis{1.0};
    dvec3 inv_origin{0.0};
    dvec3 half{0.0};
};

// Both pointers are borrowed from the scene tree, so the nodes and their materials must outlive
// the search.
struct Candidate {
    engine::MeshInstance3D* mi;
    const engine::Material* material;
};

// The material set on the instance itself (its override, else its first surface override).
const engine::Material* instance_material(const engine::MeshInstance3D& mi) {
    if (mi.material_override()) return mi.material_override().get();
    return mi.surface_override_material(0).get();
}

bool skipped(const engine::Node* n, std::span<engine::Node* const> skip) {
    return std::find(skip.begin(), skip.end(), n) != skip.end();
}

// Depth first, each node before its children; a skipped node hides its whole subtree.
void collect(engine::Node* n, std::span<engine::Node* const> skip, std::vector<Candidate>& out) {
    // Only children are examined, so the root passed in is never a candidate itself.
    for (const auto& child : n->children()) {
        engine::Node* c = child.get();
        if (skipped(c, skip)) continue;
        if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(c)) {
            // An absent mesh or one of another type fails the cast. An invisible instance is left
            // out too, but the walk still descends into its children.
            if (mi->is_visible() && dynamic_cast<engine::BoxMesh*>(mi->mesh().get()))
                if (const engine::Material* m = instance_material(*mi)) out.push_back({mi, m});
        }
        collect(c, skip, out);
    }
}

// Positive when b points counter-clockwise of a, zero when they are parallel; the winding and
// inside tests below rest on this sign.
double cross2(const dvec2& a, const dvec2& b) {
    return a.x * b.y - a.y * b.x;
}

// Drops repeated and collinear vertices, which clipping leaves where corners fall on edges; they
// would pull the vertex mean of the overlap away from the true polygon's.
Deconflict::Polygon simplified(const Deconflict::Polygon& in) {
    // For example (0,0), (1,0), (2,0), (2,2), (0,2) has the vertex mean (1, 0.8); without the
    // collinear (1,0) it is (1, 1), the square's centre.
    constexpr double EPS = 1e-9;
    Deconflict::Polygon p;
    for (const dvec2& q : in)
        if (p.empty() || glm::length(q - p.back()) > EPS) p.push_back(q);
    while (p.size() > 1 && glm::length(p.front() - p.back()) <= EPS) p.pop_back();
    bool changed = true;
    while (changed && p.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < p.size(); ++i) {
            const dvec2& prev = p[(i + p.size() - 1) % p.size()];
            const dvec2& next = p[(i + 1) % p.size()];
            if (std::abs(cross2(p[i] - prev, next - p[i])) <= 1e-12) {
                p.erase(p.begin() + long(i));
                changed = true;
                // The erase invalidates prev and next and gives the neighbours new edges, so the
                // scan restarts from the first vertex.
                break;
            }
        }
    }
    // What is left of a mere touch, a point or a segment, becomes empty, so callers need only one
    // test for "no overlap".
    if (p.size() < 3) p.clear();
    return p;
}

} // namespace

// ---- plane geometry ---------------------------------------------------------------------------

double Deconflict::_area(const Polygon& poly) {
    // Positive for counter-clockwise polygons, negative for clockwise ones, and 0 for fewer than
    // three vertices.
    double s = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) s += cross2(poly[i], poly[(i + 1) % poly.size()]);
    return s * 0.5;
}

// Projecting on e1 and e2 drops the offset along the normal, so two planes up to WINDOW apart are
// compared as if they were one. The corners run counter-clockwise in the face's own u and v, but a
// face seen in another face's axes can come out clockwise.
Deconflict::Polygon Deconflict::_quad(const Face& f, const dvec3& origin, const dvec3& e1, const dvec3& e2) {
    static constexpr std::array<dvec2, 4> CORNERS = {dvec2(-1, -1), dvec2(1, -1), dvec2(1, 1), dvec2(-1, 1)};
    Polygon out;
    out.reserve(4);
    for (const dvec2& st : CORNERS) {
        const dvec3 p = f.centre + f.u * (f.hu * st.x) + f.v * (f.hv * st.y) - origin;
        out.emplace_back(glm::dot(p, e1), glm::dot(p, e2));
    }
    return out;
}

// Sutherland-Hodgman against each edge of the clip polygon, turned counter-clockwise first.
Deconflict::Polygon Deconflict::_clip(const Polygon& subject, const Polygon& clip_in) {
    if (subject.size() < 3 || clip_in.size() < 3) return {};
    Polygon clip = clip_in;
    if (_area(clip) < 0.0) std::reverse(clip.begin(), clip.end());
    Polygon out = subject;
    for (size_t e = 0; e < clip.size() && !out.empty(); ++e) {
        const dvec2 c0 = clip[e], c1 = clip[(e + 1) % clip.size()];
        const dvec2 edge = c1 - c0;
        auto side = [&](const dvec2& p) { return cross2(edge, p - c0); }; // >= 0: inside
        // After the move, out is in an unspecified state; the clear makes it a proper empty list
        // for this edge's result.
        Polygon in = std::move(out);
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            const dvec2 p = in[i], q = in[(i + 1) % in.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0.0) out.push_back(p);
            // The signs differ here, so sp - sq cannot be zero. With sp = 1 and sq = -3 the
            // crossing lies a quarter of the way from p to q. When p is exactly on the edge and q
            // outside, p is added twice, and simplified() removes the repeat.
            if ((sp >= 0.0) != (sq >= 0.0)) out.push_back(p + (q - p) * (sp / (sp - sq)));
        }
    }
    return simplified(out);
}

// Both faces are laid out in a's frame with a's centre as the origin. The clipped polygon keeps
// b's winding, which may be clockwise, hence the absolute value.
double Deconflict::_overlap(const Face& a, const Face& b) {
    const Polygon pa = _quad(a, a.centre, a.u, a.v);
    const Polygon pb = _quad(b, a.centre, a.u, a.v);
    return std::abs(_area(_clip(pb, pa)));
}

// Takes the mean of the vertices, which lies inside a convex overlap and is the exact centre when
// that is a rectangle. The result is on a's plane, not b's.
dvec3 Deconflict::_overlap_centre(const Face& a, const Face& b) {
    const Polygon poly = _clip(_quad(b, a.centre, a.u, a.v), _quad(a, a.centre, a.u, a.v));
    if (poly.empty()) return a.centre;
    dvec2 mean(0.0);
    for (const dvec2& p : poly) mean += p;
    mean /= double(poly.size());
    return a.centre + a.u * mean.x + a.v * mean.y;
}

// A solid box gives way to decoration whatever their sizes; between two of a kind the larger
// volume moves, so 2.0 gives way to 0.5. In a pair from find_conflicts() a.dist is never the
// greater, so with equal volumes b moves.
bool Deconflict::_loses(const Face& a, const Face& b) {
    if (a.solid != b.solid) return a.solid;
    if (a.volume != b.volume) return a.volume > b.volume;
    return a.dist > b.dist; // equal volumes: the face farther along the normal
}

// ---- finding and resolving --------------------------------------------------------------------

std::vector<Deconflict::Conflict> Deconflict::find_conflicts(engine::Node* world,
                                                             std::span<engine::Node* const> skip) {
    std::vector<Conflict> out;
    if (!world) return out;
    std::vector<Candidate> cands;
    collect(world, skip, cands);

    std::vector<Buried> buried;
    buried.reserve(cands.size());
    std::vector<std::vector<Face>> groups;
    std::map<std::tuple<int64_t, int64_t, int64_t>, size_t> group_of;
    for (const Candidate& c : cands) {
        const engine::Transform3D& gt = c.mi->global_transform();
        const dvec3 size = dvec3(static_cast<const engine::BoxMesh*>(c.mi->mesh().get())->size());
        const glm::dmat3 basis(gt.basis);
        const glm::dmat3 inv = glm::inverse(basis);
        // Inverse of the whole transform: inv * (p - origin) is written as inv * p plus a
        // constant, computed once per box.
        buried.push_back({inv, -(inv * dvec3(gt.origin)), size * 0.5});

        // Orientation as orthonormal unit axes.
        std::array<dvec3, 3> axes;
        // Gram-Schmidt: each later axis loses its components along the earlier ones, so u, v and
        // the normal are perpendicular unit vectors even if the basis is scaled or skewed.
        axes[0] = glm::normalize(basis[0]);
        axes[1] = glm::normalize(basis[1] - axes[0] * glm::dot(axes[0], basis[1]));
        axes[2] = glm::normalize(basis[2] - axes[0] * glm::dot(axes[0], basis[2]) -
                                 axes[1] * glm::dot(axes[1], basis[2]));
        const dvec3 origin(gt.origin);
        const bool solid = dynamic_cast<engine::StaticBody3D*>(c.mi->parent()) != nullptr;
        for (int axis = 0; axis < 3; ++axis)
            for (double sign : {-1.0, 1.0}) {
                Face f;
                f.mi = c.mi;
                f.axis = axis;
                f.normal = axes[size_t(axis)] * sign;
                f.centre = origin + f.normal * (size[axis] * 0.5);
                f.dist = glm::dot(f.normal, f.centre);
                const int iu = (axis + 1) % 3, iv = (axis + 2) % 3;
                f.u = axes[size_t(iu)];
                f.v = axes[size_t(iv)];
                f.hu = size[iu] * 0.5;
                f.hv = size[iv] * 0.5;
                f.volume = size.x * size.y * size.z;
                f.solid = solid;
                // Rounded to thousandths, 0.70711 becomes 707, so tiny numeric differences between
                // rotated boxes still share a group. Opposite normals get different keys, so faces
                // turned towards each other are never paired.
                const auto key =
                    std::make_tuple(std::llround(f.normal.x * 1000.0), std::llround(f.normal.y * 1000.0),
                                    std::llround(f.normal.z * 1000.0));
                // The map holds indices because groups may reallocate as it grows. Groups stay in
                // order of first appearance, which makes the order of the conflicts follow the
                // tree walk.
                auto [it, added] = group_of.try_emplace(key, groups.size());
                if (added) groups.emplace_back();
                groups[it->second].push_back(f);
            }
    }

    auto material_of = [&](const engine::MeshInstance3D* mi) { return instance_material(*mi); };
    auto hidden = [&](const dvec3& p) {
        for (const Buried& e : buried) {
            const dvec3 l = e.inv_basis * p + e.inv_origin;
            // The comparison is strict and the margin shrinks the box, so a point on a surface
            // counts as outside. A box thinner than twice the margin on some axis hides nothing.
            if (std::abs(l.x) < e.half.x - INSIDE_MARGIN && std::abs(l.y) < e.half.y - INSIDE_MARGIN &&
                std::abs(l.z) < e.half.z - INSIDE_MARGIN)
                return true;
        }
        return false;
    };

    for (auto& faces : groups) {
        // The early break below and the promise that a.dist is at most b.dist both depend on this
        // order. The stable sort keeps faces of equal dist in collection order.
        std::stable_sort(faces.begin(), faces.end(),
                         [](const Face& l, const Face& r) { return l.dist < r.dist; });
        for (size_t i = 0; i < faces.size(); ++i) {
            const Face& a = faces[i];
            const double reach_a = std::hypot(a.hu, a.hv);
            for (size_t j = i + 1; j < faces.size(); ++j) {
                const Face& b = faces[j];
                // With dists 1.000, 1.005 and 1.010, the first face pairs with the second and
                // stops at the third; the second then pairs with the third.
                if (b.dist - a.dist > WINDOW) break;
                if (a.mi == b.mi) continue;
                // Materials are compared by address, so two separate objects with equal settings
                // still count as different.
                if (material_of(a.mi) == material_of(b.mi)) continue;
                // Faces whose bounding circles in the plane are apart cannot overlap: skip the clip.
                const dvec3 d = b.centre - a.centre;
                const double du = glm::dot(d, a.u), dv = glm::dot(d, a.v);
                // Two 1 x 1 faces have a radius of about 0.707 each, so centres more than about
                // 1.414 apart in the plane are passed over.
                const double reach = reach_a + std::hypot(b.hu, b.hv);
                if (du * du + dv * dv > reach * reach) continue;
                const double area = _overlap(a, b);
                if (area < MIN_AREA) continue;
                const dvec3 at = _overlap_centre(a, b);
                // The probe is farther out than WINDOW, so it clears the planes of both faces;
                // what contains it is normally a third box covering the spot, where the overlap
                // cannot be seen.
                if (hidden(at + a.normal * BURIED_PROBE)) continue;
                out.push_back({a, b, area, at});
            }
        }
    }
    return out;
}

int Deconflict::run(engine::Node* world, std::span<engine::Node* const> skip) {
    int fixed = 0;
    // The list is complete before the first box changes. Pulls are worked out from the face
    // centres recorded in it, while size and position are read afresh from the box, so several
    // pulls on one box add up.
    for (const Conflict& c : find_conflicts(world, skip)) {
        const bool a_loses = _loses(c.a, c.b);
        const Face& loser = a_loses ? c.a : c.b;
        const Face& winner = a_loses ? c.b : c.a;
        // Positive when the loser's plane is in front of the winner's. A loser at 1.000 against a
        // winner at 1.005 gives -0.005 and a pull of 0.007, ending at 0.993, which is SEPARATION
        // behind.
        const double ahead = glm::dot(loser.normal, loser.centre) - glm::dot(loser.normal, winner.centre);
        const double pull = ahead + SEPARATION;
        if (!(pull > 0.0)) continue;
        auto* mesh = dynamic_cast<engine::BoxMesh*>(loser.mi->mesh().get());
        if (!mesh) continue;
        glm::vec3 size = mesh->size();
        // The conflict is then left as it is; the winner is not moved instead. A box 0.010 thick
        // with a pull of 0.007 would keep 0.003 and so stays untouched.
        if (double(size[loser.axis]) - pull < MIN_THICKNESS) continue;
        size[loser.axis] = float(double(size[loser.axis]) - pull);
        // This writes to the mesh object itself, so every instance sharing that mesh would change
        // size with it.
        mesh->set_size(size);
        // Resizing takes half the pull off each end, and moving back by the other half returns the
        // far face to its place. A box from -0.5 to 0.5 pulled by 0.012 shrinks to ±0.494, then
        // shifts by 0.006 to span -0.5 to 0.488.
        const dvec3 moved = dvec3(loser.mi->global_position()) - loser.normal * (pull * 0.5);
        loser.mi->set_global_position(glm::vec3(moved));
        ++fixed;
    }
    return fixed;
}

} // namespace orvel
