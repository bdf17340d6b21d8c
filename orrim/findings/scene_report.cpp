#include "scene_report.h"

#include "host.h"

#include <unordered_map>

namespace stand_in {

SceneReport report_scene(const Host& host, const std::string& scene_file)
{
    SceneReport report;
    report.scene_file = scene_file;
    if (!host.messages.empty())
        report.message = host.messages.back();
    report.mode = host.select_mode;
    report.found = found_surfaces(host);
    return report;
}

std::string scene_name(const SceneReport& report)
{
    return report.scene_file.empty() ? "the built-in scene" : report.scene_file;
}

std::vector<int> key_occurrences(const SceneReport& report)
{
    std::unordered_map<std::string, int> seen;
    std::vector<int> occurrences;
    occurrences.reserve(report.found.size());
    for (const FoundSurface& surface : report.found)
        occurrences.push_back(++seen[surface.key]);
    return occurrences;
}

}  // namespace stand_in
