// A line of a JSON Lines report (json_report.h), read back as --merge takes
// it: the scene it names, and what the scene's report gets from it.
//
// Lines as orrim writes them are read in one pass over their text, straight
// into the report; any other line (a member the writer does not write, a
// value of another type, a member given twice, text that is not JSON) is
// read into a JSON document first and taken from there. Both ways take the
// same members alike, so that a line means the same whichever way it is
// read; the first is only quicker.
#pragma once

#include "scene_report.h"

#include <optional>
#include <string>
#include <string_view>

namespace stand_in {

struct ReportLine {
    // A JSON object whose "scene" is a string or null.
    bool names_scene = false;
    std::string scene;           // its "scene" string
    bool scene_is_null = false;  // the built-in scene
    // It holds a scene's report besides: an "error" string, or a "message"
    // (string or null), a "select_mode", "surfaces" (each with its
    // "object", "face", "line", "deviation" and "key") and "found", their
    // count.
    bool is_report = false;
    SceneReport report;  // when it is one, all but its scene_file
    // It has an "error": the scene could not be read.
    bool could_not_be_read = false;
};

ReportLine read_report_line(std::string_view text);
// The same, always through a JSON document.
ReportLine read_report_line_as_document(std::string_view text);
// The same, in one pass, for a line of the writer's shape alone: none for
// any other line.
std::optional<ReportLine> read_written_report_line(std::string_view text);

}  // namespace stand_in
