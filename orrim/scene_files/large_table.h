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
        const size_t huge_page = size_t(2) << 20;
        const size_t alignment = count * sizeof(T) >= huge_page ? huge_page : 64;
        const size_t bytes = (count * sizeof(T) + alignment - 1) / alignment * alignment;
#if defined(_WIN32)
        void* memory = _aligned_malloc(bytes, alignment);
#else
        void* memory = std::aligned_alloc(alignment, bytes);
#endif
        if (memory == nullptr)
            throw std::bad_alloc();
        if (alignment == huge_page)
            advise_huge_pages(memory, bytes);
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t)
    {
#if defined(_WIN32)
        _aligned_free(memory);
#else
        std::free(memory);
#endif
    }
    template <typename U>
    bool operator==(const LargeTableAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const LargeTableAllocator<U>&) const { return false; }
};

template <typename T>
using LargeTable = std::vector<T, LargeTableAllocator<T>>;

}  // namespace stand_in
