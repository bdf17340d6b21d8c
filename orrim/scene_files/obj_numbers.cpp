/*
 * Turns the number words of OBJ statements into values, or into the text of an error. A coordinate
 * goes through the fast parse first. When that declines, std::from_chars decides, and strtod
 * settles whether an out-of-range number underflows to a signed zero or is an error. Indices must
 * be nonzero and fit in 32 bits.
 */
#include "obj_numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace stand_in::obj {

std::string quoted(std::string_view text)
{
    if (text.size() <= longest_quote)
        return "\"" + std::string(text) + "\"";
    size_t end = longest_quote;
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so the cut falls where a sequence
    // starts.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    return "\"" + std::string(text.substr(0, end)) + "\"... (cut)";
}

namespace {

// Whether a number that single precision cannot hold is too small for it
// rather than too large. Double precision tells most; past its range, strtod
// says which way by returning zero or infinity.
bool underflows(const std::string& text)
{
    errno = 0;
    const double magnitude = std::fabs(std::strtod(text.c_str(), nullptr));
    // For example, "1e-50" gives 1e-50 (true), while "1e400" gives infinity (false).
    return magnitude < 1.0;
}

}  // namespace

std::string parse_coordinate(std::string_view text, float& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes no leading '+', so it is skipped here.
    if (first != last && *first == '+')
        ++first;
    const char* end = nullptr;
    if (parse_plain_coordinate(first, last, value, end) && end == last)
        return "";
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ptr != last || (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
        return quoted(text) + " is not a number";
    // from_chars accepts spellings of nan, which are refused.
    if (std::isnan(value) && result.ec == std::errc())
        return quoted(text) + " is not a number";
    if (result.ec == std::errc::result_out_of_range) {
        if (!underflows(std::string(first, last)))
            return quoted(text) + " is outside the range of single precision";
        // Keeps the sign: "-1e-60" becomes -0.0f.
        value = *first == '-' ? -0.0f : 0.0f;
    } else if (std::isinf(value)) {
        return quoted(text) + " is outside the range of single precision";
    }
    return "";
}

bool parse_index(std::string_view text, long& value)
{
    const char* last = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), last, value);
    return result.ec == std::errc() && result.ptr == last && value != 0 && value >= -most_indices &&
           value <= most_indices;
}

}  // namespace stand_in::obj
