// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/backingbeside.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace settree {

// Storage for the captions of one tree: blocks cut from large chunks, rounded to 8 bytes, with
// no per-block header; a released block is kept for the next text of its size class. A million
// captions cost their own bytes and little more. Each chunk is twice the one before, up to a few
// megabytes: a small tree takes little, and a large one's chunks are large enough to be backed
// with large pages. Texts longer than the pooled sizes use the ordinary heap. Memory goes back
// to the system when the arena is destroyed.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    ~TextArena();

    // A block of at least size bytes (size > 0).
    char* allocate(size_t size);
    // Gives back a block from allocate with the same size.
    void release(char* block, size_t size) noexcept;

    // Sets aside one chunk of about bytes for the blocks cut next, and makes its pages ready on
    // a thread of its own meanwhile (see BackingBeside): a caller about to make many captions
    // says so while it still has other work to do. Less than a large chunk is not worth it.
    void ReadyFor(size_t bytes);
    // Gives the system back the pages set aside by ReadyFor and not cut into blocks yet; the
    // arena goes on cutting its blocks from there as before.
    void GiveBackSpare();

private:
    static constexpr size_t kGrain = 8;
    static constexpr size_t kLargest = 512;
    static constexpr size_t kFirstChunk = 256 * 1024;
    static constexpr size_t kLargestChunk = 8 * 1024 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t nextChunk_ = kFirstChunk;
    BackingBeside backing_;    // of the newest chunk, while its first blocks are cut
    ReadiedBlock<char> ready_; // the chunk of ReadyFor, until blocks are cut from it
    char* cursor_ = nullptr;
    size_t left_ = 0;
    // Released blocks by size class, linked through their first bytes.
    std::array<char*, kLargest / kGrain + 1> free_{};
};

} // namespace settree
