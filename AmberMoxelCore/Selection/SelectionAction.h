#pragma once
// One action of the menu of actions on selected text: a model rewrite described by an
// instruction, a rewrite by a named built-in tool model, or an extension's script command.
// A plain value; `makeInstruction` may be called from any thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

struct SelectionAction {
    struct SlashCommand {
        std::string packageID;
        std::string name;
        bool operator==(const SlashCommand&) const = default;
    };

    static constexpr const char* intelligence = "Intelligence";
    static constexpr const char* transform = "Transform";

    std::string id;
    std::string title;
    std::string systemImage;
    std::vector<std::string> arguments;
    std::optional<std::string> modelID;
    std::string source;
    std::string name;
    std::string category;
    std::optional<SlashCommand> slashCommand;
    // The task sentence for the model, given the argument the user picked (or nothing).
    std::function<std::string(const std::optional<std::string>&)> makeInstruction;

    // Every field as given, except that an absent name becomes the slug of the title.
    static SelectionAction make(std::string id, std::string title, std::string systemImage,
                                std::vector<std::string> arguments, std::optional<std::string> modelID,
                                std::string source, std::optional<std::string> name, std::string category,
                                std::optional<SlashCommand> slashCommand,
                                std::function<std::string(const std::optional<std::string>&)> makeInstruction);

    // The typed name made from a title: lower-cased, cut at every character that is neither a
    // letter nor a number, empty pieces dropped, joined with "-".
    static std::string slug(std::string_view title);
};

}  // namespace moxel
