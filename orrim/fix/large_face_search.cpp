// A polygon of more than 64 corners, too large for the dynamic programme
// (its tables grow with n^3 turns): it is turned when a turn from one of its
// first 64 corners passes; else it is cut in two along a diagonal inside it,
// and each side is searched the same way, a side of at most 64 corners whole
// (make_polygon_search). Of the diagonals from 32 corners spread round it
// that halve it or cut a corner off, the one whose two sides lie flattest is
// taken (each side's largest distance from its average plane: the plane
// through its corners' mean across its average normal), between equals the
// one whose sides fold least, then the shorter; with no diagonal among those
// inside it, it is left as it was. It is mended when both sides are.
#include "certain_failures.h"
#include "face_outline.h"
#include "polygon_search.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <limits>
#include <numeric>

namespace stand_in {

namespace {

constexpr int largest_part = 64;
constexpr int turns_tried = 64;
constexpr int corners_weighed = 32;

// The part of a polygon from corner `from` round to corner `to`, both included.
std::vector<int> side_of(const std::vector<int>& part, int from, int to)
{
    std::vector<int> side;
    const int m = int(part.size());
    for (int i = from;; i = (i + 1) % m) {
        side.push_back(part[size_t(i)]);
        if (i == to)
            return side;
    }
}

class LargeFaceSearch : public PolygonSearch {
public:
    LargeFaceSearch(std::vector<Vertex> corners, bool failed_as_is)
        : PolygonSearch(std::move(corners)), turn_failed_(size_t(turns_tried), false)
    {
        turn_failed_[0] = failed_as_is;
        for (int k = 0; k < turns_tried; ++k)
            turn_failed_[size_t(k)] = turn_failed_[size_t(k)] || turn_certainly_fails(corners_, size_t(k));
    }

    void ask(Candidates& candidates) override;
    void take(const std::vector<bool>& passes, size_t first) override;

private:
    std::vector<Vertex> vertices_of(const std::vector<int>& part) const
    {
        std::vector<Vertex> vertices;
        for (int i : part)
            vertices.push_back(corners_[size_t(i)]);
        return vertices;
    }
    // Cuts the part in two, or says there is no diagonal to cut it along.
    bool halve(const std::vector<int>& part, std::vector<int>& first, std::vector<int>& second) const;
    bool cut_in_two();
    void decide_turns(const std::vector<bool>& passes, size_t first);
    void gather();

