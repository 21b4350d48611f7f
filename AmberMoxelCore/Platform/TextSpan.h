#pragma once
// A piece of text with facts about it, handed to scripts by the native analysers.
#include <cstdint>
#include <string>
#include <vector>

namespace moxel {

struct TextSpan {
    std::string text;                  // the piece itself
    std::int64_t start = 0;            // start in the analysed text, UTF-16 units
    std::int64_t end = 0;              // end (exclusive), UTF-16 units
    std::int64_t words = 0;            // 1 for a word, the word count of a sentence, 0 otherwise
    std::string kind;                  // "spelling" or "grammar" for spell-checker spans; empty otherwise
    std::string message;               // the detector's or checker's sentence; empty where none
    std::vector<std::string> guesses;  // suggested replacements, best first
    std::string correction;            // the checker's one automatic replacement, or empty

    bool operator==(const TextSpan&) const = default;
};

}  // namespace moxel
