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

// After --fix has written the fixed model: the page of the fixed model, read
// back from its file, with what the fix did to each found face of the report
// (turned, split, flattened, left, and why) as its list, and each found face
// as it was before. False with the error when the fixed model cannot be read
// back (it went to a pipe, say) or does not line up with the scene.
bool fixed_view_html(Host& host, const SceneReport& report, std::string& page, std::string& error);

}  // namespace stand_in
