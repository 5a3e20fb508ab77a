// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/parallel.h"
#include "model/prefetch.h"

#include <cstddef>
#include <memory>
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

// A block of count elements set aside for later use, its pages made ready on a thread of its
// own meanwhile (see BackingBeside), until it is taken. The node pool and the caption arena set
// one aside for a large load.
template <class T> class ReadiedBlock {
public:
    ReadiedBlock() = default;
    ReadiedBlock(const ReadiedBlock&) = delete;
    ReadiedBlock& operator=(const ReadiedBlock&) = delete;
    ~ReadiedBlock() { backing_.Stop(); }

    // Sets aside a block of count elements, in place of one set aside before.
    void Start(size_t count) {
        backing_.Stop();
        block_ = std::make_unique_for_overwrite<T[]>(count); // not zeroed: written first
        count_ = count;
        backing_.Start(block_.get(), count * sizeof(T));
    }
    // The elements of the block set aside; 0 when none is.
    size_t Count() const { return block_ ? count_ : 0; }
    // Hands the block over; its pages may still be made ready, until Drop or the end.
    std::unique_ptr<T[]> Take() { return std::move(block_); }
    // Waits for the pages being made ready, and frees a block not taken.
    void Drop() {
        backing_.Stop();
        block_.reset();
    }

private:
    std::unique_ptr<T[]> block_;
    size_t count_ = 0;
    BackingBeside backing_;
};

} // namespace settree
