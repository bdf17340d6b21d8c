// A baseline: the surfaces an earlier report found, by scene and key. With
// --check, a surface the baseline holds does not fail the run, so that a
// repository with old non-planar faces can adopt the check and fail on new
// ones only. It changes nothing of what the plug-in finds or selects.
//
// It keeps one 64-bit hash per (scene, key), sorted: a baseline of millions
// of surfaces takes eight bytes each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stand_in {

class Baseline {
public:
    // Reads a report written earlier by --report (JSON Lines). On a line
    // that is not such a report, returns false with an error naming it.
    bool load(const std::string& path, std::string& error);

    // The scene as the report names it (empty for the built-in scene).
    bool holds(const std::string& scene_file, const std::string& key) const;

private:
    static std::uint64_t entry(const std::string& scene_file, const std::string& key);

    std::vector<std::uint64_t> entries_;
};

}  // namespace stand_in
