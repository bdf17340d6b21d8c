// The vertices and faces of an OBJ file's text, numbered and read as the OBJ
// reader numbers and reads them: which vertices each face statement uses
// (the scene the plug-in sees holds a copy of each corner, and no longer
// knows which corners are one vertex), each vertex's coordinates, and where
// its statement is, so that a moved vertex can be written in its place.
#pragma once

#include "orrim_host.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

struct ObjMesh {
    // Each v statement's x y z, in the order of the file.
    std::vector<Vertex> positions;
    std::vector<std::size_t> vertex_begin;  // where each v statement starts in the text: its keyword
    std::vector<int> vertex_line;           // and its line, from 1
    // Each f or fo statement, in the order of the file: its line and its
    // corners' vertices (positions in `positions`), face_first[f] to
    // face_first[f + 1] in `corners`.
    std::vector<int> face_line;
    std::vector<std::size_t> face_first{0};
    std::vector<std::int32_t> corners;

    std::size_t face_count() const { return face_line.size(); }
    std::size_t corner_count(std::size_t face) const { return face_first[face + 1] - face_first[face]; }
    const std::int32_t* face_corners(std::size_t face) const { return corners.data() + face_first[face]; }
    // The face whose statement starts on the line, or -1.
    long face_at_line(int line) const;
};

// Reads the text's vertices and faces; false with the error when a
// coordinate or an index is not what the reader took (the file changed
// since it was read). A large text is read in parts on every core, each cut
// at a line end where no statement goes on, and joined in order; part_size
// sets the parts' size (0: chosen as the OBJ reader chooses it).
bool read_obj_mesh(std::string_view text, ObjMesh& mesh, std::string& error, std::size_t part_size = 0);

// Where the x, y and z of the v statement that starts at `begin` are written:
// each word's first byte and the byte past it.
std::array<std::pair<std::size_t, std::size_t>, 3> coordinate_words(std::string_view text, std::size_t begin);

}  // namespace stand_in
