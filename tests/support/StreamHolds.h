#pragma once
// Scripted streamed replies that a test can hold: the response head kept back, or the stream
// stopped after some pieces, until release(). Shared by the model-server stand-ins.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

namespace moxel::test {

class StreamHolds {
public:
    StreamHolds();
    ~StreamHolds();  // releases what is still held

    // A reply of these chunks, each sent on its own: whole; with its head held until
    // release() (`holdHead`); or sending the first `stallAfter` chunks and holding the rest.
    // `truncate` closes the connection after the last chunk without ending the body. After
    // release() nothing is held any more.
    Reply stream(std::vector<std::string> chunks, std::string contentType, std::optional<std::size_t> stallAfter,
                 bool holdHead, bool truncate);
    // Opens every held head and sends the rest of every stalled stream.
    void release();
    // Waits until `n` replies have been held (heads or stalls).
    bool waitForStalls(int n, std::chrono::milliseconds limit) const;
    // The streams held so far, in order.
    std::vector<std::shared_ptr<ReplyStream>> stalledStreams() const;

private:
    struct Stalled;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::shared_ptr<Stalled>> stalled_;
    std::vector<std::shared_ptr<ReplyStream>> streams_;
    std::shared_ptr<Gate> headGate_;
    bool released_ = false;
    int stalls_ = 0;
};

}  // namespace moxel::test
