#include "Extensions/WritingTone.h"

#include <map>

#include "Platform/Graphemes.h"

namespace moxel {

const std::vector<std::string>& WritingTone::stock() {
    static const std::vector<std::string> tones = {"Friendly", "Formal", "Direct", "Executive"};
    return tones;
}

std::string WritingTone::gloss(std::string_view tone) {
    static const std::map<std::string, std::string, std::less<>> glosses = {
        {"Friendly", "warm and casual"},
        {"Formal", "polished and courteous, with no contractions"},
        {"Direct", "plain, with the point first and no pleasantries"},
        {"Executive", "brisk and decisive"},
    };
    if (auto found = glosses.find(tone); found != glosses.end()) return found->second;
    return graphemes::lowercased(tone);
}

std::optional<std::string> WritingTone::voice(std::string_view tone) {
    if (tone == standard) return std::nullopt;
    return "Use a " + graphemes::lowercased(tone) + " tone: " + gloss(tone) + ".";
}

std::vector<std::string> WritingTone::all(const std::vector<std::string>& own) {
    std::vector<std::string> tones;
    std::vector<std::string> seen;
    auto add = [&](const std::string& tone) {
        std::string key = graphemes::lowercased(tone);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
        seen.push_back(std::move(key));
        tones.push_back(tone);
    };
    for (const auto& tone : stock()) add(tone);
    for (const auto& tone : own) add(tone);
    return tones;
}

}  // namespace moxel
