#pragma once
// A short piece of rich text with two kinds of style, bold and links: what a signature or a
// styled detail holds. It is stored as a small markdown subset (bold between two pairs of
// "**", links written "[words](address)"), typed as plain text or pasted as HTML, and placed
// inside a template's rendered text wherever its plain form stands. Plain values; any thread.
//
// Links keep only the schemes an address may have here (https, http, mailto, tel): a link of
// any other scheme, pasted or written, is dropped and its words stay as text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

    // Reads the markdown subset; anything that is not bold or link markup is text.
    static StyledText fromMarkdown(std::string_view markdown);

    bool isStyled() const;
    // The runs' texts joined: the text as it shows.
    std::string visible() const;
    // The text as it reads in a plain-text field: a link whose words do not say its address
    // is followed by the address in parentheses.
    std::string plain() const;
    std::string markdown() const;
    // An HTML fragment: bold runs in <b>, links as anchors, other text in <span>.
    std::string html() const;
    // Without white space (line breaks included) at either end.
    StyledText trimmed() const;

    // A link address from what the user typed ("ned@fernhill.example" → "mailto:…"), or nothing.
    static std::optional<std::string> address(const std::string& typed);
    // An address as shown: without a leading "mailto:" or "tel:".
    static std::string shown(const std::string& address);
    // Whether a link's words already say its address.
    static bool says(const std::string& words, const std::string& address);
    // Whether an address has a scheme a link may carry.
    static bool allowedLink(const std::string& address);

    // The styled text put in at each place its plain form stands in `rendered`; nothing when it
    // has no style, its plain form is empty or does not occur.
    static std::optional<Placement> placing(const StyledText& styled, const std::string& rendered);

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

    // Every place shows as many UTF-16 units as its plain form had.
    bool keepsLength() const;
    // A UTF-16 offset of the rendered plain text as the offset of the same point in the pasted text.
    int64_t pasted(int64_t offset) const;
};

}  // namespace moxel
