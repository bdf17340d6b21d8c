// The files written beside their targets (see output_file.h) are removed
// when a signal stops orrim (SIGINT, SIGTERM, SIGHUP, SIGQUIT, and SIGPIPE
// when what it writes to is closed), so that an interrupted run leaves no
// stray partial file behind; the earlier file of the target's name is left
// as it was.
#pragma once

#include <string>

namespace stand_in {

// Between these two calls the file is removed if a signal ends the process.
// A few files at a time are kept track of; more are left as before.
void remember_partial_file(const std::string& path);
void forget_partial_file(const std::string& path);

}  // namespace stand_in
