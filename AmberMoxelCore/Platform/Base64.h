#pragma once
// Standard base64 (RFC 4648 section 4, alphabet with "+" and "/", padded).
#include <optional>
#include <string>
#include <string_view>

namespace moxel::base64 {

std::string encode(std::string_view bytes);
// Strict decoding: whole groups of four, padding only at the end, no white space or other
// characters; nothing for any other text.
std::optional<std::string> decode(std::string_view text);
// As decode(), and the bits of the last character that carry no byte must be zero, so that the
// bytes have exactly one text (the text can serve as an identity).
std::optional<std::string> decodeCanonical(std::string_view text);

}  // namespace moxel::base64
