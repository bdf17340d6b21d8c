// The table that sets the command beside the bare list walk on each scene,
// and the walk of the surface lists alone (the chain no walk can overlap)
// beside both.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct SceneTiming {
    std::string scene;
    double vertices = 0;
    double faces = 0;
    double walk_ns = 0;  // per run over the whole scene
    double command_ns = 0;
    double chain_ns = 0;
};

void print_summary_table(std::FILE* out, const std::vector<SceneTiming>& timings);

}  // namespace bench
