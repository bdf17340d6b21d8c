// What --fix did to each found face, as the page of the fixed model shows
// it: the faces that stand in its place in the fixed file, the pieces it was
// cut into and the cuts between them (by the face's own corner numbers), the
// corner a turned face is now read from. (Its moved corners, with
// --max-move, the page reads from the report.)
#pragma once

#include "fix_summary.h"
#include "host.h"
#include "scene_report.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace stand_in {

// For each found surface of the report (in the report's order), the indices
// into fixed_surfaces of the faces written in its place: the fixed file
// holds the scene file's surfaces in the same order, each found one replaced
// by as many as the summary says (its pieces; one when turned, flattened or
// left). False with the error when the fixed scene does not line up so.
bool faces_in_fixed_scene(const std::vector<Surface*>& surfaces, const SceneReport& report,
                          const std::vector<Surface*>& fixed_surfaces,
                          std::vector<std::vector<std::uint32_t>>& faces, std::string& error);

// One found face's entry in the page's data: for a split face "pieces"
// (each a list of the face's corner numbers, from 1, in the order of the
// fixed scene's faces in its place; the page finds the cuts, the sides of
// pieces that are not the face's); for a turned one "start" (the corner it
// is now read from). A piece's corner is told by its coordinates, where
// flattening left them.
nlohmann::ordered_json fixed_face_json(const Surface* found, const SurfaceFix& fix,
                                       const std::vector<std::uint32_t>& faces,
                                       const std::vector<Surface*>& fixed_surfaces);

}  // namespace stand_in
