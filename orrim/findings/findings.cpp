#include "findings.h"

#include "host.h"
#include "surface_key.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>

namespace stand_in {

namespace {

// The vertex of a corner list's node, as stored, in double precision.
Eigen::Vector3d stored_position(const List* node)
{
    const Vertex* v = static_cast<const SurfaceVertex*>(node->data)->vertex;
    return Eigen::Vector3f(v->x, v->y, v->z).cast<double>();
}

// A surface's corners in order, as 3 by #corners, in double precision.
Eigen::Matrix3Xd corner_positions(const Surface* surface)
{
    int count = 0;
    for (const List* node = surface->vertices; node != nullptr; node = node->next)
        ++count;
    Eigen::Matrix3Xd corners(3, count);
    int column = 0;
    for (const List* node = surface->vertices; node != nullptr; node = node->next, ++column)
        corners.col(column) = stored_position(node);
    return corners;
}

// The normal of the plane of the first three corners, not of length 1:
// zero or not finite where there is no plane.
Eigen::Vector3d first_three_normal(const Eigen::Matrix3Xd& corners)
{
    return (corners.col(1) - corners.col(0)).cross(corners.col(2) - corners.col(0));
}

}  // namespace

std::vector<double> corner_distances(const Surface* surface)
{
    const Eigen::Matrix3Xd corners = corner_positions(surface);
    if (corners.cols() < 3)
        return {};
    const Eigen::Vector3d n = first_three_normal(corners);
    const double length = n.norm();
    if (!(length > 0) || !std::isfinite(length))
        return {};
    std::vector<double> distances(corners.cols());
    for (Eigen::Index i = 0; i < corners.cols(); ++i)
        distances[i] = (corners.col(i) - corners.col(0)).dot(n) / length;
    return distances;
}

// Reads the corners where they lie, as corner_distances does but without
// copying them: a run over a repository measures millions of found surfaces.
PlaneDeviation plane_deviation(const Surface* surface)
{
    Eigen::Vector3d first[3];
    const List* node = surface->vertices;
    for (Eigen::Vector3d& corner : first) {
        if (node == nullptr)
            return {};
        corner = stored_position(node);
        node = node->next;
    }
    const Eigen::Vector3d n = (first[1] - first[0]).cross(first[2] - first[0]);
    const double length = n.norm();
    if (!(length > 0) || !std::isfinite(length))
        return {};
    double largest = 0;
    int farthest = 0;
    int index = 0;
    for (node = surface->vertices; node != nullptr; node = node->next, ++index) {
        const double distance = std::fabs((stored_position(node) - first[0]).dot(n) / length);
        if (std::isnan(distance))
            return {distance, std::nullopt};  // a vertex that is not a number
        if (distance > largest)
            largest = distance, farthest = index;
    }
    if (!std::isfinite(largest))
        return {largest, std::nullopt};
    return {largest, farthest};
}

std::optional<FittedPlane> best_fitting_plane(const Surface* surface)
{
    const Eigen::Matrix3Xd corners = corner_positions(surface);
    if (corners.cols() < 3 || !corners.allFinite())
        return std::nullopt;
    const Eigen::Vector3d centre = corners.rowwise().mean();
    const Eigen::Matrix3Xd centred = corners.colwise() - centre;
    // The eigenvalues come in increasing order: the first vector is the
    // direction of least spread.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> spread(centred * centred.transpose());
    Eigen::Vector3d normal = spread.eigenvectors().col(0);
    if (spread.info() != Eigen::Success || !normal.allFinite())
        return std::nullopt;
    Eigen::Vector3d facing = Eigen::Vector3d::Zero();  // Newell's normal: twice the vector area
    for (Eigen::Index i = 0; i < centred.cols(); ++i)
        facing += centred.col(i).cross(centred.col((i + 1) % centred.cols()));
    double side = normal.dot(facing);
    if (side == 0)
        side = normal.dot(first_three_normal(corners));
    if (side < 0)
        normal = -normal;
    return FittedPlane{centre, normal.normalized()};
}

std::vector<FoundSurface> found_surfaces(const Host& host)
{
    std::vector<FoundSurface> found;
    found.reserve(host.found.size());
    // The surfaces of one object come one after another: its name is hashed
    // into their keys once.
    const Object* owner = nullptr;
    std::uint64_t key_start = 0;
    for (const Surface* surface : host.found) {
        const HostSurface* full = host_surface(surface);
        if (full->owner != owner)
            owner = full->owner, key_start = object_key_start(owner->name);
        const PlaneDeviation measured = plane_deviation(surface);
        found.push_back({surface, owner->name, full->face_number, full->source_line, measured.deviation,
                         measured.farthest_corner, surface_key(key_start, surface), std::nullopt});
    }
    return found;
}

}  // namespace stand_in
