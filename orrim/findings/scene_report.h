// What one run of the command on one scene comes to, as orrim reports it:
// on its standard output, in the JSON Lines report, in the views.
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
};

// What the command left in the host: its last message and what it found.
SceneReport report_scene(const Host& host, const std::string& scene_file);

// "the built-in scene" or the file's name, as given: untrusted.
std::string scene_name(const SceneReport& report);

}  // namespace stand_in
