#pragma once
// The public key the signature fuzzers check against. Its private key is not kept anywhere, so
// no input the fuzzer makes can carry a signature that verifies.
#include <string_view>

namespace moxel::fuzz {

constexpr std::string_view publicKeyPEM =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEwxaVeiShWMmN4qrvDXFN5c8l7DZZ\n"
    "2UvZvSmAVanbVqhHEcMtjGvujaKYjfbgw9dCtjptbAXvkeZUMKlicdkY8w==\n"
    "-----END PUBLIC KEY-----\n";

}  // namespace moxel::fuzz
