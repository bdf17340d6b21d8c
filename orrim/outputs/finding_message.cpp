#include "finding_message.h"

#include "untrusted_text.h"

#include <cmath>
#include <charconv>

namespace stand_in {

std::string deviation_text(double deviation)
{
    // As "%.8g" writes it.
    char text[48];
    return std::string(text, std::to_chars(text, text + sizeof text, deviation, std::chars_format::general, 8).ptr);
}

std::string finding_message(const FoundSurface& surface)
{
    const std::string face = "Face " + std::to_string(surface.face) + " of object \"" + printable(surface.object) + "\"";
    if (!surface.deviation)
        return face + " has no plane: its corners 1 to 3 lie on one line, or one of them is not finite.";
    if (!std::isfinite(*surface.deviation))
        return face + " has a corner that is not finite.";
    std::string message = face + " is " + deviation_text(*surface.deviation) + " off the plane of its corners 1 to 3";
    // The host's figure, in double precision, can lie within the tolerance
    // where the plug-in's single-precision roundings do not.
    if (*surface.deviation <= 0.00001)
        message += " as the host measures it; the plug-in, rounding to single precision, finds a corner off by more "
                   "than 0.00001";
    return message + ".";
}

}  // namespace stand_in
