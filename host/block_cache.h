// Large blocks kept from one scene for the next. A run over many scenes
// frees a scene's large blocks and asks for about as many again for the
// next: handed back to the system and taken again, each page of them is
// faulted in and cleared anew, and with several jobs each unmapping stops the
// other threads to flush their address caches. A job's cache keeps the
// blocks freed while it is in use and hands them out again when they fit.
//
// What it holds is bounded: the blocks it keeps and the blocks it has handed
// out, together, never exceed the most it has had handed out at once. When
// a request fits no kept block, kept blocks are freed (the largest first)
// until the new one fits within that bound, so that a run over many scenes
// holds about what its largest scene needs alone, not more. The bound holds
// where the blocks a cache keeps are those it handed out: a job freeing its
// own scenes, helped by threads that share its cache.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace stand_in {

// What a block holds, which decides the pages it asks for and the requests
// a kept block may meet: records on plain pages, records on huge pages, or
// a reader's table (huge pages; room for the most a text could hold, filled
// only in part, so kept apart from records, which fill all of theirs).
enum class BlockKind : unsigned char { plain_pages, huge_pages, table };

inline BlockKind records_kind(bool huge_pages)
{
    return huge_pages ? BlockKind::huge_pages : BlockKind::plain_pages;
}

class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache() { release(); }

    // The smallest kept block of `kind` of at least `bytes` (a size
    // block_bytes gives) and at most twice that, with `bytes` set to its
    // size (the size to keep it with again);
    // else, where kept blocks can grow, the largest kept block of 2 MB and
    // at least half of `bytes`, grown to `bytes` with its pages kept; else
    // nullptr, and then the caller allocates one (counted as handed out
    // already) after kept blocks are freed to make room for it, as above.
    void* take(size_t& bytes, BlockKind kind);
    // Keeps a block handed out by any cache, or allocated outside one.
    void keep(void* memory, size_t bytes, BlockKind kind);
    // Whether tables freed are kept (they are unless told otherwise): a run
    // that reads one scene has no later scene to fill them again, and a
    // table kept stays in memory while the scene goes on without it.
    void keep_tables(bool keep);
    // Frees every kept block.
    void release();

    size_t kept_bytes() const;

private:
    struct Block {
        void* memory;
        size_t bytes;
        BlockKind kind;
    };

    void* grown_block(size_t bytes, BlockKind kind);
    void make_room();

    mutable std::mutex mutex_;
    std::vector<Block> kept_;
    size_t kept_bytes_ = 0;
    // Bytes handed out and not kept again; below zero where this cache keeps
    // blocks another handed out.
    long long handed_out_ = 0;
    long long most_handed_out_ = 0;
    bool keeps_tables_ = true;
};

// Blocks from 2 MB up are aligned to a huge page; blocks from 64 kB up are
// kept in a cache.
constexpr size_t huge_block = size_t(2) << 20;
constexpr size_t kept_block = size_t(64) << 10;

// The size of the block that holds `bytes`: a multiple of 64 bytes, or from
// 64 kB up one of eight sizes for each doubling (at most an eighth more than
// asked; whole pages, or whole huge pages from 2 MB up), so that a block
// freed by one scene fits the requests of another of about its size. The
// same for the same request, so that a block is freed with the size it was
// asked for.
size_t block_bytes(size_t bytes);

// A block of `bytes` (a size block_bytes gives) from the system, aligned to
// 64 bytes, or to a huge page from 2 MB up; and back to the system.
void* allocate_system_block(size_t bytes);
void free_system_block(void* memory, size_t bytes);

// Whether a kept block can grow into a larger request, its pages moved, not
// copied (on Linux, outside AddressSanitizer).
bool kept_blocks_grow();

// The cache of the calling thread, or nullptr where it has none (large
// blocks are then freed and allocated as they come).
BlockCache* current_block_cache();

// Makes `cache` the calling thread's cache while it lives (nullptr: none),
// for a job's thread, and for threads that work for it on one of its scenes.
class BlockCacheScope {
public:
    explicit BlockCacheScope(BlockCache* cache);
    BlockCacheScope(const BlockCacheScope&) = delete;
    BlockCacheScope& operator=(const BlockCacheScope&) = delete;
    ~BlockCacheScope();

private:
    BlockCache* before_;
};

}  // namespace stand_in
