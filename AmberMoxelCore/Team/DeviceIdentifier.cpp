#include "Team/DeviceIdentifier.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cctype>
#include <fstream>
#include <sstream>

namespace moxel {

namespace {

std::optional<std::array<unsigned char, 16>> id128(const std::string& text) {
    std::string hex;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (hex.size() != 32) return std::nullopt;
    std::array<unsigned char, 16> bytes{};
    bool zero = true;
    for (int i = 0; i < 16; ++i) {
        bytes[i] = static_cast<unsigned char>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
        zero = zero && bytes[i] == 0;
    }
    if (zero) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::string> DeviceIdentifier::appSpecific(const std::string& machineID, const std::string& appID) {
    auto machine = id128(machineID);
    auto app = id128(appID);
    if (!machine || !app) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), machine->data(), static_cast<int>(machine->size()), app->data(), app->size(), digest, &length) ||
        length < 16)
        return std::nullopt;
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x40);
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0x0F];
    }
    // The key material on the stack goes.
    OPENSSL_cleanse(digest, sizeof digest);
    return out;
}

std::optional<std::string> DeviceIdentifier::fromFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return appSpecific(text.str());
}

}  // namespace moxel
