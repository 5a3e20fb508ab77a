// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' global operator new: memory from malloc as before for small allocations, and
// large ones (file bytes, tree stores, tables, the text pane's buffer) in large pages where the
// system has them. Each program (and the core tests) links it in as its own object; a benchmark
// that counts the heap with an operator new of its own keeps that one.
//
// On a virtual machine the first write to each small page (4 KiB) is a fault that costs more
// than writing the page, and a large page (2 MiB) takes one fault for 512 of them. So a large
// allocation (from half a large page on) begins on a large page, and its end is rounded up to
// the next one where the end would fill at least half of it: the rest of that page costs at most
// half a large page of memory, and less time than the faults of the small pages it replaces.
// Freeing goes to free() as before.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "model/prefetch.h"

namespace {

constexpr std::size_t kLargePage = settree::kLargePageBytes;

// The bytes set aside for an allocation of size bytes that begins on a large page.
std::size_t largeSize(std::size_t size) {
    const std::size_t end = size % kLargePage; // of the last, partly filled large page
    if (end < kLargePage / 2 || size > SIZE_MAX - kLargePage)
        return size;
    return size - end + kLargePage;
}

void* allocate(std::size_t size) {
    if (size < kLargePage / 2)
        return std::malloc(size);
    const std::size_t reserved = largeSize(size);
    void* p = nullptr;
    if (posix_memalign(&p, kLargePage, reserved) != 0)
        return nullptr;
    settree::BackWithLargePages(p, reserved);
    return p;
}

} // namespace

void* operator new(std::size_t size) {
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* p = allocate(size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
