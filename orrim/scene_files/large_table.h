// Storage for the reader's tables: a large one is asked to be backed by huge
// pages, as the scene's records are, so that filling it costs a page fault
// every 2 MB rather than every 4 kB.
#pragma once

#include "records.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace stand_in {

template <typename T>
struct LargeTableAllocator {
    using value_type = T;
    LargeTableAllocator() = default;
    template <typename U>
    LargeTableAllocator(const LargeTableAllocator<U>&) {}

    T* allocate(size_t count)
    {
        size_t bytes = count * sizeof(T);
        return static_cast<T*>(allocate_block(bytes, true));
    }
    void deallocate(T* memory, size_t) { free_block(memory); }
    template <typename U>
    bool operator==(const LargeTableAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const LargeTableAllocator<U>&) const { return false; }
};

template <typename T>
using LargeTable = std::vector<T, LargeTableAllocator<T>>;

}  // namespace stand_in
