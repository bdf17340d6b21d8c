// Stores that go straight to memory, past the caches. A reader that lays
// out hundreds of megabytes of records writes each cache line once and reads
// none of it back soon: an ordinary store first reads the line it writes
// into the cache, so half of the memory's traffic is lines about to be
// overwritten. A streamed store skips that read. Where the processor has no
// such store, an ordinary one.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stand_in {

// Writes value to *to in whole words, past the caches. The stores are not
// ordered with others: store_fence() before another thread reads them.
template <typename T>
inline void stream_store(T* to, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "a record of plain data");
#if defined(__SSE2__) && defined(__x86_64__)
    if constexpr (alignof(T) >= 8 && sizeof(T) % 8 == 0) {
        long long words[sizeof(T) / 8];
        std::memcpy(words, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 8; ++i)
            _mm_stream_si64(reinterpret_cast<long long*>(to) + i, words[i]);
        return;
    }
#endif
#if defined(__SSE2__)
    if constexpr (alignof(T) >= 4 && sizeof(T) % 4 == 0) {
        int words[sizeof(T) / 4];
        std::memcpy(words, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 4; ++i)
            _mm_stream_si32(reinterpret_cast<int*>(to) + i, words[i]);
        return;
    }
#endif
    *to = value;
}

// Orders the streamed stores before every later store of this thread.
inline void store_fence()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace stand_in
