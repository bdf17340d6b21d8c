// Storage for the reader's tables: a large one is asked to be backed by huge
// pages, as the scene's records are, so that filling it costs a page fault
// every 2 MB rather than every 4 kB. Unlike the records, a table's blocks are
// not kept for the next scene: a table reserves room for the most its text
// could hold and touches little of it, and a kept block would come to hold
// as much memory as it reserves once a later scene touched more of it.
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
        const size_t bytes = block_bytes(count * sizeof(T));
        void* memory = allocate_system_block(bytes);
        if (bytes >= huge_block)
            advise_huge_pages(memory, bytes);
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t count) { free_system_block(memory, block_bytes(count * sizeof(T))); }
    template <typename U>
    bool operator==(const LargeTableAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const LargeTableAllocator<U>&) const { return false; }
};

template <typename T>
using LargeTable = std::vector<T, LargeTableAllocator<T>>;

}  // namespace stand_in
