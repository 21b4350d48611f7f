/*
 * Puts a finished command's result in place of the characters that called it, in another
 * application's field or in an own editor. The field route hands the text to a port and does the
 * rest in its callback: notices, time-saved counts and the start of a template's walk. The editor
 * route first checks that nothing changed while the command ran, then edits within the call.
 * Lengths to replace are UTF-16 units, while the counts of saved typing use whole characters.
 */
#include "Extensions/CommandTyping.h"

#include "Completion/LineBreaks.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/FeedbackPort.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/RoadPorts.h"
#include "Platform/Graphemes.h"
#include "Platform/TextAnalysis.h"
#include "Templates/Snippet.h"

namespace moxel {

namespace {

// The last `units` UTF-16 units of `text` (all of it when shorter).
std::string lastUnits(const std::string& text, int64_t units) {
    const int64_t length = utf16Length(text);
    if (units >= length) return text;
    // With 10 units and 4 wanted, the range starts at 6. If it cannot be mapped to bytes, the
    // whole text is returned.
    auto cut = textRange(text, UTF16Range{length - units, units});
    return text.substr(cut ? cut->start : 0);
}

}  // namespace

// Joins the lines with single spaces, trimming each and skipping blank ones: "  a \n\n b" becomes
// "a b". Spaces and tabs inside a line stay as they are.
std::string CommandTyping::flattened(std::string_view text) {
    std::string joined;
    auto take = [&](std::string_view piece) {
        std::size_t first = piece.find_first_not_of(" \t");
        if (first == std::string_view::npos) return;
        std::size_t last = piece.find_last_not_of(" \t");
        if (!joined.empty()) joined += ' ';
        joined += piece.substr(first, last - first + 1);
    };
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (std::size_t n = lineBreakLength(text, at)) {
            take(text.substr(start, at - start));
            // Steps over the whole break, which can be longer than one byte.
            at += n;
            start = at;
        } else {
            ++at;
        }
    }
    take(text.substr(start));
    return joined;
}

void CommandTyping::deliver(const CommandResult& result) {
    notices_.deliver(result.notices, notices_.now(), true);
    notices_.acknowledge(result.ack);
    // Called even without a cursor in the result, passing nothing in that case.
    notices_.showCursor(result.cursor ? std::optional<std::string>(result.cursor->name) : std::nullopt);
    if (!result.bars.empty()) notices_.showBars(result.bars, labels_ ? labels_() : decltype(labels_())(), notices_.now(), true);
}

// Leaves out the cursor and the menu-bar items that deliver() also handles.
void CommandTyping::toCard(const CommandResult& result) {
    notices_.deliver(result.notices, notices_.now(), true);
    notices_.acknowledge(result.ack);
}

