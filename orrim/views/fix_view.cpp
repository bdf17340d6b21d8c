#include "fix_view.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace stand_in {

namespace {

// How many faces the fix wrote in a found face's place.
std::size_t faces_written(const SurfaceFix& fix)
{
    return fix.done == SurfaceFix::Done::split ? std::size_t(fix.pieces) : 1;
}

// A corner whose vertex flattening moved: its number in the face (from 1),
// and where it is now.
struct MovedCornerView {
    int corner;
    std::array<float, 3> to;
};

// The corners flattening (--max-move) moved, by which the pieces of a face
// cut after its corners moved are told apart. (The page reads them, and how
// far each moved, from the report's surfaces[].fix.moved.)
std::vector<MovedCornerView> moved_corners(const SurfaceFix& fix)
{
    std::vector<MovedCornerView> corners;
    for (const MovedCorner& corner : fix.moved)
        corners.push_back({corner.corner, corner.to});
    return corners;
}

std::vector<Vertex> corners_of(const Surface* surface)
{
    std::vector<Vertex> corners;
    for (const List* node = surface->vertices; node != nullptr; node = node->next)
        corners.push_back(*static_cast<const SurfaceVertex*>(node->data)->vertex);
    return corners;
}

bool same_place(const Vertex& a, const Vertex& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The face's corner (from 1) at the vertex's place, or 0 where none is.
int corner_number(const std::vector<Vertex>& face, const Vertex& v)
{
    for (std::size_t i = 0; i < face.size(); ++i) {
        if (same_place(face[i], v))
            return int(i + 1);
    }
    return 0;
}

}  // namespace

bool faces_in_fixed_scene(const std::vector<Surface*>& surfaces, const SceneReport& report,
                          const std::vector<Surface*>& fixed_surfaces,
                          std::vector<std::vector<std::uint32_t>>& faces, std::string& error)
{
    if (!report.fix || report.fix->surfaces.size() != report.found.size()) {
        error = "the fix says nothing of some found faces";
        return false;
    }
    std::unordered_map<const Surface*, std::size_t> found_index;
    for (std::size_t i = 0; i < report.found.size(); ++i)
        found_index.emplace(report.found[i].surface, i);
    faces.assign(report.found.size(), {});
    std::size_t next = 0;
    bool lined_up = true;
    for (const Surface* surface : surfaces) {
        const auto found = found_index.find(surface);
        const SurfaceFix* fix = found == found_index.end() ? nullptr : &report.fix->surfaces.at(found->second);
        const std::size_t written = fix == nullptr ? 1 : faces_written(*fix);
        // What was written whole keeps its corners; pieces are the face's own.
        lined_up = next + written <= fixed_surfaces.size() &&
                   (written > 1 || fixed_surfaces[next]->vertex_count == surface->vertex_count);
        if (!lined_up)
            break;
        for (std::size_t k = 0; fix != nullptr && k < written; ++k)
            faces[found->second].push_back(std::uint32_t(next + k));
        next += written;
    }
    if (!lined_up || next != fixed_surfaces.size()) {
        error = "the fixed model does not hold the scene's faces in their order, each found face in the place of "
                "what the fix wrote for it";
        return false;
    }
    return true;
}

nlohmann::ordered_json fixed_face_json(const Surface* found, const SurfaceFix& fix,
                                       const std::vector<std::uint32_t>& faces,
                                       const std::vector<Surface*>& fixed_surfaces)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Where the face's corners are in the fixed file: where they were, or
    // where flattening moved them.
    std::vector<Vertex> corners = corners_of(found);
    const std::vector<MovedCornerView> moved = moved_corners(fix);
    for (const MovedCornerView& corner : moved) {
        if (corner.corner >= 1 && std::size_t(corner.corner) <= corners.size())
            corners[std::size_t(corner.corner - 1)] = {corner.to[0], corner.to[1], corner.to[2]};
    }
    if (fix.done == SurfaceFix::Done::split) {
        std::vector<std::vector<int>> pieces;
        for (const std::uint32_t face : faces) {
            std::vector<int> piece;
            for (const Vertex& v : corners_of(fixed_surfaces[face]))
                piece.push_back(corner_number(corners, v));
            pieces.push_back(std::move(piece));
        }
        json["pieces"] = pieces;
    } else if (fix.done == SurfaceFix::Done::turned && !faces.empty()) {
        const std::vector<Vertex> turned = corners_of(fixed_surfaces[faces.front()]);
        json["start"] = turned.empty() ? 0 : corner_number(corners, turned.front());
    }
    return json;
}

}  // namespace stand_in
