// The best way to cut a face into pieces the plug-in passes, found over
// every partition along diagonals inside it, from what the plug-in said of
// its corners against its turns' planes (plane_verdicts.h). Of the
// partitions whose every piece passes read from one of its turns (each
// figure compared as piece_shapes.h says):
//
//   1. the fewest pieces;
//   2. the largest smallest angle at a corner of a piece;
//   3. the flattest: the smallest largest distance of a piece's corners from
//      its plane;
//   4. the least folded: the smallest largest tilt of a piece's plane;
//   5. the shortest cuts, then the most pieces read from their first corner.
//
// A dynamic programme over sub-polygons: the corners from i to j (in the
// face's order) closed by the diagonal j-i. The piece that holds that
// diagonal is read from a turn (a, b, c); it holds every corner of the
// turn's plane set between i and a and between c and j (leaving one out
// would only add a piece), and what it leaves out on the way are smaller
// sub-polygons. Each criterion is one pass that keeps those before it within
// their bounds: O(n^2 + sum over turns of k^2) for k corners in a turn's
// plane set, at most n^5 / 6 and far less on real faces.
#pragma once

#include "face_outline.h"
#include "plane_verdicts.h"

#include <vector>

namespace stand_in {

// A piece: the face's corners it keeps, read from its turn (its first three).
using Piece = std::vector<int>;

struct Partition {
    std::vector<Piece> pieces;        // none when no partition passes
    std::vector<int> unjudged_turns;  // turns read as triangles alone whose triangle has no verdict yet
};

struct PartitionSearch {
    Partition best;
    // One that reaches the best smallest angle: until its triangles have
    // verdicts as well, a better angle may yet pass, and change the bounds.
    Partition best_angle;
};

// Takes the triangles of turns without a verdict as passing, and the arc
// corners without a verdict as failing.
PartitionSearch search_partitions(const FaceOutline& outline, const PlaneVerdicts& verdicts);

}  // namespace stand_in
