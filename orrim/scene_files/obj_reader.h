// Reads a Wavefront OBJ file into a scene: each o or g group becomes an object
// under the world, each face a surface of face type with its vertices in file
// order (no triangulation), each line or point element a surface of a type
// that is not measured. Free-form geometry and display attributes carry no
// polygon: they are skipped, and counted in a warning.
//
// A large text is cut at line ends into parts read on several threads and
// joined in order; what it gives, errors included, is what one thread gives.
#pragma once

#include "scene.h"

#include <functional>
#include <istream>
#include <string>
#include <string_view>

namespace stand_in {

// Told from time to time how much of the reading is done, from 0 to 1.
using ReadProgress = std::function<void(double fraction)>;

// A text longer than this is read in parts on several threads: below it,
// starting the threads and joining the parts cost more than they save.
constexpr size_t default_split_above = size_t(1) << 20;

struct ObjReadOptions {
    ReadProgress progress;  // told on the calling thread only
    unsigned threads = 0;   // 0: every core the process may use
    size_t split_above = default_split_above;
    // The size of the parts (each cut at the first line end after it where
    // no statement goes on); 0: chosen from the text's size and the threads.
    size_t part_size = 0;
};

// The size of the parts a text is cut into (each cut at the first line end
// after it where no statement goes on) to be read on `threads` threads: the
// whole text alone below options.split_above or on one thread, else
// options.part_size, or a few parts for each thread where it is 0.
size_t part_size_for(std::string_view text, unsigned threads, const ObjReadOptions& options);

// Each surface read keeps the line of its statement (the first line of a
// continued one) as its source_line. On a malformed statement returns false
// with an error that names its line, and leaves the scene as it was given.
// What was skipped, if anything, goes to warning as one line.
bool read_obj_text(std::string_view text, const std::string& file_name, Scene& scene, std::string& error,
                   std::string& warning, const ObjReadOptions& options);
bool read_obj_text(std::string_view text, const std::string& file_name, Scene& scene, std::string& error,
                   std::string& warning, const ReadProgress& progress = {});
bool read_obj(std::istream& in, const std::string& file_name, Scene& scene, std::string& error);
// A scene file's bytes; a file that cannot be read gives an error with the
// system's reason.
bool read_scene_text(const std::string& path, std::string& text, std::string& error);
// A file that cannot be read gives an error with the system's reason. A
// regular file is mapped into memory, not copied.
bool read_obj_file(const std::string& path, Scene& scene, std::string& error, std::string& warning,
                   const ReadProgress& progress = {});
bool read_obj_file(const std::string& path, Scene& scene, std::string& error, std::string& warning,
                   const ObjReadOptions& options);

}  // namespace stand_in
