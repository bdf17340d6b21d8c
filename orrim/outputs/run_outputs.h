// The run-wide outputs the options ask for, each opened before the run,
// given each scene as it is done and finished and committed at the end.
#pragma once

#include "output_paths.h"
#include "run_output.h"

#include <memory>
#include <string>
#include <vector>

namespace stand_in {

// Whether an output option names one of the run-wide formats (--report,
// --sarif, --gitlab, --junit, --write-baseline).
bool is_run_output(const std::string& option);

class RunOutputs {
public:
    // Opens each run-wide output of the list; one that cannot be opened is
    // left out, with its error in errors.
    void open(const std::vector<OutputPath>& outputs, const RunContext& context, std::vector<std::string>& errors);
    void add(const SceneReport& report);
    // Finishes and commits each; returns false when one was not written,
    // with its error in errors. Notes for the person go to notes.
    bool finish(std::vector<std::string>& errors, std::vector<std::string>& notes);

private:
    struct Open {
        std::unique_ptr<OutputFile> file;
        std::unique_ptr<RunOutput> output;
    };
    std::vector<Open> outputs_;
};

}  // namespace stand_in
