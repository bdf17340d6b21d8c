// --max-move: before any face is turned or cut, the vertices of the found
// faces are moved, each by at most the given distance, so that as many
// found faces as can be become faces the plug-in passes, every corner kept.
//
// The faces are solved together where they share vertices, with the faces
// around them that passed (plane_moves.h). Vertices written at the same
// coordinates are one point and move together, so that no gap opens where a
// file repeats a vertex. Then the plug-in judges, in single precision as
// written: every found face with a moved corner, and every face that passed
// and has one. A found face it still finds is not flattened, and is solved
// no more; a face that passed and fails holds its corners where they were.
// Solved again without them, judged again, until nothing fails: a face that
// passed before passes after.
#pragma once

#include "fix_summary.h"
#include "fixed_text.h"
#include "plugin_judge.h"
#include "scene_report.h"

#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

// What flattening came to for one found face.
struct FaceFlattening {
    bool flattened = false;
    std::vector<MovedCorner> moved;  // its corners whose vertices moved
    double largest_move = 0;
    std::vector<Vertex> corners;     // where its corners are now, when one moved
    std::string why_not;             // when it was not flattened
};

struct Flattening {
    std::vector<FaceFlattening> faces;  // one for each found surface, in order
    std::vector<CoordinateToWrite> coordinates;  // the moved vertices' new coordinates, where they go in the text
    std::size_t vertices_moved = 0;             // v statements written anew
    std::vector<MovedVertex> moved_vertices;    // each of them, in the order of the file
    double largest_move = 0;
    double median_move = 0;
};

// The found faces to_mend names (all, when it is empty) are flattened where
// moves of at most max_move do it; the others' vertices stay where they are.
// text is the scene file's, as it was read. False with the error when the
// command cannot run or the file no longer holds what was read.
bool flatten_found_faces(PluginJudge& judge, std::string_view text, const SceneReport& report,
                         const std::vector<bool>& to_mend, double max_move, Flattening& flattening,
                         std::string& error);

}  // namespace stand_in
