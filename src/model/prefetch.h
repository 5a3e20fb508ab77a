// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace settree {

// Asks for the memory at p ahead of its use. Large trees and tables lie all over memory, and a
// walk that waits for each node in turn spends most of its time waiting.
// The compiler sees no effect in a prefetch: a function that does nothing but look something up
// and prefetch would count as one without effects, and a call of it as one to leave out. The
// empty statement that takes p keeps every prefetch where it is written.
inline void Prefetch(const void* p) {
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));
}

#if defined(__linux__)
// Gives the system advice on the whole pages of pageSize bytes that lie in the size bytes from
// p on.
inline void AdviseWholePages(void* p, size_t size, uintptr_t pageSize, int advice) {
    const auto begin = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (begin + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t last = (begin + size) & ~(pageSize - 1);
    if (first < last)
        (void)::madvise(reinterpret_cast<void*>(first), last - first, advice);
}
#endif

// The size of a large page, where the system has them.
inline constexpr size_t kLargePageBytes = size_t{2} << 20;

// Has the system back the memory from p on, for size bytes, with pages before they are first
// written, in a few requests instead of one fault for each page; the bytes there do not change.
// Where the system cannot, the pages come one by one when they are written, as before.
// A request holds the process's map of its memory while it works, and every thread that maps or
// unmaps memory meanwhile (a large allocation or free, a library loaded) waits for it: on a
// virtual machine a request of tens of megabytes takes tens of milliseconds. So the pages are
// asked for a large page's worth at a time.
inline void BackBeforeWriting(void* p, size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t kPage = 4096;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (begin + size) & ~(kPage - 1);
    for (uintptr_t at = first; at < end;) {
        const uintptr_t next = std::min(end, (at + kLargePageBytes) & ~(kLargePageBytes - 1));
        (void)::madvise(reinterpret_cast<void*>(at), next - at, MADV_POPULATE_WRITE);
        at = next;
    }
#else
    (void)p;
    (void)size;
#endif
}

// Gives the system back the pages that lie wholly in the size bytes from p on: they read as
// zeros when next touched. The bytes of the pages at either end, partly outside, stay.
inline void GiveBackWholePages(void* p, size_t size) {
#if defined(__linux__)
    AdviseWholePages(p, size, 4096, MADV_DONTNEED);
#else
    (void)p;
    (void)size;
#endif
}

// Has the system back the memory from p on, for size bytes, with large pages (2 MiB) where it
// can, for the whole large pages that lie inside it. One fault then brings 512 pages at once:
// a million-element tree, its text and its tables are hundreds of megabytes written once, and
// on a virtual machine each page's own fault costs more than writing the page. The bytes there
// do not change; where the system has no large pages, the request does nothing.
inline void BackWithLargePages(void* p, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    AdviseWholePages(p, size, kLargePageBytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)size;
#endif
}

} // namespace settree
