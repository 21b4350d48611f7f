/*
 * Sends HTTP requests with libcurl and gives the answer back either as a stream of lines or as one
 * whole body. A Transfer owns the curl handles and a buffer: the thread in run() drives curl and
 * appends body bytes, while nextLine() takes lines out under the same mutex. For lines() that is a
 * worker thread, and a full buffer pauses curl until the reader catches up; data() drives the
 * transfer on the caller's own thread and reads the buffer afterwards. Failures are stored and
 * rethrown to the reader, and cancellation from any thread sets a flag and wakes the loop.
 */
#include "Linux/CurlHTTPStreaming.h"

#include <curl/curl.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/LocalServerRoutes.h"
#include "Platform/ThreadName.h"

namespace moxel {

// What every transfer of one transport shares: resolved names and TLS sessions.
struct CurlHTTPStreaming::Shared {
    // Null if curl could not make one; transfers then simply run without sharing.
    CURLSH* share = nullptr;
    // One mutex for each kind of shared data, indexed by curl's own constant, so a name lookup
    // does not wait for work on TLS sessions.
    std::mutex locks[CURL_LOCK_DATA_LAST];

    Shared() {
        share = curl_share_init();
        if (!share) return;
        // Transfers of one transport may run on different threads, and curl leaves the locking of
        // a share to its user. The callbacks get this object's address as user data, which is why
        // it must not be copied.
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Shared() {
        // A share must not be cleaned up while an easy handle uses it. Every Transfer holds a
        // shared_ptr to this object and cleans its easy handle before letting go.
        if (share) curl_share_cleanup(share);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<Shared*>(self)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) { static_cast<Shared*>(self)->locks[data].unlock(); }
};

namespace {

constexpr long maxRedirects = 16;
// How often the transfer loop looks at the clock when nothing else wakes it.
constexpr int pollMilliseconds = 50;

HTTPError cancelledError() { return HTTPError(HTTPError::Kind::cancelled, "The request was cancelled."); }
HTTPError timedOutError() { return HTTPError(HTTPError::Kind::timedOut, "The request timed out."); }

HTTPError transportError(CURLcode code, const std::string& detail) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return HTTPError(HTTPError::Kind::cannotConnect, "Could not connect to the server.");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HTTPError(HTTPError::Kind::hostNotFound, "A server with the specified host name could not be found.");
    case CURLE_OPERATION_TIMEDOUT:
        return timedOutError();
    case CURLE_TOO_MANY_REDIRECTS:
        return HTTPError(HTTPError::Kind::tooManyRedirects, "There were too many redirects.");
    case CURLE_ABORTED_BY_CALLBACK:
        return cancelledError();
    default:
        break;
    }
    // Trailing full stops and line feeds are cut because one full stop is added below: "Connection
    // reset.\n" ends as "Connection reset." and not with two.
    std::string text = detail.empty() ? std::string(curl_easy_strerror(code)) : detail;
    while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.pop_back();
    return HTTPError(HTTPError::Kind::other, "The network request failed: " + text + ".");
}

// Returns a view into the argument, so the result lives no longer than the text passed in.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter b. The casts are needed as tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Proxies from the environment stay in force, but never for the loopback addresses.
std::string noProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value) {
            list = std::string(value) + "," + list;
            break;
        }
    }
    return list;
}

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One request and its answer, used in one of two ways: watch(), start(), then waitForHead() and
// nextLine() from a reader; or watch(), run() and body() on a single thread. The request and the
// session are copied, since lines() returns while the transfer is still going on.
class Transfer {
public:
    Transfer(const HTTPRequest& request, const HTTPSession& session, std::shared_ptr<Clock> clock,
             size_t bufferLimit, std::shared_ptr<CurlHTTPStreaming::Shared> shared)
        : request_(request), session_(session), clock_(std::move(clock)), limit_(bufferLimit),
          shared_(std::move(shared)) {
        multi_ = curl_multi_init();
        easy_ = curl_easy_init();
        // The constructor does not throw for this or for anything configure() refuses. The failure
        // is kept until run() passes it to error_, so readers learn of it the same way as of a
        // network error.
        if (!multi_ || !easy_) {
            failure_ = HTTPError(HTTPError::Kind::other, "The network request could not be started.");
            return;
        }
        configure();
    }

