// The scene file's text with each mended face's statement replaced, where it
// stood, by its pieces: one face statement per line, with the statement's
// keyword, indentation and line end, each corner as the file wrote it
// (v/vt/vn), the comment on the first. Every other byte is kept.
#pragma once

#include "face_mending.h"
#include "face_statements.h"

#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

struct FaceToWrite {
    int line;  // of its statement in the scene file
    const StatementPlace* statement;
    const MendedFace* mended;
};

// unfixed_lines: where the faces left as they were (not fixed, or kept by
// the policy) start in the new text.
std::string fixed_text(std::string_view original, std::vector<FaceToWrite> faces, std::vector<int>& unfixed_lines);

}  // namespace stand_in
