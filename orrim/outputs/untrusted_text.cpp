#include "untrusted_text.h"

#include <algorithm>
#include <cstdio>

namespace stand_in {

namespace {

// The length of the well-formed UTF-8 sequence at the start of text, or 0
// when its first byte does not start one (overlong forms, surrogates and
// code points beyond U+10FFFF are not well-formed).
size_t utf8_sequence_length(std::string_view text)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

// The characters that reorder the text around them (bidirectional
// embeddings, overrides and isolates, and the marks): a name holding one
// could show a terminal or a reader another name than the one it is.
bool reorders_text(std::string_view sequence)
{
    const auto byte = [&sequence](size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 2)
        return byte(0) == 0xd8 && byte(1) == 0x9c;  // U+061C
    if (sequence.size() != 3 || byte(0) != 0xe2)
        return false;
    if (byte(1) == 0x80)
        return byte(2) == 0x8e || byte(2) == 0x8f || (byte(2) >= 0xaa && byte(2) <= 0xae);  // U+200E-F, U+202A-E
    return byte(1) == 0x81 && byte(2) >= 0xa6 && byte(2) <= 0xa9;  // U+2066-9
}

// U+FFFE and U+FFFF: well-formed UTF-8, but no character XML may hold.
bool is_noncharacter(std::string_view sequence)
{
    return sequence.size() == 3 && sequence[0] == '\xef' && sequence[1] == '\xbf' &&
           (sequence[2] == '\xbe' || sequence[2] == '\xbf');
}

// Copies text to the result, each byte that must not be shown as it is
// written through escape_byte instead: bytes that are not well-formed UTF-8
// one by one, a control character or a character that reorders text with all
// its bytes, and what also_escaped says of a sequence.
template <typename EscapeByte, typename AlsoEscaped>
std::string escaped_text(std::string_view text, EscapeByte escape_byte, AlsoEscaped also_escaped)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const size_t length = utf8_sequence_length(text);
        const unsigned char lead = static_cast<unsigned char>(text[0]);
        // U+0080 to U+009F, the C1 controls, are 0xc2 0x80 to 0xc2 0x9f.
        const bool c1_control = length == 2 && lead == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0;
        const std::string_view sequence = text.substr(0, length == 0 ? 1 : length);
        const bool reorders = length > 1 && reorders_text(sequence);
        if (length == 0 || lead < 0x20 || lead == 0x7f || c1_control || reorders || also_escaped(sequence)) {
            for (const char byte : sequence)
                escape_byte(out, static_cast<unsigned char>(byte));
        } else {
            out.append(sequence);
        }
        text.remove_prefix(sequence.size());
    }
    return out;
}

void append_hex_escape(std::string& out, unsigned char byte)
{
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    out += escape;
}

void append_percent_escape(std::string& out, unsigned char byte)
{
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", byte);
    out += escape;
}

}  // namespace

std::string printable(std::string_view text)
{
    return escaped_text(text, append_hex_escape, [](std::string_view) { return false; });
}

std::string path_text(std::string_view path)
{
    return escaped_text(path, append_percent_escape,
                        [](std::string_view sequence) { return sequence == "%" || is_noncharacter(sequence); });
}

std::string xml_escaped(std::string_view text)
{
    std::string out;
    // As printable() shows it, and U+FFFE and U+FFFF as bytes too.
    for (const char c : escaped_text(text, append_hex_escape, is_noncharacter)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string json_text_safe(std::string_view json)
{
    std::string safe;
    safe.reserve(json.size());
    while (!json.empty()) {
        // Plain ASCII, most of it, as it is.
        size_t plain = 0;
        while (plain < json.size() && static_cast<unsigned char>(json[plain]) < 0x7f)
            ++plain;
        safe.append(json.substr(0, plain));
        json.remove_prefix(plain);
        if (json.empty())
            break;
        const size_t length = std::max<size_t>(utf8_sequence_length(json), 1);
        const std::string_view sequence = json.substr(0, length);
        const unsigned char lead = static_cast<unsigned char>(sequence[0]);
        const bool c1_control = length == 2 && lead == 0xc2 && static_cast<unsigned char>(sequence[1]) < 0xa0;
        if (lead == 0x7f || c1_control || (length > 1 && reorders_text(sequence))) {
            // The code point, from its UTF-8 bytes (one, two or three of them).
            unsigned code = length == 1 ? lead : length == 2 ? lead & 0x1fu : lead & 0x0fu;
            for (size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3fu);
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            safe += escape;
        } else {
            safe.append(sequence);
        }
        json.remove_prefix(length);
    }
    return safe;
}

}  // namespace stand_in
