#pragma once
// The values that pass between the script runtime and the rest of the system: what a script
// command receives (`CommandInput`) and gives back (`CommandResult`) with its notices,
// acknowledgement, pointer shape, menu-bar items and model request, and the native text facts
// scripts may ask for (`TextFacts`). Plain values: they hold nothing of a script or an engine
// and cross threads freely.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/TextSpan.h"
#include "Platform/ExtensionCursor.h"

namespace moxel {

class SpellChecking;
struct Snippet;
struct FillOrigin;

// What a command receives besides its name and option values.
struct CommandInput {
    std::string before;  // the text before the command in the field
    std::string after;   // the text after it
    std::string args;    // what was typed after the command's name
    bool operator==(const CommandInput&) const = default;
};

struct ExtensionNotice {
    std::string title;
    std::string message;
    std::string symbol;
    int64_t after = 0;  // seconds before the notice is due; 0: at once
    std::optional<std::string> motion;
    std::optional<std::string> time;  // a time of day as the script wrote it

    bool operator==(const ExtensionNotice&) const = default;

    // A delay told in words: "45 seconds", "2 minutes 1 second", "1 hour 40 minutes".
    static std::string span(int64_t seconds);
    // The notice in one line: "Tea in 5 minutes: Steep it".
    std::string preview() const;
};

// A short acknowledgement played on the menu-bar icon.
struct ExtensionAck {
    std::string symbol;
    std::string motion;
    bool operator==(const ExtensionAck&) const = default;

    // "rotate", "scale", "bounce", "shake".
    static const std::vector<std::string>& motions();
};

namespace ExtensionCursor {
// A pointer shape a script asked for.
struct Shape {
    std::string name;
    bool operator==(const Shape&) const = default;
};
}  // namespace ExtensionCursor

// A menu-bar item a script put up.
struct ExtensionBar {
    std::string scriptID;  // the package whose script put it up
    std::string symbol;
    int64_t seconds = 0;  // 1 to 90,000
    std::string tip;
    std::optional<std::string> text;  // a fixed text, or nothing for a label function
    int64_t label = -1;               // the key of the label function; -1 for a fixed text

    bool operator==(const ExtensionBar&) const = default;
};

// A script's request that the model write the command's text.
struct ModelAsk {
    struct Turn {
        std::string user;
        std::string reply;
        bool operator==(const Turn&) const = default;
    };

    std::string instruction;
    std::string text;
    std::vector<Turn> examples;
    int64_t maxTokens = 512;
    bool separateParagraphs = false;

    bool operator==(const ModelAsk&) const = default;

    // A model reply cleaned for use as a command's text: fences, one pair of quotes, echoed
    // prompt lines and a preamble removed; single line breaks doubled when asked.
    static std::string prose(std::string_view reply, bool separateParagraphs);
};

struct CommandResult {
    std::string text;
    std::vector<ExtensionNotice> notices;
    std::optional<ExtensionAck> ack;
    std::optional<ExtensionCursor::Shape> cursor;
    std::vector<ExtensionBar> bars;
    // A parsed template to type instead of plain text (never set by scripts).
    std::shared_ptr<const Snippet> snippet;
    std::optional<ModelAsk> ask;
    bool lineBreaks = false;
    bool loading = false;
    // What a fill card starts from (never set by scripts).
    std::shared_ptr<const FillOrigin> origin;

    bool operator==(const CommandResult&) const = default;

    // The same result with the notice appended.
    CommandResult noting(ExtensionNotice notice) const;
};

// The native text facts handed to scripts. Word and sentence boundaries come from the
// platform's text analysis; offsets are UTF-16 units.
namespace TextFacts {
std::vector<TextSpan> words(std::string_view text);
std::vector<TextSpan> sentences(std::string_view text);
std::vector<TextSpan> repetitions(std::string_view text);
std::vector<TextSpan> passive(std::string_view text);
// The checker's findings; nothing without a checker or when it did not answer in time.
std::optional<std::vector<TextSpan>> proofread(std::string_view text, SpellChecking* checker);
}  // namespace TextFacts

}  // namespace moxel
