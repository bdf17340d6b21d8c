// The interactive 3D view: one HTML file that opens offline, showing the
// scene with three.js (embedded in the file), what the command selected in
// red shaded by how far it is off its plane, and beside it the message line,
// the select mode and the list of found surfaces.
#pragma once

#include <string>

namespace stand_in {

struct Host;
struct SceneReport;

std::string view_html(Host& host, const SceneReport& report);

}  // namespace stand_in
