#include "scene_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace stand_in {

namespace {

constexpr unsigned no_slot = ~0u;

// What the workers and the emitting thread share, under one lock.
class Window {
public:
    Window(std::size_t count, unsigned slots) : slot_of_(count, no_slot), waiting_of_(slots, 0)
    {
        for (unsigned slot = slots; slot-- > 0;)
            free_slots_.push_back(slot);
    }

    // A worker's next scene and the slot to check it in; false when there
    // is none left or the run stops.
    bool take(unsigned& slot, std::size_t& scene)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
            return stopped_ || next_ == slot_of_.size() || (!free_slots_.empty() && waiting_ <= largest_);
        });
        if (stopped_ || next_ == slot_of_.size())
            return false;
        slot = free_slots_.back();
        free_slots_.pop_back();
        scene = next_++;
        return true;
    }

    void checked(unsigned slot, std::size_t scene, CheckedSize size)
    {
        bool awaited;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            slot_of_[scene] = slot;
            waiting_of_[slot] = size.waiting;
            waiting_ += size.waiting;
            largest_ = std::max(largest_, size.whole);
            awaited = scene == awaited_;
        }
        // The emitting thread is woken for the scene it waits for only, not
        // for every scene checked ahead of it; a worker, since a larger
        // scene may let it take another.
        if (awaited)
            emittable_.notify_one();
        changed_.notify_all();
    }

    void failed(std::exception_ptr failure)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_)
                failure_ = failure;
            stopped_ = true;
        }
        emittable_.notify_all();
        changed_.notify_all();
    }

    // The slot a scene was checked in, once it is; no_slot when the run
    // stopped first.
    unsigned wait_for(std::size_t scene)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = scene;
        emittable_.wait(lock, [&] { return stopped_ || slot_of_[scene] != no_slot; });
        return stopped_ ? no_slot : slot_of_[scene];
    }

    void release(unsigned slot)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            waiting_ -= waiting_of_[slot];
            waiting_of_[slot] = 0;
            free_slots_.push_back(slot);
        }
        changed_.notify_all();
    }

    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        emittable_.notify_all();
        changed_.notify_all();
    }

    std::exception_ptr failure() const { return failure_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;    // for the workers
    std::condition_variable emittable_;  // for the emitting thread
    std::vector<unsigned> slot_of_;  // for each scene, the slot it was checked in
    std::vector<unsigned> free_slots_;
    std::vector<std::size_t> waiting_of_;  // for each slot, what its scene leaves waiting
    std::size_t waiting_ = 0;              // in all slots
    std::size_t largest_ = 0;              // the largest scene checked so far
    std::size_t next_ = 0;  // the first scene no worker has taken
    std::size_t awaited_ = 0;  // the scene the emitting thread waits for
    bool stopped_ = false;
    std::exception_ptr failure_;
};

bool run_one_by_one(std::size_t count, const CheckScene& check, const EmitScene& emit)
{
    for (std::size_t scene = 0; scene < count; ++scene) {
        check(0, 0, scene);
        if (!emit(0, scene))
            return false;
    }
    return true;
}

}  // namespace

bool run_in_list_order(std::size_t count, unsigned jobs, unsigned slots, const CheckScene& check,
                       const EmitScene& emit)
{
    if (jobs <= 1 || count <= 1)
        return run_one_by_one(count, check, emit);
    Window window(count, slots < jobs ? jobs : slots);
    const auto work = [&](unsigned worker) {
        unsigned slot;
        std::size_t scene;
        while (window.take(slot, scene)) {
            CheckedSize size;
            try {
                size = check(worker, slot, scene);
            } catch (...) {
                window.failed(std::current_exception());
                return;
            }
            window.checked(slot, scene, size);
        }
    };
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs && j < count; ++j)
        workers.emplace_back(work, j);
    bool emitted_all = true;
    std::exception_ptr emit_failure;
    try {
        for (std::size_t scene = 0; scene < count && emitted_all; ++scene) {
            const unsigned slot = window.wait_for(scene);
            if (slot == no_slot)
                break;
            emitted_all = emit(slot, scene);
            window.release(slot);
        }
    } catch (...) {
        emit_failure = std::current_exception();
    }
    // The workers stop at their next scene, whatever stopped the emitting.
    window.stop();
    for (std::thread& worker : workers)
        worker.join();
    if (emit_failure)
        std::rethrow_exception(emit_failure);
    if (window.failure())
        std::rethrow_exception(window.failure());
    return emitted_all;
}

}  // namespace stand_in
