/*
 * Runs one HTTP transfer into an already existing partial file and turns the server's answer into
 * an outcome the caller can act on. The fetch builds the request, opens and positions the file,
 * and hands the transport a stream object that judges redirects and the response head, then
 * gathers body bytes into writes. When the stream refuses something it records an exception and
 * returns false, which makes the transport stop. After the transport ends, gathered bytes are
 * written out and the file is closed before any error is thrown, so a later transfer can resume
 * from them.
 */
#include "Models/ModelTransfer.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>

#include "Models/GatewayTokens.h"
#include "Models/ModelFiles.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

std::string stepText(DownloadStep::Kind kind) {
    switch (kind) {
    case DownloadStep::Kind::retry: return "The transfer should be tried again.";
    case DownloadStep::Kind::restart: return "The transfer has to start over.";
    case DownloadStep::Kind::refused: return "The server refused the credentials.";
    case DownloadStep::Kind::overlong: return "The server sent more than the file's listed size.";
    }
    return {};
}

// "scheme://[user@]host[:port]/..." → scheme and host, as written.
struct Address {
    std::optional<std::string> scheme;
    std::optional<std::string> host;
};

Address parseAddress(const std::string& url) {
    Address address;
    auto colon = url.find("://");
    if (colon == std::string::npos) return address;
    address.scheme = url.substr(0, colon);
    std::string rest = url.substr(colon + 3);
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string host;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (!host.empty()) address.host = host;
    return address;
}

// The whole text must be a number that fits: "+12" gives 12, while "12a", an empty text or an
// overflow gives nothing. The plus sign is removed first because from_chars does not accept one.
std::optional<int64_t> parseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Empty pieces are dropped, so repeated separators count as one. The pieces are views into `text`
// and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The first byte of a "Content-Range" value ("bytes 100-199/200" → 100).
std::optional<int64_t> rangeStart(const std::string& value) {
    auto words = split(value, ' ');
    if (words.empty()) return std::nullopt;
    auto bounds = split(words.back(), '-');
    if (bounds.empty()) return std::nullopt;
    return parseInteger(bounds.front());
}

bool isDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

class ModelDownloadStream final : public FileTransferDelegate {
public:
    // Progress and observer are kept by reference, so the stream must not outlive the fetch that
    // made it. The first request is copied, since each redirect is compared with it.
    ModelDownloadStream(int handle, int64_t total, int64_t offset, const std::string& sha256,
                        const ModelTransfer::Progress& progress, const ModelTransfer::Written& observer,
                        FileTransferRequest first)
        : handle_(handle), total_(total), sha256_(sha256), progress_(progress), observer_(observer),
          first_(std::move(first)), written_(offset), flushed_(offset), buffer_(new char[capacity]) {}

    std::optional<FileTransferRequest> redirect(const FileTransferRequest& proposed, int,
                                                const HTTPHeaders& headers) override {
        // Refusing a redirect makes the transport pass the redirect answer itself to response,
        // where the same headers, or a status outside the table, end the transfer as unavailable.
        if (!linkedFileAgrees(headers)) return std::nullopt;
        Address target = parseAddress(proposed.url);
        if (target.scheme != std::optional<std::string>("https")) return std::nullopt;
        FileTransferRequest next = proposed;
        // Without Range the new address would send the file from its start, so both headers are
        // carried over if the proposed request lacks them.
        for (const char* name : {"Range", "Accept-Encoding"}) {
            auto value = first_.header(name);
            if (value && !next.header(name)) next.headers.emplace_back(name, *value);
        }
        // The bearer token is meant for the first host only. The comparison is with the first
        // request, not the previous hop, and a token once dropped is not added again.
        if (target.host != parseAddress(first_.url).host) {
            std::erase_if(next.headers, [](const auto& header) {
                return strcasecmp(header.first.c_str(), "Authorization") == 0;
            });
        }
        return next;
    }

