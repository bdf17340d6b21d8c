#include "scene_report.h"

#include "host.h"

#include <algorithm>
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

std::vector<std::size_t> in_file_order(const SceneReport& report)
{
    std::vector<std::size_t> order(report.found.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&report](std::size_t a, std::size_t b) {
        return report.found[a].line < report.found[b].line;
    });
    return order;
}

std::vector<int> key_occurrences(const SceneReport& report)
{
    std::unordered_map<std::uint64_t, int> seen;
    std::vector<int> occurrences(report.found.size());
    for (const std::size_t i : in_file_order(report))
        occurrences[i] = ++seen[report.found[i].key];
    return occurrences;
}

}  // namespace stand_in
