#include "face_outline.h"

#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>

namespace stand_in {

namespace {

constexpr double pi = 3.14159265358979323846;

// Twice the signed area of the triangle a b c: positive when it turns left.
double turn(const Eigen::Vector2d& a, const Eigen::Vector2d& b, const Eigen::Vector2d& c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

bool on_segment(const Eigen::Vector2d& p, const Eigen::Vector2d& q, const Eigen::Vector2d& r)
{
    return std::min(p.x(), q.x()) <= r.x() && r.x() <= std::max(p.x(), q.x()) && std::min(p.y(), q.y()) <= r.y() &&
           r.y() <= std::max(p.y(), q.y());
}

// Whether segments ab and cd cross, each passing strictly through the other.
bool segments_cross(const Eigen::Vector2d& a, const Eigen::Vector2d& b, const Eigen::Vector2d& c,
                    const Eigen::Vector2d& d)
{
    const double abc = turn(a, b, c), abd = turn(a, b, d), cda = turn(c, d, a), cdb = turn(c, d, b);
    return ((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) && ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0));
}

// Whether segments ab and cd meet, touching included.
bool segments_meet(const Eigen::Vector2d& a, const Eigen::Vector2d& b, const Eigen::Vector2d& c,
                   const Eigen::Vector2d& d)
{
    const double abc = turn(a, b, c), abd = turn(a, b, d), cda = turn(c, d, a), cdb = turn(c, d, b);
    if (((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) && ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0)))
        return true;
    return (abc == 0 && on_segment(a, b, c)) || (abd == 0 && on_segment(a, b, d)) ||
           (cda == 0 && on_segment(c, d, a)) || (cdb == 0 && on_segment(c, d, b));
}

// The average normal (Newell's), taken about the first corner so that a face
// far from the origin keeps its digits.
Eigen::Vector3d average_normal(const std::vector<Eigen::Vector3d>& corners)
{
    Eigen::Vector3d normal = Eigen::Vector3d::Zero();
    const Eigen::Vector3d& origin = corners.front();
    for (size_t i = 0; i < corners.size(); ++i)
        normal += (corners[i] - origin).cross(corners[(i + 1) % corners.size()] - origin);
    return normal;
}

}  // namespace

FaceOutline::FaceOutline(const std::vector<Vertex>& corners)
{
    corners_.reserve(corners.size());
    for (const Vertex& corner : corners)
        corners_.emplace_back(corner.x, corner.y, corner.z);
    const Eigen::Vector3d normal = average_normal(corners_);
    double extent = 0;
    for (const Eigen::Vector3d& corner : corners_)
        extent = std::max(extent, (corner - corners_.front()).norm());
    // No area against the face's size squared, beyond rounding: its corners are on one line.
    on_one_line_ = !(normal.norm() > 1e-12 * extent * extent);
    if (on_one_line_) {
        note_usable_segments();  // its sides only
        return;
    }
    normal_ = normal.normalized();
    // u and v across the normal, so that u x v runs along it.
    const Eigen::Vector3d axis = std::fabs(normal_.x()) < 0.5 ? Eigen::Vector3d::UnitX() : Eigen::Vector3d::UnitY();
    const Eigen::Vector3d u = axis.cross(normal_).normalized();
    const Eigen::Vector3d v = normal_.cross(u);
    seen_.reserve(corners_.size());
    for (const Eigen::Vector3d& corner : corners_)
        seen_.emplace_back((corner - corners_.front()).dot(u), (corner - corners_.front()).dot(v));
    if (size() > most_corners_as_bits)
        return;
    crosses_itself_ = outline_crosses_itself();
    note_usable_segments();
}

void FaceOutline::note_usable_segments()
{
    if (size() > most_corners_as_bits)
        return;
    usable_bits_.assign(corners_.size(), 0);
    for (int i = 0; i < size(); ++i)
        for (int j = i + 1; j < size(); ++j)
            if (usable(i, j)) {
                usable_bits_[size_t(i)] |= std::uint64_t(1) << j;
                usable_bits_[size_t(j)] |= std::uint64_t(1) << i;
            }
}

bool FaceOutline::outline_crosses_itself() const
{
    const int n = size();
    for (int k = 0; k < n; ++k)
        for (int l = k + 2; l < n; ++l) {
            if (k == 0 && l == n - 1)
                continue;  // neighbours
            if (segments_cross(seen_[size_t(k)], seen_[size_t(k + 1)], seen_[size_t(l)], seen_[size_t((l + 1) % n)]))
                return true;
        }
    return false;
}

