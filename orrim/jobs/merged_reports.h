// The reports of the parts of a run (--shard I/N ... --report PART.json),
// read back scene by scene in the order of the whole list (--merge), so that
// the run over the whole list can apply its check policy, write its outputs
// and decide its status as if it had checked every scene itself.
//
// Each part's report holds its scenes in the order of the list, so the
// reports are read side by side, a line at a time: what is held is a line of
// each. Each scene of the list must be in exactly one report, and each line
// of every report must be a scene of the list: a part missing, a part given
// twice or a report of another list is an error, never a smaller run.
//
// The reports are read through twice. open() reads them as the merge will,
// every line taken and checked and none kept, so that a mismatch anywhere
// is an error before the merge prints or writes anything; the merge then
// reads them again from their start. A report that cannot be read twice
// (standard input, "-", or a pipe) is copied to a temporary file as it is
// read the first time, and read back from there.
//
// What a report line holds is what the scene's report gets: the scene's
// error, or its message, select mode and found surfaces (object, face, line,
// deviation, key). Whether a surface is new is not taken from the part,
// whose baseline saw only its own scenes: the run marks it again. A deviation
// the report writes as null (no plane, or not finite) reads back as no plane.
#pragma once

#include "scene_report.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace stand_in {

class MergedReports {
public:
    MergedReports();
    ~MergedReports();

    // Opens each report and reads them all through against the list
    // (`scene_files`), then sets them back at their first line; false with
    // the first error, as take() and finish() would give it: a report that
    // cannot be read, one given twice, a scene no report holds where the list
    // has it, a line that is no report line or a scene the list does not
    // hold.
    bool open(const std::vector<std::string>& paths, const std::vector<std::string>& scene_files,
              std::string& error);

    // The next scene of the list, as the report that holds it has it; false
    // with an error when no report holds it next, or its line is no report
    // line.
    bool take(const std::string& scene_file, SceneReport& report, std::string& error);

    // Once every scene of the list is taken: false with an error when a
    // report has lines left (scenes the list does not hold, or holds in
    // another order).
    bool finish(std::string& error);

private:
    struct Part;
    bool open_parts(const std::vector<std::string>& paths, const std::vector<std::string>& scene_files,
                    std::string& error);
    bool read_through(const std::vector<std::string>& scene_files, std::string& error);
    bool read_again(std::string& error);
    bool read_next(Part& part, std::string& error);
    bool held_further_on(const std::string& scene_file, std::string& error);
    std::vector<std::unique_ptr<Part>> parts_;
    std::unordered_set<std::string> listed_;  // the list's scenes, as report lines name them
};

}  // namespace stand_in
