// --gitlab: GitLab's Code Quality report, a JSON array with an issue for
// each surface that counts for --check (its description, the rule as
// check_name, a fingerprint unique to it, a severity, its file from the
// working folder and its line) and for each scene that could not be read and
// counts. Written as the scenes are done.
#pragma once

#include "run_output.h"

#include <memory>

namespace stand_in {

std::unique_ptr<RunOutput> make_gitlab_output(OutputFile& file, const RunContext& context);

}  // namespace stand_in
