// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/parallel.h"
#include "model/prefetch.h"

#include <cstddef>
#include <optional>

namespace settree {

// Makes the pages of a block of memory ready (see BackBeforeWriting) on a thread of its own,
// while the caller goes on to write the block from its start: the writer then seldom waits for
// a page's first fault, which on a virtual machine costs more than writing the page. The bytes
// do not change, so the block may be written, moved or freed meanwhile. Blocks smaller than a
// large page are not worth a thread and are left as they are.
class BackingBeside {
public:
    BackingBeside() = default;
    BackingBeside(const BackingBeside&) = delete;
    BackingBeside& operator=(const BackingBeside&) = delete;

    // Starts on the block from p on, for size bytes, after waiting for the block before.
    void Start(void* p, size_t size) {
        Stop();
        if (size >= kSmallest)
            work_.emplace([p, size] { BackBeforeWriting(p, size); });
    }
    // Waits for the block being made ready, if any.
    void Stop() { work_.reset(); }

private:
    static constexpr size_t kSmallest = kLargePageBytes;
    std::optional<WorkBeside> work_;
};

} // namespace settree
