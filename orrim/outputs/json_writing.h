// JSON values appended to text as they are made, a value at a time: the
// same bytes as the value dumped by the JSON library and made safe by
// json_text() (json_report.h), without building a document for each. A run
// of millions of found surfaces writes each of them this way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stand_in {

enum class InScript : bool { no, yes };

// A string, quoted and escaped; with InScript::yes, each "<" as \u003c too.
void append_json_string(std::string& out, std::string_view text, InScript in_script);
// A number as the JSON library writes it (0.0, 0.25, 1e-05); null when it is
// not finite, which JSON cannot hold.
void append_json_number(std::string& out, double value);
void append_json_integer(std::string& out, std::int64_t value);
// The 16 lower-case hexadecimal digits of a surface's key, quoted.
void append_json_key(std::string& out, std::uint64_t key);

}  // namespace stand_in
