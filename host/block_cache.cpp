#include "block_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#elif defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer every block comes from its allocator, which
// checks what goes past a block's end, and a kept block may not be touched
// until it is handed out again.
#if defined(__SANITIZE_ADDRESS__)
#define ORRIM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORRIM_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ORRIM_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define ORRIM_KEPT(memory, bytes) ASAN_POISON_MEMORY_REGION(memory, bytes)
#define ORRIM_HANDED_OUT(memory, bytes) ASAN_UNPOISON_MEMORY_REGION(memory, bytes)
#else
#define ORRIM_KEPT(memory, bytes) ((void)0)
#define ORRIM_HANDED_OUT(memory, bytes) ((void)0)
#endif

namespace stand_in {

namespace {

thread_local BlockCache* thread_cache = nullptr;

}  // namespace

size_t block_bytes(size_t bytes)
{
    if (bytes < kept_block)
        return (bytes + 63) / 64 * 64;
    const size_t page = bytes < huge_block ? 4096 : huge_block;
    size_t pages = (bytes + page - 1) / page;
    // Four significant bits: eight steps for each doubling from 8 pages up.
    size_t step = 1;
    while (pages / step >= 16)
        step *= 2;
    pages = (pages + step - 1) / step * step;
    return pages * page;
}

// A large block is mapped from the system on its own (aligned to a huge
// page), so that freeing it gives it back at once and leaves no free memory
// behind in the allocator's heap; a small one comes from the allocator.
void* allocate_system_block(size_t bytes)
{
#if defined(__linux__) && !defined(ORRIM_ADDRESS_SANITIZER)
    if (bytes >= huge_block) {
        const size_t mapped = bytes + huge_block;
        void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        char* const start = static_cast<char*>(memory);
        char* const aligned = start + (huge_block - reinterpret_cast<uintptr_t>(start) % huge_block) % huge_block;
        if (aligned != start)
            munmap(start, size_t(aligned - start));
        if (aligned + bytes != start + mapped)
            munmap(aligned + bytes, size_t(start + mapped - (aligned + bytes)));
        return aligned;
    }
#endif
    const size_t alignment = bytes >= huge_block ? huge_block : 64;
#if defined(_WIN32)
    void* memory = _aligned_malloc(bytes, alignment);
#else
    void* memory = std::aligned_alloc(alignment, bytes);
#endif
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void free_system_block(void* memory, size_t bytes)
{
#if defined(__linux__) && !defined(ORRIM_ADDRESS_SANITIZER)
    if (bytes >= huge_block) {
        munmap(memory, bytes);
        return;
    }
#else
    (void)bytes;
#endif
#if defined(_WIN32)
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}

bool kept_blocks_grow()
{
#if defined(__linux__) && !defined(ORRIM_ADDRESS_SANITIZER)
    return true;
#else
    return false;
#endif
}

// A block of `bytes` whose start holds the pages of `memory` (a block of
// `old_bytes`, from 2 MB up, mapped on its own), moved there without copying
// or clearing them; nullptr (the old block as it was) where it cannot be.
void* grow_system_block(void* memory, size_t old_bytes, size_t bytes, bool huge_pages)
{
#if defined(__linux__) && !defined(ORRIM_ADDRESS_SANITIZER)
    void* grown = allocate_system_block(bytes);
    // The old pages take the place of the new block's first old_bytes.
    if (mremap(memory, old_bytes, old_bytes, MREMAP_MAYMOVE | MREMAP_FIXED, grown) == MAP_FAILED) {
        free_system_block(grown, bytes);
        return nullptr;
    }
#if defined(MADV_HUGEPAGE)
    if (huge_pages)
        madvise(grown, bytes, MADV_HUGEPAGE);
#endif
    return grown;
#else
    (void)memory, (void)old_bytes, (void)bytes, (void)huge_pages;
    return nullptr;
#endif
}

void* BlockCache::take(size_t& bytes, BlockKind kind)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // A block of another size class than asked still saves faulting in and
    // clearing a new one, where it does not waste more than it holds.
    const auto fits = [&](const Block& block) {
        return block.kind == kind && block.bytes >= bytes && block.bytes / 2 <= bytes;
    };
    auto found = kept_.end();
    for (auto block = kept_.begin(); block != kept_.end(); ++block)
        if (fits(*block) && (found == kept_.end() || block->bytes < found->bytes))
            found = block;
    if (found != kept_.end())
        bytes = found->bytes;
    handed_out_ += static_cast<long long>(bytes);
    most_handed_out_ = std::max(most_handed_out_, handed_out_);
    if (found == kept_.end())
        return grown_block(bytes, kind);
    void* memory = found->memory;
    kept_bytes_ -= bytes;
    kept_.erase(found);
    ORRIM_HANDED_OUT(memory, bytes);
    return memory;
}

// A request larger than every kept block that could hold it: the largest
// kept block of at least half of it grows into it where blocks can grow (a
// scene read back after another, a little larger, takes the pages the
// other had), else nullptr after room is made for a new one.
void* BlockCache::grown_block(size_t bytes, BlockKind kind)
{
    const auto grows = [&](const Block& block) {
        return block.kind == kind && block.bytes >= huge_block && block.bytes < bytes &&
               block.bytes >= bytes / 2;
    };
    auto found = kept_.end();
    if (kept_blocks_grow())
        for (auto block = kept_.begin(); block != kept_.end(); ++block)
            if (grows(*block) && (found == kept_.end() || block->bytes > found->bytes))
                found = block;
    void* grown = found != kept_.end()
                      ? grow_system_block(found->memory, found->bytes, bytes, kind != BlockKind::plain_pages)
                      : nullptr;
    if (grown != nullptr) {
        kept_bytes_ -= found->bytes;
        kept_.erase(found);
    }
    make_room();
    return grown;
}

// Frees kept blocks, the largest first, until what is kept and handed out
// (the new block counted) is within the most handed out at once.
void BlockCache::make_room()
{
    std::sort(kept_.begin(), kept_.end(), [](const Block& a, const Block& b) { return a.bytes < b.bytes; });
    while (!kept_.empty() && static_cast<long long>(kept_bytes_) + handed_out_ > most_handed_out_) {
        ORRIM_HANDED_OUT(kept_.back().memory, kept_.back().bytes);
        free_system_block(kept_.back().memory, kept_.back().bytes);
        kept_bytes_ -= kept_.back().bytes;
        kept_.pop_back();
    }
}

void BlockCache::keep(void* memory, size_t bytes, BlockKind kind)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    handed_out_ -= static_cast<long long>(bytes);
    if (kind == BlockKind::table && !keeps_tables_) {
        free_system_block(memory, bytes);
        return;
    }
    try {
        kept_.push_back(Block{memory, bytes, kind});
    } catch (const std::bad_alloc&) {
        free_system_block(memory, bytes);
        return;
    }
    kept_bytes_ += bytes;
    ORRIM_KEPT(memory, bytes);
}

void BlockCache::keep_tables(bool keep)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    keeps_tables_ = keep;
}

void BlockCache::release()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Block& block : kept_) {
        ORRIM_HANDED_OUT(block.memory, block.bytes);
        free_system_block(block.memory, block.bytes);
    }
    kept_.clear();
    kept_bytes_ = 0;
}

size_t BlockCache::kept_bytes() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return kept_bytes_;
}

BlockCache* current_block_cache()
{
    return thread_cache;
}

BlockCacheScope::BlockCacheScope(BlockCache* cache) : before_(thread_cache)
{
    thread_cache = cache;
}

BlockCacheScope::~BlockCacheScope()
{
    thread_cache = before_;
}

}  // namespace stand_in
