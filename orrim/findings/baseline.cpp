#include "baseline.h"

#include "surface_key.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace stand_in {

namespace {

// The surfaces' keys of one report line, added to entries; false when the
// line is no report line or a surface has no key.
bool add_line(const std::string& line, std::vector<std::string>& keys, std::string& scene)
{
    const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object() || !json.contains("scene"))
        return false;
    scene = json["scene"].is_string() ? json["scene"].get<std::string>() : std::string();
    keys.clear();
    const auto surfaces = json.find("surfaces");
    if (surfaces == json.end())
        return true;
    if (!surfaces->is_array())
        return false;
    for (const nlohmann::json& surface : *surfaces) {
        const auto key = surface.find("key");
        if (key == surface.end() || !key->is_string())
            return false;
        keys.push_back(key->get<std::string>());
    }
    return true;
}

// The scene's path as it is spelled makes no difference: "./a/../b.obj"
// and "b.obj" are the same scene.
std::string same_spelling(const std::string& scene_file)
{
    const std::string normal = std::filesystem::path(scene_file).lexically_normal().generic_string();
    return normal.rfind("./", 0) == 0 ? normal.substr(2) : normal;
}

}  // namespace

std::uint64_t Baseline::entry(const std::string& scene_file, const std::string& key)
{
    return fnv1a(key, fnv1a(std::string(1, '\0'), fnv1a(same_spelling(scene_file))));
}

bool Baseline::load(const std::string& path, std::string& error)
{
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the baseline " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    std::string line, scene;
    std::vector<std::string> keys;
    for (long number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line == "\r")
            continue;
        if (!add_line(line, keys, scene)) {
            error = "the baseline " + path + ":" + std::to_string(number) +
                    " is not a line of an orrim report with surface keys";
            return false;
        }
        for (const std::string& key : keys)
            entries_.push_back(entry(scene, key));
    }
    std::sort(entries_.begin(), entries_.end());
    entries_.erase(std::unique(entries_.begin(), entries_.end()), entries_.end());
    entries_.shrink_to_fit();
    return true;
}

bool Baseline::holds(const std::string& scene_file, const std::string& key) const
{
    return std::binary_search(entries_.begin(), entries_.end(), entry(scene_file, key));
}

}  // namespace stand_in
