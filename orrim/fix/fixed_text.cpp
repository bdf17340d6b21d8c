/*
 * Builds the fixed text in one forward pass: faces sorted by line and moved coordinates sorted by
 * byte offset are merged, and the original bytes between them are copied. Each rewritten statement
 * is replaced by its pieces, and each moved coordinate's word by its shortest text. Faces left as
 * they were, flattened ones included, are skipped, so their bytes pass through the copying, and a
 * running count of added lines keeps their reported lines in step with the new text.
 */
#include "fixed_text.h"

#include <algorithm>
#include <charconv>

namespace stand_in {

namespace {

// Corners are indices into the statement's corner texts, so each piece keeps the file's v/vt/vn
// spelling; the comment goes on the first piece only, so it appears once.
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
        // Only later pieces take the indentation, because the first follows the indentation
        // already copied: the statement's begin lies after it.
        if (i > 0)
            text += statement.indent;
        append_face(text, statement, pieces[i], i == 0);
        // Between pieces this is between_pieces, not line_end, because at the end of a file
        // without a final line end line_end is empty and the pieces would run together.
        text += i + 1 < pieces.size() ? statement.between_pieces : statement.line_end;
    }
}

bool written_as_it_was(SurfaceFix::Done done)
{
    return done == SurfaceFix::Done::not_fixed || done == SurfaceFix::Done::kept ||
           done == SurfaceFix::Done::flattened;
}

// At least the size of the fixed text, so that it is written into one block:
// each piece is no longer than its statement with another line end, and a
// coordinate's shortest text no longer than 16 bytes.
size_t size_bound(std::string_view original, const std::vector<FaceToWrite>& faces,
                  const std::vector<CoordinateToWrite>& coordinates)
{
    size_t bound = original.size() + 16 * coordinates.size();
    for (const FaceToWrite& face : faces)
        if (!written_as_it_was(face.mended->done) && !face.mended->pieces.empty()) {
            const size_t statement = face.statement->end - face.statement->begin;
            // A 20-byte statement split into 3 pieces adds 2 * 20 + 2 * 3 = 46 bytes.
            bound += (face.mended->pieces.size() - 1) * statement + 2 * face.mended->pieces.size();
        }
    return bound;
}

}  // namespace

std::string shortest_text(float value)
{
    char text[32];
    // With no format given, to_chars writes the shortest text that reads back as the same float,
    // and 32 bytes hold any float.
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string fixed_text(std::string_view original, std::vector<FaceToWrite> faces, std::vector<int>& unfixed_lines,
                       std::vector<CoordinateToWrite> coordinates)
{
    std::sort(faces.begin(), faces.end(), [](const FaceToWrite& a, const FaceToWrite& b) { return a.line < b.line; });
    std::sort(coordinates.begin(), coordinates.end(),
              [](const CoordinateToWrite& a, const CoordinateToWrite& b) { return a.begin < b.begin; });
    std::string text;
    text.reserve(size_bound(original, faces, coordinates));
    size_t copied = 0;
    int added_lines = 0;
    unfixed_lines.clear();
    auto coordinate = coordinates.begin();
    // The coordinates that stand before a byte, each in place of its word.
    const auto write_coordinates_before = [&](size_t end) {
        for (; coordinate != coordinates.end() && coordinate->begin < end; ++coordinate) {
            text.append(original.substr(copied, coordinate->begin - copied));
            text += shortest_text(coordinate->value);
            copied = coordinate->end;
        }
    };
    for (const FaceToWrite& face : faces) {
        if (written_as_it_was(face.mended->done)) {
            if (face.mended->done != SurfaceFix::Done::flattened)
                unfixed_lines.push_back(face.line + added_lines);
            continue;
        }
        const FaceStatement statement = describe_statement(original, *face.statement);
        // Coordinates before the statement go first, because copied may only move forward through
        // the original.
        write_coordinates_before(statement.begin);
        text.append(original.substr(copied, statement.begin - copied));
        append_pieces(text, statement, face.mended->pieces);
        copied = statement.end;
        added_lines += int(face.mended->pieces.size()) - statement.line_count;
    }
    // Coordinates after the last rewritten face, then the rest of the file.
    write_coordinates_before(original.size());
    text.append(original.substr(copied));
    return text;
}

}  // namespace stand_in
