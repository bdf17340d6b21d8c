// A stand-in host holding one generated scene, with the module started and
// its command checked on the scene: it must find exactly the bent faces, or
// its time would mean nothing.
#pragma once

#include "bench_scenes.h"
#include "host.h"
#include "module_loader.h"

#include <memory>
#include <string>

namespace bench {

extern const char select_command[];

struct BenchHost {
    std::string key;
    stand_in::Host host;
    stand_in::ActiveHost scope{host};
    stand_in::LoadedModule module;
    SceneSize size;
    std::string error;  // empty when the command may be timed

    BenchHost() = default;
    BenchHost(const BenchHost&) = delete;
    BenchHost& operator=(const BenchHost&) = delete;
    ~BenchHost();
};

std::unique_ptr<BenchHost> start_bench_host(const ScenePlan& plan, const char* module_path);

// Runs the command once, as the menu item runs it, and forgets the messages
// and the undo step it left, so that thousands of runs do not pile them up.
void run_select_command(BenchHost& bench_host);

}  // namespace bench
