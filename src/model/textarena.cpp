// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/textarena.h"

#include <algorithm>
#include <cstring>

namespace settree {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every text gets its own new[] and delete[], so each block is checked as a
// separate allocation.
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

} // namespace

TextArena::~TextArena() {
    backing_.Stop(); // before the chunks go
    ready_.Drop();
}

void TextArena::ReadyFor(size_t bytes) {
    // Does nothing when pooling is off, when bytes is below a large chunk, or when the current
    // chunk already has bytes left.
    if (!kPooled || bytes < kLargestChunk || left_ >= bytes)
        return;
    ready_.Start(bytes);
}

void TextArena::GiveBackSpare() {
    ready_.Drop();
    if (left_ >= kLargestChunk)
        GiveBackWholePages(cursor_, left_);
}

char* TextArena::allocate(size_t size) {
    if (!kPooled || size > kLargest)
        return new char[size];
    // Worked example: size 13 gives class 2 and a 16-byte block; size 512 gives class 64, the last
    // slot of free_.
    const size_t cls = (size + kGrain - 1) / kGrain;
    const size_t rounded = cls * kGrain;
    if (char* block = free_[cls]) {
        // The block's first bytes hold the next free block of its class.
        std::memcpy(&free_[cls], block, sizeof(char*));
        return block;
    }
    // The unused tail of the current chunk is left behind when the readied chunk takes over.
    if (left_ < rounded && ready_.Count() >= rounded) {
        left_ = ready_.Count();
        chunks_.push_back(ready_.Take());
        cursor_ = chunks_.back().get();
    }
    if (left_ < rounded) {
        chunks_.emplace_back(new char[nextChunk_]); // not zeroed: blocks are written first
        cursor_ = chunks_.back().get();
        left_ = nextChunk_;
        backing_.Start(cursor_, left_);
        // Chunk sizes run 256 KiB, 512 KiB, 1, 2, 4, then 8 MiB for every later chunk.
        nextChunk_ = std::min(nextChunk_ * 2, kLargestChunk);
    }
    char* block = cursor_;
    cursor_ += rounded;
    left_ -= rounded;
    return block;
}

void TextArena::release(char* block, size_t size) noexcept {
    if (!block)
        return;
    if (!kPooled || size > kLargest) {
        delete[] block;
        return;
    }
    const size_t cls = (size + kGrain - 1) / kGrain;
    std::memcpy(block, &free_[cls], sizeof(char*));
    free_[cls] = block;
}

} // namespace settree
