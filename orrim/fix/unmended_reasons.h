// Why a found face is left as it was, in words for a person: the cause the
// search found (polygon_search.h), and for a triangle the plug-in fails from
// every corner, what in its single-precision arithmetic fails it: corners on
// one line leave no normal; far from the origin, each corner's distance along
// the normal is rounded in steps as large as the tolerance; across a large
// triangle, the normal's own rounding tilts it by as much. The one that
// accounts for the larger error is named, with its size.
#pragma once

#include "orrim_host.h"
#include "polygon_search.h"

#include <string>
#include <vector>

namespace stand_in {

std::string unmended_reason(const Unmended& why, const std::vector<Vertex>& corners);

}  // namespace stand_in
