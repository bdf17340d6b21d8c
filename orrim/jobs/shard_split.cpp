#include "shard_split.h"

#include "surface_key.h"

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

std::size_t keep_shard(std::vector<std::string>& files, unsigned index, unsigned count, ScenePaths& paths,
                       std::vector<std::size_t>* alongside)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (shard_of(paths.from_working_folder(files[i]), count) != index)
            continue;
        if (kept != i) {
            files[kept] = std::move(files[i]);
            if (alongside != nullptr)
                (*alongside)[kept] = (*alongside)[i];
        }
        ++kept;
    }
    const std::size_t left_out = files.size() - kept;
    files.resize(kept);
    if (alongside != nullptr)
        alongside->resize(kept);
    return left_out;
}

}  // namespace stand_in
