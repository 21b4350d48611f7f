// Default of Digests::sha256Hex: GLib's checksum.
#include "Platform/Digests.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace moxel::platform_defaults {

std::string sha256Hex(std::string_view bytes) {
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
    // Fed in pieces: GLib takes a signed length.
    constexpr std::size_t piece = std::size_t(1) << 30;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t length = std::min(piece, bytes.size() - at);
        g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(bytes.data() + at), gssize(length));
    }
    return g_checksum_get_string(checksum.get());
}

}  // namespace moxel::platform_defaults
