// The search for the best way to mend one polygon (a found face, or a part
// of a large one), asking the plug-in in rounds: each round it adds its
// questions to the candidates of every face, and takes the verdicts. See
// face_mending.h for what is searched.
#pragma once

#include "plugin_judge.h"

#include <array>
#include <memory>
#include <vector>

namespace stand_in {

// A piece: the polygon's corners it keeps, read from its turn (its first three).
using Piece = std::vector<int>;

// Why a polygon is left as it was.
struct Unmended {
    enum class Cause {
        on_one_line,     // its corners lie on one line
        crosses_itself,  // no turn passes, and its outline crosses itself: no cut
        pieces_fail,     // no turn and no partition passes
        large_face,      // of more than 64 corners: no turn passes, and the parts it was cut into do not
        no_cut_inside,   // of more than 64 corners: no turn passes, and no diagonal weighed runs inside it
    };
    Cause cause = Cause::pieces_fail;
    // Triangles the plug-in fails from every corner that stand in the way.
    std::vector<std::array<int, 3>> failing_triangles;
};

class PolygonSearch {
public:
    explicit PolygonSearch(std::vector<Vertex> corners) : corners_(std::move(corners)) {}
    virtual ~PolygonSearch() = default;

    const std::vector<Vertex>& corners() const { return corners_; }

    // This round's questions, added to the candidates; none once it is settled.
    virtual void ask(Candidates& candidates) = 0;
    // The verdicts on them, from the first of its questions on.
    virtual void take(const std::vector<bool>& passes, size_t first) = 0;

    bool settled() const { return settled_; }
    // Once settled: the pieces in its place (one when turned), or none, with why.
    const std::vector<Piece>& pieces() const { return pieces_; }
    std::vector<Piece> take_pieces() { return std::move(pieces_); }
    const Unmended& unmended() const { return unmended_; }

protected:
    std::vector<Vertex> corners_;

    void settle(std::vector<Piece> pieces)
    {
        pieces_ = std::move(pieces);
        settled_ = true;
    }
    void leave(Unmended why)
    {
        unmended_ = std::move(why);
        settled_ = true;
    }

private:
    bool settled_ = false;
    std::vector<Piece> pieces_;
    Unmended unmended_;
};

// The search fit for the polygon: its corners, in order; failed_as_is when
// the plug-in has failed it read from its first corner (a found face).
std::unique_ptr<PolygonSearch> make_polygon_search(std::vector<Vertex> corners, bool failed_as_is);

// The searches it chooses from. A triangle is only turned; a quad has three
// partitions, weighed one by one (quad_search.cpp); a polygon of up to 64
// corners is searched whole by the dynamic programme (general_search.cpp);
// a larger one is turned, or cut into parts of at most 64 corners that are
// searched each (large_face_search.cpp).
std::unique_ptr<PolygonSearch> make_triangle_search(std::vector<Vertex> corners, bool failed_as_is);
std::unique_ptr<PolygonSearch> make_quad_search(std::vector<Vertex> corners, bool failed_as_is);
std::unique_ptr<PolygonSearch> make_general_search(std::vector<Vertex> corners, bool failed_as_is);
std::unique_ptr<PolygonSearch> make_large_face_search(std::vector<Vertex> corners, bool failed_as_is);

}  // namespace stand_in
