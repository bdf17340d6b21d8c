// --write-baseline: the compact baseline (its form: baseline.h), only what a
// later --baseline needs: for each scene with found surfaces, its path from
// the baseline's folder and each key with its count, and the scenes that
// could not be read; sorted, so that it diffs well in version control.
//
// With --baseline too, a run that found surfaces or unreadable scenes new to
// that baseline does not write it unless --accept-new is given, and then
// says how many it accepted.
#pragma once

#include "run_output.h"

#include <memory>

namespace stand_in {

std::unique_ptr<RunOutput> make_baseline_output(OutputFile& file, const RunContext& context);

}  // namespace stand_in
