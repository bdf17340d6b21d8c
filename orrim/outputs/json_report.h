// The JSON Lines report: one line per scene, and the JSON text the 3D page
// carries.
#pragma once

#include "scene_report.h"

#include <nlohmann/json.hpp>

#include <string>

namespace stand_in {

// JSON text, valid UTF-8 whatever its strings hold (bytes that are not UTF-8
// become U+FFFD, control characters are escaped), and with no "<", so that
// it can stand inside an HTML script element.
std::string script_safe_json(const nlohmann::ordered_json& json);

// The report as one line of JSON, without its newline, script-safe as above.
std::string json_line(const SceneReport& report);

}  // namespace stand_in
