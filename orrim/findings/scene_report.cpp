/*
 * Builds a SceneReport from what the command left in the host, then derives two orderings of its
 * found surfaces: their order in the file, and which occurrence of its key each one is. Both
 * orderings sort on the line of each surface's statement, and where lines are equal they keep the
 * order in which the surfaces were found.
 */
#include "scene_report.h"

#include "host.h"

#include <algorithm>

namespace stand_in {

SceneReport report_scene(const Host& host, const std::string& scene_file)
{
    SceneReport report;
    report.scene_file = scene_file;
    // Only the last message is kept; with none, message stays empty.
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
    // stable_sort keeps the found order among surfaces on the same line.
    std::stable_sort(order.begin(), order.end(), [&report](std::size_t a, std::size_t b) {
        return report.found[a].line < report.found[b].line;
    });
    return order;
}

std::vector<int> key_occurrences(const SceneReport& report)
{
    const std::vector<FoundSurface>& found = report.found;
    // The found surfaces by key; nearly every key is one surface's alone, and
    // only those of a key held twice or more are put in the file's order
    // (by line, then as found) to be counted.
    std::vector<std::pair<std::uint64_t, std::size_t>> by_key(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        by_key[i] = {found[i].key, i};
    // Sorting the pairs by key and then by index puts each key's surfaces next to one another,
    // which the scan below relies on.
    std::sort(by_key.begin(), by_key.end());
    std::vector<int> occurrences(found.size(), 1);
    for (auto same = by_key.begin(); same != by_key.end();) {
        // end is the first entry with another key; a key held once keeps occurrence 1 and is not
        // sorted again.
        const auto end = std::find_if(same, by_key.end(), [same](const auto& entry) { return entry.first != same->first; });
        if (end - same > 1) {
            std::sort(same, end, [&found](const auto& a, const auto& b) {
                return found[a.second].line != found[b.second].line ? found[a.second].line < found[b.second].line
                                                                    : a.second < b.second;
            });
            for (auto entry = same; entry != end; ++entry)
                occurrences[entry->second] = int(entry - same) + 1;
        }
        same = end;
    }
    return occurrences;
}

}  // namespace stand_in
