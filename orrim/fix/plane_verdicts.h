// What the plug-in has said of a face's corners against the planes of its
// turns. The plug-in measures a face against the plane through its first
// three corners, each corner on its own: a piece read from the turn (a, b, c)
// passes exactly when the triangle a b c passes and every other corner of
// the piece passes when it follows a b c alone. So the verdicts on a face's
// pieces, of which there are exponentially many, follow from the verdicts on
// its turns' triangles and on the 4-corner candidates (a, b, c, v), of which
// there are at most n^4 / 6, and each of those is the plug-in's.
//
// A turn (a, b, c) is three corners in the face's cyclic order whose sides
// a-b and b-c can be sides of a piece (neighbours, or a diagonal inside it).
// The corners a piece read from it may hold besides them lie after c and
// before a: the turn's arc.
#pragma once

#include "face_outline.h"

#include <cstdint>
#include <vector>

namespace stand_in {

using CornerBits = std::uint64_t;

inline CornerBits bit(int corner)
{
    return CornerBits(1) << corner;
}

struct Turn {
    enum class Triangle : std::uint8_t { unknown, passes, fails };
    std::uint8_t a, b, c;
    Triangle triangle = Triangle::unknown;
    CornerBits on = 0;   // arc corners the plug-in passes with a b c
    CornerBits off = 0;  // arc corners it fails with a b c
};

// A question for the plug-in: the turn's corners, then the given arc corners
// in the face's order; none asks about the triangle alone.
struct PlaneQuery {
    int turn;
    CornerBits corners;
};

class PlaneVerdicts {
public:
    // The turns of a face of at most FaceOutline::most_corners_as_bits corners.
    explicit PlaneVerdicts(const FaceOutline& outline);

    const std::vector<Turn>& turns() const { return turns_; }
    // The turn (a, b, c), or -1 when it is none.
    int turn_index(int a, int b, int c) const;

    // The turn's arc: its corners after c and before a.
    CornerBits arc(const Turn& turn) const;

    // Whether every arc corner of every turn has a verdict.
    bool complete() const;

    // Questions that settle every corner without a verdict yet: for each
    // turn, those that lie within half the tolerance of its plane in orrim's
    // own figures asked together, which costs one candidate when, as
    // expected, they pass; the others one by one. A group that fails is
    // halved and asked again. The figures only group the questions: every
    // verdict is the plug-in's. At most `most` of them, so that what a round
    // holds stays small; the rest come next time.
    std::vector<PlaneQuery> questions(size_t most) const;
    std::vector<PlaneQuery> triangle_question(int turn) const { return {{turn, 0}}; }

    void take(const PlaneQuery& query, bool passes);

private:
    const FaceOutline& outline_;
    std::vector<Turn> turns_;
    std::vector<int> index_;  // by (a * n + b) * n + c
    std::vector<PlaneQuery> failed_groups_;
};

}  // namespace stand_in
