#include "block_cache.h"
#include "records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using stand_in::allocate_block;
using stand_in::block_bytes;
using stand_in::BlockCache;
using stand_in::BlockCacheScope;
using stand_in::free_block;
using stand_in::huge_block;
using stand_in::kept_block;

namespace {

constexpr size_t MB = size_t(1) << 20;

// Blocks of these sizes in use at once, as a scene's are, then freed (into
// the calling thread's cache): each block and the size it was given.
std::vector<std::pair<void*, size_t>> blocks_freed_together(std::vector<size_t> sizes)
{
    std::vector<std::pair<void*, size_t>> blocks;
    for (size_t bytes : sizes) {
        void* memory = allocate_block(bytes, true);  // bytes becomes the block's size
        blocks.emplace_back(memory, bytes);
    }
    for (auto& [memory, bytes] : blocks)
        free_block(memory, bytes, true);
    return blocks;
}

// A block's size is what a request is rounded to, and freeing gives the
// size again: rounding it once more must not change it, or a block would be
// kept (and handed out) as larger or smaller than it is.
TEST(BlockBytes, HoldsTheRequestAndIsItsOwnSize)
{
    const size_t requests[] = {1,       63,          64,          65,          kept_block - 1, kept_block,
                               70'000,  MB - 1,      MB + 1,      huge_block - 1, huge_block, huge_block + 1,
                               17 * MB, 34 * MB + 5, 100 * MB,    1000 * MB + 3};
    for (const size_t bytes : requests) {
        SCOPED_TRACE(bytes);
        const size_t block = block_bytes(bytes);
        EXPECT_GE(block, bytes);
        EXPECT_EQ(block % 64, 0u);
        EXPECT_EQ(block_bytes(block), block);
        if (bytes >= kept_block) {
            const size_t page = block >= huge_block ? huge_block : 4096;
            EXPECT_EQ(block % page, 0u);
            EXPECT_LE(block, bytes + bytes / 8 + page);
        }
    }
}

// Requests of about the same size share a block size, so that the next
// scene's blocks fit the last one's.
TEST(BlockBytes, NearbyRequestsShareASize)
{
    EXPECT_EQ(block_bytes(41 * MB), block_bytes(43 * MB));
    EXPECT_EQ(block_bytes(300'000), block_bytes(310'000));
    EXPECT_NE(block_bytes(40 * MB), block_bytes(80 * MB));
}

TEST(BlockCache, HandsOutAFreedBlockAgain)
{
    BlockCache cache;
    const BlockCacheScope scope(&cache);
    size_t bytes = 5 * MB;
    void* first = allocate_block(bytes, true);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % huge_block, 0u);
    std::memset(first, 1, bytes);
    free_block(first, bytes, true);
    EXPECT_EQ(cache.kept_bytes(), bytes);

    size_t again = 5 * MB;
    void* second = allocate_block(again, true);
    EXPECT_EQ(second, first);
    EXPECT_EQ(cache.kept_bytes(), 0u);
    free_block(second, again, true);
}

// A kept block goes only to a request of its own kind: a reader's table,
// mostly untouched, never becomes a block of records that fill all of it,
// nor records on plain pages one on huge pages.
TEST(BlockCache, HandsOutAKeptBlockForItsOwnKindOnly)
{
    using stand_in::BlockKind;
    const BlockKind kinds[] = {BlockKind::plain_pages, BlockKind::huge_pages, BlockKind::table};
    for (const BlockKind kept : kinds) {
        for (const BlockKind asked : kinds) {
            BlockCache cache;
            const BlockCacheScope scope(&cache);
            size_t bytes = 4 * MB;
            void* first = allocate_block(bytes, kept);
            free_block(first, bytes, kept);
            size_t again = 4 * MB;
            bool reused = false;
            void* second = allocate_block(again, asked, &reused);
            EXPECT_EQ(reused, kept == asked) << int(kept) << " kept, " << int(asked) << " asked";
            if (kept == asked) {
                EXPECT_EQ(second, first);
            }
            free_block(second, again, asked);
        }
    }
}

// A cache told not to keep tables (a run of one scene) frees them at once,
// and still keeps records.
TEST(BlockCache, FreesTablesWhenToldNotToKeepThem)
{
    using stand_in::BlockKind;
    BlockCache cache;
    cache.keep_tables(false);
    const BlockCacheScope scope(&cache);
    for (const BlockKind kind : {BlockKind::table, BlockKind::huge_pages}) {
        size_t bytes = 4 * MB;
        void* block = allocate_block(bytes, kind);
        free_block(block, bytes, kind);
        EXPECT_EQ(cache.kept_bytes(), kind == BlockKind::table ? 0 : bytes) << int(kind);
    }
}

