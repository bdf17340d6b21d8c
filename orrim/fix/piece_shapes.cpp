/*
 * Computes the three figures that rank pieces: the smallest angle at a corner, the largest
 * distance of a corner from a plane, and that plane's tilt. Every side is first checked as usable
 * from its start corner, and one that is not marks the piece with a negative angle and stops the
 * work. Triangles are split into an angle step and a plane step so a search can put off the plane
 * work, and triangle_figures joins the two. plane_set_shape fits a plane to a whole set of corners
 * given as bits.
 */
#include "piece_shapes.h"

#include "plane_verdicts.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <limits>

namespace stand_in {

float triangle_smallest_angle(const FaceOutline& outline, int a, int b, int c)
{
    const int piece[3] = {a, b, c};
    float smallest = std::numeric_limits<float>::infinity();
    // Each pass checks the side piece[k] to piece[k + 1] and takes the angle at piece[k] between
    // the corner before it and the one after; for k = 0 that is the angle at a between c and b.
    for (int k = 0; k < 3; ++k) {
        if ((outline.usable_from(piece[k]) & bit(piece[(k + 1) % 3])) == 0)
            return -1;
        smallest = std::min(smallest, float(outline.angle(piece[(k + 2) % 3], piece[k], piece[(k + 1) % 3])));
    }
    return smallest;
}

void add_triangle_plane_figures(const FaceOutline& outline, int a, int b, int c, PieceFigures& figures)
{
    // Its own plane: its corners lie on it, and their distances are those piece_figures finds, none.
    FaceOutline::Plane plane;
    const Eigen::Vector3d normal = (outline.corner(b) - outline.corner(a)).cross(outline.corner(c) - outline.corner(a));
    // A zero cross product (corners on one line) leaves a zero normal instead of dividing by zero.
    plane.normal = normal.norm() > 0 ? Eigen::Vector3d(normal.normalized()) : Eigen::Vector3d::Zero();
    plane.point = (outline.corner(a) + outline.corner(b) + outline.corner(c)) / 3;
    // The normal is turned to the outline normal's side, so tilts compare like orientations.
    if (plane.normal.dot(outline.normal()) < 0)
        plane.normal = -plane.normal;
    // The max starts from what figures already holds, which triangle_figures sets to zero.
    for (const int v : {a, b, c})
        figures.largest_distance = std::max(figures.largest_distance, float(plane.distance(outline.corner(v))));
    figures.tilt = float(outline.tilt(plane));
}

PieceFigures triangle_figures(const FaceOutline& outline, int a, int b, int c)
{
    PieceFigures figures{triangle_smallest_angle(outline, a, b, c), 0, 0};
    if (figures.smallest_angle >= 0)
        add_triangle_plane_figures(outline, a, b, c, figures);
    return figures;
}

PieceFigures piece_figures(const FaceOutline& outline, const std::vector<int>& piece)
{
    // The angle starts at infinity so the first corner's angle is always taken; the distance
    // starts at zero.
    PieceFigures figures{std::numeric_limits<float>::infinity(), 0, 0};
    const size_t m = piece.size();
    for (size_t k = 0; k < m; ++k) {
        const int at = piece[k], after = piece[(k + 1) % m];
        if ((outline.usable_from(at) & bit(after)) == 0) {
            figures.smallest_angle = -1;
            return figures;
        }
        // (k + m - 1) % m wraps round: for k = 0 in a 4-corner piece the corner before is
        // piece[3].
        figures.smallest_angle = std::min(figures.smallest_angle, float(outline.angle(piece[(k + m - 1) % m], at, after)));
    }
    // The plane is fitted to the piece's own corners, not to its turn's plane set.
    const FaceOutline::Plane plane = outline.fitted_plane(piece);
    for (const int v : piece)
        figures.largest_distance = std::max(figures.largest_distance, float(plane.distance(outline.corner(v))));
    figures.tilt = float(outline.tilt(plane));
    return figures;
}

}  // namespace stand_in

namespace stand_in {

PlaneSetShape plane_set_shape(const FaceOutline& outline, std::uint64_t plane_set)
{
    PlaneSetShape shape;
    shape.plane = outline.fitted_plane(plane_set);
    shape.tilt = outline.tilt(shape.plane);
    return shape;
}

}  // namespace stand_in
