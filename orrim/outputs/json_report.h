// The JSON Lines report: one line per scene, and the JSON text the 3D page
// carries.
#pragma once

#include "run_output.h"
#include "scene_report.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace stand_in {

// Compact JSON text as every JSON output writes it: valid UTF-8 whatever its
// strings hold (bytes that are not UTF-8 become U+FFFD), every control
// character and character that reorders text escaped (json_text_safe).
std::string json_text(const nlohmann::ordered_json& json);

// The same with no "<", so that it can stand inside an HTML script element.
std::string script_safe_json(const nlohmann::ordered_json& json);

// The report as one line of JSON, without its newline, script-safe as above.
// The scene's path is written as path_text() writes it.
std::string json_line(const SceneReport& report);

// --report: the JSON Lines report, a line per scene as it is done.
std::unique_ptr<RunOutput> make_json_report(OutputFile& file, const RunContext& context);

}  // namespace stand_in
