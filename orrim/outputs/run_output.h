// The outputs that take every scene of a run, in the run's order: the JSON
// Lines report, SARIF, GitLab Code Quality, JUnit XML and the baseline. Each
// format is one file beside this one, behind this interface, registered in
// run_outputs.cpp; each writes through an OutputFile, which holds the rules
// for where and how a file is written (output_file.h).
#pragma once

#include "output_file.h"
#include "scene_paths.h"
#include "scene_report.h"

#include <string>

namespace stand_in {

// What a format may need to know of the run besides its scenes.
struct RunContext {
    ScenePaths* paths = nullptr;  // the working folder, and scenes' identities
    std::string path;             // the output's path, as given
    bool with_baseline = false;   // --baseline was given: surfaces are marked new or not
    bool accept_new = false;      // --accept-new
};

// How a format's end went: an error when the output must not be written
// (it is then abandoned), and a line for the person when there is one.
struct Ending {
    std::string error;
    std::string note;
};

class RunOutput {
public:
    virtual ~RunOutput() = default;
    // Each scene, with the check policy applied to it, in the run's order.
    virtual void add(const SceneReport& report) = 0;
    // Writes what is left once every scene is in; the file is committed after.
    virtual Ending finish() = 0;
};

// The name, version and rule the formats that name a tool give.
const char* orrim_version();
constexpr const char* non_planar_rule = "non-planar-surface";
constexpr const char* unreadable_rule = "unreadable-scene";

}  // namespace stand_in
