#pragma once
// One installed add-on: a phrasebook (schema 3), which lends a field of work and its terms to
// the completion prompt, or an extension (schema 4), which declares options, slash commands,
// typed expansions, selection actions, a compose feature, a prompt style and a model. A plain
// value: read from the package file by `decode` (every rule checked), written back as JSON, and
// asked, with the user's option values, for the features it contributes. Pure functions only;
// any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Extensions/SettingValue.h"
#include "Extensions/SlashEntry.h"
#include "Models/BuiltInModel.h"
#include "Models/ExtensionModels.h"
#include "Selection/PromptDirective.h"
#include "Selection/SelectionAction.h"

namespace moxel {

struct TextContext;

// Whatever adds its share to the completion prompt: the context (not read by packages) and
// the identifier of the application in front, when known.
class PromptShaper {
public:
    virtual ~PromptShaper() = default;
    virtual std::optional<PromptDirective> directive(const TextContext& context,
                                                     const std::optional<std::string>& app) const = 0;
    bool operator==(const PromptShaper&) const = default;

protected:
    PromptShaper() = default;
    PromptShaper(const PromptShaper&) = default;
    PromptShaper& operator=(const PromptShaper&) = default;
};

struct ExtensionPackage final : PromptShaper {
    // Option values by option id.
    using Values = std::map<std::string, SettingValue>;

    struct Setting {
        enum class Kind { text, number, choice, choices, toggle, list, info };

        struct Column {
            std::string id;
            std::string title;
            std::optional<bool> code;  // the cells hold code (longer, any character)
            std::optional<std::string> placeholder;
            std::optional<bool> multiline;  // cells may hold line feeds
            bool operator==(const Column&) const = default;
        };

        struct Condition {
            std::string setting;  // id of a choice option
            std::string equals;   // the value that shows the option
            bool operator==(const Condition&) const = default;
        };

        std::string id;
        std::string title;
        Kind type = Kind::text;
        std::optional<std::string> help;
        std::optional<std::vector<std::string>> options;
        std::optional<std::vector<Column>> columns;
        SettingValue value;                  // the default
        std::optional<std::string> group;    // "/" + a command's name
        std::optional<std::string> heading;  // never together with a group
        std::optional<bool> custom;          // choices: own entries allowed
        std::optional<Condition> when;

        bool operator==(const Setting&) const = default;

        // Whether the value fits this option.
        bool accepts(const SettingValue& candidate) const;
        // True when no scalar of the text is of the general category Cc or Cf.
        static bool plain(std::string_view text);

        // "text", "number", "choice", "choices", "toggle", "list", "info".
        static std::string rawValue(Kind kind);
        static std::optional<Kind> kind(std::string_view raw);
    };

    struct Compose {
        struct Example {
            std::string input;
            std::string output;
            bool operator==(const Example&) const = default;
        };

        std::string instruction;
        std::optional<std::string> nameFrom;  // id of a text option listing the slash names
        std::optional<std::string> title;
        std::optional<std::string> usage;
        std::optional<std::vector<Example>> examples;

        bool operator==(const Compose&) const = default;
    };

    struct Command {
        std::string name;
        std::string title;
        std::optional<std::string> nameFrom;
        std::optional<std::string> usage;
        std::optional<std::vector<std::string>> examples;
        std::optional<std::vector<Compose::Example>> written;
        std::optional<bool> selection;
        std::optional<std::string> category;

        bool operator==(const Command&) const = default;

        // `selection` is true, or `usage` is exactly "<text>".
        bool offersSelection() const;
    };

    struct Action {
        std::string id;
        std::string title;
        std::string instruction;
        std::optional<std::vector<std::string>> arguments;
        std::optional<std::string> argumentsFrom;  // a choices option's id, or "app.tones"
        std::optional<std::string> symbol;
        std::optional<std::string> model;
        std::optional<std::string> category;

        bool operator==(const Action&) const = default;
    };

    struct Prompt {
        std::string instruction;
        std::optional<std::vector<std::string>> vocabulary;
        std::optional<std::vector<std::string>> apps;  // application identifiers; absent: everywhere

        bool operator==(const Prompt&) const = default;
    };

    // One row of the slash list (commands, templates, typed expansions, emoji); not stored.
    using SlashEntry = moxel::SlashEntry;

