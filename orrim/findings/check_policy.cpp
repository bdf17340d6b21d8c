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

std::vector<bool> surfaces_that_count(const CheckPolicy& policy, SceneReport& report)
{
    std::vector<bool> counts(report.found.size());
    for (std::size_t i = 0; i < report.found.size(); ++i) {
        FoundSurface& surface = report.found[i];
        if (policy.baseline != nullptr)
            surface.is_new = !policy.baseline->holds(report.scene_file, surface.key);
        counts[i] = surface.is_new.value_or(true) && above_threshold(policy, surface);
    }
    return counts;
}

std::size_t apply_check_policy(const CheckPolicy& policy, SceneReport& report)
{
    const std::vector<bool> counts = surfaces_that_count(policy, report);
    std::size_t counted = 0;
    for (std::size_t i = 0; i < report.found.size(); ++i)
        if (counts[i] && left_unfixed(report, i))
            ++counted;
    return counted;
}

}  // namespace stand_in
