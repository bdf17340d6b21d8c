// What --fix did to each surface the command found, and to the file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace stand_in {

struct SurfaceFix {
    // kept: the check's policy (a baseline, a threshold) does not count it, so it is not mended.
    enum class Done { turned, split, not_fixed, kept };
    Done done = Done::not_fixed;
    int pieces = 1;      // the faces written in its place
    std::string reason;  // why it was left as it was
};

struct FixSummary {
    std::string fixed_file;  // as given: untrusted
    bool written = false;
    std::string error;  // why it was not written
    std::vector<SurfaceFix> surfaces;  // one for each found surface, in the same order

    std::size_t count(SurfaceFix::Done done) const
    {
        std::size_t total = 0;
        for (const SurfaceFix& surface : surfaces)
            total += surface.done == done ? 1 : 0;
        return total;
    }
};

}  // namespace stand_in
