// The lines a statement of a scene file spans: a backslash at a line's end
// carries a statement on to the next line, and a face read from it keeps
// only its first line (obj_reader.h). Lines are counted, and statements
// carried on, as the OBJ reader does.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stand_in {

// For each of the given first lines (from 1) whose statement carries on
// over more lines, its last line. Statements of one line are left out.
std::unordered_map<int, int> last_lines(std::string_view text, const std::vector<int>& first_lines);

// The same for a scene file read again; nothing when it is no regular file
// (a pipe cannot be read twice) or cannot be read.
std::unordered_map<int, int> last_lines_in_file(const std::string& path, const std::vector<int>& first_lines);

}  // namespace stand_in
