#pragma once
// Signed library feeds for tests: keys made by the openssl command line, index documents built
// as JSON, and envelopes whose signatures the openssl command line makes (DER in standard
// base64), so that the reading code is checked against a signer other than its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Library/ExtensionRegistry.h"
#include "Library/SignedFile.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/Platform.h"
#include "models/FeedKeys.h"
#include "support/LibraryStandIn.h"

namespace moxel::test {

// An index document of one shelf of one source.
inline nlohmann::json indexDocument(const std::string& source, const std::string& shelf, const std::string& published,
                                    const std::vector<nlohmann::json>& packages) {
    return {{"schemaVersion", 2},
            {"source", source},
            {"shelf", shelf},
            {"published", published},
            {"packages", packages}};
}

// One listed package; `path` relative to the base.
inline nlohmann::json listed(const std::string& id, const std::string& path, const std::string& sha256 = std::string(64, '0'),
                             const std::string& version = "1.0") {
    return {{"id", id},
            {"name", id + " name"},
            {"description", "What " + id + " does"},
            {"author", "Amber Moxel"},
            {"version", version},
            {"path", path},
            {"sha256", sha256},
            {"capabilities", nlohmann::json::array()}};
}

// The envelope of `document` with a DER signature made by the openssl command line.
inline std::string envelopeSignedByOpenSSL(const FeedKey& key, const std::filesystem::path& folder,
                                           const std::string& document) {
    std::string der = key.signDER(folder, document);
    return nlohmann::json{{"schemaVersion", 2},
                          {"key", "test-key"},
                          {"index", SignedFile::base64(document)},
                          {"signature", SignedFile::base64(der)}}
        .dump(2);
}

// Tests against an HTTPS library stand-in through the real libcurl transport, with a key for
// each source made once per suite.
class LibraryServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TemporaryFolder();
        libraryKey = new FeedKey(FeedKey::make(folder->path(), "library"));
        communityKey = new FeedKey(FeedKey::make(folder->path(), "community"));
    }
    static void TearDownTestSuite() {
        delete libraryKey;
        delete communityKey;
        delete folder;
    }
    void SetUp() override {
        previousHttp = Platform::http();
        previousBase = ExtensionRegistry::base();
        Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
        ExtensionRegistry::setBase(server.base());
    }
    void TearDown() override {
        Platform::setHttp(previousHttp);
        ExtensionRegistry::setBase(previousBase);
    }

    static std::string signedIndex(const FeedKey& by, const nlohmann::json& document) {
        return envelopeSignedByOpenSSL(by, folder->path(), document.dump());
    }

    static inline TemporaryFolder* folder = nullptr;
    static inline FeedKey* libraryKey = nullptr;
    static inline FeedKey* communityKey = nullptr;
    LibraryStandIn server;
    std::shared_ptr<HTTPStreaming> previousHttp;
    std::string previousBase;
};

}  // namespace moxel::test
