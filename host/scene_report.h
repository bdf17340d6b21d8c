// What one run of the command on one scene comes to, as orrim reports it:
// on its standard output, in the JSON Lines report, in the views.
#pragma once

#include "findings.h"
#include "selection.h"

#include <nlohmann/json.hpp>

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
};

// What the command left in the host: its last message and what it found.
SceneReport report_scene(const Host& host, const std::string& scene_file);

// "the built-in scene" or the file's name, as given: untrusted.
std::string scene_name(const SceneReport& report);

// JSON text, valid UTF-8 whatever its strings hold (bytes that are not UTF-8
// become U+FFFD, control characters are escaped), and with no "<", so that
// it can stand inside an HTML script element.
std::string script_safe_json(const nlohmann::ordered_json& json);

// The report as one line of JSON, without its newline, script-safe as above.
std::string json_line(const SceneReport& report);

}  // namespace stand_in
