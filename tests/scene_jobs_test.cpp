// The job runner keeps the list's order and its window whatever the order
// the scenes finish in; the split of a list into parts depends on each path
// alone and puts every scene in exactly one part.
#include "scene_jobs.h"
#include "shard_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace stand_in;

namespace {

// Scenes that take from 0 to 3 ms each, in a fixed random order of lengths,
// so that later scenes often finish before earlier ones.
std::vector<int> scene_lengths(std::size_t count)
{
    std::mt19937 random(7);
    std::vector<int> lengths(count);
    for (int& length : lengths)
        length = int(random() % 4);
    return lengths;
}

struct Observed {
    std::vector<std::size_t> emitted;
    std::vector<unsigned> slot_checked;  // per scene, the slot it was checked in
    int most_held = 0;                   // scenes checked and not yet emitted, at most
    bool slot_shared = false;            // two scenes in one slot, or on one worker, at a time
};

Observed run(std::size_t count, unsigned jobs, unsigned slots)
{
    const std::vector<int> lengths = scene_lengths(count);
    Observed seen;
    seen.slot_checked.assign(count, ~0u);
    std::mutex mutex;
    std::vector<int> in_slot(slots, 0);
    int held = 0;
    std::vector<int> on_worker(jobs, 0);
    const auto check = [&](unsigned worker, unsigned slot, std::size_t scene) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (++in_slot[slot] > 1 || worker >= jobs || ++on_worker[worker] > 1)
                seen.slot_shared = true;
            seen.most_held = std::max(seen.most_held, ++held);
            seen.slot_checked[scene] = slot;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(lengths[scene]));
        const std::lock_guard<std::mutex> lock(mutex);
        --on_worker[worker];
        return CheckedSize{};
    };
    const auto emit = [&](unsigned slot, std::size_t scene) {
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(seen.slot_checked[scene], slot);
        --in_slot[slot];
        --held;
        seen.emitted.push_back(scene);
        return true;
    };
    EXPECT_TRUE(run_in_list_order(count, jobs, slots, check, emit));
    return seen;
}

}  // namespace

TEST(SceneJobs, EmitsEveryScene_InListOrder_WithinTheWindow)
{
    struct Case {
        std::size_t count;
        unsigned jobs, slots;
    };
    for (const Case& c : {Case{0, 4, 5}, Case{1, 4, 5}, Case{60, 1, 1}, Case{60, 2, 3}, Case{60, 3, 3}, Case{60, 8, 9},
                          Case{5, 8, 9}}) {
        SCOPED_TRACE(testing::Message() << c.count << " scenes, " << c.jobs << " jobs, " << c.slots << " slots");
        const Observed seen = run(c.count, c.jobs, c.slots);
        std::vector<std::size_t> in_order(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            in_order[i] = i;
        EXPECT_EQ(seen.emitted, in_order);
        EXPECT_FALSE(seen.slot_shared);
        EXPECT_LE(seen.most_held, int(c.jobs <= 1 ? 1 : c.slots));
    }
}

// Scene 0 takes long; the others are quick and leave what they found
// waiting behind it. Many slots let the jobs go on, but only while what
// waits is at most the largest scene checked so far.
TEST(SceneJobs, WhatWaitsBehindASlowScene_IsBoundedByTheLargestScene)
{
    struct Case {
        std::size_t waiting, whole;  // of each quick scene
        // Behind scene 0, at most: the largest scene, and what the jobs'
        // scenes taken within that bound add.
        std::size_t most_waiting;
    };
    const unsigned jobs = 2, slots = 64;
    for (const Case& c : {Case{0, 0, slots - 1}, Case{1, 3, 3 + jobs}, Case{5, 5, 5 + 5 * jobs}}) {
        SCOPED_TRACE(testing::Message() << "quick scenes leave " << c.waiting << " of " << c.whole);
        std::mutex mutex;
        std::size_t waiting = 0, most_waiting = 0, scenes_waiting = 0, most_scenes_waiting = 0;
        const auto check = [&](unsigned, unsigned, std::size_t scene) {
            if (scene == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return CheckedSize{0, 1};
            }
            const std::lock_guard<std::mutex> lock(mutex);
            waiting += c.waiting;
            most_waiting = std::max(most_waiting, waiting);
            most_scenes_waiting = std::max(most_scenes_waiting, ++scenes_waiting);
            return CheckedSize{c.waiting, c.whole};
        };
        const auto emit = [&](unsigned, std::size_t scene) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (scene > 0) {
                waiting -= c.waiting;
                --scenes_waiting;
            }
            return true;
        };
        EXPECT_TRUE(run_in_list_order(200, jobs, slots, check, emit));
        // Without anything waiting, every slot but scene 0's fills up behind it.
        if (c.waiting == 0)
            EXPECT_GE(most_scenes_waiting, slots - 1);
        else
            EXPECT_LE(most_waiting, c.most_waiting);
    }
}

TEST(SceneJobs, UsesSeveralThreads)
{
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> running{0}, most_running{0};
    const auto check = [&](unsigned, unsigned, std::size_t) {
        const int now = ++running;
        for (int seen = most_running; now > seen && !most_running.compare_exchange_weak(seen, now);)
            ;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --running;
        return CheckedSize{};
    };
    run_in_list_order(20, 3, 4, check, [](unsigned, std::size_t) { return true; });
    EXPECT_GT(threads.size(), 1u);
    EXPECT_FALSE(threads.count(std::this_thread::get_id()));
    EXPECT_GT(most_running.load(), 1);
}

