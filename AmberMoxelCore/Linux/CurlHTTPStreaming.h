#pragma once
// HTTP transport over libcurl. Each transfer runs on its own worker thread (joined when the last
// copy of its HTTPLines goes away); the body is pulled as the caller reads, and the transfer is
// paused while more than `bufferLimit` unread bytes wait. Lines end at LF or CRLF; the
// terminator is removed and empty lines are delivered. Time-outs are measured on `clock`.
// No content coding is asked for unless the request sets Accept-Encoding; curl then decodes.
#include <cstddef>
#include <memory>
#include <mutex>

#include "Platform/Clock.h"
#include "Platform/HTTPStreaming.h"

namespace moxel {

class CurlHTTPStreaming final : public HTTPStreaming {
public:
    static constexpr size_t defaultBufferLimit = 1 << 20;

    explicit CurlHTTPStreaming(std::shared_ptr<Clock> clock = Clock::uptime(),
                               size_t bufferLimit = defaultBufferLimit);
    ~CurlHTTPStreaming() override;

    HTTPLinesReply lines(const HTTPRequest& request, const HTTPSession& session,
                         std::stop_token stop = {}) override;
    HTTPDataReply data(const HTTPRequest& request, const HTTPSession& session,
                       std::stop_token stop = {}) override;

    struct Shared;

private:
    const std::shared_ptr<Shared>& shared();

    std::shared_ptr<Clock> clock_;
    size_t bufferLimit_;
    std::once_flag sharedMade_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace moxel
