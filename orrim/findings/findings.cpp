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

std::optional<double> deviation_from_plane(const Surface* surface)
{
    const List* first = surface->vertices;
    if (first == nullptr || first->next == nullptr || first->next->next == nullptr)
        return std::nullopt;
    const Point p0 = corner(first);
    const Point a = minus(corner(first->next), p0), b = minus(corner(first->next->next), p0);
    const Point n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const double length = std::sqrt(dot(n, n));
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    double largest = 0;
    for (const List* node = first; node != nullptr; node = node->next) {
        const double distance = std::fabs(dot(minus(corner(node), p0), n)) / length;
        if (std::isnan(distance))
            return distance;  // a vertex that is not a number
        largest = std::max(largest, distance);
    }
    return largest;
}

std::vector<FoundSurface> found_surfaces(const Host& host)
{
    std::vector<FoundSurface> found;
    found.reserve(host.found.size());
    for (const Surface* surface : host.found) {
        const HostSurface* full = host_surface(surface);
        found.push_back({surface, full->owner->name, full->face_number, full->source_line,
                         deviation_from_plane(surface), surface_key(full->owner->name, surface), std::nullopt});
    }
    return found;
}

}  // namespace stand_in