    ~Transfer() {
        // The order matters. Resetting the callback first waits for a cancel() in progress and
        // rules out later ones; cancel() then gets the worker out of its loop, and the join makes
        // sure nobody uses the handles when they are freed. The header list is touched after the
        // easy handle is gone, as curl reads it in place.
        stopCallback_.reset();
        cancel();
        if (worker_.joinable()) worker_.join();
        if (easy_) curl_easy_cleanup(easy_);
        if (multi_) curl_multi_cleanup(multi_);
        // The header lines may hold a key: wiped before freed (the request wipes its own copy).
        for (curl_slist* line = headerList_; line; line = line->next)
            if (line->data) explicit_bzero(line->data, std::strlen(line->data));
        if (headerList_) curl_slist_free_all(headerList_);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void watch(std::stop_token stop) {
        // If the stop was already requested, cancel() runs right here. That works before start()
        // too: drive() looks at cancelled_ before its first step.
        if (stop.stop_possible()) stopCallback_.emplace(std::move(stop), [this] { cancel(); });
    }

    void start() {
        worker_ = std::thread([this] { nameThisThread("http"); run(); });
    }

    // Stops the transfer; any thread, any time.
    void cancel() {
        // Must not be called with mutex_ held, as the mutex is not recursive. curl_multi_wakeup is
        // among the few curl calls allowed from another thread, and it ends the poll in drive()
        // early.
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        if (multi_) curl_multi_wakeup(multi_);
        changed_.notify_all();
    }

    HTTPResponse waitForHead() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return headDone_ || done_ || cancelled_; });
        // A head that has arrived is returned even if the transfer was cancelled or failed since;
        // nextLine() reports that later. Reaching the last throw means done_ without a head, and
        // run() makes sure error_ is set in that case.
        if (headDone_) return response_;
        if (cancelled_) throw cancelledError();
        throw *error_;
    }

    // Lines end at a line feed, a carriage return, or the two together (as event streams allow);
    // the terminator is not part of the line.
    std::optional<std::string> nextLine() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (cancelled_) throw cancelledError();
            // For "a\r" in one piece and "\nb" in the next, the line "a" has already been returned
            // at the carriage return. The line feed is dropped here, or it would count as an extra
            // empty line.
            if (skipLineFeed_ && readPos_ < buffer_.size()) {
                // The line before ended with a carriage return at the end of what had arrived.
                if (buffer_[readPos_] == '\n') ++readPos_;
                scanFrom_ = std::max(scanFrom_, readPos_);
                skipLineFeed_ = false;
                continue;
            }
            // scanFrom_ marks how far earlier calls have searched, so a long line arriving in many
            // pieces is not searched from its start each time.
            size_t end = buffer_.find_first_of("\r\n", std::max(scanFrom_, readPos_));
            // Counts an unfinished line too, without its terminator. With a limit of 10, a line of
            // 10 bytes passes, and the eleventh fails the stream without waiting for the line to
            // end.
            size_t pending = (end == std::string::npos ? buffer_.size() : end) - readPos_;
            if (session_.maxLineBytes && pending > *session_.maxLineBytes) failLineTooLong();
            if (end != std::string::npos) {
                std::string line = buffer_.substr(readPos_, end - readPos_);
                readPos_ = end + 1;
                // For "a\r\nb", end is 1 and readPos_ becomes 2, then 3 past the line feed. In
                // "a\r\rb" the second carriage return ends an empty line of its own. When the
                // carriage return is the last byte there is, the decision is left to the next
                // call.
                if (buffer_[end] == '\r') {
                    if (readPos_ < buffer_.size()) {
                        if (buffer_[readPos_] == '\n') ++readPos_;
                    } else {
                        skipLineFeed_ = true;
                    }
                }
                scanFrom_ = readPos_;
                starved_ = false;
                consumed();
                return line;
            }
            scanFrom_ = buffer_.size();
            // Errors surface only after the whole lines already buffered were handed out; an
            // unfinished line before an error is dropped. After a good end, remaining text without
            // a terminator counts as a last line, and later calls return nothing.
            if (done_) {
                if (error_) throw *error_;
                if (readPos_ >= buffer_.size()) return std::nullopt;
                std::string line = buffer_.substr(readPos_);
                readPos_ = buffer_.size();
                consumed();
                return line;
            }
            // No whole line yet: let the body in even past the limit until a line ends.
            starved_ = true;
            if (paused_) wakeForUnpause();
            changed_.wait(lock);
        }
    }

    // A line past the session's limit ends the stream; the transfer stops at once.
    [[noreturn]] void failLineTooLong() {
        // Sets the flag itself instead of calling cancel(), because nextLine() already holds
        // mutex_. Later calls of nextLine() then throw the cancelled error.
        cancelled_ = true;
        if (multi_) curl_multi_wakeup(multi_);
        changed_.notify_all();
        throw HTTPError(HTTPError::Kind::lineTooLong, "A line of the response was too long.");
    }

    // The whole body, once run() has returned.
    HTTPDataReply body() {
        std::lock_guard lock(mutex_);
        if (error_) throw *error_;
        return HTTPDataReply{buffer_.substr(readPos_), response_};
    }

    void run() {
        std::optional<HTTPError> failure = failure_;
        if (!failure) failure = drive();
        if (easy_) {
            if (!failure) {
                std::lock_guard lock(mutex_);
                // waitForHead() relies on a transfer that ended well having a head. If onHeader()
                // published none, the head is completed here with the status curl knows. It has to
                // happen before the cleanup below, since status and address are read from the easy
                // handle.
                if (!headDone_) {
                    long status = 0;
                    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
                    building_.status = static_cast<int>(status);
                    building_.url = effectiveURL();
                    response_ = building_;
                    headDone_ = true;
                }
            }
            curl_multi_remove_handle(multi_, easy_);
            curl_easy_cleanup(easy_);
            easy_ = nullptr;
        }
        // done_ and error_ change under one lock, so a reader that sees the end also sees its
        // reason.
        std::lock_guard lock(mutex_);
        done_ = true;
        error_ = failure;
        changed_.notify_all();
    }

