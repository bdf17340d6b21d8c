// A page that faults on any read: a vertex placed there may be asked for ahead
// of use (a hint, which never faults) but never read.
#pragma once

#include "orrim_host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

class UnreadablePage {
public:
    UnreadablePage()
    {
#if defined(_WIN32)
        page_ = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
#else
        page_ = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page_ == MAP_FAILED)
            page_ = nullptr;
#endif
    }
    ~UnreadablePage()
    {
#if defined(_WIN32)
        VirtualFree(page_, 0, MEM_RELEASE);
#else
        munmap(page_, 4096);
#endif
    }
    UnreadablePage(const UnreadablePage&) = delete;
    UnreadablePage& operator=(const UnreadablePage&) = delete;

    Vertex* vertex() const { return static_cast<Vertex*>(page_); }

private:
    void* page_;
};
