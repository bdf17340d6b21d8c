// Work spread over the processor's cores: tasks numbered from zero, each
// run once, on a few threads that each take the next task not yet taken.
#pragma once

#include <cstddef>
#include <functional>

namespace stand_in {

// The cores this process may run on: those its processor affinity allows
// where the system tells, else the processor's; at least one.
unsigned usable_cores();

// Runs task(0) to task(count - 1), each once, on up to `threads` threads,
// the caller's among them. An exception a task throws is thrown again here
// once every thread has stopped; tasks not started by then are not run.
void run_tasks(size_t count, unsigned threads, const std::function<void(size_t task)>& task);

}  // namespace stand_in
