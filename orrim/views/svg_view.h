// The scene drawn to an SVG file, as the command left it: every surface of the
// scene in a fixed oblique projection, back to front, the selected ones
// highlighted, under a title with the message line, the select mode and a
// legend.
#pragma once

#include <string>

namespace stand_in {

struct Host;
struct SceneReport;

// The SVG document of the host's scene and selection.
std::string view_svg(Host& host, const SceneReport& report);

}  // namespace stand_in
