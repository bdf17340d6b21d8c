// Files orrim writes (views, reports) are written whole or not at all: the
// text goes to a new file beside the target, which then takes the target's
// name. A failed write leaves an earlier file of that name untouched and no
// stray file behind.
#pragma once

#include <string>
#include <string_view>

namespace stand_in {

// On failure returns false with an error that names the file and gives the
// system's reason.
bool write_whole_file(const std::string& path, std::string_view text, std::string& error);

}  // namespace stand_in
