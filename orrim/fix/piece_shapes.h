// The figures that rank ways of cutting a face, and how they compare. They
// only rank what the plug-in passes; they decide nothing about passing.
#pragma once

#include "face_outline.h"

#include <cstdint>
#include <vector>

namespace stand_in {

// A piece's figures, kept in single precision (the search keeps tables of
// them): the smallest angle at its corners; the largest distance of a corner
// from its own plane (the plane fitted to its corners); that plane's tilt
// from the face's average plane. A negative smallest angle: a side of it
// does not run inside the face, so it is no piece.
struct PieceFigures {
    float smallest_angle;
    float largest_distance;
    float tilt;
};

// The piece's corners in the face's order; a face of at most
// FaceOutline::most_corners_as_bits corners.
PieceFigures piece_figures(const FaceOutline& outline, const std::vector<int>& piece);
// The same for the triangle a b c, in the face's order.
PieceFigures triangle_figures(const FaceOutline& outline, int a, int b, int c);
// Its figures in two parts, the same as triangle_figures gives, for a search
// that needs the distance and tilt only when the angles leave a choice open:
// the smallest angle (negative when it is no piece), and, for a piece, the
// largest distance and the tilt added to figures that hold zero for them.
float triangle_smallest_angle(const FaceOutline& outline, int a, int b, int c);
void add_triangle_plane_figures(const FaceOutline& outline, int a, int b, int c, PieceFigures& figures);

// A turn's plane set (its corners and those the plug-in passes with them):
// how far each of its corners lies from the plane fitted to it, and that
// plane's tilt. A piece read from the turn is measured against this plane,
// which for a piece that holds the whole set is its own.
struct PlaneSetShape {
    FaceOutline::Plane plane;
    double tilt = 0;
    double distance(const FaceOutline& outline, int corner) const { return plane.distance(outline.corner(corner)); }
};
PlaneSetShape plane_set_shape(const FaceOutline& outline, std::uint64_t plane_set);

// Of two smallest angles within this fraction of the larger, either is as
// good; so of two tilts. Two distances from a piece's plane closer than a
// thousandth of the plug-in's tolerance are as good.
constexpr double angle_margin = 0.01;
constexpr double tilt_margin = 0.01;
constexpr double distance_margin = 0.00001 / 1000;

inline double least_angle_allowed(double best)
{
    return best * (1 - angle_margin);
}
inline double most_distance_allowed(double best)
{
    return best + distance_margin;
}
inline double most_tilt_allowed(double best)
{
    return best * (1 + tilt_margin) + 1e-12;
}

}  // namespace stand_in
