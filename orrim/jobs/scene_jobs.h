// Many scenes checked at a time, what they come to handed on in the order
// of the list: a run on N jobs says byte for byte what a run on one says.
//
// Each scene is checked by one of the worker threads into a slot (where
// what it came to waits: the scene itself, in a host of its own, or only
// its findings), and emitted on the calling thread once every scene before
// it has been. A slot is taken again only once its scene is emitted, so
// that the scenes held at any time are at most as many as the slots: a
// bounded window over the list, whatever its length.
#pragma once

#include <cstddef>
#include <functional>

namespace stand_in {

// What a checked scene leaves waiting in its slot until it is emitted, and
// how large it was while it was checked, in one measure of the caller's
// choosing (surfaces, say: the findings left waiting, the surfaces read).
struct CheckedSize {
    std::size_t waiting = 0;
    std::size_t whole = 0;
};

// Checks scene `scene` into slot `slot` on worker `worker` (from 0 to
// jobs - 1): on that worker's thread, never two at a time in one slot or
// on one worker.
using CheckScene = std::function<CheckedSize(unsigned worker, unsigned slot, std::size_t scene)>;
// Hands on what the scene came to, on the calling thread, in list order;
// false stops the run (the scenes not yet emitted are dropped).
using EmitScene = std::function<bool(unsigned slot, std::size_t scene)>;

// Checks scenes 0 to count - 1 on `jobs` threads over `slots` slots (at
// least jobs) and emits each in turn. Many slots let the jobs go on past a
// scene that takes long, but what waits behind it is bounded: a job takes
// another scene only while what waits is at most the largest scene checked
// so far, so that the run holds about one scene more than its jobs do.
// With one job, each scene is checked and emitted on the calling thread,
// one after the other, by worker 0 in slot 0.
// Returns false when emit stopped the run. An exception a check throws is
// thrown again here once every worker has stopped.
bool run_in_list_order(std::size_t count, unsigned jobs, unsigned slots, const CheckScene& check,
                       const EmitScene& emit);

}  // namespace stand_in
