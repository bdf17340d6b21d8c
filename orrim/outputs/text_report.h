// orrim's standard output: what the command showed and selected in a scene,
// each found surface with where it is and how far it is off its plane. Names
// from a file are made printable: a terminal is shown no control character.
#pragma once

#include <cstdio>

namespace stand_in {

struct Host;
struct SceneReport;

// "Scene: ...", each message, the selection and, in object mode, the
// surfaces found in the selected objects.
void print_scene_report(std::FILE* out, const Host& host, const SceneReport& report);

// The selection alone under a heading ("After undo, selection").
void print_selection(std::FILE* out, const Host& host, const char* heading);

// With --fix: what was done to each found surface, with its line in the
// scene file, and the totals.
void print_fix_report(std::FILE* out, const SceneReport& report);

// "Summary: scene: message" for a scene among several, or its error.
void print_summary_line(std::FILE* out, const SceneReport& report);

}  // namespace stand_in
