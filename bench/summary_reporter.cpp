/*
 * Gathers per-scene timings while keeping the normal console output. ReportRuns passes each batch
 * to ConsoleReporter, then files each walk, chain or command run under its scene's SceneTiming.
 * print_summary, called after all runs, prints them in the order the scenes first appeared.
 */
#include "summary_reporter.h"

namespace bench {

namespace {

// A missing counter reads as 0, and print_summary_table drops rows with 0 vertices.
double counter(const benchmark::BenchmarkReporter::Run& run, const char* name)
{
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0.0 : double(found->second);
}

}  // namespace

// Runs are named "walk/<scene>", "chain/<scene>" or "command/<scene>".
void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Skips failed runs and aggregate rows (mean, median and so on), so only measured
        // iterations are kept.
        if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
            continue;
        const std::string name = run.benchmark_name();
        const size_t slash = name.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string kind = name.substr(0, slash), scene = name.substr(slash + 1);
        if (kind != "walk" && kind != "chain" && kind != "command")
            continue;
        // scene_order_ keeps registration order because the map would sort by name.
        if (scenes_.count(scene) == 0)
            scene_order_.push_back(scene);
        SceneTiming& timing = scenes_[scene];
        timing.scene = scene;
        // For example, 0.5 s accumulated over 1000 iterations gives 500000 ns per run.
        const double ns = run.real_accumulated_time / double(run.iterations) * 1e9;
        (kind == "walk" ? timing.walk_ns : kind == "chain" ? timing.chain_ns : timing.command_ns) = ns;
        timing.vertices = counter(run, "vertices");
        timing.faces = counter(run, "faces");
    }
}

void SummaryReporter::print_summary(std::FILE* out) const
{
    std::vector<SceneTiming> timings;
    for (const std::string& scene : scene_order_)
        timings.push_back(scenes_.at(scene));
    print_summary_table(out, timings);
}

}  // namespace bench
