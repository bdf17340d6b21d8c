/*
 * Decides, without asking the plug-in, that a candidate polygon certainly fails. CertainPlane
 * takes the plane of the candidate's first three corners, and turn_certainly_fails tests each
 * further corner against it, using the tolerance plus a rounding margin. A plane built while
 * skipping is off, or from an ill-conditioned turn, answers false for every corner, which leaves
 * the question to the plug-in.
 */
#include "certain_failures.h"

#include <Eigen/Geometry>

#include <atomic>
#include <cmath>

namespace stand_in {

namespace {

// The plug-in's tolerance: the double nearest to 0.00001.
constexpr double tolerance = 0.00001;

// See certain_failures.h for how these come about.
constexpr double least_sine = 0x1p-20;
constexpr double shortest_normal = 0x1p-100;
constexpr double direction_margin = 0x1p-20;
constexpr double rounding_margin = 0x1p-23;
constexpr double subnormal_margin = 0x1p-140;

std::atomic<bool> skipping{true};

}  // namespace

CertainPlane::CertainPlane(const Eigen::Vector3d& a, const Eigen::Vector3d& b, const Eigen::Vector3d& c)
    : origin_(a), origin_norm_(a.norm())
{
    const Eigen::Vector3d first = b - a, second = c - a;
    const Eigen::Vector3d normal = first.cross(second);
    const double length = normal.norm();
    // The length of first x second is |first| |second| times the sine of the angle at a, so the
    // last test asks for a sine of at least 2^-20; a NaN length fails every comparison.
    well_conditioned_ = skipping.load(std::memory_order_relaxed) && std::isfinite(length) &&
                        length >= shortest_normal && length >= least_sine * first.norm() * second.norm();
    if (well_conditioned_)
        unit_normal_ = normal / length;
}

bool CertainPlane::certainly_off(const Eigen::Vector3d& corner, double corner_norm) const
{
    if (!well_conditioned_)
        return false;
    const Eigen::Vector3d from_origin = corner - origin_;
    const double distance = std::fabs(unit_normal_.dot(from_origin));
    // The margin is never negative: a corner within the tolerance is not off.
    if (!(distance > tolerance))
        return false;
    // For a corner at distance 1 from a, with corner_norm and origin_norm_ both 1, the margin is
    // 2^-20 + 2^-22 + 2^-140, about 1.2e-6.
    const double margin = direction_margin * from_origin.norm() + rounding_margin * (corner_norm + origin_norm_) +
                          subnormal_margin;
    // False for a figure that is not a number: the plug-in is asked.
    return distance > tolerance + margin;
}

Eigen::Vector3d position(const Vertex& vertex)
{
    return {double(vertex.x), double(vertex.y), double(vertex.z)};
}

bool turn_certainly_fails(const std::vector<Vertex>& polygon, std::size_t first)
{
    const std::size_t n = polygon.size();
    if (n < 4)
        return false;
    // Indices wrap: with n = 5 and first = 3, the plane runs through corners 3, 4 and 0, and
    // corners 1 and 2 are tested.
    const CertainPlane plane(position(polygon[first]), position(polygon[(first + 1) % n]),
                             position(polygon[(first + 2) % n]));
    for (std::size_t k = 3; k < n; ++k)
        if (plane.certainly_off(position(polygon[(first + k) % n])))
            return true;
    return false;
}

void skip_certain_failures(bool skip)
{
    skipping.store(skip, std::memory_order_relaxed);
}

bool skipping_certain_failures()
{
    return skipping.load(std::memory_order_relaxed);
}

}  // namespace stand_in