    bool response(int status, const HTTPHeaders& headers) override {
        if (!linkedFileAgrees(headers)) return fail(ModelDownloadError(ModelDownloadError::Kind::unavailable));
        switch (status) {
        case 200:
            // A 200 means the whole file is coming, even if a range was asked for. The old bytes
            // are cut away and all counters return to zero, or the new body would be appended to
            // them.
            if (::ftruncate(handle_, 0) != 0 || ::lseek(handle_, 0, SEEK_SET) != 0)
                return fail(fs::filesystem_error("cannot start the partial download over", std::error_code(errno, std::generic_category())));
            written_ = 0;
            flushed_ = 0;
            pending_ = 0;
            if (observer_) observer_(0);
            return true;
        case 206: {
            // The body must continue exactly where the file ends. At offset 100, "bytes
            // 100-199/200" is accepted, while "bytes 0-199/200" or a missing header asks for a
            // restart.
            auto start = rangeStart(findHeader(headers, "Content-Range").value_or(""));
            if (start == written_) return true;
            return fail(DownloadStep(DownloadStep::Kind::restart));
        }
        case 401: return fail(DownloadStep(DownloadStep::Kind::refused));
        // These statuses may pass with time, so the partial file is left as it is for another try.
        case 408:
        case 429:
        case 500:
        case 502:
        case 503:
        case 504: return fail(DownloadStep(DownloadStep::Kind::retry));
        case 416: return fail(DownloadStep(DownloadStep::Kind::restart));
        default: return fail(ModelDownloadError(ModelDownloadError::Kind::unavailable));
        }
    }

    // Bytes are gathered into writes of up to a mebibyte; what is gathered reaches the file at
    // the latest when the transfer ends (finish), whatever the outcome.
    bool data(const char* bytes, size_t size) override {
        // The check comes before anything is gathered, so a piece that is too long is refused
        // whole. With 100 bytes listed and 90 received, 10 more pass and 11 do not. A listed size
        // of zero or less turns the check off.
        if (total_ > 0 && static_cast<int64_t>(size) > total_ - written_)
            return fail(DownloadStep(DownloadStep::Kind::overlong));
        size_t done = 0;
        while (done < size) {
            size_t take = std::min(size - done, capacity - pending_);
            std::memcpy(buffer_.get() + pending_, bytes + done, take);
            pending_ += take;
            done += take;
            if (pending_ == capacity && !flush()) return false;
        }
        written_ += static_cast<int64_t>(size);
        if (total_ > 0) {
            double fraction = std::min(1.0, static_cast<double>(written_) / static_cast<double>(total_));
            // Reports at most once per half percent: 250 of 1000 bytes is step 50, and nothing
            // more is told until the step changes. Since reported_ starts at -1, the first piece
            // is reported even at step 0.
            int step = static_cast<int>(fraction * 200);
            if (step != reported_) {
                reported_ = step;
                if (progress_) progress_(fraction);
            }
        }
        return true;
    }

    // Writes out what is gathered; a write error is recorded as the outcome.
    bool finish() { return flush(); }

