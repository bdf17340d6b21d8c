#include "shard_split.h"

#include "surface_key.h"

#include <algorithm>

namespace stand_in {

namespace {

// MurmurHash3's 64-bit finalizer: FNV-1a's low bits depend on the low bits
// of the characters alone (paths that differ in a letter's case, or that
// all end in ".obj", share them), so the hash is mixed before the
// remainder takes its low bits.
std::uint64_t mixed(std::uint64_t hash)
{
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdu;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53u;
    hash ^= hash >> 33;
    return hash;
}

}  // namespace

unsigned shard_of(std::string_view path_from_working_folder, unsigned count)
{
    return unsigned(mixed(fnv1a(path_from_working_folder)) % count) + 1;
}

std::size_t keep_shard(std::vector<std::string>& files, unsigned index, unsigned count, ScenePaths& paths)
{
    const std::size_t before = files.size();
    const auto elsewhere = [&](const std::string& file) {
        return shard_of(paths.from_working_folder(file), count) != index;
    };
    files.erase(std::remove_if(files.begin(), files.end(), elsewhere), files.end());
    return before - files.size();
}

}  // namespace stand_in
