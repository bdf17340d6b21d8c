// Storage for the scene's many small records (list nodes, corner records,
// vertices, surfaces): appended one at a time, never moved, freed together.
// It takes its memory in chunks that grow with the scene, and asks for large
// chunks to be backed by huge pages, so that a scene of millions of records
// costs a few hundred page faults instead of tens of thousands.
#pragma once

#include "block_cache.h"

#include <cstddef>
#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace stand_in {

// Asks for a large block of memory that will be filled soon to be backed by
// huge pages (where the system has them): its pages need not fault in one
// by one.
inline void advise_huge_pages(void* memory, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const size_t page = 4096;
    const size_t start = (reinterpret_cast<size_t>(memory) + page - 1) / page * page;
    const size_t end = reinterpret_cast<size_t>(memory) + bytes;
    if (end > start + page)
        madvise(reinterpret_cast<void*>(start), (end - start) / page * page, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

// A block of at least `bytes`, aligned to 64 bytes, or to a huge page once
// it is that large (and then asked to be backed by huge pages, unless its
// kind is plain pages); `bytes` comes back as the block's size
// (block_bytes). A block from 64 kB up comes from the thread's block cache
// where it has one. Freed with free_block. `reused`, where given, says
// whether the block was kept from before (its memory written before) or is
// new to the process.
inline void* allocate_block(size_t& bytes, BlockKind kind, bool* reused = nullptr)
{
    bytes = block_bytes(bytes);
    const bool huge = bytes >= huge_block;
    BlockCache* cache = bytes >= kept_block ? current_block_cache() : nullptr;
    if (reused != nullptr)
        *reused = false;
    if (cache != nullptr)
        if (void* kept = cache->take(bytes, kind)) {
            if (reused != nullptr)
                *reused = true;
            return kept;
        }
    void* memory = allocate_system_block(bytes);
    if (huge && kind != BlockKind::plain_pages)
        advise_huge_pages(memory, bytes);
    return memory;
}

inline void* allocate_block(size_t& bytes, bool huge_pages, bool* reused = nullptr)
{
    return allocate_block(bytes, records_kind(huge_pages), reused);
}

// Frees a block allocate_block gave, with the size it gave (a kept block
// handed out may be larger than asked) and its kind: one from 64 kB up is
// kept in the thread's block cache where it has one.
inline void free_block(void* memory, size_t bytes, BlockKind kind)
{
    bytes = block_bytes(bytes);
    BlockCache* cache = bytes >= kept_block ? current_block_cache() : nullptr;
    if (cache != nullptr)
        cache->keep(memory, bytes, kind);
    else
        free_system_block(memory, bytes);
}

inline void free_block(void* memory, size_t bytes, bool huge_pages)
{
    free_block(memory, bytes, records_kind(huge_pages));
}

template <typename T>
class Records {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "records are plain data");

public:
    Records() = default;
    // count value-initialised records, in one chunk.
    explicit Records(size_t count)
    {
        if (count == 0)
            return;
        add_chunk(count);
        for (size_t i = 0; i < count; ++i)
            new (&chunks_.back().data[i]) T();
        chunks_.back().size = count;
        size_ = count;
    }
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    ~Records()
    {
        for (Chunk& chunk : chunks_)
            free_block(chunk.data, chunk.bytes, chunk.huge_pages);
    }

    void swap(Records& other) noexcept
    {
        chunks_.swap(other.chunks_);
        std::swap(size_, other.size_);
    }

    T* push_back(const T& value)
    {
        if (chunks_.empty() || chunks_.back().size == chunks_.back().capacity)
            add_chunk(chunks_.empty() ? first_chunk : std::min(chunks_.back().capacity * 2, largest_chunk));
        Chunk& chunk = chunks_.back();
        T* record = new (&chunk.data[chunk.size++]) T(value);
        ++size_;
        return record;
    }

    // Room for count more records in one chunk of their own, placed after
    // every record appended so far; the caller writes each of them before
    // they are read. Separate threads may write separate records. `reused`,
    // where given, says whether the chunk's memory was used before.
    T* append_block(size_t count, bool* reused = nullptr)
    {
        if (reused != nullptr)
            *reused = false;
        if (count == 0)
            return nullptr;
        add_chunk(count, reused);
        Chunk& chunk = chunks_.back();
        chunk.size = count;
        size_ += count;
        return chunk.data;
    }

    size_t size() const { return size_; }

    // Whether large chunks ask for huge pages (they do by default).
    void set_huge_pages(bool on) { huge_pages_ = on; }

    // The record at index, counting from the first appended.
    T& operator[](size_t index)
    {
        for (Chunk& chunk : chunks_) {
            if (index < chunk.size)
                return chunk.data[index];
            index -= chunk.size;
        }
        std::abort();
    }

    template <typename Visit>
    void for_each(Visit visit)
    {
        for (Chunk& chunk : chunks_)
            for (size_t i = 0; i < chunk.size; ++i)
                visit(chunk.data[i]);
    }

private:
    struct Chunk {
        T* data;
        size_t size;
        size_t capacity;
        size_t bytes;  // the block's
        bool huge_pages;
    };

    static constexpr size_t first_chunk = 256;
    static constexpr size_t largest_chunk = 8 * huge_block / sizeof(T);

    void add_chunk(size_t capacity, bool* reused = nullptr)
    {
        size_t bytes = capacity * sizeof(T);
        void* memory = allocate_block(bytes, huge_pages_, reused);
        try {
            chunks_.push_back(Chunk{static_cast<T*>(memory), 0, bytes / sizeof(T), bytes, huge_pages_});
        } catch (...) {
            free_block(memory, bytes, huge_pages_);
            throw;
        }
    }

    std::vector<Chunk> chunks_;
    size_t size_ = 0;
    bool huge_pages_ = true;
};

}  // namespace stand_in
