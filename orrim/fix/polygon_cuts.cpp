#include "polygon_cuts.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace stand_in {

namespace {

using Point3 = FaceOutline::Point3;
using Point2 = FaceOutline::Point2;

Point3 minus(const Point3& a, const Point3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Point3 cross(const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Point3& a, const Point3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double length(const Point3& a)
{
    return std::sqrt(dot(a, a));
}

Piece whole(size_t count)
{
    Piece piece(count);
    for (size_t i = 0; i < count; ++i)
        piece[i] = int(i);
    return piece;
}

// The average normal (Newell's) of the part of the piece from corner first
// to corner last, going round, without building the part; taken about its
// first corner, so that a face far from the origin keeps its digits.
Point3 average_normal(const std::vector<Point3>& corners, const Piece& piece, size_t first, size_t last)
{
    Point3 normal{0, 0, 0};
    const size_t m = piece.size();
    const Point3 origin = corners[size_t(piece[first])];
    for (size_t i = first;; i = (i + 1) % m) {
        const size_t next = i == last ? first : (i + 1) % m;
        const Point3 term = cross(minus(corners[size_t(piece[i])], origin), minus(corners[size_t(piece[next])], origin));
        normal = {normal.x + term.x, normal.y + term.y, normal.z + term.z};
        if (i == last)
            return normal;
    }
}

// Twice the signed area of the triangle a b c: positive when it turns left.
double turn(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Whether segments ab and cd meet, touching included.
bool segments_meet(const Point2& a, const Point2& b, const Point2& c, const Point2& d)
{
    const double abc = turn(a, b, c), abd = turn(a, b, d), cda = turn(c, d, a), cdb = turn(c, d, b);
    if (((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) && ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0)))
        return true;
    auto on_segment = [](const Point2& p, const Point2& q, const Point2& r) {
        return std::min(p.u, q.u) <= r.u && r.u <= std::max(p.u, q.u) && std::min(p.v, q.v) <= r.v &&
               r.v <= std::max(p.v, q.v);
    };
    return (abc == 0 && on_segment(a, b, c)) || (abd == 0 && on_segment(a, b, d)) ||
           (cda == 0 && on_segment(c, d, a)) || (cdb == 0 && on_segment(c, d, b));
}

// Whether the diagonal from corner i to corner j of the piece leaves the
// corner i inside its angle (the interior lies to the left of each edge).
bool starts_inside(const std::vector<Point2>& seen, const Piece& piece, size_t i, size_t j)
{
    const size_t m = piece.size();
    const Point2& before = seen[size_t(piece[(i + m - 1) % m])];
    const Point2& at = seen[size_t(piece[i])];
    const Point2& after = seen[size_t(piece[(i + 1) % m])];
    const Point2& to = seen[size_t(piece[j])];
    if (turn(before, at, after) >= 0)  // a convex corner
        return turn(at, to, before) > 0 && turn(to, at, after) > 0;
    return !(turn(at, to, after) >= 0 && turn(to, at, before) >= 0);
}

bool runs_inside(const std::vector<Point2>& seen, const Piece& piece, size_t i, size_t j)
{
    if (!starts_inside(seen, piece, i, j) || !starts_inside(seen, piece, j, i))
        return false;
    const size_t m = piece.size();
    const Point2& a = seen[size_t(piece[i])];
    const Point2& b = seen[size_t(piece[j])];
    for (size_t k = 0; k < m; ++k) {
        const size_t l = (k + 1) % m;
        if (k == i || k == j || l == i || l == j)
            continue;
        if (segments_meet(a, b, seen[size_t(piece[k])], seen[size_t(piece[l])]))
            return false;
    }
    return true;
}

// The largest distance of the corners of the part from first to last,
// going round, from the plane through their mean along their average
// normal; a triangle is flat.
double fold_within(const std::vector<Point3>& corners, const Piece& piece, size_t first, size_t last,
                   const Point3& normal)
{
    const size_t m = piece.size();
    const size_t count = (last + m - first) % m + 1;
    if (count <= 3)
        return 0;
    const double normal_length = length(normal);
    if (!(normal_length > 0))
        return HUGE_VAL;
    Point3 mean{0, 0, 0};
    for (size_t i = first, k = 0; k < count; i = (i + 1) % m, ++k) {
        const Point3& corner = corners[size_t(piece[i])];
        mean = {mean.x + corner.x, mean.y + corner.y, mean.z + corner.z};
    }
    mean = {mean.x / double(count), mean.y / double(count), mean.z / double(count)};
    double largest = 0;
    for (size_t i = first, k = 0; k < count; i = (i + 1) % m, ++k)
        largest = std::max(largest, std::fabs(dot(minus(corners[size_t(piece[i])], mean), normal)) / normal_length);
    return largest;
}

// One minus the cosine of the angle between the parts' planes.
double fold_between(const Point3& a, const Point3& b)
{
    const double lengths = length(a) * length(b);
    return lengths > 0 ? 1 - dot(a, b) / lengths : 2;
}

// Diagonals worth weighing: every one in a small piece; in a large one, from
// a few corners spread round it, the diagonal that halves it and the one
// that cuts the corner off, so that a face of thousands of corners is cut
// in a few rounds and each cut is weighed in time that grows with it linearly.
constexpr size_t all_diagonals_up_to = 64;
constexpr size_t corners_weighed_in_large_pieces = 32;

}  // namespace

FaceOutline outline_of(const std::vector<Vertex>& corners)
{
    FaceOutline outline;
    outline.corners.reserve(corners.size());
    for (const Vertex& corner : corners)
        outline.corners.push_back({corner.x, corner.y, corner.z});
    const Point3 normal = average_normal(outline.corners, whole(corners.size()), 0, corners.size() - 1);
    double extent = 0;
    for (const Point3& corner : outline.corners)
        extent = std::max(extent, length(minus(corner, outline.corners[0])));
    // No area against the face's size squared, beyond rounding: its corners are on one line.
    outline.on_one_line = !(length(normal) > 1e-12 * extent * extent);
    if (outline.on_one_line)
        return outline;
    // u and v across the normal, so that u x v runs along it.
    const Point3 n = {normal.x / length(normal), normal.y / length(normal), normal.z / length(normal)};
    const Point3 axis = std::fabs(n.x) < 0.5 ? Point3{1, 0, 0} : Point3{0, 1, 0};
    Point3 u = cross(axis, n);
    const double u_length = length(u);
    u = {u.x / u_length, u.y / u_length, u.z / u_length};
    const Point3 v = cross(n, u);
    outline.seen.reserve(corners.size());
    for (const Point3& corner : outline.corners) {
        const Point3 offset = minus(corner, outline.corners[0]);
        outline.seen.push_back({dot(offset, u), dot(offset, v)});
    }
    return outline;
}

std::pair<Piece, Piece> cut_piece(const Piece& piece, const Cut& cut)
{
    Piece first(piece.begin() + long(cut.from), piece.begin() + long(cut.to) + 1);
    // From the piece's own first corner on, so that a part reads as the face did.
    Piece second(piece.begin(), piece.begin() + long(cut.from) + 1);
    second.insert(second.end(), piece.begin() + long(cut.to), piece.end());
    return {first, second};
}

std::optional<Cut> best_cut(const FaceOutline& outline, const Piece& piece)
{
    const size_t m = piece.size();
    if (outline.on_one_line || m < 4)
        return std::nullopt;
    std::optional<Cut> best;
    std::tuple<double, double, double> best_rank;
    auto weigh = [&](size_t i, size_t j) {
        if (!runs_inside(outline.seen, piece, i, j))
            return;
        const Cut cut{std::min(i, j), std::max(i, j)};
        const Point3 first_normal = average_normal(outline.corners, piece, cut.from, cut.to);
        const Point3 second_normal = average_normal(outline.corners, piece, cut.to, cut.from);
        const std::tuple<double, double, double> rank{
            std::max(fold_within(outline.corners, piece, cut.from, cut.to, first_normal),
                     fold_within(outline.corners, piece, cut.to, cut.from, second_normal)),
            fold_between(first_normal, second_normal),
            length(minus(outline.corners[size_t(piece[i])], outline.corners[size_t(piece[j])]))};
        if (!best || rank < best_rank) {
            best = cut;
            best_rank = rank;
        }
    };
    if (m <= all_diagonals_up_to) {
        for (size_t i = 0; i < m; ++i)
            for (size_t j = i + 2; j < m - (i == 0 ? 1 : 0); ++j)
                weigh(i, j);
    } else {
        for (size_t i = 0; i < m; i += m / corners_weighed_in_large_pieces) {
            weigh(i, (i + m / 2) % m);
            weigh((i + m - 1) % m, (i + 1) % m);
        }
    }
    return best;
}

}  // namespace stand_in
