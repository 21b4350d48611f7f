#pragma once
// SHA-256 of bytes, as 64 lower-case hexadecimal digits. The extension store digests every
// installed package as the program starts: this is GLib's checksum (Linux/GLibDigests.cpp), so
// that OpenSSL is loaded only for the first signature or key. Any thread.
#include <string>
#include <string_view>

namespace moxel {

namespace Digests {
std::string sha256Hex(std::string_view bytes);
}  // namespace Digests

namespace platform_defaults {
// Defined beside the Linux layer's other defaults.
std::string sha256Hex(std::string_view bytes);
}  // namespace platform_defaults

}  // namespace moxel
