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

// printable() with &, <, >, " and ' as XML character entities: safe as the
// text of an element or an attribute value in XML, SVG or HTML.
std::string xml_escaped(std::string_view text);

}  // namespace stand_in
