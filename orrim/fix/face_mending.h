// The least change that makes the plug-in pass a found face. A turn first:
// the same polygon read from another corner, one face still. Otherwise the
// best partition along diagonals inside it whose every piece the plug-in
// passes (partition_search.h): the fewest pieces, then the best shapes. What
// nothing mends is left as it was, with the reason (unmended_reasons.h).
//
// Faces are worked on in batches, each batch round by round: a round asks
// the plug-in about every question of every face of the batch together.
#pragma once

#include "fix_summary.h"
#include "plugin_judge.h"
#include "polygon_search.h"

#include <string>
#include <vector>

namespace stand_in {

struct MendedFace {
    SurfaceFix::Done done = SurfaceFix::Done::not_fixed;
    // The faces to write in its place, each from the corner it starts at, in
    // the order of their corners.
    std::vector<Piece> pieces;
    std::string reason;  // when not fixed
};

// The faces to mend, each taken when its batch is searched, so that their
// corners are gathered by the workers rather than all at once before them.
class FacesToMend {
public:
    virtual ~FacesToMend() = default;
    virtual std::size_t size() const = 0;
    virtual std::size_t corner_count(std::size_t face) const = 0;
    // Its corners, in order; asked once for each face, from any worker.
    virtual std::vector<Vertex> take_corners(std::size_t face) = 0;
};

// One for each face (its corners, in order), in order; false with the error
// when the command cannot run.
bool mend_faces(PluginJudge& judge, FacesToMend& faces, std::vector<MendedFace>& mended, std::string& error);
bool mend_faces(PluginJudge& judge, std::vector<std::vector<Vertex>> faces, std::vector<MendedFace>& mended,
                std::string& error);

}  // namespace stand_in
