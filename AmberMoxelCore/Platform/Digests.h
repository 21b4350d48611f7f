#pragma once
// SHA-256 of bytes, as 64 lower-case hexadecimal digits. Defined by the platform
// (Linux/GLibDigests.cpp, through GLib, which the desktop libraries have loaded already): the
// extension store digests every installed package as the program starts, and OpenSSL waits for
// the first signature or key. Any thread.
#include <string>
#include <string_view>

namespace moxel::Digests {

std::string sha256Hex(std::string_view bytes);

}  // namespace moxel::Digests