private:
    void configure() {
        CURL* e = easy_;
        // A loopback port whose listener is no longer our server gets nothing: neither the key
        // nor the text.
        if (!LocalServerRoutes::allowed(request_.url)) {
            failure_ = HTTPError(HTTPError::Kind::cannotConnect,
                                 "The local model server's port is held by another program.");
            return;
        }
        if (auto local = LocalServerRoutes::unixSocketURL(request_.url)) {
            socketPath_ = std::move(local->socket);
            socketURL_ = std::move(local->url);
            curl_easy_setopt(e, CURLOPT_UNIX_SOCKET_PATH, socketPath_.c_str());
            curl_easy_setopt(e, CURLOPT_URL, socketURL_.c_str());
        } else if (request_.url.rfind("http+unix:", 0) == 0) {
            // An address of this form that could not be turned into a socket path is refused
            // rather than passed on to curl as it is.
            failure_ = HTTPError(HTTPError::Kind::other, "The address of the local model server is not usable.");
            return;
        } else {
            curl_easy_setopt(e, CURLOPT_URL, request_.url.c_str());
        }
        // Keeps curl from using signals for its timeouts, which would be unsafe in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, session_.followRedirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, maxRedirects);
        // HTTP/2 is offered over TLS only; plain http addresses keep to HTTP/1.1.
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                         session_.http1Only ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_2TLS);
        noProxy_ = noProxyList();
        curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy_.c_str());
        if (shared_ && shared_->share) curl_easy_setopt(e, CURLOPT_SHARE, shared_->share);
        if (session_.certificates) {
            curl_blob blob{const_cast<char*>(session_.certificates->data()), session_.certificates->size(),
                           CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }

        const std::string& method = request_.method;
        bool hasBody = !request_.body.empty();
        if (method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (method == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // A POST counts as having a body even when it is empty, so that its size is stated as
            // 0.
            hasBody = true;
        } else if (method != "GET" || hasBody) {
            // Setting POSTFIELDS turns the request into a POST. The custom name keeps the caller's
            // method on the wire, for example for a PUT or for a GET with a body.
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (hasBody) {
            // Curl does not copy these bytes but reads them while sending, so request_.body must
            // stay unchanged until the easy handle is cleaned up.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, request_.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        }

        for (const auto& [name, value] : request_.headers) {
            if (equalsIgnoringCase(name, "Accept-Encoding")) {
                // curl asks for these codings and decodes the body itself.
                acceptEncoding_ = value;
                curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, acceptEncoding_.c_str());
                continue;
            }
            // A line break would end the header early and make the rest a header of its own; a
            // colon in the name would move the split between name and value. The whole request
            // fails rather than going out without the header.
            if (name.empty() || hasLineBreak(name) || hasLineBreak(value) || name.find(':') != std::string::npos) {
                failure_ = HTTPError(HTTPError::Kind::other, "The request has a header that cannot be sent.");
                return;
            }
            // Curl's notation for a header without a value is "Name;", as "Name:" means leaving
            // that header out. The two lines added after this loop use the latter on purpose.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            headerList_ = curl_slist_append(headerList_, line.c_str());
            // The list has its own copy of the line, so this one can be wiped at once.
            LocalServerRoutes::wipe(line);
        }
        // Send only what the caller set: no form content type, no "Expect: 100-continue".
        if (hasBody && !request_.header("Content-Type")) headerList_ = curl_slist_append(headerList_, "Content-Type:");
        if (!request_.header("Expect")) headerList_ = curl_slist_append(headerList_, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList_);

        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::headerThunk);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::bodyThunk);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        // Curl calls the progress function only while this option is 0.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::progressThunk);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    }

    // Returns nothing when the transfer ended well, otherwise the error. Both time limits are
    // measured on clock_ and not by curl's own options: the idle limit starts again with every
    // sign of progress, the deadline never does. A limit of zero or less means none.
    std::optional<HTTPError> drive() {
        const auto started = clock_->now();
        lastProgress_ = started;
        std::optional<Clock::Duration> idleLimit;
        if (request_.timeout > 0) idleLimit = duration(request_.timeout);
        std::optional<Clock::Instant> deadline;
        if (session_.resourceTimeout && *session_.resourceTimeout > 0)
            deadline = started + duration(*session_.resourceTimeout);

        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
            return HTTPError(HTTPError::Kind::other, "The network request could not be started.");
        for (;;) {
            bool unpause = false;
            {
                std::lock_guard lock(mutex_);
                if (cancelled_) return cancelledError();
                if (unpauseWanted_) {
                    unpauseWanted_ = false;
                    paused_ = false;
                    unpause = true;
                }
            }
            // Done after the lock is released, because curl_easy_pause may deliver the held piece
            // at once through onBody(), which takes the same mutex. paused_ was cleared
            // beforehand, so if onBody() pauses again its new value stands.
            if (unpause) {
                lastProgress_ = clock_->now();
                curl_easy_pause(easy_, CURLPAUSE_CONT);
            }
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK)
                return HTTPError(HTTPError::Kind::other, "The network request failed.");
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURLcode result = message->data.result;
                // A cancellation outranks whatever result curl gives. A write error counts as
                // success if onBody() caused it by cutting the body at the caller's limit.
                std::lock_guard lock(mutex_);
                if (cancelled_) return cancelledError();
                if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && cutAtLimit_)) return std::nullopt;
                return transportError(result, errorBuffer_);
            }
            const auto now = clock_->now();
            {
                // A reader that is slow to take the body is not a server that stalls.
                std::lock_guard lock(mutex_);
                if (paused_) lastProgress_ = now;
            }
            // With a timeout of 30 seconds and the last progress at second 10, this fails at the
            // first look from second 40 on. Time spent paused is left out here but still counts
            // towards the deadline.
            if (idleLimit && now - lastProgress_ >= *idleLimit) return timedOutError();
            if (deadline && now >= *deadline) return timedOutError();
            curl_multi_poll(multi_, nullptr, 0, pollMilliseconds, nullptr);
        }
    }

    std::string effectiveURL() {
        // Over a Unix socket curl knows only the rewritten address, so the caller gets back the
        // one it asked for. Otherwise the text belongs to the easy handle and has to be copied
        // while that exists.
        if (!socketPath_.empty()) return request_.url;
        char* url = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
        return url ? std::string(url) : request_.url;
    }

    // Called with the lock held after the reader took from the buffer.
    void consumed() {
        size_t unread = buffer_.size() - readPos_;
        // Erasing from the front moves all that is left, so it waits until more than 64 KiB and
        // more than half of the buffer are read. With 100000 bytes and readPos_ at 70000, 30000
        // remain and both positions go down by 70000. scanFrom_ must not be below readPos_ here,
        // or it would wrap around.
        if (readPos_ > 65536 && readPos_ > buffer_.size() / 2) {
            buffer_.erase(0, readPos_);
            scanFrom_ -= readPos_;
            readPos_ = 0;
        }
        // Resuming at half the limit avoids a pause and a wakeup for every line: with a limit of
        // 1000, curl pauses at 1000 unread bytes and goes on at 500.
        if (paused_ && unread <= limit_ / 2) wakeForUnpause();
    }

    // Called with the lock held, on the reader's thread. curl_easy_pause belongs to the thread
    // driving the transfer, so this leaves a request for drive() and wakes it.
    void wakeForUnpause() {
        if (unpauseWanted_) return;
        unpauseWanted_ = true;
        curl_multi_wakeup(multi_);
    }

    void noteProgress() { lastProgress_ = clock_->now(); }

    static size_t headerThunk(char* data, size_t size, size_t count, void* self) {
        return static_cast<Transfer*>(self)->onHeader(std::string_view(data, size * count));
    }
    static size_t bodyThunk(char* data, size_t size, size_t count, void* self) {
        return static_cast<Transfer*>(self)->onBody(data, size * count);
    }
    static int progressThunk(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
        auto* t = static_cast<Transfer*>(self);
        // Curl calls this also when nothing has moved, so only a changed total counts as progress.
        // Sent bytes count too, which keeps a long upload from running into the idle limit. A
        // return value other than 0 would abort the transfer.
        if (down != t->seenDown_ || up != t->seenUp_) {
            t->seenDown_ = down;
            t->seenUp_ = up;
            t->noteProgress();
        }
        return 0;
    }

    // Builds the head line by line in building_, which needs no lock, and publishes a copy in
    // response_ once the blank line of the final head arrives. Heads of interim answers and of
    // redirects being followed are discarded when the next status line comes.
    size_t onHeader(std::string_view raw) {
        noteProgress();
        if (headSeen_) return raw.size();  // trailers
        std::string_view line = raw;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.starts_with("HTTP/")) {
            building_ = HTTPResponse{};
            size_t space = line.find(' ');
            // In "HTTP/1.1 404 Not Found" the space is at 8, and the three characters from 9 on
            // give 404. Without digits there the status is 0.
            if (space != std::string_view::npos) building_.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        } else if (line.empty()) {
            int status = building_.status;
            if (status >= 100 && status < 200) return raw.size();  // an interim head
            // A 304 is an answer in its own right, and a 3xx without a Location leads nowhere, so
            // both are published as final.
            if (session_.followRedirects && status >= 300 && status < 400 && status != 304 &&
                building_.header("Location"))
                return raw.size();  // curl follows it
            headSeen_ = true;
            building_.url = effectiveURL();
            std::lock_guard lock(mutex_);
            response_ = building_;
            headDone_ = true;
            changed_.notify_all();
        } else if (line.front() == ' ' || line.front() == '\t') {
            // An indented line continues the value before it: "one" followed by a line "  two"
            // becomes "one two".
            if (!building_.headers.empty()) {
                auto& value = building_.headers.back().second;
                value += ' ';
                value += trim(line);
            }
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
            building_.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                           std::string(trim(line.substr(colon + 1))));
        }
        return raw.size();
    }

    size_t onBody(const char* data, size_t size) {
        noteProgress();
        std::lock_guard lock(mutex_);
        if (cancelled_) return 0;
        // The limit is checked before the piece is added, so the buffer may pass it by up to one
        // piece. When pausing, curl keeps this piece and delivers it again later, so nothing may
        // be appended. A starved reader gets its bytes even so; otherwise a line longer than the
        // limit would leave both sides waiting for each other.
        if (buffer_.size() - readPos_ >= limit_ && !starved_) {
            paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (session_.maxBodyBytes) {
            // Bodies past the caller's limit are cut here, one byte over it, as they arrive.
            size_t room = *session_.maxBodyBytes + 1 - std::min(buffer_.size(), *session_.maxBodyBytes + 1);
            // With a limit of 100 and 90 bytes in the buffer, room is 11: of 20 new bytes 11 are
            // kept, making 101. The extra byte lets the caller see that the body went past the
            // limit. Returning 0 ends the transfer, and cutAtLimit_ makes drive() take that as a
            // good end.
            if (size > room) {
                buffer_.append(data, room);
                cutAtLimit_ = true;
                changed_.notify_all();
                return 0;
            }
        }
        buffer_.append(data, size);
        changed_.notify_all();
        return size;
    }

    HTTPRequest request_;
    HTTPSession session_;
    std::shared_ptr<Clock> clock_;
    size_t limit_;
    std::shared_ptr<CurlHTTPStreaming::Shared> shared_;

    // Touched by the transfer's own thread only.
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::string socketPath_;
    std::string socketURL_;
    std::string noProxy_;
    std::string acceptEncoding_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::optional<HTTPError> failure_;
    Clock::Instant lastProgress_{};
    curl_off_t seenDown_ = 0;
    curl_off_t seenUp_ = 0;
    HTTPResponse building_;
    bool headSeen_ = false;

    // Shared with readers, under mutex_.
    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    bool headDone_ = false;
    HTTPResponse response_;
    std::string buffer_;
    // Start of the unread text in buffer_; what lies before it was handed out and awaits erasing
    // in consumed().
    size_t readPos_ = 0;
    size_t scanFrom_ = 0;
    bool skipLineFeed_ = false;  // the last line ended with a carriage return at the buffer's end
    bool paused_ = false;
    bool unpauseWanted_ = false;
    // Set while the reader waits without a whole line; lifts the buffer limit in onBody() until a
    // line is taken.
    bool starved_ = false;
    bool done_ = false;
    bool cutAtLimit_ = false;
    std::optional<HTTPError> error_;

    std::optional<std::stop_callback<std::function<void()>>> stopCallback_;
    std::thread worker_;
};

}  // namespace

