// The lists the command reads, walked bare, as baselines for its time.
#pragma once

#include "orrim_host.h"

namespace bench {

// Every surface of every object in pre-order and every vertex of every
// surface, read the way the command reads them, with no arithmetic.
void walk_lists(Object* object);

// The surface lists alone, node by node: one dependent read per surface, the
// chain that each object's surfaces are reached through. No walk that takes
// the surfaces in list order can be faster.
void walk_surface_chains(Object* object);

}  // namespace bench
