// A found surface's key: what identifies it across edits elsewhere in its
// file. It is made from its object's name and its corners' stored
// coordinates (their bit patterns, in order), never from its line or its
// number, so that lines inserted above it or faces added before it leave it
// the same. Two faces of one object with the same corners in the same order
// share a key.
#pragma once

#include "orrim_host.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace stand_in {

// 64-bit FNV-1a, continued from a hash already begun.
constexpr std::uint64_t fnv_start = 0xcbf29ce484222325ull;
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = fnv_start);

// The hash of the name's length (8 bytes), the name, and each corner's x, y
// and z bit patterns, all little-endian, so that a key is the same on every
// machine and a baseline stays valid.
std::uint64_t surface_key(const std::string& object, const Surface* surface);

// The same in two steps, for the many surfaces of one object: the hash as far
// as the name, then each surface's key from it.
std::uint64_t object_key_start(std::string_view object);
std::uint64_t surface_key(std::uint64_t object_start, const Surface* surface);

// A key as every output writes it: sixteen lower-case hexadecimal digits.
std::string key_text(std::uint64_t key);

}  // namespace stand_in
