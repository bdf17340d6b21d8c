// The scene files of a run: the lists that --files-from names (one path a
// line, or each ended by NUL with --null, for names that may hold anything),
// and the same file named twice, by any spelling or through a link, kept
// once. Empty entries are skipped; the paths come in the lists' order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace stand_in {

// source: a file, or "-" for standard input. Appends to paths; on failure
// returns false with an error that gives the system's reason. A list read a
// line at a time that holds a NUL byte is refused, and so is a list read
// with null_separated that holds newlines and no NUL byte: each was written
// for the other way, and read so it would check what nobody meant.
bool read_scene_list(const std::string& source, bool null_separated, std::vector<std::string>& paths,
                     std::string& error);

// Keeps the first of the paths that name one file: the same device and
// inode where the file exists (so also through a link or a hard link), else
// the same absolute path with its dot-dots and links resolved. Returns how
// many were dropped; `repeats`, where given, gets for each path kept how
// many were dropped as naming its file.
std::size_t drop_repeated_files(std::vector<std::string>& paths, std::vector<std::size_t>* repeats = nullptr);

}  // namespace stand_in
