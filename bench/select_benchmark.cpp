// Times the select command, loaded from its module file into the stand-in
// host, against a bare walk of exactly the lists it reads, on generated
// scenes of 10^3 to 10^7 vertices. After the runs it prints nanoseconds per
// vertex for both, their ratio, and nanoseconds per face.
#include "bare_walks.h"
#include "bench_host.h"
#include "bench_scenes.h"
#include "memory_probe.h"
#include "module_loader.h"
#include "obj_reader.h"
#include "summary_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

using bench::Placement;
using bench::ScenePlan;
using bench::Shape;

// One host at a time holds a scene and the started module; the walks and the
// command of one scene run one after the other on the same host.
std::unique_ptr<bench::BenchHost> current_host;

bench::BenchHost& host_for(const ScenePlan& plan)
{
    if (!current_host || current_host->key != plan.name()) {
        current_host.reset();
        current_host = bench::start_bench_host(plan, stand_in::module_path_or_override(PLUGIN_MODULE_PATH));
    }
    return *current_host;
}

void report_size(benchmark::State& state, const bench::SceneSize& size)
{
    using benchmark::Counter;
    state.counters["vertices"] = double(size.vertices);
    state.counters["faces"] = double(size.faces);
    state.counters["per_vertex"] = Counter(double(size.vertices), Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["per_face"] = Counter(double(size.faces), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// Times one of the bare walks over the whole scene.
void time_walk(benchmark::State& state, ScenePlan plan, void (*walk)(Object*))
{
    bench::BenchHost& bench_host = host_for(plan);
    if (!bench_host.error.empty()) {
        state.SkipWithError(bench_host.error.c_str());
        return;
    }
    for (auto _ : state)
        walk(orrim_get_world());
    report_size(state, bench_host.size);
}

void select_non_planar(benchmark::State& state, ScenePlan plan)
{
    bench::BenchHost& bench_host = host_for(plan);
    if (!bench_host.error.empty()) {
        state.SkipWithError(bench_host.error.c_str());
        return;
    }
    for (auto _ : state)
        bench::run_select_command(bench_host);
    report_size(state, bench_host.size);
}

// Reading an OBJ file of the grid of a million quads, as an exporter writes
// it (each vertex once, shared by up to four faces), from memory into a scene.
void read_obj_grid(benchmark::State& state)
{
    const std::string text = bench::grid_obj_text(1000);
    for (auto _ : state) {
        auto scene = std::make_unique<stand_in::Scene>();
        std::string error, warning;
        if (!stand_in::read_obj_text(text, "grid.obj", *scene, error, warning)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
}

void register_scene(const ScenePlan& plan)
{
    const std::string name = plan.name();
    benchmark::RegisterBenchmark(("walk/" + name).c_str(), time_walk, plan, bench::walk_lists)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("chain/" + name).c_str(), time_walk, plan, bench::walk_surface_chains)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("command/" + name).c_str(), select_non_planar, plan)->Unit(benchmark::kMicrosecond);
}

void register_scenes()
{
    for (Placement placement : {Placement::in_order, Placement::scattered}) {
        for (Shape shape : {Shape::quads, Shape::polygons})
            for (long vertices = 1000; vertices <= 10000000; vertices *= 10)
                register_scene(ScenePlan{shape, placement, vertices});
    }
    // A single grid of 1000 x 1000 quads in one object, in order.
    register_scene(ScenePlan{Shape::quads, Placement::in_order, 4000000, 1});
    benchmark::RegisterBenchmark("obj_read/grid/1000000", read_obj_grid)->Unit(benchmark::kMillisecond);
}

// --write_obj=FILE writes the OBJ file of the million-quad grid and stops.
bool write_obj_if_asked(int argc, char** argv, int& status)
{
    const char option[] = "--write_obj=";
    if (argc != 2 || std::strncmp(argv[1], option, sizeof option - 1) != 0)
        return false;
    const char* path = argv[1] + sizeof option - 1;
    std::ofstream out(path, std::ios::binary);
    out << bench::grid_obj_text(1000);
    status = out ? 0 : 1;
    std::fprintf(status ? stderr : stdout, "%s %s\n", status ? "cannot write" : "wrote", path);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (write_obj_if_asked(argc, argv, status))
        return status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    register_scenes();
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    current_host.reset();
    reporter.print_summary(stdout);
    bench::print_memory_probe(stdout);
    benchmark::Shutdown();
    return 0;
}
