// --junit: JUnit XML, which most CI systems show as test results. A test
// case for each scene: a failure listing its surfaces that count for
// --check, an error for a scene that could not be read and counts, skipped
// for one that could not be read as the baseline says it could not before.
// The totals stand at the top, so the test cases wait in an unnamed
// temporary file (in memory where there is none) until the end.
#pragma once

#include "run_output.h"

#include <memory>

namespace stand_in {

std::unique_ptr<RunOutput> make_junit_output(OutputFile& file, const RunContext& context);

}  // namespace stand_in