    std::vector<bool> turn_failed_;
    std::vector<int> asked_turns_;
    std::vector<std::vector<int>> parts_;
    std::vector<std::unique_ptr<PolygonSearch>> searches_;
    std::vector<size_t> asked_from_;  // where each part's questions start among this round's
};

// How a side of a cut lies: the largest distance of its corners from its
// average plane, and that plane's normal.
struct SideShape {
    double flatness;
    Eigen::Vector3d normal;
};

SideShape side_shape(const std::vector<Vertex>& corners, const std::vector<int>& side)
{
    std::vector<Eigen::Vector3d> points;
    for (int i : side)
        points.emplace_back(corners[size_t(i)].x, corners[size_t(i)].y, corners[size_t(i)].z);
    // Newell's normal and the mean, both about the first corner, to keep the digits of a face far out.
    Eigen::Vector3d normal = Eigen::Vector3d::Zero(), mean = Eigen::Vector3d::Zero();
    for (size_t k = 0; k < points.size(); ++k) {
        normal += (points[k] - points[0]).cross(points[(k + 1) % points.size()] - points[0]);
        mean += points[k] - points[0];
    }
    mean /= double(points.size());
    SideShape shape{0, normal};
    if (!(normal.norm() > 0))
        return {HUGE_VAL, normal};
    for (const Eigen::Vector3d& p : points)
        shape.flatness = std::max(shape.flatness, std::fabs((p - points[0] - mean).dot(normal)) / normal.norm());
    return shape;
}

bool LargeFaceSearch::halve(const std::vector<int>& part, std::vector<int>& first, std::vector<int>& second) const
{
    const FaceOutline outline(vertices_of(part));
    const int m = int(part.size());
    if (outline.on_one_line())
        return false;
    bool found = false;
    std::tuple<double, double, double> best;
    const auto weigh = [&](int from, int to) {
        if (!outline.usable(from, to) || (from + 1) % m == to || (to + 1) % m == from)
            return;
        // The second side from the part's own first corner, so that its turns are tried from there.
        std::vector<int> one = side_of(part, std::min(from, to), std::max(from, to));
        std::vector<int> other = side_of(part, std::max(from, to), std::min(from, to));
        std::rotate(other.begin(), std::find(other.begin(), other.end(), part.front()), other.end());
        const SideShape a = side_shape(corners_, one), b = side_shape(corners_, other);
        const double lengths = a.normal.norm() * b.normal.norm();
        const std::tuple<double, double, double> rank{std::max(a.flatness, b.flatness),
                                                      lengths > 0 ? 1 - a.normal.dot(b.normal) / lengths : 2,
                                                      outline.length(from, to)};
        if (!found || rank < best) {
            found = true;
            best = rank;
            first = std::move(one);
            second = std::move(other);
        }
    };
    for (int k = 0; k < m; k += m / corners_weighed) {
        weigh(k, (k + m / 2) % m);
        weigh((k + m - 1) % m, (k + 1) % m);
    }
    return found;
}

bool LargeFaceSearch::cut_in_two()
{
    std::vector<int> whole(corners_.size());
    std::iota(whole.begin(), whole.end(), 0);
    std::vector<int> first, second;
    if (!halve(whole, first, second))
        return false;
    parts_ = {first, second};
    for (const std::vector<int>& part : parts_)
        searches_.push_back(make_polygon_search(vertices_of(part), false));
    return true;
}

void LargeFaceSearch::ask(Candidates& candidates)
{
    asked_turns_.clear();
    asked_from_.clear();
    if (searches_.empty()) {
        for (int k = 0; k < turns_tried; ++k)
            if (!turn_failed_[size_t(k)]) {
                candidates.add_turn(corners_, size_t(k));
                asked_turns_.push_back(k);
            }
        if (!asked_turns_.empty())
            return;
        // Every turn tried certainly fails: on to the parts at once.
        decide_turns({}, 0);
        if (settled())
            return;
    }
    for (const std::unique_ptr<PolygonSearch>& search : searches_) {
        asked_from_.push_back(candidates.size());
        if (!search->settled())
            search->ask(candidates);
    }
    // The parts may have settled without a question.
    gather();
}

void LargeFaceSearch::take(const std::vector<bool>& passes, size_t first)
{
    if (searches_.empty()) {
        decide_turns(passes, first);
        return;
    }
    for (size_t s = 0; s < searches_.size(); ++s)
        if (!searches_[s]->settled())
            searches_[s]->take(passes, first + asked_from_[s] - asked_from_.front());
    gather();
}

// Turned when a turn asked passes; else cut in two, or left as it was.
void LargeFaceSearch::decide_turns(const std::vector<bool>& passes, size_t first)
{
    const int n = int(corners_.size());
    for (size_t q = 0; q < asked_turns_.size(); ++q) {
        if (passes[first + q]) {
            Piece whole;
            for (int i = 0; i < n; ++i)
                whole.push_back((asked_turns_[q] + i) % n);
            settle({whole});
            return;
        }
    }
    if (!cut_in_two()) {
        Unmended why;
        why.cause = Unmended::Cause::no_cut_inside;
        leave(why);
    }
}

// Once every part is settled: their pieces, in the face's corners, or why not.
void LargeFaceSearch::gather()
{
    std::vector<Piece> pieces;
    for (size_t s = 0; s < searches_.size(); ++s) {
        if (!searches_[s]->settled())
            return;
        if (searches_[s]->pieces().empty()) {
            Unmended why;
            why.cause = Unmended::Cause::large_face;
            for (const std::array<int, 3>& triangle : searches_[s]->unmended().failing_triangles)
                why.failing_triangles.push_back(
                    {parts_[s][size_t(triangle[0])], parts_[s][size_t(triangle[1])], parts_[s][size_t(triangle[2])]});
            leave(why);
            return;
        }
        for (const Piece& piece : searches_[s]->pieces()) {
            Piece mapped;
            for (int corner : piece)
                mapped.push_back(parts_[s][size_t(corner)]);
            pieces.push_back(std::move(mapped));
        }
    }
    settle(std::move(pieces));
}

}  // namespace

std::unique_ptr<PolygonSearch> make_large_face_search(std::vector<Vertex> corners, bool failed_as_is)
{
    return std::make_unique<LargeFaceSearch>(std::move(corners), failed_as_is);
}

std::unique_ptr<PolygonSearch> make_polygon_search(std::vector<Vertex> corners, bool failed_as_is)
{
    switch (corners.size()) {
    case 3:
        return make_triangle_search(std::move(corners), failed_as_is);
    case 4:
        return make_quad_search(std::move(corners), failed_as_is);
    default:
        break;
    }
    if (corners.size() <= size_t(largest_part))
        return make_general_search(std::move(corners), failed_as_is);
    return make_large_face_search(std::move(corners), failed_as_is);
}

}  // namespace stand_in
