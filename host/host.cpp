#include "host.h"

#include <cstdio>
#include <cstdlib>

namespace stand_in {

// Each thread has its own active host: scenes checked at a time each run in
// a host of their own.
static thread_local Host* active = nullptr;

Host& active_host()
{
    if (active == nullptr) {
        std::fprintf(stderr, "orrim: a host function was called with no host running\n");
        std::abort();
    }
    return *active;
}

ActiveHost::ActiveHost(Host& host) : previous_(active)
{
    active = &host;
}

ActiveHost::~ActiveHost()
{
    active = previous_;
}

}  // namespace stand_in
