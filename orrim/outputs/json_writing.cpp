#include "json_writing.h"

#include "json_report.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace stand_in {

namespace {

// Printable ASCII, which the JSON library writes as it is between its quotes
// but for the quote and the backslash (and "<" in a script, made safe after
// it): appended in runs between those. False at the first other byte, with
// part of the text appended.
bool append_printable_ascii(std::string& out, std::string_view text, InScript in_script)
{
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte > 0x7e)
            return false;
        if (byte == '"' || byte == '\\' || (byte == '<' && in_script == InScript::yes)) {
            out.append(text.data() + run, i - run);
            out += byte == '<' ? "\\u003c" : byte == '"' ? "\\\"" : "\\\\";
            run = i + 1;
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
    return true;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text, InScript in_script)
{
    const std::size_t start = out.size();
    if (append_printable_ascii(out, text, in_script))
        return;
    out.resize(start);
    // Names of objects and files are plain nearly always: the library
    // writes the others, escaping controls and replacing what is not UTF-8.
    const nlohmann::ordered_json value = std::string(text);
    out += in_script == InScript::yes ? script_safe_json(value) : json_text(value);
}

void append_json_number(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The library's own shortest form, as its dump writes a number.
    char text[64];
    const char* end = nlohmann::detail::to_chars(text, text + sizeof text, value);
    out.append(text, size_t(end - text));
}

void append_json_integer(std::string& out, std::int64_t value)
{
    char text[24];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    out.append(text, size_t(written.ptr - text));
}

void append_json_key(std::string& out, std::uint64_t key)
{
    static const char digits[] = "0123456789abcdef";
    char text[18];
    text[0] = text[17] = '"';
    for (int i = 16; i >= 1; --i, key >>= 4)
        text[i] = digits[key & 0xf];
    out.append(text, sizeof text);
}

}  // namespace stand_in
