#pragma once
// Signing keys for feed tests, made by the openssl command line in a private temporary folder,
// and signatures made by the same tool (DER), so that the envelope code is checked against an
// independent signer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Library/SignedFile.h"
#include "support/TemporaryFolder.h"

namespace moxel::test {

inline std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeWhole(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline void runOpenSSL(const std::string& arguments) {
    std::string command = "openssl " + arguments + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed: " + arguments);
}

// One P-256 key pair in files of its own.
struct FeedKey {
    std::filesystem::path privateFile;
    std::string privatePEM;
    std::string publicPEM;
    P256PrivateKey key;
    P256PublicKey publicKey;

    static FeedKey make(const std::filesystem::path& folder, const std::string& name) {
        std::filesystem::path privateFile = folder / (name + ".pem");
        std::filesystem::path publicFile = folder / (name + ".pub.pem");
        runOpenSSL("ecparam -name prime256v1 -genkey -noout -out '" + privateFile.string() + "'");
        runOpenSSL("ec -in '" + privateFile.string() + "' -pubout -out '" + publicFile.string() + "'");
        std::string privatePEM = readWhole(privateFile);
        std::string publicPEM = readWhole(publicFile);
        auto key = P256PrivateKey::fromPEM(privatePEM);
        auto publicKey = SignedToken::publicKey(publicPEM);
        if (!key || !publicKey) throw std::runtime_error("unreadable test key");
        return FeedKey{privateFile, privatePEM, publicPEM, *key, *publicKey};
    }

    // A DER signature of `document` made by the openssl command line.
    std::string signDER(const std::filesystem::path& folder, const std::string& document) const {
        std::filesystem::path input = folder / "document.bin";
        std::filesystem::path output = folder / "signature.der";
        writeWhole(input, document);
        runOpenSSL("dgst -sha256 -sign '" + privateFile.string() + "' -out '" + output.string() + "' '" +
                   input.string() + "'");
        return readWhole(output);
    }
};

}  // namespace moxel::test
