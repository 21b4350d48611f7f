// The signed envelope of library feeds, opened with a fixed key.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "FuzzKey.h"
#include "Library/SignedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace moxel;
    static const std::optional<P256PublicKey> key = SignedToken::publicKey(fuzz::publicKeyPEM);
    if (!key) __builtin_trap();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        SignedFile::open(text, key);
        __builtin_trap();  // opened without a signature by the key
    } catch (const SignedFile::Problem&) {
    }
    (void)SignedFile::signature(text);
    (void)SignedFile::strictBase64(text);
    return 0;
}
