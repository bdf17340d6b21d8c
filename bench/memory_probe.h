// How fast this machine's memory answers reads that miss every cache: one
// chain of dependent reads alone, and several independent chains followed
// together. Taken beside the scene timings, it gives the floor of a scattered
// walk: the misses each face needs, times the time a miss costs when as many
// are in flight as the memory system will take.
#pragma once

#include <cstdio>

namespace bench {

// Prints the nanoseconds a read takes over 512 MB of cache lines linked in
// one random cycle, for 1, 4, 16 and 32 chains followed at once.
void print_memory_probe(std::FILE* out);

}  // namespace bench
