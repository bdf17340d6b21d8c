/*
 * Explains in words why a polygon was left unmended. Three causes have a fixed sentence. For the
 * others, the failing triangle with the largest estimated rounding error is picked, and the text
 * says whether distance from the origin or side length produced that error. Both estimates come
 * from single-precision steps and are compared with half the tolerance.
 */
#include "unmended_reasons.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace stand_in {

namespace {

// The tolerance the reasons quote as 0.00001; each check below compares an error with half of it.
constexpr double tolerance = 0.00001;

// The step between single-precision numbers at x.
double single_step(double x)
{
    const float f = float(std::fabs(x));
    // The gap up to the next float above |x|, taken in double so that it stays exact. At 100 it is
    // 2^-17, about 7.6e-6.
    return double(std::nextafter(f, HUGE_VALF)) - double(f);
}

// A small figure in decimals, to two significant digits: 0.000015.
std::string figure(double value)
{
    char text[48];
    // Two significant digits: 0.0000153 has floor(log10) = -5, so 6 decimals give "0.000015"; 0.5
    // gives "0.50". Zero or negative values get 1 decimal. The cap of 20 keeps the text inside its
    // buffer.
    const int digits = value > 0 ? std::max(0, 1 - int(std::floor(std::log10(value)))) : 1;
    std::snprintf(text, sizeof text, "%.*f", std::min(digits, 20), value);
    return text;
}

std::string fixed_figure(double value)
{
    char text[32];
    // Values of 10 or more print whole; smaller ones print to two significant digits, 3.14159 as
    // "3.1".
    std::snprintf(text, sizeof text, value >= 10 ? "%.0f" : "%.2g", value);
    return text;
}

// What rounds a triangle's own corners off the plane the plug-in computes
// for it. Its normal is worked out in double precision from single-precision
// corners and rounded once, so it is good to a step in 2^24 whatever the
// triangle's shape: its tilt carries that across the triangle (size). Each
// corner's distance along it, and the plane's constant, are rounded to single
// precision at the size of the plane's distance from the origin (far).
struct TriangleError {
    bool on_one_line = false;  // no normal at all
    double far = 0;
    double size = 0;
    double plane_distance = 0;
    double farthest_corner = 0;
    double longest_side = 0;
};

TriangleError triangle_error(const std::vector<Vertex>& corners, const std::array<int, 3>& triangle)
{
    Eigen::Vector3d p[3];
    for (int k = 0; k < 3; ++k) {
        const Vertex& v = corners[size_t(triangle[size_t(k)])];
        p[k] = Eigen::Vector3d(v.x, v.y, v.z);
    }
    TriangleError error;
    for (int k = 0; k < 3; ++k) {
        error.longest_side = std::max(error.longest_side, (p[(k + 1) % 3] - p[k]).norm());
        error.farthest_corner = std::max(error.farthest_corner, p[k].norm());
    }
    const Eigen::Vector3d normal = (p[1] - p[0]).cross(p[2] - p[0]);
    // A zero or NaN cross product counts as no normal, and the other figures stay 0.
    error.on_one_line = !(normal.norm() > 0);
    if (error.on_one_line)
        return error;
    error.plane_distance = std::fabs(normal.normalized().dot(p[0]));
    // At a plane distance of 64 to 128 the step is 2^-17, about 7.6e-6, which passes half the
    // tolerance; from 32 to 64 it is 3.8e-6, which does not.
    error.far = single_step(error.plane_distance);
    // single_step(1) is 2^-23, so this is about 1.03e-7 times the longest side: half the tolerance
    // is reached once a side is about 48.5 units long.
    error.size = single_step(1) / 2 * std::sqrt(3.0) * error.longest_side;
    return error;
}

std::string triangle_cause(const TriangleError& error)
{
    if (error.on_one_line)
        return "its corners lie on one line";
    // When both errors reach half the tolerance, the larger one is named, and distance from the
    // origin wins a tie.
    if (error.far >= error.size && error.far >= tolerance / 2)
        return "its plane lies " + fixed_figure(error.plane_distance) + " units from the origin (its corners up to " +
               fixed_figure(error.farthest_corner) + "), where single precision steps by " + figure(error.far) +
               ", and the plug-in rounds each corner's distance to it there, against a tolerance of 0.00001";
    if (error.size >= tolerance / 2)
        return "its sides run up to " + fixed_figure(error.longest_side) +
               " units, and the plug-in's normal, rounded to single precision, tilts it across them by up to " +
               figure(error.size) + ", against a tolerance of 0.00001";
    return "the plug-in's single-precision plane misses one of its corners by more than the tolerance";
}

std::string corner_list(const std::array<int, 3>& triangle)
{
    // Corners are numbered from 1 in the text.
    return std::to_string(triangle[0] + 1) + ", " + std::to_string(triangle[1] + 1) + " and " +
           std::to_string(triangle[2] + 1);
}

// The failing triangle whose error is the plainest.
const std::array<int, 3>* plainest(const std::vector<std::array<int, 3>>& triangles, const std::vector<Vertex>& corners)
{
    const std::array<int, 3>* chosen = nullptr;
    double largest = -1;
    for (const std::array<int, 3>& triangle : triangles) {
        const TriangleError error = triangle_error(corners, triangle);
        // A triangle with no normal ranks at 1.0. Because the comparison is strict, the first of
        // equal sizes is kept. An empty list gives null.
        const double size = error.on_one_line ? 1.0 : std::max(error.far, error.size);
        if (size > largest) {
            largest = size;
            chosen = &triangle;
        }
    }
    return chosen;
}

}  // namespace

std::string unmended_reason(const Unmended& why, const std::vector<Vertex>& corners)
{
    switch (why.cause) {
    case Unmended::Cause::on_one_line:
        return "its corners lie on one line: there is no plane in any order";
    case Unmended::Cause::crosses_itself:
        return "no turn passes, and seen along its average normal its outline crosses itself: no cut that stays "
               "inside it passes";
    case Unmended::Cause::no_cut_inside:
        return "no turn passes, and of the diagonals weighed for a face of more than 64 corners none runs inside it";
    case Unmended::Cause::large_face:
    case Unmended::Cause::pieces_fail:
        break;
    }
    const std::array<int, 3>* triangle = plainest(why.failing_triangles, corners);
    // A triangle's reason is chosen by its corner count alone, whichever of the two causes led
    // here.
    if (corners.size() == 3)
        return "a triangle that the plug-in fails from every corner: " +
               (triangle != nullptr ? triangle_cause(triangle_error(corners, *triangle)) : std::string("no turn passes"));
    const std::string searched = why.cause == Unmended::Cause::large_face
                                     ? "no turn passes, and a part it was cut into (a face of more than 64 corners is "
                                       "searched in parts) has no partition that passes"
                                     : "no turn passes, and no partition along diagonals inside it does";
    // Without a failing triangle, a large face's reason is the bare search text.
    if (triangle == nullptr && why.cause == Unmended::Cause::large_face)
        return searched;
    if (triangle == nullptr)
        return "no turn passes, and it cannot be cut: seen along its average normal its outline touches or crosses "
               "itself, and no diagonals inside it part it into pieces";
    return searched + ": each has a piece the plug-in fails from every corner, such as the triangle of its corners " +
           corner_list(*triangle) + ": " + triangle_cause(triangle_error(corners, *triangle));
}

}  // namespace stand_in
