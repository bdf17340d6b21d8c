// Where a face can be cut: diagonals that run inside the polygon as seen
// along its average normal, so that a concave face is cut correctly, and of
// those the one that leaves the flattest pieces.
//
// "Flattest" only ranks the cuts, so that the plug-in is asked about the
// likeliest pieces first; it decides nothing. Whether a piece passes is the
// plug-in's verdict alone.
#pragma once

#include "orrim_host.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace stand_in {

struct FaceOutline {
    struct Point3 {
        double x, y, z;
    };
    struct Point2 {
        double u, v;
    };
    std::vector<Point3> corners;
    std::vector<Point2> seen;  // along the average normal, turning counter-clockwise
    bool on_one_line = false;  // the average normal vanishes: no plane in any order
};

FaceOutline outline_of(const std::vector<Vertex>& corners);

// A piece is the face's corners it keeps, as indices in the face's order.
using Piece = std::vector<int>;

struct Cut {
    std::size_t from, to;  // positions in the piece, from < to
};

// The piece's two parts on either side of the cut, each in the piece's
// cyclic order: the first from the cut's start, the second from the
// piece's first corner.
std::pair<Piece, Piece> cut_piece(const Piece& piece, const Cut& cut);

// The diagonal inside the piece that leaves the flattest pieces: the
// smaller of the largest distances of a part's corners from its own average
// plane; between equals (two triangles are both flat), the smaller fold
// between the parts' planes, then the shorter diagonal. None when no
// diagonal runs inside (a triangle, or a polygon that crosses itself).
std::optional<Cut> best_cut(const FaceOutline& outline, const Piece& piece);

}  // namespace stand_in