bool FaceOutline::usable(int i, int j) const
{
    const int n = size();
    if (i == j)
        return false;
    if ((i + 1) % n == j || (j + 1) % n == i)
        return true;
    return !on_one_line_ && runs_inside(i, j);
}

// Whether the diagonal from corner i to corner j leaves corner i inside its
// angle (the interior lies to the left of each side).
bool FaceOutline::starts_inside(int i, int j) const
{
    const int n = size();
    const Eigen::Vector2d& before = seen_[size_t((i + n - 1) % n)];
    const Eigen::Vector2d& at = seen_[size_t(i)];
    const Eigen::Vector2d& after = seen_[size_t((i + 1) % n)];
    const Eigen::Vector2d& to = seen_[size_t(j)];
    if (turn(before, at, after) >= 0)  // a convex corner
        return turn(at, to, before) > 0 && turn(to, at, after) > 0;
    return !(turn(at, to, after) >= 0 && turn(to, at, before) >= 0);
}

bool FaceOutline::runs_inside(int i, int j) const
{
    if (!starts_inside(i, j) || !starts_inside(j, i))
        return false;
    const int n = size();
    const Eigen::Vector2d& a = seen_[size_t(i)];
    const Eigen::Vector2d& b = seen_[size_t(j)];
    for (int k = 0; k < n; ++k) {
        const int l = (k + 1) % n;
        if (k == i || k == j || l == i || l == j)
            continue;
        if (segments_meet(a, b, seen_[size_t(k)], seen_[size_t(l)]))
            return false;
    }
    return true;
}

double FaceOutline::angle(int u, int v, int w) const
{
    const Eigen::Vector3d to_u = corners_[size_t(u)] - corners_[size_t(v)];
    const Eigen::Vector3d to_w = corners_[size_t(w)] - corners_[size_t(v)];
    if (to_u.squaredNorm() == 0 || to_w.squaredNorm() == 0)
        return 0;
    // In single precision: the angle only ranks ways of cutting, to within 1 %.
    const double between = std::atan2(float(to_u.cross(to_w).norm()), float(to_u.dot(to_w)));
    const bool inward = !seen_.empty() && turn(seen_[size_t(u)], seen_[size_t(v)], seen_[size_t(w)]) < 0;
    return inward ? 2 * pi - between : between;
}

FaceOutline::Plane FaceOutline::fitted_plane(const std::vector<int>& which) const
{
    std::vector<Eigen::Vector3d> points;
    points.reserve(which.size());
    for (int i : which)
        points.push_back(corners_[size_t(i)]);
    return facing_the_face(fitted_plane(points.data(), points.size()));
}

FaceOutline::Plane FaceOutline::fitted_plane(std::uint64_t which) const
{
    // Many small sets are fitted one after another: the points stay on the stack.
    Eigen::Vector3d points[most_corners_as_bits];
    size_t count = 0;
    for (std::uint64_t rest = which; rest != 0; rest &= rest - 1)
        points[count++] = corners_[size_t(__builtin_ctzll(rest))];
    return facing_the_face(fitted_plane(points, count));
}

FaceOutline::Plane FaceOutline::facing_the_face(Plane plane) const
{
    if (plane.normal.dot(normal_) < 0)
        plane.normal = -plane.normal;
    return plane;
}

FaceOutline::Plane FaceOutline::fitted_plane(const Eigen::Vector3d* points, size_t count)
{
    Plane plane;
    if (count == 0)
        return plane;
    if (count == 3) {
        // Three points: their own plane, through their mean.
        plane.point = (points[0] + points[1] + points[2]) / 3;
        const Eigen::Vector3d normal = (points[1] - points[0]).cross(points[2] - points[0]);
        if (normal.norm() > 0) {
            plane.normal = normal.normalized();
            return plane;
        }
    }
    // Taken about the first point, so that points far from the origin keep their digits.
    const Eigen::Vector3d& origin = points[0];
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (size_t k = 0; k < count; ++k)
        mean += points[k] - origin;
    mean /= double(count);
    Eigen::Matrix3d scatter = Eigen::Matrix3d::Zero();
    for (size_t k = 0; k < count; ++k) {
        const Eigen::Vector3d offset = points[k] - origin - mean;
        scatter += offset * offset.transpose();
    }
    plane.point = origin + mean;
    // The direction in which the points spread least; the eigenvalues come smallest first.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(scatter);
    plane.normal = solver.eigenvectors().col(0);
    return plane;
}

double FaceOutline::tilt(const Plane& plane) const
{
    return std::atan2(plane.normal.cross(normal_).norm(), std::fabs(plane.normal.dot(normal_)));
}

}  // namespace stand_in
