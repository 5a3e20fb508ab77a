// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace settree {

// Raised to the filling side of a ChunkRing when the taking side has given up: no use going on.
struct RingStopped {};

// Hands chunks of work from the thread that fills them to the thread that takes them, in order,
// through a ring of a few chunks: the filling side fills the next free chunk while the taking
// side works on those handed over, and waits only when every chunk is handed over and not yet
// taken. A Chunk has clear(), which readies a taken chunk to be filled again.
template <class Chunk, size_t kChunks = 4> class ChunkRing {
public:
    // The filling side: the chunk to fill.
    Chunk& Filling() { return slots_[filling_].chunk; }

    // The filling side: hands the chunk filled over and waits until the next one is free.
    // Raises RingStopped when the taking side has given up.
    void HandOver() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            slots_[filling_].ready = true;
        }
        changed_.notify_all();
        filling_ = (filling_ + 1) % kChunks;
        const Slot& next = slots_[filling_];
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !next.ready || stopped_; });
        if (stopped_)
            throw RingStopped{};
    }

    // The filling side: no more chunks come. The chunk being filled is handed over first with
    // handOverFilling, and dropped otherwise (a walk that failed).
    void End(bool handOverFilling) {
        try {
            if (handOverFilling)
                HandOver();
        } catch (const RingStopped&) {
            // The taking side takes nothing more.
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }

    // The taking side: take(chunk) for every chunk handed over, in order, until the filling side
    // ends; the chunk stays in place during the call. When take throws, the filling side is
    // stopped and the exception goes on to the caller.
    template <class Take> void TakeAll(Take&& take) {
        try {
            for (size_t next = 0;; next = (next + 1) % kChunks) {
                Slot& slot = slots_[next];
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock, [&] { return slot.ready || ended_; });
                    if (!slot.ready)
                        return;
                }
                take(static_cast<const Chunk&>(slot.chunk));
                slot.chunk.clear();
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    slot.ready = false;
                }
                changed_.notify_all();
            }
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                stopped_ = true;
            }
            changed_.notify_all();
            throw;
        }
    }

private:
    struct Slot {
        Chunk chunk;
        bool ready = false; // handed over and not yet taken
    };
    std::array<Slot, kChunks> slots_;
    size_t filling_ = 0; // the slot the filling side fills
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;   // no more chunks come
    bool stopped_ = false; // the taking side has given up
};

} // namespace settree
