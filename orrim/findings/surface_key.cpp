#include "surface_key.h"

#include "orrim_host.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace stand_in {

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash)
{
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string surface_key(const std::string& object, const Surface* surface)
{
    // The name's length first, so that no name runs on into the coordinates.
    std::uint64_t hash = fnv1a(std::to_string(object.size()) + ":" + object);
    for (const List* node = surface->vertices; node != nullptr; node = node->next) {
        const Vertex* v = static_cast<const SurfaceVertex*>(node->data)->vertex;
        const float coordinates[3] = {v->x, v->y, v->z};
        char bits[sizeof coordinates];
        std::memcpy(bits, coordinates, sizeof bits);
        hash = fnv1a(std::string_view(bits, sizeof bits), hash);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

}  // namespace stand_in
