// Which found surfaces make --check fail: by default every one. A baseline
// lets pass those an earlier run found (by scene, key and count); a threshold
// those off their plane by no more than it. Neither changes what the plug-in
// found or selected, nor what is listed: the plug-in's verdict stays the only
// verdict, and this only decides which of its findings fail a run.
#pragma once

#include "baseline.h"
#include "scene_report.h"

#include <cstddef>
#include <optional>

namespace stand_in {

struct CheckPolicy {
    Baseline* baseline = nullptr;      // none: every surface is new
    std::optional<double> fail_above;  // none: every deviation counts
};

// With a baseline: marks each found surface new or not (surface.is_new), the
// copies of a key beyond the baseline's count in the order of the file, and
// a scene that could not be read whether the baseline says so of it too
// (report.unreadable_before). The baseline keeps what it matched, so this is
// called once for each scene, in the order of the run.
void mark_new(const CheckPolicy& policy, SceneReport& report);

// Whether the policy lets a surface fail a run, its newness marked: new (or
// no baseline) and off its plane by more than the threshold, or with no plane
// or no finite deviation.
bool counts_by_policy(const CheckPolicy& policy, const FoundSurface& surface);

// Fills report.counting: the surfaces that count for --check, those the
// policy lets fail and that --fix, when it ran, left unfixed; returns how
// many.
std::size_t count_surfaces(const CheckPolicy& policy, SceneReport& report);

// Both, in turn.
std::size_t apply_check_policy(const CheckPolicy& policy, SceneReport& report);

}  // namespace stand_in
