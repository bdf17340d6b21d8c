// What a found surface comes to in one sentence, for the formats that show
// a message for each finding (SARIF, GitLab Code Quality, JUnit XML).
#pragma once

#include "findings.h"

#include <string>

namespace stand_in {

// "Face 3 of object "door" is 0.25 off the plane of its corners 1 to 3.",
// or why it has no plane or no finite deviation. The object's name is made
// printable (untrusted_text.h).
std::string finding_message(const FoundSurface& surface);

// "0.25": the deviation as the text output gives it, eight significant digits.
std::string deviation_text(double deviation);

}  // namespace stand_in
