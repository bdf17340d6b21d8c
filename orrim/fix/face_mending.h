// The least change that makes the plug-in pass a found face. A turn first:
// the same polygon read from another corner, one face still. Otherwise a
// split along the diagonal that leaves the flattest pieces, each piece
// turned or cut again until the plug-in passes it. What neither mends is
// left as it was, with the reason.
//
// Every face is worked on at once, round by round: a round asks the plug-in
// about every candidate of every face in one run.
#pragma once

#include "fix_summary.h"
#include "plugin_judge.h"
#include "polygon_cuts.h"

#include <string>
#include <vector>

namespace stand_in {

struct MendedFace {
    SurfaceFix::Done done = SurfaceFix::Done::not_fixed;
    std::vector<Piece> pieces;  // the faces to write in its place, each from the corner it starts at
    std::string reason;         // when not fixed
};

// One for each face, in order; false with the error when the command cannot run.
bool mend_faces(PluginJudge& judge, const std::vector<std::vector<Vertex>>& faces, std::vector<MendedFace>& mended,
                std::string& error);

}  // namespace stand_in