void CommandTyping::inField(const LineCommand& command, const FieldSnapshot& field, CommandResult result,
                            Counts counts, std::optional<TemplateOrigin> origin,
                            std::function<void(bool)> typedHook) {
    RoadTemplate text;
    text.text = result.lineBreaks || result.snippet ? result.text : flattened(result.text);
    if (result.snippet) {
        text.snippet = result.snippet;
        if (result.snippet->hasStops()) {
            text.stops = int(result.snippet->stops.size());
            for (const auto& stop : result.snippet->stops) text.stopCharacters += int(stop.upper - stop.lower);
        }
    }
    text.origin = std::move(origin);
    if (road_.templates && (result.lineBreaks || result.snippet) &&
        (text.styled = road_.templates->styledPlacement(text.text, field, text.snippet != nullptr)))
        text.styledText = text.styled->text.visible();
    // The command's own characters: what the user typed that the result replaces.
    const int64_t count =
        static_cast<int64_t>(graphemes::count(lastUnits(field.context.prefix, command.replace)));
    // The callback may run after this object is gone, so it holds a weak reference and then does
    // nothing.
    std::weak_ptr<CommandTyping> self = weak_from_this();
    auto typed = [self, result, text, counts, count, command, field, typedHook](bool posted, bool stylesKept) {
        auto typing = self.lock();
        if (!typing) return;
        const RoadPorts& road = typing->road_;
        // When the text did not go in, the result's notices are not delivered and no use is
        // counted.
        if (!posted) {
            road.feedback->react(MoxelReaction::refused);
            if (typedHook) typedHook(false);
            return;
        }
        if (road.templates) {
            if (counts != Counts::none) {
                int64_t characters = static_cast<int64_t>(
                    graphemes::count(stylesKept && text.styledText ? *text.styledText : text.text));
                int64_t keys = count + 1;
                // Text inside the stops is not counted as saved, and each stop after the first
                // costs a key. A 5-character command giving 40 characters with 2 stops covering 10
                // counts 30 characters and 5 + 1 + 1 = 7 keys. A single stop changes neither
                // number.
                if (text.stops >= 2) {
                    characters -= text.stopCharacters;
                    keys += text.stops - 1;
                }
                if (counts == Counts::note) road.templates->recordComposedSaved(characters, keys, count);
                else road.templates->recordTimeSaved(characters, keys, count);
            }
            if (text.origin.has_value()) road.templates->countUse(text);
        }
        typing->deliver(result);
        // A template's walk plays the expanded reaction as it begins: once for one expansion.
        if (result.snippet && road.templates)
            road.templates->begin(text, command.replace, field);
        else if (!text.text.empty())
            road.feedback->react(MoxelReaction::expanded);
        if (typedHook) typedHook(true);
    };
    // Only replace() reports whether styles were kept; insert() takes the flattened text, so its
    // callback passes false.
    if (result.lineBreaks || result.snippet)
        road_.field->replace(text, command.replace, field, typed);
    else
        road_.field->insert(text.text, command.replace, field, {}, [typed](bool posted) { typed(posted, false); });
}

bool CommandTyping::inEditor(const LineCommand& command, const EditorState& state, const CommandResult& result,
                             const std::string& before) {
    auto editor = state.editor.lock();
    if (!editor) return false;
    // Changed while the command ran: the result is dropped without a word.
    const UTF16Range selection = editor->selection();
    if (editor->text() != state.text || selection != state.selection) return false;
    // Delivered before the caret is checked, so notices appear even when the text then cannot go
    // in.
    deliver(result);
    // Needs a bare caret with the whole command before it; otherwise the start computed below
    // could be negative. With the caret at 12 and 5 units to replace, the start is 7.
    if (selection.length != 0 || selection.location < command.replace) return false;
    RoadTemplate text;
    text.text = result.text;
    text.snippet = result.snippet;
    text.fill = result.origin;
    if (result.snippet && road_.templates &&
        road_.templates->presentFillInEditor(text, editor, command.replace, before, 0))
        return true;
    // The text goes in unchanged, line breaks kept, as one undo step of the editor's own; the
    // editor does not take it for the writer's typing (no suggestion is asked for it).
    const int64_t base = selection.location - command.replace;
    auto put = [&] { editor->insert(result.text, UTF16Range{base, command.replace}); };
    // A replace hook does the edit itself and wins over an apply hook, which is handed the edit to
    // run.
    if (replace_)
        replace_(editor, command.replace, result.text);
    else if (apply_)
        apply_(put);
    else
        put();
    // The walk is given the start of the inserted text, not the old caret.
    if (result.snippet && road_.templates)
        road_.templates->beginInEditor(text, editor, base);
    else if (!result.text.empty())
        road_.feedback->react(MoxelReaction::expanded);
    return true;
}

void CommandTyping::failInField(const std::string& label, const std::string& message) {
    road_.feedback->react(MoxelReaction::refused);
    std::string title = label;
    // Drops every ellipsis from the label, so "Fixing…" is titled "Fixing" once it has failed.
    for (std::size_t at; (at = title.find("…")) != std::string::npos;) title.erase(at, std::string("…").size());
    notices_.deliver({ExtensionNotice{title, message, failedSymbol, 0, std::nullopt, std::nullopt}}, notices_.now(),
                     true);
}

void CommandTyping::failInEditor(const std::string& message) {
    road_.feedback->react(MoxelReaction::refused);
    road_.feedback->actionNotice(message);
}

}  // namespace moxel
