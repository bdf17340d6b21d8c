// Which corner of a surface lies farthest from the plane of its first three,
// so that the 3D page can mark the corner the deviation is measured at. It
// locates a corner for a person to look at; whether the surface is planar is
// the plug-in's verdict alone.
#pragma once

#include "orrim_host.h"

#include <optional>

namespace stand_in {

// The 0-based position of that corner among the surface's corners; none
// when the first three corners span no plane or a coordinate is not finite.
std::optional<int> farthest_corner(const Surface* surface);

}  // namespace stand_in
