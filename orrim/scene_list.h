// The list of scene files that --files-from names: one path a line, or each
// ended by NUL (--null) for names that may hold anything. Empty entries are
// skipped; the paths come in the list's order.
#pragma once

#include <string>
#include <vector>

namespace stand_in {

// source: a file, or "-" for standard input. Appends to paths; on failure
// returns false with an error that gives the system's reason.
bool read_scene_list(const std::string& source, bool null_separated, std::vector<std::string>& paths,
                     std::string& error);

}  // namespace stand_in
