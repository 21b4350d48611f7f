// Signed tokens: the whole check with a fixed key, base64url, public keys and dates.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "FuzzKey.h"
#include "Security/SignedToken.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace moxel;
    static const std::optional<P256PublicKey> key = SignedToken::publicKey(fuzz::publicKeyPEM);
    if (!key) __builtin_trap();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        SignedToken::signedPayload(text, "moxteam", *key, 4096);
        __builtin_trap();  // accepted without a signature by the key
    } catch (const SignedToken::Failure&) {
    }
    if (auto bytes = SignedToken::base64URL(text)) {
        (void)bytes;
    }
    (void)SignedToken::publicKey(text);
    if (auto date = SignedToken::date(text)) (void)date->time_since_epoch().count();
    return 0;
}
