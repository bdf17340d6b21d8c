// orrim's standard output: what the command showed and selected in a scene,
// each found surface with where it is and how far it is off its plane. Names
// from a file are made printable: a terminal is shown no control character.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace stand_in {

struct Host;
struct SceneReport;

// "Scene: ...", each message, the selection and, in object mode, the
// surfaces found in the selected objects.
void print_scene_report(std::FILE* out, const Host& host, const SceneReport& report);
// The same text, kept to be printed later: once the scene is freed.
std::string scene_report_text(const Host& host, const SceneReport& report);

// The selection alone under a heading ("After undo, selection").
void print_selection(std::FILE* out, const Host& host, const char* heading);

// With --fix: the fixed file, what was done to each found surface (with its
// line in the scene file) unless `each_surface` is false (--quiet), and the
// totals.
void print_fix_report(std::FILE* out, const SceneReport& report, bool each_surface = true);

// "Summary: scene: message" for a scene among several, or its error.
void print_summary_line(std::FILE* out, const SceneReport& report);

// What a run over many scenes comes to, counted as it goes: no scene's
// findings are kept.
struct RunTotals {
    std::size_t scenes = 0;
    std::size_t with_findings = 0;  // scenes in which the command found something
    std::size_t surfaces = 0;       // surfaces found, over all scenes
    std::size_t new_surfaces = 0;   // of them, those a baseline does not hold
    std::size_t counted = 0;        // of them, those that count for --check
    std::size_t not_read = 0;       // scene files that could not be read or run
    std::size_t not_read_as_before = 0;  // of them, those the baseline says could not be read either
    std::size_t given_again = 0;    // scene files named more than once, checked once
    std::size_t excluded = 0;       // scene files --exclude left out
    std::size_t baseline_gone = 0;  // surfaces of the baseline that nothing matched

    // A scene, the policy applied to it: counted_surfaces of it count.
    void add(const SceneReport& report, std::size_t counted_surfaces);
};

struct SummaryShows {
    bool baseline = false;  // how many surfaces are new
    bool counted = false;   // how many count for --check
};

// The run's last line: "Checked 3 scenes: 1 with non-planar surfaces,
// 1 surface found, 1 could not be read"; with a baseline "(N new)" after the
// surfaces, with a policy how many counted, and after a ";" what was given
// again, excluded, or is in the baseline and no longer found, where any was.
void print_run_summary(std::FILE* out, const RunTotals& totals, const SummaryShows& shows);

}  // namespace stand_in
