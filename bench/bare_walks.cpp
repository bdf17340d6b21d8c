#include "bare_walks.h"

namespace bench {

namespace {

// Makes the compiler load the value and keep it, without a store.
template <typename T>
void keep(const T& value)
{
    asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace

void walk_lists(Object* object)
{
    for (const List* node = orrim_object_get_surfacelist(object); node != nullptr; node = node->next) {
        // Copies, so that the values are really loaded: handed the record
        // itself, keep would only take its address.
        const Surface surface = *static_cast<const Surface*>(node->data);
        keep(surface);
        for (const List* corner = surface.vertices; corner != nullptr; corner = corner->next) {
            const Vertex vertex = *static_cast<const SurfaceVertex*>(corner->data)->vertex;
            keep(vertex);
        }
    }
    for (const List* kid = object_get_kids(object); kid != nullptr; kid = kid->next)
        walk_lists(static_cast<Object*>(kid->data));
}

void walk_surface_chains(Object* object)
{
    for (const List* node = orrim_object_get_surfacelist(object); node != nullptr; node = node->next)
        keep(node->data);
    for (const List* kid = object_get_kids(object); kid != nullptr; kid = kid->next)
        walk_surface_chains(static_cast<Object*>(kid->data));
}

}  // namespace bench
