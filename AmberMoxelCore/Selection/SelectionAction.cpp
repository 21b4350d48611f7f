/*
 * Builds menu actions and derives the name a user types for them. make fills in the fields and
 * calls slug only when no name is supplied.
 */
#include "Selection/SelectionAction.h"

#include "Platform/Graphemes.h"

namespace moxel {

SelectionAction SelectionAction::make(std::string id, std::string title, std::string systemImage,
                                      std::vector<std::string> arguments, std::optional<std::string> modelID,
                                      std::string source, std::optional<std::string> name, std::string category,
                                      std::optional<SlashCommand> slashCommand,
                                      std::function<std::string(const std::optional<std::string>&)> makeInstruction) {
    SelectionAction action;
    // Must come before the title is moved below, or slug would work on a moved-from string. A name
    // that is present but empty is kept as it is.
    action.name = name ? std::move(*name) : slug(title);
    action.id = std::move(id);
    action.title = std::move(title);
    action.systemImage = std::move(systemImage);
    action.arguments = std::move(arguments);
    action.modelID = std::move(modelID);
    action.source = std::move(source);
    action.category = std::move(category);
    action.slashCommand = std::move(slashCommand);
    action.makeInstruction = std::move(makeInstruction);
    return action;
}

std::string SelectionAction::slug(std::string_view title) {
    std::string lower = graphemes::lowercased(title);
    std::string out;
    std::string piece;
    // Adds the collected piece to the result, with a dash only between pieces. Empty pieces do
    // nothing, so runs of separators give one dash and none appears at either end: "Fix &
    // Shorten!" becomes "fix-shorten".
    auto flush = [&] {
        if (piece.empty()) return;
        if (!out.empty()) out += '-';
        out += piece;
        piece.clear();
    };
    graphemes::forEach(lower, [&](std::size_t start, std::size_t end) {
        std::string_view character(lower.data() + start, end - start);
        if (graphemes::isLetter(character) || graphemes::isNumber(character)) {
            piece += character;
        } else {
            flush();
        }
        return true;
    });
    // The last piece has no separator after it and would be lost without this call.
    flush();
    return out;
}

}  // namespace moxel
