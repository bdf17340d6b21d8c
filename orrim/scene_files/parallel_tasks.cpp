/*
 * Runs numbered tasks on several threads at once. usable_cores counts the cores the process may
 * use: the affinity mask on Linux, else the hardware count, and at least one. run_tasks starts
 * helper threads that share the caller's block cache, and the caller works alongside them. Every
 * thread takes task numbers from one atomic counter. The first exception any task throws is kept
 * and thrown again after all threads are joined.
 */
#include "parallel_tasks.h"

#include "block_cache.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace stand_in {

unsigned usable_cores()
{
#if defined(__linux__)
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return unsigned(CPU_COUNT(&cores));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void run_tasks(size_t count, unsigned threads, const std::function<void(size_t task)>& task)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto work = [&] {
        // failed is checked before next++, so once a task throws no thread takes a new number.
        for (size_t i; !failed && (i = next++) < count;) {
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failure_mutex);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        }
    };
    // With count 10 and threads 4 this gives min(4, 10) - 1 = 3 helpers, plus the caller; with
    // count 0 it gives 0 helpers.
    const size_t helpers = std::min<size_t>(std::max(1u, threads), count) - (count > 0 ? 1 : 0);
    std::vector<std::thread> others;
    others.reserve(helpers);
    // The helpers work on the caller's scene: its large blocks come from, and
    // go back to, the caller's block cache.
    BlockCache* const cache = current_block_cache();
    const auto help = [&work, cache] {
        const BlockCacheScope scope(cache);
        work();
    };
    try {
        for (size_t i = 0; i < helpers; ++i)
            others.emplace_back(help);
    } catch (...) {
        // No thread to be had: the caller does the work alone.
    }
    // The caller works too, then joins every helper before rethrowing, so no thread still uses
    // these locals once this returns.
    work();
    for (std::thread& other : others)
        other.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace stand_in
