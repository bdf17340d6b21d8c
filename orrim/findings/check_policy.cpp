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

}  // namespace

std::size_t apply_check_policy(const CheckPolicy& policy, SceneReport& report)
{
    std::size_t counted = 0;
    for (FoundSurface& surface : report.found) {
        if (policy.baseline != nullptr)
            surface.is_new = !policy.baseline->holds(report.scene_file, surface.key);
        if (surface.is_new.value_or(true) && above_threshold(policy, surface))
            ++counted;
    }
    return counted;
}

}  // namespace stand_in
