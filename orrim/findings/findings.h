// What the host tells a person about the surfaces a command found: where
// each is (its object, its face number and, for a scene read from a file,
// the line of its statement) and how far it is off its plane.
//
// The deviation is the host's own figure, for information: computed in
// double precision from the stored coordinates, it approximates what the
// plug-in measures, which rounds to single precision at fixed steps. It can
// lie below the tolerance for a surface the plug-in found (far from the
// origin those roundings decide), and nothing in the host decides planarity
// from it: the verdict is the plug-in's alone.
#pragma once

#include "orrim_host.h"

#include <Eigen/Core>

#include <optional>
#include <string>
#include <vector>

namespace stand_in {

struct Host;

struct FoundSurface {
    const Surface* surface;
    std::string object;  // the owner's name, as the file gave it: untrusted
    int face;            // 1-based position in the owner's surface list
    int line;            // the line of its statement in the scene file; 0 when not read from a file
    // The largest |(v - p0) . n| / |n| over its vertices, n = (p1 - p0) x (p2 - p0);
    // none when that plane does not exist (n zero or not finite). Not finite
    // when a vertex is not.
    std::optional<double> deviation;
    // The corner (0-based) that deviation is measured at: where the page
    // points a person; none where there is no plane or the deviation is not
    // finite.
    std::optional<int> farthest_corner;
    std::uint64_t key;  // identifies it across edits elsewhere in its file: see surface_key.h
    // With a baseline: whether the baseline lacks it. Unset without one.
    std::optional<bool> is_new;
};

struct PlaneDeviation {
    std::optional<double> deviation;
    std::optional<int> farthest_corner;
};

// The signed distance of each corner from the plane of the first three, the
// plug-in's plane: (v - p0) . n / |n|, n = (p1 - p0) x (p2 - p0), in double
// precision from the stored coordinates, positive on the side n points to.
// Empty when that plane does not exist; not a number for a corner that is not.
std::vector<double> corner_distances(const Surface* surface);

// The deviation of FoundSurface, and the corner it is measured at: the
// largest of corner_distances' magnitudes, and the first corner that has it.
PlaneDeviation plane_deviation(const Surface* surface);

// The plane that fits the corners best (least squares): through their mean,
// its normal the direction they spread least in, turned to the side the face
// faces (its corners' order, by Newell's normal), or where that says nothing
// (no area) to the side of the plane of the first three. Seen along its
// normal a face is seen face-on, whatever its bend and corner count.
struct FittedPlane {
    Eigen::Vector3d centre;
    Eigen::Vector3d normal;  // of length 1
};

// None for fewer than three corners or a coordinate that is not finite.
std::optional<FittedPlane> best_fitting_plane(const Surface* surface);

inline std::optional<double> deviation_from_plane(const Surface* surface)
{
    return plane_deviation(surface).deviation;
}

// The surfaces the last command handed to the selection, in the order it
// handed them, whatever the select mode.
std::vector<FoundSurface> found_surfaces(const Host& host);

}  // namespace stand_in
