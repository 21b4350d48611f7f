#pragma once
// The tone the user picks for text that models write on their behalf: the stock tones, their
// glosses, the sentence that asks a model for a tone and the tones to choose from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::WritingTone {

// "Friendly", "Formal", "Direct", "Executive".
const std::vector<std::string>& stock();
inline constexpr const char* standard = "Friendly";

// The gloss of a stock tone (exact name), else the tone lower-cased.
std::string gloss(std::string_view tone);
// "Use a <tone> tone: <gloss>."; nothing for the standard tone.
std::optional<std::string> voice(std::string_view tone);
// The stock tones and then the user's own, each left out when it repeats an earlier one
// ignoring case.
std::vector<std::string> all(const std::vector<std::string>& own);

}  // namespace moxel::WritingTone
