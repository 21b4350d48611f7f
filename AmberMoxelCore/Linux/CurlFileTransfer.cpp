/*
 * Fetches a file over HTTP with libcurl and feeds the answer to a delegate while it arrives.
 * CurlFileTransfer::run loops over hops; each hop builds a OneTransfer with fresh handles, which
 * finishes, throws HTTPError or hands back the next request. Curl's callbacks run inside
 * curl_multi_perform on the calling thread and report by leaving follow_ or declined_ behind and
 * refusing the piece, which the loop in OneTransfer::run then turns into a result. The stop
 * callback may run on another thread, so it touches nothing but an atomic flag and the multi
 * handle's wakeup.
 */
#include "Linux/CurlFileTransfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <atomic>
#include <cmath>
#include <mutex>

namespace moxel {

namespace {

// Prefers the text curl wrote into the error buffer, which tells more about this failure, and
// falls back on the generic text for the code when the buffer is null or empty.
HTTPError transportError(CURLcode code, const char* detail) {
    std::string text = detail && *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
    switch (code) {
    case CURLE_COULDNT_CONNECT: return HTTPError(HTTPError::Kind::cannotConnect, text);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HTTPError(HTTPError::Kind::hostNotFound, text);
    case CURLE_OPERATION_TIMEDOUT: return HTTPError(HTTPError::Kind::timedOut, text);
    default: return HTTPError(HTTPError::Kind::other, text);
    }
}

HTTPError cancelledError() { return HTTPError(HTTPError::Kind::cancelled, "The transfer was cancelled."); }

// Line ends go from the back as well, because curl hands over header lines with their terminator.
// The blank line that closes a head thus comes out empty, which header() relies on.
std::string trim(std::string_view text) {
    size_t start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                           text[end - 1] == '\n'))
        --end;
    return std::string(text.substr(start, end - start));
}

// One request, without following redirects. Ends with the request to follow, or nothing when
// the answer ended whole; throws HTTPError otherwise.
class OneTransfer {
public:
    OneTransfer(const FileTransferRequest& request, FileTransferDelegate& delegate)
        : request_(request), delegate_(delegate) {}

    ~OneTransfer() {
        // The easy handle leaves the multi handle before either is cleaned up, as libcurl
        // requires. The header list goes last because curl keeps a pointer to it instead of a
        // copy. Every pointer may still be null if run() threw early.
        if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
        if (easy_) curl_easy_cleanup(easy_);
        if (multi_) curl_multi_cleanup(multi_);
        if (headerList_) curl_slist_free_all(headerList_);
    }