TEST(SceneJobs, EmitStopsTheRun)
{
    std::atomic<std::size_t> checked{0};
    std::vector<std::size_t> emitted;
    const bool all = run_in_list_order(
        100, 2, 3,
        [&](unsigned, unsigned, std::size_t) {
            ++checked;
            return CheckedSize{};
        },
        [&](unsigned, std::size_t scene) {
            emitted.push_back(scene);
            return scene < 4;
        });
    EXPECT_FALSE(all);
    EXPECT_EQ(emitted, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // The window keeps the workers from running far ahead of the emitting.
    EXPECT_LE(checked.load(), 5u + 3u);
}

TEST(SceneJobs, ACheckThatThrowsIsThrownAgain_AfterTheWorkersStop)
{
    for (const unsigned jobs : {1u, 3u}) {
        const auto check = [](unsigned, unsigned, std::size_t scene) {
            if (scene == 7)
                throw std::runtime_error("scene 7");
            return CheckedSize{};
        };
        std::vector<std::size_t> emitted;
        const auto emit = [&](unsigned, std::size_t scene) {
            emitted.push_back(scene);
            return true;
        };
        EXPECT_THROW(run_in_list_order(50, jobs, jobs + 1, check, emit), std::runtime_error);
        ASSERT_LE(emitted.size(), 7u);
        for (std::size_t i = 0; i < emitted.size(); ++i)
            EXPECT_EQ(emitted[i], i);
    }
}

TEST(ShardSplit, APathsPartDependsOnThePathAlone)
{
    // FNV-1a of the text, mixed: the same on every machine. A change to the
    // function would move the files of a repository to other CI jobs.
    EXPECT_EQ(shard_of("", 1000), unsigned(0xefd01f60ba992926u % 1000) + 1);
    EXPECT_EQ(shard_of("a", 1000), unsigned(0x82a2a958a9bece5bu % 1000) + 1);
    EXPECT_EQ(shard_of("models/chair.obj", 1000), 28u);
    EXPECT_EQ(shard_of("models/chair.obj", 1), 1u);
}

TEST(ShardSplit, PathsAlikeSpreadEvenly)
{
    // Paths as a repository of models has them, each model in a folder of
    // its name: FNV-1a's low bits alone, which follow the characters' low
    // bits, put all 800 in one of two parts, and 669 of the corpus's 1,176
    // files in one of four.
    for (const unsigned count : {2u, 3u, 4u, 8u}) {
        std::vector<int> sizes(count + 1, 0);
        const int paths = 800;
        for (int i = 0; i < paths; ++i) {
            const std::string name = "item" + std::to_string(i);
            ++sizes[shard_of("furniture/" + name + "/" + name + ".obj", count)];
        }
        for (unsigned part = 1; part <= count; ++part) {
            EXPECT_GT(sizes[part], paths / int(count) * 3 / 4) << part << " of " << count;
            EXPECT_LT(sizes[part], paths / int(count) * 5 / 4) << part << " of " << count;
        }
    }
}

TEST(ShardSplit, EveryScene_InExactlyOnePart_InListOrder_StableWhenFilesAreAdded)
{
    ScenePaths paths;
    std::vector<std::string> list;
    for (int i = 0; i < 200; ++i)
        list.push_back("models/part_" + std::to_string(i) + ".obj");
    for (const unsigned count : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(testing::Message() << count << " parts");
        std::vector<std::string> joined;
        std::vector<std::vector<std::string>> parts;
        for (unsigned index = 1; index <= count; ++index) {
            std::vector<std::string> part = list;
            const std::size_t left_out = keep_shard(part, index, count, paths);
            EXPECT_EQ(left_out, list.size() - part.size());
            // In the list's order.
            for (std::size_t i = 1; i < part.size(); ++i)
                EXPECT_LT(std::stoi(part[i - 1].substr(12)), std::stoi(part[i].substr(12)));
            if (count > 1) {
                EXPECT_GT(part.size(), list.size() / count / 2) << "part " << index;
            }
            joined.insert(joined.end(), part.begin(), part.end());
            parts.push_back(part);
        }
        std::sort(joined.begin(), joined.end());
        std::vector<std::string> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(joined, sorted);
        // A file added moves no other: each part keeps what it had.
        std::vector<std::string> longer = list;
        longer.insert(longer.begin() + 50, "models/new.obj");
        for (unsigned index = 1; index <= count; ++index) {
            std::vector<std::string> part = longer;
            keep_shard(part, index, count, paths);
            part.erase(std::remove(part.begin(), part.end(), "models/new.obj"), part.end());
            EXPECT_EQ(part, parts[index - 1]);
        }
    }
    // However its path is spelled from the working folder.
    std::vector<std::string> spelled = {"models/a.obj", "./models/a.obj", "models/../models/a.obj"};
    for (unsigned index = 1; index <= 5; ++index) {
        std::vector<std::string> part = spelled;
        keep_shard(part, index, 5, paths);
        EXPECT_TRUE(part.empty() || part.size() == 3);
    }
}
