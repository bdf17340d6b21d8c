// Times the select command against the bare walks of the same lists without
// Google Benchmark, which the 32-bit Windows build does not have: built for
// Windows as orrim.exe beside the DLL, it runs under Wine; built for Linux it
// times the native module the same way. Each of the walk, the chain and the
// command runs in turn, repeated for at least 0.1 s, five times over, and the
// median of the five gives its time: taken side by side like this, the three
// see the same state of a busy machine's memory.
//
//   select_timing [--largest=VERTICES]    (10^4 up to 10^6 by default)
#include "bare_walks.h"
#include "bench_host.h"
#include "bench_scenes.h"
#include "memory_probe.h"
#include "module_loader.h"
#include "summary_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using bench::Placement;
using bench::ScenePlan;
using bench::Shape;

const int samples = 5;
const double least_sample_seconds = 0.1;

// Nanoseconds per run, from repeating run for at least the least sample.
double sample_ns(const std::function<void()>& run)
{
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    long runs = 0;
    double elapsed = 0;
    do {
        run();
        ++runs;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < least_sample_seconds);
    return elapsed * 1e9 / double(runs);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool time_scene(const ScenePlan& plan, bench::SceneTiming& timing)
{
    std::unique_ptr<bench::BenchHost> bench_host =
        bench::start_bench_host(plan, stand_in::module_path_or_override(PLUGIN_MODULE_PATH));
    if (!bench_host->error.empty()) {
        std::fprintf(stderr, "%s: %s\n", plan.name().c_str(), bench_host->error.c_str());
        return false;
    }
    std::vector<double> walk, chain, command;
    for (int sample = 0; sample < samples; ++sample) {
        walk.push_back(sample_ns([] { bench::walk_lists(orrim_get_world()); }));
        chain.push_back(sample_ns([] { bench::walk_surface_chains(orrim_get_world()); }));
        command.push_back(sample_ns([&] { bench::run_select_command(*bench_host); }));
    }
    timing.scene = plan.name();
    timing.vertices = double(bench_host->size.vertices);
    timing.faces = double(bench_host->size.faces);
    timing.walk_ns = median(walk);
    timing.chain_ns = median(chain);
    timing.command_ns = median(command);
    std::fprintf(stderr, "timed %s\n", timing.scene.c_str());
    return true;
}

bool read_largest(int argc, char** argv, long& largest)
{
    const char option[] = "--largest=";
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (std::strncmp(argv[i], option, sizeof option - 1) != 0 ||
            (largest = std::strtol(argv[i] + sizeof option - 1, &end, 10)) < 10000 || *end != '\0') {
            std::fprintf(stderr, "usage: %s [--largest=VERTICES]   (at least 10000)\n", argv[0]);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    long largest = 1000000;
    if (!read_largest(argc, argv, largest))
        return 2;
    std::vector<bench::SceneTiming> timings;
    for (Placement placement : {Placement::in_order, Placement::scattered})
        for (Shape shape : {Shape::quads, Shape::polygons})
            for (long vertices = 10000; vertices <= largest; vertices *= 10) {
                timings.emplace_back();
                if (!time_scene(ScenePlan{shape, placement, vertices}, timings.back()))
                    return 1;
            }
    bench::print_summary_table(stdout, timings);
    bench::print_memory_probe(stdout);
    return 0;
}