    std::optional<FileTransferRequest> run(std::stop_token stop) {
        multi_ = curl_multi_init();
        easy_ = curl_easy_init();
        if (!multi_ || !easy_) throw HTTPError(HTTPError::Kind::other, "The transfer could not be prepared.");
        configure();

        // Runs at once, on this thread, if the stop was already requested. Being a local, it is
        // unregistered when run() is left, waiting for a call in progress, so multi_ is still
        // alive whenever the callback uses it.
        std::stop_callback onStop(stop, [this] {
            stopped_ = true;
            curl_multi_wakeup(multi_);
        });
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
            throw HTTPError(HTTPError::Kind::other, "The transfer could not be started.");

        for (;;) {
            if (stopped_) throw cancelledError();
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK)
                throw HTTPError(HTTPError::Kind::other, "The transfer failed.");
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURLcode result = message->data.result;
                // Looked at before the result: header() refuses the blank line of a redirect to be
                // followed, so curl reports a write error here although all went as planned. A
                // stop or a declined answer shows up as the same write error and is told apart by
                // its flag.
                if (follow_) return follow_;
                if (stopped_) throw cancelledError();
                if (declined_) throw HTTPError(HTTPError::Kind::cancelled, "The answer was declined.");
                if (result == CURLE_OK) return std::nullopt;
                throw transportError(result, errorBuffer_);
            }
            if (running == 0) {
                if (follow_) return follow_;
                return std::nullopt;
            }
            // Sleeps until a socket is ready or a second has passed; the wakeup from the stop
            // callback ends the sleep early.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

private:
    void configure() {
        CURL* e = easy_;
        curl_easy_setopt(e, CURLOPT_URL, request_.url.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, CurlFileTransfer::bufferSize);
        curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
        // Curl takes whole seconds and reads 0 as "use the default", so fractions round up and the
        // least is 1: 0.2 becomes 1 and 2.5 becomes 3.
        long timeout = std::max(1L, static_cast<long>(std::ceil(request_.timeout)));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, timeout);
        // Together these two are the idle limit: a transfer slower than 1 byte per second for the
        // whole timeout ends with CURLE_OPERATION_TIMEDOUT. The resource timeout below bounds the
        // transfer as a whole.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, timeout);
        curl_easy_setopt(e, CURLOPT_TIMEOUT, std::max(1L, static_cast<long>(std::ceil(request_.resourceTimeout))));
        if (request_.certificates) {
            curl_blob blob{const_cast<char*>(request_.certificates->data()), request_.certificates->size(),
                           CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
        for (const auto& [name, value] : request_.headers) {
            std::string line = name + ": " + value;
            headerList_ = curl_slist_append(headerList_, line.c_str());
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList_);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OneTransfer::headerThunk);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OneTransfer::bodyThunk);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    }

    // Curl always passes 1 as the size, so count is the length in bytes. Returning a different
    // number than was handed over makes curl abort the transfer with a write error.
    static size_t headerThunk(char* data, size_t, size_t count, void* self) {
        return static_cast<OneTransfer*>(self)->header(std::string_view(data, count)) ? count : 0;
    }

    static size_t bodyThunk(char* data, size_t, size_t count, void* self) {
        return static_cast<OneTransfer*>(self)->body(data, count) ? count : 0;
    }

    bool header(std::string_view line) {
        if (stopped_) return false;
        // One transfer can bring several heads, such as a 100 before the 200. Each status line
        // starts afresh, so the delegate sees the fields of the latest head alone.
        if (line.rfind("HTTP/", 0) == 0) {
            headers_.clear();
            inHead_ = true;
            return true;
        }
        std::string text = trim(line);
        if (!text.empty()) {
            auto colon = text.find(':');
            if (colon != std::string::npos) headers_.emplace_back(trim(text.substr(0, colon)), trim(text.substr(colon + 1)));
            return true;
        }
        // The end of a head.
        inHead_ = false;
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200) return true;  // an interim answer; the real one follows
        if (status >= 300 && status < 400) {
            auto location = findHeader(headers_, "Location");
            // Without a usable Location, or when the delegate returns no request, the 3xx answer
            // falls through and is offered to response() like any other.
            std::optional<std::string> target = location ? resolve(*location) : std::nullopt;
            if (target) {
                FileTransferRequest proposed = request_;
                proposed.url = *target;
                if (auto next = delegate_.redirect(proposed, static_cast<int>(status), headers_)) {
                    follow_ = std::move(*next);
                    return false;
                }
            }
        }
        accepted_ = delegate_.response(static_cast<int>(status), headers_);
        if (!accepted_) declined_ = true;
        return accepted_;
    }

    // A Location value resolved against the address of this request.
    std::optional<std::string> resolve(const std::string& location) const {
        if (location.empty()) return std::nullopt;
        CURLU* url = curl_url();
        if (!url) return std::nullopt;
        std::optional<std::string> answer;
        char* text = nullptr;
        if (curl_url_set(url, CURLUPART_URL, request_.url.c_str(), 0) == CURLUE_OK &&
            curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
            answer = text;
        }
        curl_free(text);
        curl_url_cleanup(url);
        return answer;
    }

    // Called while curl_multi_perform runs, so a slow delegate holds up the transfer instead of
    // letting pieces pile up. Nothing reaches the delegate before it has accepted the head.
    bool body(const char* data, size_t count) {
        if (stopped_ || !accepted_) return false;
        if (!delegate_.data(data, count)) {
            declined_ = true;
            return false;
        }
        return true;
    }

    // Refers to the caller's object, which must outlive this one. CurlFileTransfer::run replaces
    // its current request only after the OneTransfer using it is gone.
    const FileTransferRequest& request_;
    FileTransferDelegate& delegate_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    HTTPHeaders headers_;
    bool inHead_ = false;
    bool accepted_ = false;
    bool declined_ = false;
    std::optional<FileTransferRequest> follow_;
    std::atomic<bool> stopped_{false};
};

}  // namespace

CurlFileTransfer::CurlFileTransfer() = default;

void CurlFileTransfer::run(const FileTransferRequest& request, FileTransferDelegate& delegate, std::stop_token stop) {
    // At the first transfer rather than when made: libcurl stays unloaded until then.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    FileTransferRequest current = request;
    // With a limit of 10, hops 0 to 9 may each lead on to another request; a redirect from the
    // eleventh transfer, at hops 10, throws. The time limits are set anew for each hop, not shared
    // across the chain.
    for (int hops = 0;; ++hops) {
        if (stop.stop_requested()) throw cancelledError();
        std::optional<FileTransferRequest> next = OneTransfer(current, delegate).run(stop);
        if (!next) return;
        if (hops >= maxRedirects) throw HTTPError(HTTPError::Kind::tooManyRedirects, "Too many redirects.");
        current = std::move(*next);
    }
}

std::shared_ptr<FileTransport> defaultFileTransport() {
    static const std::shared_ptr<FileTransport> transport = std::make_shared<CurlFileTransfer>();
    return transport;
}

}  // namespace moxel
