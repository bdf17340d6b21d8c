#include "fixed_text.h"

#include <algorithm>

namespace stand_in {

namespace {

void append_face(std::string& text, const FaceStatement& statement, const Piece& piece, bool with_comment)
{
    text += statement.keyword;
    for (int corner : piece) {
        text += ' ';
        text += statement.corners[size_t(corner)];
    }
    if (with_comment && !statement.comment.empty()) {
        text += ' ';
        text += statement.comment;
    }
}

// The pieces in place of the statement's bytes, after its indentation.
void append_pieces(std::string& text, const FaceStatement& statement, const std::vector<Piece>& pieces)
{
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += statement.indent;
        append_face(text, statement, pieces[i], i == 0);
        text += i + 1 < pieces.size() ? statement.between_pieces : statement.line_end;
    }
}

}  // namespace

std::string fixed_text(std::string_view original, std::vector<FaceToWrite> faces, std::vector<int>& unfixed_lines)
{
    std::sort(faces.begin(), faces.end(), [](const FaceToWrite& a, const FaceToWrite& b) { return a.line < b.line; });
    std::string text;
    text.reserve(original.size() + original.size() / 8);
    size_t copied = 0;
    int added_lines = 0;
    unfixed_lines.clear();
    for (const FaceToWrite& face : faces) {
        if (face.mended->done == SurfaceFix::Done::not_fixed || face.mended->done == SurfaceFix::Done::kept) {
            unfixed_lines.push_back(face.line + added_lines);
            continue;
        }
        const FaceStatement statement = describe_statement(original, *face.statement);
        text.append(original.substr(copied, statement.begin - copied));
        append_pieces(text, statement, face.mended->pieces);
        copied = statement.end;
        added_lines += int(face.mended->pieces.size()) - statement.line_count;
    }
    text.append(original.substr(copied));
    return text;
}

}  // namespace stand_in
