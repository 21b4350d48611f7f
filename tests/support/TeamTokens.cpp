#include "support/TeamTokens.h"

#include <openssl/bio.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Platform/Base64.h"

namespace moxel::test {

std::string base64url(std::string_view bytes) {
    std::string text = base64::encode(bytes);
    std::string out;
    for (char c : text) {
        if (c == '+') out += '-';
        else if (c == '/') out += '_';
        else if (c != '=') out += c;
    }
    return out;
}

std::string signRaw(std::string_view message, const std::string& privatePEM) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privatePEM.data(), static_cast<int>(privatePEM.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!key) throw std::runtime_error("unreadable private key");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    if (EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1)
        throw std::runtime_error("cannot sign");
    std::string der(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("cannot sign");
    const unsigned char* at = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(d2i_ECDSA_SIG(nullptr, &at, static_cast<long>(length)),
                                                                   ECDSA_SIG_free);
    if (!signature) throw std::runtime_error("unreadable signature");
    std::string raw(64, '\0');
    BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), reinterpret_cast<unsigned char*>(raw.data()), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
    return raw;
}

std::string signToken(const std::string& prefix, const std::string& claims, const std::string& privatePEM) {
    std::string message = prefix + "." + base64url(claims);
    return message + "." + base64url(signRaw(message, privatePEM));
}

std::string TeamPackSigning::sign(const TemplatePack& pack, const std::string& lid, int64_t version,
                                  const std::string& privatePEM) {
    nlohmann::json claims = {{"aud", "ambermoxel"}, {"lid", lid}, {"pack", pack.id}, {"v", version},
                             {"saved", "2026-10-14T09:00:00.000Z"}, {"body", pack.encoded()}, {"kid", "test"}};
    return signToken("amt1", claims.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), privatePEM);
}

}  // namespace moxel::test
