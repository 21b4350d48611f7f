#include "support/StreamHolds.h"

#include <algorithm>

namespace moxel::test {

struct StreamHolds::Stalled {
    std::shared_ptr<ReplyStream> stream;
    std::vector<std::string> rest;
    bool truncate = false;

    void finish() {
        for (auto& chunk : rest) stream->write(std::move(chunk));
        rest.clear();
        if (truncate) stream->drop();
        else stream->finish();
    }
};

StreamHolds::StreamHolds() : headGate_(std::make_shared<Gate>()) {}

StreamHolds::~StreamHolds() { release(); }

Reply StreamHolds::stream(std::vector<std::string> chunks, std::string contentType,
                          std::optional<std::size_t> stallAfter, bool holdHead, bool truncate) {
    Reply reply;
    reply.contentType = std::move(contentType);
    std::lock_guard lock(mutex_);
    bool hold = !released_;
    if (holdHead && hold) {
        reply.before = headGate_;
        ++stalls_;
        changed_.notify_all();
    }
    if (!stallAfter || !hold) {
        reply.chunks = std::move(chunks);
        reply.dropAtEnd = truncate;
        // An empty chunked body still needs a piece for the drop to be seen as a cut.
        if (reply.chunks.empty() && !reply.dropAtEnd) reply.chunks.push_back("");
        return reply;
    }
    auto stalled = std::make_shared<Stalled>();
    stalled->stream = std::make_shared<ReplyStream>();
    stalled->truncate = truncate;
    std::size_t sent = std::min(*stallAfter, chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (i < sent) stalled->stream->write(chunks[i]);
        else stalled->rest.push_back(chunks[i]);
    }
    stalled_.push_back(stalled);
    streams_.push_back(stalled->stream);
    ++stalls_;
    changed_.notify_all();
    reply.stream = stalled->stream;
    return reply;
}

void StreamHolds::release() {
    std::vector<std::shared_ptr<Stalled>> stalled;
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        stalled.swap(stalled_);
    }
    headGate_->open();
    for (auto& s : stalled) s->finish();
}

bool StreamHolds::waitForStalls(int n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return stalls_ >= n; });
}

std::vector<std::shared_ptr<ReplyStream>> StreamHolds::stalledStreams() const {
    std::lock_guard lock(mutex_);
    return streams_;
}

}  // namespace moxel::test
