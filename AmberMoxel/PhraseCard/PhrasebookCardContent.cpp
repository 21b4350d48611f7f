/*
 * Turns a phrasebook into the card's texts and chips, and reckons where the card goes, with no
 * state kept between calls. `content` fills the two chip lines greedily from widths the caller
 * measures; `title`, `summary` and `moreText` word its result for the view. The paddings and gaps
 * used here must match the drawn chips, or the lines break elsewhere than reckoned.
 */
#include "PhraseCard/PhrasebookCardContent.h"

#include <algorithm>
#include <cmath>

namespace moxel::PhrasebookCardContent {

namespace {

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

std::string moreText(int more) { return "and " + std::to_string(more) + " more"; }

Content content(const ExtensionPackage& package, bool on, const Measure& measure) {
    Content result{package.name, package.description, {}, 0, on};
    if (!on) return result;
    const std::vector<std::string> all = package.terms.value_or(std::vector<std::string>{});
    auto chip = [&](const std::string& text) { return std::ceil(measure ? measure(text) : 0) + 18; };
    // Room the second line keeps free for the count and the gap before it, sized for three digits.
    const double kept = std::ceil(measure ? measure(moreText(999)) : 0) + 6;
    double used = 0;
    int line = 1;
    for (const std::string& term : all) {
        if (result.terms.size() >= size_t(mostTerms)) break;
        const double f = chip(term);
        // No gap before a line's first chip: two chips of 78 end at 78, then at 162.
        const double end = used == 0 ? f : used + 6 + f;
        if (line == 2) {
            // A word too wide here is passed over without ending the loop: a shorter one later may
            // still fit.
            if (end + kept <= lineWidth) {
                result.terms.push_back(term);
                used = end;
            }
        } else if (end <= lineWidth) {
            result.terms.push_back(term);
            used = end;
        } else if (f + kept <= lineWidth) {
            line = 2;
            result.terms.push_back(term);
            used = f;
        }
    }
    // Words passed over count too: 20 words with 7 shown give 13.
    result.more = int(all.size() - result.terms.size());
    return result;
}

std::string title(const std::string& name, bool on) { return (on ? "Using " : "Stopped using ") + name; }

std::string summary(const Content& content) {
    if (!content.on) return "Moxel’s suggestions are back to everyday words.";
    const std::string detail = trimmed(content.detail);
    const std::string tail = "Moxel’s suggestions use its words when they fit.";
    if (detail.empty()) return tail;
    const char last = detail.back();
    return detail + (last == '.' || last == '!' || last == '?' ? "" : ".") + " " + tail;
}

bool usable(const Rect& caret) { return !(caret.height == 0 && caret.minX() <= 1); }

Rect frame(Size size, const Rect& caret, const Rect& visible) {
    double y = caret.maxY() + 6;
    // With the area's bottom at 600, a caret from 560 to 580 and a card 120 high, 586 + 120 passes
    // 596, so the card goes up to 434.
    if (y + size.height > visible.maxY() - 4) y = std::max(caret.minY() - 6 - size.height, visible.minY() + 4);
    double x = std::max(caret.minX() - 12, visible.minX() + 4);
    x = std::min(x, visible.maxX() - size.width - 4);
    return {x, y, size.width, size.height};
}

}  // namespace moxel::PhrasebookCardContent
