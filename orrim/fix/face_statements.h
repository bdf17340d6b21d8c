// Where the statements of given lines lie in an OBJ file's bytes, and what
// they hold: the bytes of all the lines a statement spans (a backslash at a
// line's end carries it on), its keyword, each corner's text as written
// (v, v/vt, v//vn or v/vt/vn) and a trailing comment. Lines are counted, and
// statements joined, exactly as the OBJ reader does, so that a surface's
// source_line names its statement here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stand_in {

struct FaceStatement {
    std::size_t begin = 0;  // the statement's first byte, after its line's indentation
    std::size_t end = 0;    // past the line end of its last line
    int line_count = 0;     // the lines it spans
    // Its parts, in the text or, for a statement carried on over lines, in
    // its lines joined (held by joined).
    std::string_view indent;   // the blanks before it on its first line
    std::string_view keyword;  // "f" or "fo", say
    std::vector<std::string_view> corners;
    std::string_view comment;    // from its '#' on, or empty
    std::string_view line_end;   // its last line's: "\r\n", "\n", or empty at the end of the file
    // What ends each piece written in its place but the last: its line end,
    // or at the end of the file the line end of the line before it.
    std::string_view between_pieces;
    std::unique_ptr<std::string> joined;
};

// Where a statement lies in the text, and what tells whether it still holds
// the face found there: kept for every found face while the faces are
// mended, so kept small; its words are read again when it is written.
struct StatementPlace {
    std::size_t begin = 0;  // its first line's first byte, before the indentation
    std::size_t end = 0;    // past the line end of its last line
    std::uint32_t corner_count = 0;
    bool face_keyword = false;  // "f" or "fo"
};

// The statements that start on the given lines (numbered from 1), by line.
std::unordered_map<int, StatementPlace> find_statements(std::string_view text, const std::vector<int>& lines);

// The statement at a place found in the same text.
FaceStatement describe_statement(std::string_view text, const StatementPlace& place);

}  // namespace stand_in
