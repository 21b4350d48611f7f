#pragma once
// A short piece of rich text with two kinds of style, bold and links: what a signature or a
// styled detail holds, pasted into other applications as HTML beside its plain text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/TextAnalysis.h"

namespace moxel {

struct StyledText {
    struct Run {
        std::string text;
        bool bold = false;
        std::optional<std::string> link;  // the link address, absent for no link

        Run() = default;
        Run(std::string text, bool bold, std::optional<std::string> link = std::nullopt)
            : text(std::move(text)), bold(bold), link(std::move(link)) {}
        bool operator==(const Run&) const = default;
    };

    // Where a styled text stands inside a rendered plain text.
    struct Placement;

    std::vector<Run> runs;

    StyledText() = default;
    // The runs added one by one: empty runs vanish, neighbours of one style merge, line feeds
    // of linked text stand in runs of their own without the link.
    explicit StyledText(const std::vector<Run>& runs);

    // The runs' texts joined: the text as it shows.
    std::string visible() const;
    // An HTML fragment: bold runs in <b>, links as anchors, other text in <span>.
    std::string html() const;

    void append(const Run& run);
    bool operator==(const StyledText&) const = default;
};

struct StyledText::Placement {
    struct Place {
        UTF16Range plain;            // where the plain form stood in the rendered text
        int64_t visibleLength = 0;  // UTF-16 length of what stands there now
        bool operator==(const Place&) const = default;
    };
    StyledText text;
    std::vector<Place> places;
    bool operator==(const Placement&) const = default;
};

}  // namespace moxel
