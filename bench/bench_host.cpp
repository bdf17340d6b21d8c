/*
 * Sets up and tears down a BenchHost. start_bench_host builds the plan's scene, starts the module
 * and runs the command once to check it, recording any failure in error instead of returning null.
 * run_select_command is the timed step. The destructor stops the module only if one was loaded.
 */
#include "bench_host.h"

#include "commands.h"

namespace bench {

const char select_command[] = "plugin_select_non_planar";

BenchHost::~BenchHost()
{
    // A null handle means start_module failed, so there is no module to stop.
    if (module.handle != nullptr)
        stand_in::stop_module(host, module);
}

std::unique_ptr<BenchHost> start_bench_host(const ScenePlan& plan, const char* module_path)
{
    auto bench_host = std::make_unique<BenchHost>();
    // host_for reuses a host only while this key matches the plan's name.
    bench_host->key = plan.name();
    bench_host->size = build_scene(bench_host->host.scene, plan);
    // On a failed start this returns early, before the check run.
    if (!stand_in::start_module(bench_host->host, module_path, bench_host->module, bench_host->error))
        return bench_host;

    stand_in::Outcome outcome = stand_in::run_command(bench_host->host, select_command);
    const size_t found = bench_host->host.selection.surfaces.size();
    if (!outcome.ok)
        bench_host->error = outcome.error;
    else if (found != size_t(bench_host->size.bent_faces))
        bench_host->error = "the command found " + std::to_string(found) + " non-planar faces, not " +
                            std::to_string(bench_host->size.bent_faces);
    return bench_host;
}

void run_select_command(BenchHost& bench_host)
{
    // The outcome is ignored here because correctness was checked once at start.
    stand_in::run_command(bench_host.host, select_command);
    bench_host.host.messages.clear();
    bench_host.host.undo_history.clear();
}

}  // namespace bench
