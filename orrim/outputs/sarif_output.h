// --sarif: SARIF 2.1.0, the format GitHub code scanning reads. One run of
// the tool "orrim" with one rule, a result for each surface that counts for
// --check (its object, face, deviation, file from the working folder and
// lines, and a fingerprint from its key and occurrence), and the scenes that
// could not be read as notifications of the run.
//
// GitHub reads at most 25,000 results of a run: beyond that many, those of
// the largest deviation are given (no plane and no finite deviation first),
// and a notification says how many were left out. The results are kept in
// memory until the end, so no more than that many.
#pragma once

#include "run_output.h"

#include <cstddef>
#include <memory>

namespace stand_in {

constexpr std::size_t sarif_result_limit = 25000;

std::unique_ptr<RunOutput> make_sarif_output(OutputFile& file, const RunContext& context);

// A path from the working folder as a URI reference: each byte but the
// unreserved ones and "/" as %XX, so that any name survives. An absolute
// path becomes a file: URI.
std::string uri_of_path(const std::string& path);

}  // namespace stand_in
