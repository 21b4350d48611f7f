#pragma once
// The clipboard as prompt context: what the clipboard holds, and whether it may be used.
#include <string>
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

// Whether another application marked the clipboard as a secret or as not to be kept.
bool isConcealed(const ClipboardContents& contents);
// The text that may go into a prompt: "" for a concealed clipboard.
std::string usableText(const ClipboardContents& contents);
}  // namespace ClipboardContext

}  // namespace moxel
