// Which found surfaces make --check fail: by default every one. A baseline
// lets pass those an earlier report holds; a threshold those off their plane
// by no more than it. Neither changes what the plug-in found or selected, nor
// what is listed: the plug-in's verdict stays the only verdict, and this
// only decides which of its findings fail a run.
#pragma once

#include "baseline.h"
#include "scene_report.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace stand_in {

struct CheckPolicy {
    const Baseline* baseline = nullptr;  // none: every surface is new
    std::optional<double> fail_above;    // none: every deviation counts
};

// Whether each found surface counts: a new one (with a baseline) whose
// deviation exceeds the threshold, or that has no plane or no finite
// deviation. Marks each new or not when there is a baseline. --fix mends
// those that count and keeps the others as they are.
std::vector<bool> surfaces_that_count(const CheckPolicy& policy, SceneReport& report);

// Marks each surface new or not when there is a baseline, and returns how
// many surfaces count for --check: those that count and that --fix, when it
// ran, left unfixed.
std::size_t apply_check_policy(const CheckPolicy& policy, SceneReport& report);

}  // namespace stand_in
