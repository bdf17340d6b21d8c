// Storage for the reader's tables: room for as many records as the text
// could hold, taken at once and filled from the start. A large table is
// backed by huge pages, as the scene's records are, so that filling it costs
// a page fault every 2 MB rather than every 4 kB, and comes from the
// thread's block cache, so that a run over many scenes fills the pages of
// the tables before rather than new ones the system must clear. Tables are
// kept apart from the scene's records: a table touches only the part of its
// room the text needs, and a records' block made of one would come to hold
// all of it.
#pragma once

#include "records.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace stand_in {

template <typename T>
class LargeTable {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "records are plain data");

public:
    LargeTable() = default;
    LargeTable(const LargeTable&) = delete;
    LargeTable& operator=(const LargeTable&) = delete;
    LargeTable(LargeTable&& other) noexcept { swap(other); }
    LargeTable& operator=(LargeTable&& other) noexcept
    {
        LargeTable(std::move(other)).swap(*this);
        return *this;
    }
    ~LargeTable() { release(); }

    void swap(LargeTable& other) noexcept
    {
        std::swap(records_, other.records_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(bytes_, other.bytes_);
    }

    // Room for at least `count` records, the records so far kept.
    void reserve(size_t count)
    {
        if (count <= capacity_)
            return;
        size_t bytes = std::max<size_t>(count, 1) * sizeof(T);
        T* records = static_cast<T*>(allocate_block(bytes, BlockKind::table));
        if (size_ > 0)
            std::memcpy(static_cast<void*>(records), records_, size_ * sizeof(T));
        const size_t size = size_;
        release();
        records_ = records;
        size_ = size;
        capacity_ = bytes / sizeof(T);
        bytes_ = bytes;
    }

    void push_back(const T& value) { emplace_back(value); }

    // A record made where it is kept.
    template <typename... Fields>
    T& emplace_back(Fields&&... fields)
    {
        if (size_ == capacity_)
            reserve(std::max<size_t>(2 * capacity_, 1024));
        return *new (&records_[size_++]) T(std::forward<Fields>(fields)...);
    }

    // Drops the records from `count` on.
    void truncate(size_t count) { size_ = std::min(size_, count); }

    // Frees the table's memory: it holds nothing after.
    void release()
    {
        if (records_ != nullptr)
            free_block(records_, bytes_, BlockKind::table);
        records_ = nullptr;
        size_ = capacity_ = bytes_ = 0;
    }

    size_t size() const { return size_; }
    T* data() { return records_; }
    const T* data() const { return records_; }
    T* begin() { return records_; }
    T* end() { return records_ + size_; }
    const T* begin() const { return records_; }
    const T* end() const { return records_ + size_; }

private:
    T* records_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t bytes_ = 0;  // of the block, as allocate_block gave it
};

}  // namespace stand_in