    std::exception_ptr failure() const { return failure_; }

private:
    bool flush() {
        size_t done = 0;
        while (done < pending_) {
            ssize_t n = ::write(handle_, buffer_.get() + done, pending_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // An earlier failure is kept, because it is the reason the transfer stopped.
                if (!failure_)
                    failure_ = std::make_exception_ptr(fs::filesystem_error(
                        "cannot write the partial download", std::error_code(errno, std::generic_category())));
                // Moves the unwritten rest to the front, so that the flush in finish goes on from
                // there without writing any byte twice.
                std::memmove(buffer_.get(), buffer_.get() + done, pending_ - done);
                pending_ -= done;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        flushed_ += static_cast<int64_t>(pending_);
        pending_ = 0;
        if (observer_ && done > 0) observer_(flushed_);
        return true;
    }

    template <class Error>
    bool fail(Error error) {
        failure_ = std::make_exception_ptr(std::move(error));
        return false;
    }

    // The hub names the file behind a redirect by size and digest: a file other than the one
    // expected is refused before any of it is fetched.
    bool linkedFileAgrees(const HTTPHeaders& headers) const {
        // Only a readable value that differs counts against the file: a missing header, a size
        // that is no number or an etag that is no digest is let through. The weak mark and the
        // quotes are stripped before the etag is compared.
        if (auto size = findHeader(headers, "X-Linked-Size")) {
            auto value = parseInteger(*size);
            if (value && total_ > 0 && *value != total_) return false;
        }
        if (auto etag = findHeader(headers, "X-Linked-Etag")) {
            std::string text = *etag;
            if (text.rfind("W/", 0) == 0) text = text.substr(2);
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
            if (isDigest(text) && text != sha256_) return false;
        }
        return true;
    }

    int handle_;
    int64_t total_;
    std::string sha256_;
    const ModelTransfer::Progress& progress_;
    const ModelTransfer::Written& observer_;
    FileTransferRequest first_;
    static constexpr size_t capacity = 1 << 20;

    // written_ also counts bytes still in the buffer and is what ranges and the size limit are
    // checked against; flushed_ grows only when a flush has emptied the buffer, and is the length
    // the observer is told.
    int64_t written_;
    int64_t flushed_;
    std::unique_ptr<char[]> buffer_;
    size_t pending_ = 0;
    int reported_ = -1;
    std::exception_ptr failure_;
};

}  // namespace

DownloadStep::DownloadStep(Kind kind) : std::runtime_error(stepText(kind)), kind_(kind) {}

ModelTransferConfiguration::Token ModelTransferConfiguration::keptGatewayToken() {
    // The token is looked up at each call of the returned function, not when the configuration is
    // built.
    return [](const std::string& base) { return GatewayTokens::token(base); };
}

ModelTransferConfiguration::Forget ModelTransferConfiguration::forgetGatewayToken() {
    return [](const std::string& base) { GatewayTokens::forget(base); };
}

void ModelTransfer::fetch(const BuiltInModel& model, int64_t offset, const fs::path& partial,
                          const ModelTransferConfiguration& configuration, const Progress& progress,
                          std::stop_token stop, const Written& written) {
    FileTransferRequest request;
    request.url = configuration.address ? configuration.address(model) : model.downloadURL();
    request.timeout = 60;
    request.resourceTimeout = 7200;
    request.certificates = configuration.certificates;
    // A compressed body would not match the file's offsets, listed size or digest, so the bytes
    // are asked for unencoded.
    request.headers.emplace_back("Accept-Encoding", "identity");
    if (offset > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");
    if (model.source.kind == ModelSource::Kind::gateway && configuration.token) {
        if (auto token = configuration.token(model.source.gatewayBase))
            request.headers.emplace_back("Authorization", "Bearer " + *token);
    }

    // Opened without creating or truncating: a missing partial file is an error, and the bytes
    // before the offset stay.
    int handle = ::open(partial.c_str(), O_WRONLY | O_CLOEXEC);
    if (handle < 0)
        throw fs::filesystem_error("cannot open the partial download", partial,
                                   std::error_code(errno, std::generic_category()));
    if (::lseek(handle, offset, SEEK_SET) != offset) {
        // Saved first, because close may change errno.
        int code = errno;
        ::close(handle);
        throw fs::filesystem_error("cannot position the partial download", partial,
                                   std::error_code(code, std::generic_category()));
    }

    ModelDownloadStream stream(handle, model.bytes, offset, model.sha256, progress, written, request);
    std::exception_ptr ended;
    if (stop.stop_requested()) {
        ended = std::make_exception_ptr(HTTPError(HTTPError::Kind::cancelled, "The download was cancelled."));
    } else {
        try {
            std::shared_ptr<FileTransport> transport =
                configuration.transport ? configuration.transport : defaultFileTransport();
            transport->run(request, stream, stop);
        } catch (...) {
            ended = std::current_exception();
        }
    }
    // This must come before failure is read, since the last write can itself fail and record an
    // error.
    stream.finish();
    ::close(handle);
    // The stream's own failure goes first: when the stream declines, the transport reports only a
    // cancellation, which would hide the real reason.
    if (auto failure = stream.failure()) std::rethrow_exception(failure);
    if (ended) std::rethrow_exception(ended);
}

}  // namespace moxel
