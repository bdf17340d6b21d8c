// How fast this machine's memory answers reads that miss every cache: one
// chain of dependent reads alone, and several independent chains followed
// together. Taken beside the scene timings, it gives the floor of a scattered
// walk: the misses each face needs, times the time a miss costs when as many
// are in flight as the memory system will take.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

namespace bench {

// About the size of the largest scattered scene's records, so that the probe
// misses the caches as often as that scene's walk.
const size_t memory_probe_bytes = size_t(512) << 20;

struct MissTime {
    int chains;
    double ns_per_miss;
};

// Nanoseconds a read, over bytes of memory linked in one random cycle of
// cache lines, for 1, 4, 16 and 32 chains followed at once. Empty when the
// memory cannot be had.
std::vector<MissTime> probe_memory(size_t bytes);

void print_memory_probe(std::FILE* out, size_t bytes);

}  // namespace bench
