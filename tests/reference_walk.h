// What the host must see of the select command's walk, from a plain recursive
// pre-order walk over the scene: each object's surface list asked for, then
// each surface the plug-in measures queried for its type in list order, each
// non-planar one prepended to the found list right after its query, then the
// object's child list, and each child's whole subtree in list order.
#pragma once

#include "call_log.h"
#include "orrim_host.h"

#include <set>
#include <vector>

namespace walk_tests {

struct ReferenceWalk {
    // From the command's request for the world to the walk's last call; the
    // found list's head is named "&found".
    std::vector<stand_in::HostCall> calls;
    // The found list as the host reads it: the last surface found first.
    std::vector<Surface*> found;
};

// `non_planar` holds the surfaces the plug-in should judge non-planar.
ReferenceWalk reference_walk(Object* world, const std::set<const Surface*>& non_planar);

}  // namespace walk_tests