    static constexpr int64_t phrasebookSchema = 3;
    static constexpr int64_t extensionSchema = 4;
    static constexpr const char* doubleSlash = "/";
    static constexpr const char* equals = "=";
    static constexpr const char* appTone = "app.tone";
    static constexpr const char* appTones = "app.tones";
    static constexpr const char* appVoice = "app.voice";
    // The pattern of command names, action ids, option ids and column ids.
    static constexpr const char* slashName = "^[a-z0-9-]{1,40}$";
    static constexpr std::size_t byteLimit = 256'000;

    int64_t schemaVersion = extensionSchema;
    std::string id;
    std::string name;
    std::string version;
    std::string author;
    std::string description;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> icon;
    std::optional<std::string> category;
    std::optional<std::string> domain;
    std::optional<std::vector<std::string>> terms;
    std::optional<std::vector<Setting>> settings;
    std::optional<std::vector<Command>> commands;
    std::optional<std::string> commandsFrom;
    std::optional<std::string> expansionsFrom;
    std::optional<bool> typedExpansions;
    std::optional<std::vector<Action>> actions;
    std::optional<Compose> compose;
    std::optional<Prompt> prompt;
    std::optional<std::string> model;
    std::optional<HuggingFaceModel> huggingface;
    std::optional<bool> analyzes;
    std::optional<bool> network;

    ExtensionPackage() = default;
    ExtensionPackage(const ExtensionPackage&) = default;
    ExtensionPackage& operator=(const ExtensionPackage&) = default;
    ExtensionPackage(ExtensionPackage&&) = default;
    ExtensionPackage& operator=(ExtensionPackage&&) = default;

    bool operator==(const ExtensionPackage&) const = default;

    // MARK: Reading and writing

    // The one reader of package files: every rule of the format, in order. Throws
    // ExtensionError with the sentence of the first broken rule, PackageDecodingError when the bytes
    // are not JSON or a value has the wrong type, and the model check's own ExtensionError.
    static ExtensionPackage decode(std::string_view bytes);
    // Typed reading alone, field by field, without the rules of `decode`; throws PackageDecodingError.
    static ExtensionPackage fromJSON(const nlohmann::json& json);
    // Every field under its key in declaration order; absent optional fields are left out.
    nlohmann::ordered_json toJSON() const;
    std::string encoded() const;

    bool isPhrasebook() const { return schemaVersion == phrasebookSchema; }

    // MARK: Options

    // For every option in order the given value when the option accepts it, else its default;
    // then "app.tone" and "app.tones" copied unchecked when given, and "app.voice" always set
    // (an empty text when not given). Other given keys are dropped.
    Values values(const Values& given) const;
    // The phrases that say what the package does, in a fixed order.
    std::vector<std::string> capabilities() const;
    // Whether an option is shown with these values (its condition holds, or it has none).
    bool isShown(const Setting& setting, const Values& values) const;

    // MARK: Texts derived from a package

    // The slash names a user typed into a text option, in order, without repeats.
    static std::vector<std::string> slashNames(std::string_view text);
    // The text with each "{id}" of the values' options replaced by the value's text form
    // (rows values replace nothing).
    static std::string filled(std::string_view text, const Values& values);
    // The text with every "{skin}" replaced by `tone` (removed when it is empty).
    static std::string toned(std::string_view text, std::string_view tone);
    std::optional<PromptDirective> directive(const TextContext& context,
                                             const std::optional<std::string>& app) const override;

    // MARK: Features

    std::vector<std::string> names(const Command& command, const Values& values) const;
    std::vector<SlashEntry> scriptCommands(const Values& values) const;
    std::vector<SlashEntry> slashCommands(const Values& values) const;
    std::optional<std::string> commandKey(std::string_view slash, const Values& values) const;
    std::vector<std::string> composeNames(const Values& values) const;
    std::optional<std::string> composeInstruction(const Values& values) const;
    std::vector<SelectionAction> selectionActions(const Values& values) const;
    std::optional<BuiltInModel> toolModel() const;
    // Trigger → expansion text.
    std::map<std::string, std::string> expansions(const Values& values) const;
    std::string symbol() const;

private:
    void validateExtension() const;
};

}  // namespace moxel
