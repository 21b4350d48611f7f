#pragma once
// One ranged HTTP transfer of a model file into its partial file, and the small transport seam
// beneath it. The transport moves bytes and follows redirects only when asked; the policy
// (headers, status table, safe redirects, the Content-Range check, progress) lives here.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "Models/BuiltInModel.h"
#include "Platform/HTTPStreaming.h"

namespace moxel {

// One request of a file transfer.
struct FileTransferRequest {
    std::string url;
    HTTPHeaders headers;
    // Seconds without progress (connecting included) before HTTPError::timedOut.
    double timeout = 60;
    // Seconds the whole exchange may take.
    double resourceTimeout = 7200;
    // PEM certificates to trust instead of the system's (a private file store); nothing: the system's.
    std::optional<std::string> certificates;

    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

// What the transport asks its caller while a transfer runs. Calls come from the transport's
// thread, one at a time.
class FileTransferDelegate {
public:
    virtual ~FileTransferDelegate() = default;
    // An answer that redirects elsewhere: `proposed` is the request the transport would send
    // next (the current one aimed at the new address). Answers the request to follow, or nothing
    // to take the redirect answer itself as the response.
    virtual std::optional<FileTransferRequest> redirect(const FileTransferRequest& proposed, int status,
                                                        const HTTPHeaders& headers) = 0;
    // The head of the answer whose body would follow; false declines the body and ends the
    // transfer as cancelled.
    virtual bool response(int status, const HTTPHeaders& headers) = 0;
    // A piece of the body; false ends the transfer as cancelled.
    virtual bool data(const char* bytes, size_t size) = 0;
};

// Carries one transfer to its end. Returns when the answer ended whole; throws HTTPError
// (cancelled when `stop` is requested or the delegate declined, timedOut, cannotConnect,
// hostNotFound, tooManyRedirects, other for a broken connection or a short body).
class FileTransport {
public:
    virtual ~FileTransport() = default;
    virtual void run(const FileTransferRequest& request, FileTransferDelegate& delegate, std::stop_token stop) = 0;
};

// The process's transport (libcurl), defined beside its Linux implementation.
std::shared_ptr<FileTransport> defaultFileTransport();

// What the transfers of a download take from their caller: the transport and its trust, and
// the gateway's download tokens.
struct ModelTransferConfiguration {
    // Nothing: defaultFileTransport().
    std::shared_ptr<FileTransport> transport;
    // Extra trust for private file stores (PEM); nothing: the system's certificates.
    std::optional<std::string> certificates;
    // Where a model file is fetched from; empty: BuiltInModel::downloadURL.
    std::function<std::string(const BuiltInModel&)> address;
    // A bearer token for a gateway base address, or nothing (never throws); empty: none is sent.
    using Token = std::function<std::optional<std::string>(const std::string& gatewayBase)>;
    Token token = keptGatewayToken();
    // Forgets the kept token of a gateway base address.
    using Forget = std::function<void(const std::string& gatewayBase)>;
    Forget forgetToken = forgetGatewayToken();

    // The process's gateway tokens (GatewayTokens).
    static Token keptGatewayToken();
    static Forget forgetGatewayToken();
};

// What the download loop should do after a transfer that ended early. `overlong`: the body went
// past the file's listed size; the transfer stopped there, and what it wrote cannot be trusted.
class DownloadStep : public std::runtime_error {
public:
    enum class Kind { retry, restart, refused, overlong };
    explicit DownloadStep(Kind kind);
    Kind kind() const { return kind_; }
    bool operator==(const DownloadStep& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

class ModelTransfer {
public:
    using Progress = std::function<void(double)>;
    // Told the partial file's length after each write, and 0 when the file is cut to start over.
    using Written = std::function<void(int64_t)>;

    // One transfer of `model`'s bytes into `partial` (which exists), continuing at `offset`.
    // Returns when the server sent its whole answer; never writes past the listed size (a longer
    // body ends the transfer with DownloadStep overlong). Throws DownloadStep, ModelDownloadError
    // (unavailable), HTTPError (including cancelled), or std::filesystem::filesystem_error.
    static void fetch(const BuiltInModel& model, int64_t offset, const std::filesystem::path& partial,
                      const ModelTransferConfiguration& configuration, const Progress& progress,
                      std::stop_token stop, const Written& written = nullptr);
};

}  // namespace moxel
