// Text that comes from a file (object and group names, file names, words of
// a malformed statement) is untrusted: it may hold markup, quotes, control
// characters that a terminal obeys, or bytes that are not UTF-8. These make
// it safe to show.
#pragma once

#include <string>
#include <string_view>

namespace stand_in {

// Valid UTF-8 in which every control character (C0, DEL and C1), every
// character that reorders the text around it (bidirectional overrides,
// embeddings, isolates and marks) and every byte that is not part of a
// well-formed UTF-8 sequence is shown as \xNN, byte by byte.
// Everything else is kept as it is.
std::string printable(std::string_view text);

// A path as every output but the terminal writes it (the report, the
// baseline, SARIF, GitLab, JUnit): valid UTF-8 that loses nothing. Each byte
// that printable() would show as \xNN, each byte of U+FFFE and U+FFFF (which
// XML cannot hold) and each "%" is written %XX, two upper-case hexadecimal
// digits; everything else is kept. path_from_text() (scene_paths.h) reads it
// back byte for byte.
std::string path_text(std::string_view path);

// printable() with &, <, >, " and ' as XML character entities, and U+FFFE
// and U+FFFF (no characters XML may hold) as \xNN too: safe as the text of
// an element or an attribute value in XML, SVG or HTML.
std::string xml_escaped(std::string_view text);

// JSON text (valid UTF-8, as the JSON library writes it) in which each
// character that printable() would show as \xNN and that JSON holds as it is
// (DEL, the C1 controls, the characters that reorder text) is written as a
// \uXXXX escape: the same JSON to any reader, and nothing a terminal obeys
// when the file is shown. (JSON writes the C0 controls as escapes already.)
std::string json_text_safe(std::string_view json);

}  // namespace stand_in
