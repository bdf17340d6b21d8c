/*
 * Computes surface keys with 64-bit FNV-1a: a hash begun from the object's name length and name,
 * then continued over every corner's coordinate bits. object_key_start and the two-argument
 * surface_key split that work, so one object's prefix is hashed once and shared by all its
 * surfaces. key_text renders a key as text.
 */
#include "surface_key.h"

#include "orrim_host.h"

#include <cstring>

namespace stand_in {

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash)
{
    for (const char c : bytes) {
        // Bytes are taken as unsigned, so bytes above 0x7f hash the same whether char is signed or
        // not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint64_t object_key_start(std::string_view object)
{
    // The name's length first (8 bytes), so that no name runs on into the
    // coordinates.
    unsigned char bytes[8];
    std::uint64_t length = object.size();
    for (unsigned char& byte : bytes) {
        // Least significant byte first, built by shifts rather than read from memory, so the key
        // is the same on any machine.
        byte = static_cast<unsigned char>(length & 0xff);
        length >>= 8;
    }
    return fnv1a(object, fnv1a(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes)));
}

std::uint64_t surface_key(const std::string& object, const Surface* surface)
{
    return surface_key(object_key_start(object), surface);
}

std::uint64_t surface_key(std::uint64_t object_start, const Surface* surface)
{
    // Each corner's x, y and z as stored, little-endian.
    std::uint64_t hash = object_start;
    for (const List* node = surface->vertices; node != nullptr; node = node->next) {
        const Vertex* v = static_cast<const SurfaceVertex*>(node->data)->vertex;
        for (const float coordinate : {v->x, v->y, v->z}) {
            std::uint32_t bits;
            // The float's bit pattern is hashed, so 0.0 and -0.0 give different keys, while 1 and
            // 1.0 in the file give the same key.
            std::memcpy(&bits, &coordinate, sizeof bits);
            for (int i = 0; i < 4; ++i, bits >>= 8)
                hash = (hash ^ (bits & 0xff)) * 0x100000001b3ull;
        }
    }
    return hash;
}

std::string key_text(std::uint64_t key)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the last digit, four bits at a time, so leading zeros stay: key 255 is
    // "00000000000000ff".
    for (int i = 15; i >= 0; --i, key >>= 4)
        text[size_t(i)] = digits[key & 0xf];
    return text;
}

}  // namespace stand_in
