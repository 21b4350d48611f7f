#pragma once
// The clipboard as prompt context: what the clipboard holds, and whether it may be used.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moxel {

struct ClipboardContents {
    std::string text;
    // Every type the clipboard offers with its data (data may be left empty when unread).
    std::vector<std::pair<std::string, std::string>> types;
};

namespace ClipboardContext {
inline constexpr const char* concealedType = "org.nspasteboard.ConcealedType";
inline constexpr const char* transientType = "org.nspasteboard.TransientType";
inline constexpr const char* passwordManagerHint = "x-kde-passwordManagerHint";
// The type a password manager adds to the passwords it copies.
inline constexpr const char* passwordManagerType = "com.agilebits.onepassword";
// The most plain-text bytes read from the clipboard; more is taken as no text at all.
inline constexpr size_t maximumBytes = 65536;
// The budgets of the text given as context: its leading whole characters within both.
inline constexpr int64_t contextUTF16 = 4096;
inline constexpr int64_t contextUTF8 = 8192;

// The clipboard's plain-text bytes as text: "" when there are more than `maximumBytes`, when
// they are not valid UTF-8 or when they hold a NUL.
std::string plainText(std::string_view bytes);

// Whether another application marked the clipboard as a secret or as not to be kept.
bool isConcealed(const ClipboardContents& contents);
// The text that may go into a prompt: "" for a concealed clipboard, else the text's leading
// whole characters within `contextUTF16` and `contextUTF8`.
std::string usableText(const ClipboardContents& contents);
}  // namespace ClipboardContext

}  // namespace moxel
