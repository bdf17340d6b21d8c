/*
 * Builds the call log and found list the host should see from a recursive pre-order walk, logging
 * each call in the order the command must make it.
 */
#include "reference_walk.h"

#include "scene.h"

#include <algorithm>

namespace walk_tests {

namespace {

void visit(Object* object, const std::set<const Surface*>& non_planar, ReferenceWalk& walk)
{
    walk.calls.push_back({"orrim_object_get_surfacelist", {object->name}});
    for (List* node = object->surfaces; node != nullptr; node = node->next) {
        Surface* surface = static_cast<Surface*>(node->data);
        // A surface of fewer than three vertices is planar without a look at
        // its type.
        if (surface->vertex_count >= 3)
            walk.calls.push_back({"surface_get_type", {stand_in::describe(surface)}});
        if (non_planar.count(surface) != 0) {
            walk.calls.push_back({"list_add_item_head", {"&found", stand_in::describe(surface)}});
            walk.found.push_back(surface);
        }
    }
    walk.calls.push_back({"object_get_kids", {object->name}});
    // Children are walked only after the parent's surfaces and its kids query, each subtree whole
    // before the next.
    for (List* node = object->kids; node != nullptr; node = node->next)
        visit(static_cast<Object*>(node->data), non_planar, walk);
}

}  // namespace

ReferenceWalk reference_walk(Object* world, const std::set<const Surface*>& non_planar)
{
    ReferenceWalk walk;
    walk.calls.push_back({"orrim_get_world", {}});
    visit(world, non_planar, walk);
    // Each find was prepended, so the list the host reads runs from the last found back to the
    // first.
    std::reverse(walk.found.begin(), walk.found.end());
    return walk;
}

}  // namespace walk_tests
