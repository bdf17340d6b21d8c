#include "memory_probe.h"

#include "records.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <vector>

namespace bench {

namespace {

// About the size of the largest scattered scene's records, so that the probe
// misses the caches as often as that scene's walk.
const size_t probe_bytes = size_t(512) << 20;

struct alignas(64) Line {
    const Line* next;
};

const long reads_per_probe = 1 << 20;

double ns_per_miss(const Line* start[], int chains, long rounds)
{
    const auto begin = std::chrono::steady_clock::now();
    for (long round = 0; round < rounds; ++round)
        for (int chain = 0; chain < chains; ++chain)
            start[chain] = start[chain]->next;
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
    // Keeps the chase: its end is used.
    asm volatile("" : : "r"(start[0]) : "memory");
    return ns / double(rounds * chains);
}

struct MissTime {
    int chains;
    double ns_per_miss;
};

// Empty when the memory cannot be had.
std::vector<MissTime> probe_memory(size_t bytes)
{
    const size_t count = bytes / sizeof(Line);
    std::unique_ptr<Line[]> lines(new (std::nothrow) Line[count]);
    std::unique_ptr<size_t[]> order(new (std::nothrow) size_t[count]);
    if (!lines || !order)
        return {};
    // Backed like the scene's records, so that the probe pays the same for
    // finding a page.
    stand_in::advise_huge_pages(lines.get(), count * sizeof(Line));
    std::iota(order.get(), order.get() + count, size_t{0});
    std::shuffle(order.get(), order.get() + count, std::mt19937_64(20261212));
    for (size_t i = 0; i < count; ++i)
        lines[order[i]].next = &lines[order[(i + 1) % count]];

    std::vector<MissTime> times;
    for (int chains : {1, 4, 16, 32}) {
        // Chains start evenly spaced round the cycle, so that they never meet.
        const Line* start[32];
        for (int chain = 0; chain < chains; ++chain)
            start[chain] = &lines[order[count / size_t(chains) * size_t(chain)]];
        times.push_back({chains, ns_per_miss(start, chains, reads_per_probe / chains)});
    }
    return times;
}

}  // namespace

void print_memory_probe(std::FILE* out)
{
    const size_t bytes = probe_bytes;
    const std::vector<MissTime> times = probe_memory(bytes);
    if (times.empty()) {
        std::fprintf(out, "\nmemory: %zu MB could not be had for the probe\n", bytes >> 20);
        return;
    }
    std::fprintf(out, "\nmemory, %zu MB read in random order, ns a read:", bytes >> 20);
    for (const MissTime& time : times)
        std::fprintf(out, "  %d chain%s %.1f", time.chains, time.chains == 1 ? "" : "s", time.ns_per_miss);
    std::fprintf(out, "\n");
}

}  // namespace bench
