// A face as a polygon seen along its average normal: where it can be cut
// (its sides and the diagonals that run inside it), and the shapes of the
// pieces a cut leaves (the angles at their corners, how a set of its corners
// leans). These figures rank the ways of cutting a face; they never decide
// whether a piece passes, which is the plug-in's verdict alone.
//
// corners  #corners 3D positions, in the face's order
// seen     #corners 2D positions along the average normal, turning counter-clockwise
#pragma once

#include "orrim_host.h"

#include <Eigen/Core>

#include <cstdint>
#include <vector>

namespace stand_in {

class FaceOutline {
public:
    // Faces of at most this many corners keep their usable segments as bit
    // sets, one per corner.
    static constexpr int most_corners_as_bits = 64;

    explicit FaceOutline(const std::vector<Vertex>& corners);

    int size() const { return int(corners_.size()); }
    const Eigen::Vector3d& corner(int i) const { return corners_[size_t(i)]; }
    // The normal of its area, taken over all its corners (Newell's), as a unit vector.
    const Eigen::Vector3d& normal() const { return normal_; }
    // The average normal vanishes: every corner lies on one line.
    bool on_one_line() const { return on_one_line_; }
    // Seen along its average normal, two of its sides cross. Only the
    // diagonals that cross no side and leave each end inside its angle are
    // cut along, as in any face; in a face like this there are few or none.
    bool crosses_itself() const { return crosses_itself_; }

    // Whether i and j are neighbours, or the diagonal between them runs inside it.
    bool usable(int i, int j) const;
    // For a face of at most most_corners_as_bits corners: the corners j with usable(i, j).
    std::uint64_t usable_from(int i) const { return usable_bits_[size_t(i)]; }

    // The angle at corner v of a piece whose sides there run to u (before v)
    // and to w (after v), in radians: more than pi where the piece turns
    // inward at v; 0 where a side has no length.
    double angle(int u, int v, int w) const;

    // The unit normal of the plane that fits the given corners best (least
    // squares), through their mean; the distance of a corner from it.
    struct Plane {
        Eigen::Vector3d normal = Eigen::Vector3d::Zero();
        Eigen::Vector3d point = Eigen::Vector3d::Zero();
        double distance(const Eigen::Vector3d& p) const { return std::abs(normal.dot(p - point)); }
    };
    Plane fitted_plane(const std::vector<int>& which) const;
    // The same for the corners of a set, of a face of at most most_corners_as_bits corners.
    Plane fitted_plane(std::uint64_t which) const;
    // The angle between a plane and the face's average plane, in radians.
    double tilt(const Plane& plane) const;

    double length(int i, int j) const { return (corners_[size_t(j)] - corners_[size_t(i)]).norm(); }

private:
    static Plane fitted_plane(const Eigen::Vector3d* points, size_t count);
    // Turned, where it points away from the face's average normal.
    Plane facing_the_face(Plane plane) const;
    bool runs_inside(int i, int j) const;
    bool starts_inside(int i, int j) const;
    bool outline_crosses_itself() const;
    void note_usable_segments();

    std::vector<Eigen::Vector3d> corners_;
    std::vector<Eigen::Vector2d> seen_;
    Eigen::Vector3d normal_ = Eigen::Vector3d::Zero();
    bool on_one_line_ = false;
    bool crosses_itself_ = false;
    std::vector<std::uint64_t> usable_bits_;
};

}  // namespace stand_in
