#pragma once
// The one transport of the core's HTTP exchanges: a body as a stream of text lines, or whole.
// The seam moves bytes only: building the request, checking the status and reading the lines
// stay with the caller. A status outside 200 is not an error here.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace moxel {

using HTTPHeaders = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive header lookup; the first match wins.
std::optional<std::string> findHeader(const HTTPHeaders& headers, std::string_view name);

// Header values and the body may hold a key or the user's text: a request wipes them when it ends.
struct HTTPRequest {
    HTTPRequest() = default;
    HTTPRequest(const HTTPRequest&) = default;
    HTTPRequest(HTTPRequest&&) noexcept = default;
    HTTPRequest& operator=(const HTTPRequest&) = default;
    HTTPRequest& operator=(HTTPRequest&&) noexcept = default;
    ~HTTPRequest();

    std::string method = "GET";
    std::string url;
    HTTPHeaders headers;
    std::string body;
    // Seconds without any progress before the request fails with HTTPError::timedOut.
    double timeout = 60;

    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
    // Replaces every header of that name (case-insensitive) with one line.
    void setHeader(std::string name, std::string value);
};

// What a caller's own "session" decides for its requests.
struct HTTPSession {
    bool followRedirects = true;
    // Seconds the whole exchange may take, body included; nothing: no limit.
    std::optional<double> resourceTimeout;
    // Requests an HTTP/1.1 connection (streamed model replies).
    bool http1Only = false;
    // Longest body line a line stream holds; a longer one fails the stream with
    // HTTPError::lineTooLong instead of growing the buffer. Nothing: no limit.
    std::optional<std::size_t> maxLineBytes;
    // Largest whole body (data()) worth receiving: once one byte more has arrived the transfer
    // stops and the reply holds limit + 1 bytes, so the caller sees that it was over. Nothing:
    // no limit.
    std::optional<std::size_t> maxBodyBytes;
    // PEM certificate authorities trusted in place of the system's (a test's own authority).
    std::optional<std::string> certificates;
};

struct HTTPResponse {
    int status = 0;
    std::string url;  // the address that answered (after redirects when they are followed)
    HTTPHeaders headers;
    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

// Transport failures: no connection, unknown host, time-out, cancellation. Never an HTTP status.
class HTTPError : public std::runtime_error {
public:
    enum class Kind { cancelled, timedOut, cannotConnect, hostNotFound, tooManyRedirects, lineTooLong, other };
    HTTPError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A single-pass stream of body lines (without terminators). Copies share one body: a line
// handed to one copy is not seen by another. next() is pulled from one thread at a time;
// cancel() may come from any thread, also while next() waits.
class HTTPLines {
public:
    using Read = std::function<std::optional<std::string>()>;
    using Stop = std::function<void()>;
    HTTPLines(Read next, Stop cancel) : read_(std::move(next)), stop_(std::move(cancel)) {}

    // The next line, or nothing at the end of the body. Transport errors throw HTTPError.
    std::optional<std::string> next() const { return read_(); }
    void cancel() const { stop_(); }

private:
    Read read_;
    Stop stop_;
};

struct HTTPLinesReply {
    HTTPLines lines;
    HTTPResponse response;
};

struct HTTPDataReply {
    std::string body;
    HTTPResponse response;
};

class HTTPStreaming {
public:
    virtual ~HTTPStreaming() = default;
    // Returns once the response head has arrived. `stop` cancels the call (HTTPError::cancelled).
    virtual HTTPLinesReply lines(const HTTPRequest& request, const HTTPSession& session,
                                 std::stop_token stop = {}) = 0;
    // The whole body.
    virtual HTTPDataReply data(const HTTPRequest& request, const HTTPSession& session,
                               std::stop_token stop = {}) = 0;
};

}  // namespace moxel
