// The scene file's text with each mended face's statement replaced, where it
// stood, by its pieces: one face statement per line, with the statement's
// keyword, indentation and line end, each corner as the file wrote it
// (v/vt/vn), the comment on the first. The coordinates of moved vertices are
// written in place of the words that held them, each in the fewest digits
// that read back to its single-precision value. Every other byte is kept.
#pragma once

#include "face_mending.h"
#include "face_statements.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

struct FaceToWrite {
    int line;  // of its statement in the scene file
    const StatementPlace* statement;
    const MendedFace* mended;
};

// A coordinate of a moved vertex: the bytes of the word that wrote it, and
// its new value.
struct CoordinateToWrite {
    std::size_t begin;
    std::size_t end;
    float value;
};

// unfixed_lines: where the faces left as they were (not fixed, or kept by
// the policy) start in the new text. Flattened faces stay as they were
// written, and are not among them.
std::string fixed_text(std::string_view original, std::vector<FaceToWrite> faces, std::vector<int>& unfixed_lines,
                       std::vector<CoordinateToWrite> coordinates = {});

// The fewest characters that read back as exactly this single-precision
// number: "0.1", "1e-05", "-3.4028235e+38".
std::string shortest_text(float value);

}  // namespace stand_in