// A null clock is replaced by the uptime clock. The limit is at least 1, because with 0 even an
// empty buffer would count as full.
CurlHTTPStreaming::CurlHTTPStreaming(std::shared_ptr<Clock> clock, size_t bufferLimit)
    : clock_(clock ? std::move(clock) : Clock::uptime()), bufferLimit_(std::max<size_t>(bufferLimit, 1)) {}

// Made with the first transfer: a transport nobody asks anything of leaves libcurl unloaded.
const std::shared_ptr<CurlHTTPStreaming::Shared>& CurlHTTPStreaming::shared() {
    std::call_once(sharedMade_, [this] {
        initialiseCurl();
        shared_ = std::make_shared<Shared>();
    });
    return shared_;
}

CurlHTTPStreaming::~CurlHTTPStreaming() = default;

HTTPLinesReply CurlHTTPStreaming::lines(const HTTPRequest& request, const HTTPSession& session,
                                        std::stop_token stop) {
    // Both closures below share ownership of the transfer, so it lives as long as the returned
    // lines do. If waitForHead() throws, the last reference goes away here, and the destructor
    // cancels the transfer and joins its thread.
    auto transfer = std::make_shared<Transfer>(request, session, clock_, bufferLimit_, shared());
    transfer->watch(std::move(stop));
    transfer->start();
    HTTPResponse response = transfer->waitForHead();
    HTTPLines lines([transfer] { return transfer->nextLine(); }, [transfer] { transfer->cancel(); });
    return HTTPLinesReply{std::move(lines), std::move(response)};
}

HTTPDataReply CurlHTTPStreaming::data(const HTTPRequest& request, const HTTPSession& session,
                                      std::stop_token stop) {
    // Nobody reads while run() is busy on this thread, so a pause would never end; the largest
    // possible limit rules it out. A stop requested from another thread still gets through by way
    // of cancel().
    Transfer transfer(request, session, clock_, std::numeric_limits<size_t>::max(), shared());
    transfer.watch(std::move(stop));
    transfer.run();
    return transfer.body();
}

}  // namespace moxel
