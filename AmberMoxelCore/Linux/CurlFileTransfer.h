#pragma once
// File transfers on libcurl: one request at a time, redirects only as the delegate allows,
// the body handed over piece by piece as it arrives (never gathered), cancellation from any
// thread through the stop token.
#include "Models/ModelTransfer.h"

namespace moxel {

class CurlFileTransfer final : public FileTransport {
public:
    static constexpr int maxRedirects = 10;
    // Bytes curl hands over at most per piece.
    static constexpr long bufferSize = 512 * 1024;

    CurlFileTransfer();
    void run(const FileTransferRequest& request, FileTransferDelegate& delegate, std::stop_token stop) override;
};

}  // namespace moxel
