// The numbers of OBJ statements: coordinates to the single-precision number
// nearest the decimal text, vertex indices in 32 bits, and how an error
// quotes the word it is about.
#pragma once

#include <fast_float/fast_float.h>

#include <cmath>
#include <string>
#include <string_view>

namespace stand_in::obj {

// An error quotes at most this many bytes of the file's text: a line of
// megabytes makes a message of one line all the same.
constexpr size_t longest_quote = 80;

// The text in quotes, cut after longest_quote bytes (never inside a UTF-8
// sequence) with "..." after the quote to say so.
std::string quoted(std::string_view text);

// The single-precision number nearest to the decimal text. A magnitude too
// small for single precision rounds to zero (keeping its sign); one too large
// is an error however it is written (1e400, 400 digits, inf), and so is nan.
// Returns an empty string, or what is wrong.
std::string parse_coordinate(std::string_view text, float& value);

// Whether a decimal that parsed to zero is zero as written: no digit but 0
// before its exponent. Otherwise it was too small for single precision.
inline bool written_as_zero(const char* first, const char* last)
{
    for (; first != last && *first != 'e' && *first != 'E'; ++first)
        if (*first >= '1' && *first <= '9')
            return false;
    return true;
}

// The common case of parse_coordinate, fast: the number at first, ending at
// end, when it is finite and plainly written (no '+', not rounded to zero
// from a nonzero decimal). Returns false, and leaves value and end alone,
// where parse_coordinate must decide.
//
// Both fast_float and the standard library's from_chars give the float
// nearest the decimal. They differ only at the edges, which are left to
// parse_coordinate: fast_float rounds a decimal beyond single precision's
// range to infinity or zero without saying so.
inline bool parse_plain_coordinate(const char* first, const char* last, float& value, const char*& end)
{
    float parsed = 0;
    const fast_float::from_chars_result result = fast_float::from_chars(first, last, parsed);
    if (result.ec != std::errc() || !std::isfinite(parsed))
        return false;
    if (parsed == 0 && !written_as_zero(first, result.ptr))
        return false;
    value = parsed;
    end = result.ptr;
    return true;
}

// Indices are kept in 32 bits: a file with more vertices than that is refused.
constexpr long most_indices = 0x7fffffffL;

// A vertex index as the file writes it: nonzero, negative counting back.
bool parse_index(std::string_view text, long& value);

}  // namespace stand_in::obj
