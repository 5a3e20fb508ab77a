// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' global operator new: memory from malloc as before, and every allocation large
// enough to hold a whole large page (file bytes, tree stores, tables, the text pane's buffer)
// backed with large pages where it does. Each program (and the core tests) links it in as its
// own object; a benchmark that counts the heap with an operator new of its own keeps that one.
#include <cstdlib>
#include <new>

#include "model/prefetch.h"

namespace {
constexpr std::size_t kLargeAllocation = std::size_t{2} << 20;
} // namespace

void* operator new(std::size_t size) {
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) {
            if (size >= kLargeAllocation)
                settree::BackWithLargePages(p, size);
            return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
