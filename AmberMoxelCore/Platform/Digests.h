#pragma once
// SHA-256 of bytes, as 64 lower-case hexadecimal digits (FIPS 180-4), computed here: the
// extension store digests every installed package as the program starts, and OpenSSL is loaded
// only for the first signature or key. Any thread.
#include <string>
#include <string_view>

namespace moxel::Digests {

std::string sha256Hex(std::string_view bytes);

}  // namespace moxel::Digests
