/*
 * Finds which corner of a surface lies farthest from the plane through its first three corners.
 * The plane's normal is the cross product of the two edges from the first corner. Each corner is
 * then scored by the absolute dot product of its offset with that normal, which is left
 * unnormalised because it scales every score alike.
 */
#include "farthest_corner.h"

#include <cmath>

namespace stand_in {

namespace {

struct Point {
    double x, y, z;
};

Point corner(const List* node)
{
    const Vertex& v = *static_cast<const SurfaceVertex*>(node->data)->vertex;
    return {v.x, v.y, v.z};
}

Point minus(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

std::optional<int> farthest_corner(const Surface* surface)
{
    const List* first = surface->vertices;
    if (first == nullptr || first->next == nullptr || first->next->next == nullptr)
        return std::nullopt;
    const Point p0 = corner(first);
    const Point a = minus(corner(first->next), p0), b = minus(corner(first->next->next), p0);
    const Point n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    // `!(x > 0)` also rejects NaN; a zero length means the first three corners are collinear.
    if (!(dot(n, n) > 0) || !std::isfinite(dot(n, n)))
        return std::nullopt;
    int farthest = 0, index = 0;
    // Starting below zero makes corner 0, whose distance is always 0, the first pick. Ties keep
    // the earlier corner.
    double largest = -1;
    for (const List* node = first; node != nullptr; node = node->next, ++index) {
        const double distance = std::fabs(dot(minus(corner(node), p0), n));
        if (!std::isfinite(distance))
            return std::nullopt;
        if (distance > largest)
            largest = distance, farthest = index;
    }
    return farthest;
}

}  // namespace stand_in
