// Candidates the plug-in would certainly fail, known without asking it: a
// corner so far from the plane of the candidate's first three corners that
// no rounding of the plug-in's single-precision figures can bring it within
// its tolerance. The search does not ask about them; it asks about every
// other candidate, and every piece it writes has been passed by the plug-in.
// Skipping them only saves questions: the verdicts, and so the pieces
// written, are those the plug-in would give (docs/fixing.md, "Questions not
// asked").
//
// The bound. The plug-in takes the normal of the first three corners a, b, c
// in double precision and rounds each component to single precision, makes
// it a unit vector in single precision, and compares, for each corner v,
// the single-precision rounding of unit . v with that of unit . a. Against
// the exact distance of v from the plane through a, b, c (the corners being
// the same floats), what it computes is off by at most
//     4.04 * 2^-24 * |v - a|             (the direction of its unit normal)
//   + 1.02 * 2^-24 * (|v| + |a|)         (the two roundings to single precision)
//   + 2^-148                             (subnormal results)
// when the turn is well conditioned: the sine of its angle at a at least
// 2^-20 (the normal's error in double precision is then below 2^-32 of its
// length) and its normal no shorter than 2^-100. orrim's own figure, in
// double precision, is off by less than 2^-28 * |v - a|. The margin taken is
// about twice their sum: 2^-20 * |v - a| + 2^-23 * (|v| + |a|) + 2^-140.
// A turn that is not well conditioned, or figures that are not finite,
// leave every question to the plug-in.
#pragma once

#include "orrim_host.h"

#include <Eigen/Core>

#include <cstddef>
#include <vector>

namespace stand_in {

// The plane of a candidate's first three corners, as far as it can tell
// which further corners the plug-in certainly fails.
class CertainPlane {
public:
    CertainPlane(const Eigen::Vector3d& a, const Eigen::Vector3d& b, const Eigen::Vector3d& c);

    // Whether the plug-in fails a candidate read from a, b, c that holds the
    // corner: it lies beyond the tolerance and the margin from the plane.
    bool certainly_off(const Eigen::Vector3d& corner) const { return certainly_off(corner, corner.norm()); }
    // The same, given the corner's length (corner.norm()), for a corner weighed against many planes.
    bool certainly_off(const Eigen::Vector3d& corner, double corner_norm) const;

private:
    Eigen::Vector3d origin_;
    double origin_norm_;
    Eigen::Vector3d unit_normal_;
    bool well_conditioned_ = false;
};

Eigen::Vector3d position(const Vertex& vertex);

// Whether the plug-in certainly fails the polygon read from its corner `first`.
bool turn_certainly_fails(const std::vector<Vertex>& polygon, std::size_t first);

// Skipping is on unless turned off: the comparison of the pruned search with
// the full one turns it off, for the whole process, while no search runs.
void skip_certain_failures(bool skip);
bool skipping_certain_failures();

}  // namespace stand_in
