#pragma once
// Template offers while the user types: an index of every template line long enough to be
// recognised, sorted by its folded words, that answers "are the words typed so far on this line
// the start of one of the user's template lines?" with a binary search and a short scan.
// Matching ignores case, diacritics and the amount of white space. Immutable once built.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Templates/Templates.h"

namespace moxel {

struct TemplateOffers {
    static constexpr std::size_t minimumWords = 4;
    static constexpr std::size_t minimumCharacters = 15;

    struct Line {
        std::string key;
        std::size_t template_ = 0;  // index into `templates`
        std::size_t start = 0;      // byte offset of the line in the template's text
        double weight = 0;
    };
    struct Offer {
        Template template_;
        TemplatePack pack;
        std::string source;
        int64_t replace = 0;  // UTF-16 units before the caret
        std::string preview;
        bool operator==(const Offer&) const = default;
    };

    // The packs in the order in which they win ties; the usage table by template id.
    TemplateOffers(const std::vector<TemplatePack>& packs, const std::map<std::string, TemplateUsage>& usage,
                   Date now);

    std::optional<Offer> offer(const std::string& beforeCaret, const SnippetMoment& moment) const;

    static std::string fold(std::string_view text);
    static std::string remainder(const std::string& line, const std::string& typed);

    const std::vector<Line>& lines() const { return lines_; }

private:
    struct Held {
        Template template_;
        std::size_t pack = 0;
    };
    std::vector<TemplatePack> packs_;  // without their templates
    std::vector<Held> templates_;
    std::vector<Line> lines_;
};

}  // namespace moxel
