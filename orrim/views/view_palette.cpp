/*
 * Formats a palette colour as a CSS hex string.
 */
#include "view_palette.h"

namespace stand_in {

std::string css_colour(Rgb colour)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "#";
    // {0xc0, 0, 0} gives "#c00000".
    for (const std::uint8_t byte : {colour.r, colour.g, colour.b})
        text.append({digits[byte >> 4], digits[byte & 15]});
    return text;
}

}  // namespace stand_in
