// What one run of the command on one scene comes to, as orrim reports it:
// on its standard output, in the JSON Lines report and the other formats, in
// the views.
#pragma once

#include "findings.h"
#include "fix_summary.h"
#include "selection.h"

#include <optional>
#include <string>
#include <vector>

namespace stand_in {

struct Host;

struct SceneReport {
    std::string scene_file;  // empty for the built-in scene; untrusted
    std::string error;       // why the scene could not be read or run; empty when it ran
    std::optional<std::string> message;  // the message line the command left, if any
    SelectMode mode = SelectMode::surface;
    std::vector<FoundSurface> found;
    std::optional<FixSummary> fix;  // with --fix: what was done to each found surface
    // With the check policy applied (check_policy.h): for each found surface
    // whether it counts for --check. Empty before: every surface counts.
    std::vector<bool> counting;
    // A scene that could not be read, and that the baseline says could not
    // be read when it was written either.
    bool unreadable_before = false;

    bool counts(std::size_t surface) const { return surface >= counting.size() || counting[surface]; }
    // Whether a scene that could not be read counts for --check: only when it
    // is new to the baseline.
    bool error_counts() const { return !error.empty() && !unreadable_before; }
};

// What the command left in the host: its last message and what it found.
SceneReport report_scene(const Host& host, const std::string& scene_file);

// "the built-in scene" or the file's name, as given: untrusted.
std::string scene_name(const SceneReport& report);

// The found surfaces' indices in the order of the file: by the line of their
// statement, and in the order found where lines are the same (the built-in
// scene has none).
std::vector<std::size_t> in_file_order(const SceneReport& report);

// For each found surface, the how-many-th of its scene with its key it is
// (from 1, in the order of the file): a key and its occurrence tell two
// copies of a face apart.
std::vector<int> key_occurrences(const SceneReport& report);

}  // namespace stand_in
