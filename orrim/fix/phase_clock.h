// Where a run's time and memory go, for the benchmarks: with ORRIM_PHASES
// set in the environment, each phase() writes to standard error the time
// since the last one and since the first, and on Linux the resident size and
// its peak so far. Without it, nothing. (bench/README.md)
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>

#if defined(__linux__)
#include <fstream>
#include <sys/resource.h>
#endif

namespace stand_in {

inline void phase(const char* what)
{
    static const bool on = std::getenv("ORRIM_PHASES") != nullptr;
    if (!on)
        return;
    using clock = std::chrono::steady_clock;
    static const clock::time_point start = clock::now();
    static clock::time_point last = start;
    const clock::time_point now = clock::now();
    double resident_mb = 0, peak_mb = 0;
#if defined(__linux__)
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    resident_mb = double(resident) * 4096 / 1e6;
    peak_mb = double(usage.ru_maxrss) / 1e3;
#endif
    std::fprintf(stderr, "phase %-44s +%8.1f ms  at %8.1f ms  resident %7.1f MB  peak %7.1f MB\n", what,
                 std::chrono::duration<double, std::milli>(now - last).count(),
                 std::chrono::duration<double, std::milli>(now - start).count(), resident_mb, peak_mb);
    last = now;
}

}  // namespace stand_in
