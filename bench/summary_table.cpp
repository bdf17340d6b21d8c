/*
 * Prints one row per scene, turning whole-run nanoseconds into costs per vertex and per face, the
 * command-to-walk ratio, and the chain's share of the walk as the floor column.
 */
#include "summary_table.h"

#include <algorithm>

namespace bench {

void print_summary_table(std::FILE* out, const std::vector<SceneTiming>& timings)
{
    std::fprintf(out, "\n%-36s %10s %10s %11s %11s %7s %11s %11s %7s\n", "scene", "vertices", "faces", "walk ns/v",
                 "command ns/v", "ratio", "command ns/f", "chain ns/f", "floor");
    for (const SceneTiming& timing : timings) {
        // Skipping incomplete rows also keeps the per-vertex and ratio divisions off zero.
        if (timing.walk_ns == 0 || timing.command_ns == 0 || timing.vertices == 0)
            continue;
        // Clamped to 1 so the per-face columns never divide by zero.
        const double faces = std::max(1.0, timing.faces);
        std::fprintf(out, "%-36s %10.0f %10.0f %11.2f %11.2f %7.2f %11.2f %11.2f %7.2f\n", timing.scene.c_str(),
                     timing.vertices, timing.faces, timing.walk_ns / timing.vertices,
                     timing.command_ns / timing.vertices, timing.command_ns / timing.walk_ns,
                     timing.command_ns / faces, timing.chain_ns / faces, timing.chain_ns / timing.walk_ns);
    }
}

}  // namespace bench
