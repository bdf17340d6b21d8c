#include "findings.h"

#include "host.h"
#include "surface_key.h"

#include <algorithm>
#include <cmath>

namespace stand_in {

namespace {

struct Point {
    double x, y, z;
};

Point corner(const List* node)
{
    const Vertex* v = static_cast<const SurfaceVertex*>(node->data)->vertex;
    return {v->x, v->y, v->z};
}

Point minus(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

PlaneDeviation plane_deviation(const Surface* surface)
{
    const List* first = surface->vertices;
    if (first == nullptr || first->next == nullptr || first->next->next == nullptr)
        return {};
    const Point p0 = corner(first);
    const Point a = minus(corner(first->next), p0), b = minus(corner(first->next->next), p0);
    const Point n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const double length = std::sqrt(dot(n, n));
    if (!(length > 0) || !std::isfinite(length))
        return {};
    double largest = 0;
    int farthest = 0, index = 0;
    for (const List* node = first; node != nullptr; node = node->next, ++index) {
        const double distance = std::fabs(dot(minus(corner(node), p0), n)) / length;
        if (std::isnan(distance))
            return {distance, std::nullopt};  // a vertex that is not a number
        if (distance > largest)
            largest = distance, farthest = index;
    }
    if (!std::isfinite(largest))
        return {largest, std::nullopt};
    return {largest, farthest};
}

std::vector<FoundSurface> found_surfaces(const Host& host)
{
    std::vector<FoundSurface> found;
    found.reserve(host.found.size());
    for (const Surface* surface : host.found) {
        const HostSurface* full = host_surface(surface);
        const PlaneDeviation measured = plane_deviation(surface);
        found.push_back({surface, full->owner->name, full->face_number, full->source_line, measured.deviation,
                         measured.farthest_corner, surface_key(full->owner->name, surface), std::nullopt});
    }
    return found;
}

}  // namespace stand_in
