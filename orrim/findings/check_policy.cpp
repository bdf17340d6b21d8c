#include "check_policy.h"

#include <cmath>

namespace stand_in {

namespace {

bool above_threshold(const CheckPolicy& policy, const FoundSurface& surface)
{
    if (!policy.fail_above || !surface.deviation || !std::isfinite(*surface.deviation))
        return true;
    return *surface.deviation > *policy.fail_above;
}

// A surface that --fix mended no longer fails a run; a fix that stopped
// before it came to the surfaces mended none.
bool left_unfixed(const SceneReport& report, std::size_t index)
{
    return !report.fix || index >= report.fix->surfaces.size() ||
           report.fix->surfaces[index].done == SurfaceFix::Done::not_fixed;
}

}  // namespace

void mark_new(const CheckPolicy& policy, SceneReport& report)
{
    if (policy.baseline == nullptr)
        return;
    if (!report.error.empty()) {
        report.unreadable_before = policy.baseline->unreadable_before(report.scene_file);
        return;
    }
    // In the order of the file: of two copies of a face, the later is new.
    const std::vector<std::size_t> order = in_file_order(report);
    std::vector<std::uint64_t> keys;
    keys.reserve(order.size());
    for (const std::size_t i : order)
        keys.push_back(report.found[i].key);
    const std::vector<bool> is_new = policy.baseline->match(report.scene_file, keys);
    for (std::size_t k = 0; k < order.size(); ++k)
        report.found[order[k]].is_new = is_new[k];
}

bool counts_by_policy(const CheckPolicy& policy, const FoundSurface& surface)
{
    return surface.is_new.value_or(true) && above_threshold(policy, surface);
}

std::size_t count_surfaces(const CheckPolicy& policy, SceneReport& report)
{
    std::size_t counted = 0;
    report.counting.assign(report.found.size(), false);
    for (std::size_t i = 0; i < report.found.size(); ++i) {
        report.counting[i] = counts_by_policy(policy, report.found[i]) && left_unfixed(report, i);
        counted += report.counting[i] ? 1 : 0;
    }
    return counted;
}

std::size_t apply_check_policy(const CheckPolicy& policy, SceneReport& report)
{
    mark_new(policy, report);
    return count_surfaces(policy, report);
}

}  // namespace stand_in
