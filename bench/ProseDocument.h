#pragma once
// Prose for the text benchmarks: sentences, line breaks, paragraphs and a few non-ASCII
// characters, cut to about `bytes` on a character's boundary, then `ending` (the words being
// typed).
#include <cstddef>
#include <string>

namespace moxel::bench {

inline std::string proseDocument(std::size_t bytes, const std::string& ending) {
    static const std::string paragraph =
        "The quarterly report is due on Friday, so we should finish the summary by Thursday. "
        "I had a quick look this morning and everything reads well so far \xE2\x80\x94 caf\xC3\xA9 notes included.\n"
        "Thanks for sending the draft over! Let me know if the numbers change.\n\n";
    std::string text;
    text.reserve(bytes + paragraph.size());
    while (text.size() < bytes) text += paragraph;
    text.resize(bytes);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    return text + ending;
}

}  // namespace moxel::bench
