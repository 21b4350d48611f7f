/*
 * Converts bytes to base64 text and back through a bit buffer, six bits per character. Both
 * decoders share decodeBits() and differ only in how they treat leftover bits.
 */
#include "Platform/Base64.h"

#include <array>
#include <cstdint>

namespace moxel::base64 {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // The step through uint8_t matters where char is signed: a byte such as 0xFF would otherwise
    // spread ones over its neighbours in the group.
    auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
        uint32_t group = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(group >> shift) & 63]);
    }
    // One byte left gives two characters and "==", two give three and "=": "M" is "TQ==", "Ma" is
    // "TWE=".
    if (size_t rest = bytes.size() - i; rest > 0) {
        uint32_t group = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out.push_back(alphabet[(group >> 18) & 63]);
        out.push_back(alphabet[(group >> 12) & 63]);
        out.push_back(rest == 2 ? alphabet[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

namespace {

std::optional<std::string> decodeBits(std::string_view text, bool canonical) {
    static const std::array<int8_t, 256> values = [] {
        std::array<int8_t, 256> table{};
        table.fill(-1);
        for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
        return table;
    }();
    // An empty text passes and decodes to no bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    while (padding < text.size() && padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    uint32_t buffer = 0;
    int bits = 0;
    // Any further "=" is still inside this range and fails, as the table holds -1 for it.
    for (size_t i = 0; i < text.size() - padding; ++i) {
        int8_t value = values[static_cast<uint8_t>(text[i])];
        if (value < 0) return std::nullopt;
        // Old bits shift out at the top unharmed, since at most 12 are ever pending.
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // Two or four bits are left over before padding: they belong to no byte.
    if (canonical && bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::string> decode(std::string_view text) { return decodeBits(text, false); }

// "TQ==" and "TR==" both decode to "M", but the second leaves the bits 0001 and is refused here.
std::optional<std::string> decodeCanonical(std::string_view text) { return decodeBits(text, true); }

}  // namespace moxel::base64