// A request takes the smallest kept block that holds it, of its size or up
// to twice that, and learns the block's size; a block more than twice as
// large stays kept for a request its size.
TEST(BlockCache, HandsOutTheSmallestKeptBlockThatHoldsTheRequest)
{
    struct Case {
        std::vector<size_t> kept;
        size_t asked;
        size_t given;  // 0: none of the kept blocks
    };
    const Case cases[] = {
        {{8 * MB}, 7 * MB, 8 * MB},
        {{16 * MB, 8 * MB, 10 * MB}, 7 * MB, 8 * MB},
        {{10 * MB}, 3 * MB, 0},
        {{4 * MB}, 5 * MB, 0},
        {{256 * 1024, 2 * MB}, 200'000, 256 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        BlockCache cache;
        const BlockCacheScope scope(&cache);
        const std::vector<std::pair<void*, size_t>> blocks = blocks_freed_together(c.kept);
        size_t bytes = c.asked;
        void* memory = allocate_block(bytes, true);
        void* expected = nullptr;
        for (auto& [kept, kept_bytes] : blocks)
            if (kept_bytes == c.given)
                expected = kept;
        if (c.given != 0) {
            EXPECT_EQ(memory, expected);
            EXPECT_EQ(bytes, c.given);
        } else {
            for (auto& block : blocks)
                EXPECT_NE(memory, block.first);
            EXPECT_EQ(bytes, block_bytes(c.asked));
        }
        free_block(memory, bytes, true);
    }
}

// A request larger than every kept block takes the largest kept block of
// at least half of it, grown: its pages (and what they hold) at the start,
// nothing copied or cleared. A block of less than half is not grown (and is
// then freed to make room for the new one).
TEST(BlockCache, GrowsAKeptBlockIntoALargerRequest)
{
    if (!stand_in::kept_blocks_grow())
        GTEST_SKIP() << "kept blocks do not grow here";
    struct Case {
        size_t kept, asked;
        bool grows;
    };
    for (const Case& c : {Case{8 * MB, 12 * MB, true}, Case{4 * MB, 16 * MB, false}}) {
        SCOPED_TRACE(c.asked);
        BlockCache cache;
        const BlockCacheScope scope(&cache);
        size_t kept = c.kept;
        auto* first = static_cast<unsigned char*>(allocate_block(kept, true));
        for (size_t i = 0; i < kept; i += 4096)
            first[i] = static_cast<unsigned char>(i / 4096 % 251 + 1);
        free_block(first, kept, true);
        size_t bytes = c.asked;
        auto* grown = static_cast<unsigned char*>(allocate_block(bytes, true));
        EXPECT_EQ(bytes, block_bytes(c.asked));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown) % huge_block, 0u);
        bool holds_the_old_pages = true;
        for (size_t i = 0; i < kept; i += 4096)
            holds_the_old_pages = holds_the_old_pages && grown[i] == i / 4096 % 251 + 1;
        EXPECT_EQ(holds_the_old_pages, c.grows);
        EXPECT_EQ(cache.kept_bytes(), 0u);
        std::memset(grown, 7, bytes);  // all of it is there to write
        free_block(grown, bytes, true);
    }
}

TEST(BlockCache, KeepsNothingWithoutAScope)
{
    BlockCache cache;
    size_t bytes = 3 * MB;
    void* block = allocate_block(bytes, true);
    free_block(block, bytes, true);
    EXPECT_EQ(cache.kept_bytes(), 0u);
    const BlockCacheScope scope(&cache);
    size_t small = kept_block - 64;
    void* below = allocate_block(small, true);
    free_block(below, small, true);
    EXPECT_EQ(cache.kept_bytes(), 0u);
}

// What is kept and handed out together stays within the most handed out at
// once: a request that fits no kept block frees kept blocks to make room.
TEST(BlockCache, HoldsNoMoreThanTheMostHandedOutAtOnce)
{
    struct Case {
        const char* what;
        std::vector<size_t> scene;  // blocks in use at once, then freed
        size_t next;                // the next scene's first request
        size_t kept_after;
    };
    const Case cases[] = {
        {"same size again", {4 * MB, 4 * MB, 8 * MB}, 4 * MB, 12 * MB},
        {"larger than all", {4 * MB, 4 * MB}, 16 * MB, 0},
        {"smaller, other size", {8 * MB}, 2 * MB, 0},
        {"smaller, room left", {2 * MB, 8 * MB, 8 * MB}, 6 * MB, 10 * MB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockCache cache;
        const BlockCacheScope scope(&cache);
        blocks_freed_together(c.scene);
        size_t bytes = c.next;
        void* memory = allocate_block(bytes, true);
        EXPECT_EQ(cache.kept_bytes(), c.kept_after);
        free_block(memory, bytes, true);
    }
}

// A scene's records go back to the cache with the size of their blocks.
TEST(BlockCache, TakesBackTheRecordsOfAScene)
{
    struct Record {
        double x, y, z;
    };
    BlockCache cache;
    const BlockCacheScope scope(&cache);
    const size_t count = 200'000;
    Record* first;
    {
        stand_in::Records<Record> records;
        first = records.append_block(count);
        std::memset(static_cast<void*>(first), 0, count * sizeof(Record));
    }
    EXPECT_EQ(cache.kept_bytes(), block_bytes(count * sizeof(Record)));
    stand_in::Records<Record> next;
    EXPECT_EQ(next.append_block(count - 1000), first);
}

}  // namespace
