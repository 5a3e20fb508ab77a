// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/noderelay.h"

#include <utility>

namespace settree {

void NodeRelay::add(size_t depth, std::string_view name, const std::string_view* description,
                    std::string_view weight, bool hasChildren) {
    Chunk& chunk = ring_.Filling();
    // Reserved only while the chunk has no capacity, so a chunk whose cleared entries keep their
    // storage is not reserved again.
    if (chunk.entries.capacity() == 0)
        chunk.entries.reserve(kChunkNodes);
    const size_t descriptionSize = description ? description->size() : 0;
    // at is the text size before this node's bytes, which follow as name, description, weight; for
    // text of 10 bytes, name "ab", description "xyz" and weight "1", the description starts at 12
    // and the weight at 15.
    chunk.entries.push_back({depth, chunk.text.size(), name.size(), descriptionSize, weight.size(),
                             description != nullptr, hasChildren});
    chunk.text.append(name);
    if (description)
        chunk.text.append(*description);
    chunk.text.append(weight);
    if (chunk.entries.size() == kChunkNodes)
        ring_.HandOver();
}

void NodeRelay::end(bool complete) {
    // Only a complete walk whose filling chunk holds nodes passes true.
    ring_.End(complete && !ring_.Filling().entries.empty());
}

NodeWorker::NodeWorker(Make make) : make_(std::move(make)) {
    thread_ = std::thread([this] {
        try {
            relay_.take(make_);
        } catch (...) {
            error_ = std::current_exception();
        }
    });
}

NodeWorker::~NodeWorker() {
    if (!thread_.joinable())
        return;
    // Ended before the join, so the taking thread is not left waiting for more chunks.
    relay_.end(false); // what is left is dropped
    thread_.join();
}

void NodeWorker::add(size_t depth, std::string_view name, const std::string_view* description,
                     std::string_view weight, bool hasChildren) {
    try {
        relay_.add(depth, name, description, weight, hasChildren);
    } catch (const NodeRelay::Stopped&) {
        // join rethrows what make threw into error_.
        join(); // make failed: no use walking on
    }
}

void NodeWorker::finish() {
    // Once the thread is joined, finish only rethrows the stored error.
    if (thread_.joinable())
        relay_.end(true);
    join();
}

void NodeWorker::join() {
    if (thread_.joinable())
        thread_.join();
    if (error_)
        std::rethrow_exception(error_);
}

} // namespace settree
