// The parts a scene list is split into for CI jobs that each check one
// (--shard I/N). A scene's part is chosen from its path alone: the 64-bit
// FNV-1a hash of its path from the working folder ("models/chair.obj", as
// ScenePaths::from_working_folder spells it), mixed by MurmurHash3's 64-bit
// finalizer, modulo N, plus 1. So the split does not
// depend on the machine, on the order of the list or on the other files:
// adding or removing a file moves no other file to another part. The parts
// are not of equal size, but close to it for lists of many files.
#pragma once

#include "scene_paths.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

// The part, from 1 to count, of a scene with this path from the working folder.
unsigned shard_of(std::string_view path_from_working_folder, unsigned count);

// Keeps the scene files of part `index` (from 1) of `count`, in their order,
// and of `alongside`, where given, the values that go with them, one for
// each file; returns how many were left out.
std::size_t keep_shard(std::vector<std::string>& files, unsigned index, unsigned count, ScenePaths& paths,
                       std::vector<std::size_t>* alongside = nullptr);

}  // namespace stand_in
