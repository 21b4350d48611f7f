// What a package contributes with the user's option values: slash names and rows, the command
// a slash name runs, compose names and instruction, selection actions, typed expansions, its
// symbol, and its share of the completion prompt.
#include <algorithm>

#include "Platform/Graphemes.h"
#include "Completion/TextContext.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/PackageRules.h"
#include "Extensions/SlashText.h"

namespace moxel {

namespace {

// Resumes after the inserted text, so a replacement that contains the search text is not replaced
// again and the loop ends. An empty search text would match at every position, hence the early
// return.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// A missing key and a key without a value both give nothing, so callers need only one fallback.
std::optional<std::string> textOf(const ExtensionPackage::Values& values, const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    auto found = values.find(*key);
    if (found == values.end()) return std::nullopt;
    return found->second.textValue();
}

std::optional<SettingValue::Rows> rowsOf(const ExtensionPackage::Values& values, const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    auto found = values.find(*key);
    if (found == values.end()) return std::nullopt;
    return found->second.rowsValue();
}

}  // namespace

// MARK: Texts derived from a package

std::vector<std::string> ExtensionPackage::slashNames(std::string_view text) {
    // Reads a user's list of names, split at commas, spaces and tabs, in lower case and without
    // repeats. "/Sum, sum //" gives "sum" and doubleSlash: the slash is dropped, the gap between
    // comma and space is skipped as empty, and the second "sum" is a duplicate.
    std::string lower = graphemes::lowercased(text);
    std::vector<std::string> names;
    std::size_t start = 0;
    auto take = [&](std::string_view piece) {
        if (piece.empty()) return;
        std::string name;
        if (piece == "/" || piece == "//") {
            name = doubleSlash;
        } else if (piece.front() == '/') {
            name = piece.substr(1);
        } else {
            name = piece;
        }
        // doubleSlash and equals are let in by name; all else has to pass isSlashName, and what
        // fails is dropped silently.
        bool kept = name == doubleSlash || name == equals || package_rules::isSlashName(name);
        if (kept && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    };
    // Runs one step past the end so that the last piece is taken without a trailing separator.
    for (std::size_t i = 0; i <= lower.size(); ++i) {
        if (i == lower.size() || lower[i] == ',' || lower[i] == ' ' || lower[i] == '\t') {
            take(std::string_view(lower).substr(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

std::string ExtensionPackage::filled(std::string_view text, const Values& values) {
    // Replaces "{key}" for one value after another in the same text, so a value that itself
    // contains "{b}" is filled too if b comes later. "{count} lines" with count 3 becomes "3
    // lines"; a placeholder without a value stays as written.
    std::string out(text);
    for (const auto& [key, value] : values) {
        std::string form;
        switch (value.kind()) {
        case SettingValue::Case::text:
            form = *value.textValue();
            break;
        case SettingValue::Case::number:
            form = std::to_string(*value.numberValue());
            break;
        case SettingValue::Case::flag:
            form = *value.flagValue() ? "yes" : "no";
            break;
        case SettingValue::Case::choices: {
            auto list = *value.choicesValue();
            for (std::size_t i = 0; i < list.size(); ++i) form += (i ? ", " : "") + list[i];
            break;
        }
        case SettingValue::Case::rows:
            // Rows have no text form; this moves on to the next value and leaves the placeholder
            // in place.
            continue;
        }
        replaceAll(out, "{" + key + "}", form);
    }
    return out;
}

std::string ExtensionPackage::toned(std::string_view text, std::string_view tone) {
    // An empty tone removes the placeholder, which leaves the plain symbol.
    std::string out(text);
    replaceAll(out, "{skin}", tone);
    return out;
}

std::optional<PromptDirective> ExtensionPackage::directive(const TextContext&, const std::optional<std::string>& app) const {
    // A phrasebook with both domain and terms contributes only a writing field and its prompt is
    // not consulted; lacking either, it is treated like other packages.
    if (isPhrasebook() && domain && terms) {
        PromptDirective directive;
        directive.fields.push_back(WritingField{*domain, *terms});
        return directive;
    }
    if (!prompt) return std::nullopt;
    if (prompt->apps) {
        // A package limited to certain apps stays silent when the current app is unknown. Without
        // a list it applies everywhere.
        if (!app || std::find(prompt->apps->begin(), prompt->apps->end(), *app) == prompt->apps->end()) {
            return std::nullopt;
        }
    }
    PromptDirective directive;
    directive.instruction = prompt->instruction;
    directive.vocabulary = prompt->vocabulary.value_or(std::vector<std::string>{});
    return directive;
}

// MARK: Features

std::vector<std::string> ExtensionPackage::names(const Command& command, const Values& values) const {
    // The user's names replace the declared one. An option that is unset, or holds no usable name,
    // falls back to it, so a command always has at least one name.
    if (auto text = textOf(values, command.nameFrom)) {
        auto listed = slashNames(*text);
        if (!listed.empty()) return listed;
    }
    return {command.name};
}

std::vector<ExtensionPackage::SlashEntry> ExtensionPackage::scriptCommands(const Values& values) const {
    // Gives one row per name, so a command with two names appears twice with the same title and
    // usage. The user's own rows follow the package's; repeated names are left for slashCommands
    // to remove.
    std::vector<SlashEntry> rows;
    if (commands) {
        for (const Command& command : *commands) {
            for (const std::string& name : names(command, values)) {
                SlashEntry row;
                row.name = name;
                row.title = command.title;
                row.usage = command.usage;
                rows.push_back(std::move(row));
            }
        }
    }
    if (auto own = rowsOf(values, commandsFrom)) {
        for (const auto& userRow : *own) {
            auto name = userRow.find("name");
            if (name == userRow.end()) continue;
            SlashEntry row;
            row.name = name->second;
            row.title = "Your command";
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::vector<ExtensionPackage::SlashEntry> ExtensionPackage::slashCommands(const Values& values) const {
    // Order decides who keeps a name: compose first, then the package's commands, then the user's
    // rows. If compose and a command both answer to "ask", only the compose row remains.
    std::vector<SlashEntry> rows;
    if (compose) {
        for (const std::string& name : composeNames(values)) {
            SlashEntry row;
            row.name = name;
            row.title = compose->title.value_or(this->name);
            row.usage = compose->usage.value_or("<prompt>");
            rows.push_back(std::move(row));
        }
    }
    for (SlashEntry& row : scriptCommands(values)) rows.push_back(std::move(row));
    std::vector<SlashEntry> unique;
    for (SlashEntry& row : rows) {
        bool seen = std::any_of(unique.begin(), unique.end(), [&](const SlashEntry& r) { return r.name == row.name; });
        if (!seen) unique.push_back(std::move(row));
    }
    return unique;
}

std::optional<std::string> ExtensionPackage::commandKey(std::string_view slash, const Values& values) const {
    // Maps a typed name back to the declared one. If "sum" is renamed to "total, add", then "add"
    // gives "sum" while "sum" itself gives nothing. Rows from commandsFrom are not searched, so
    // they give nothing either.
    if (!commands) return std::nullopt;
    for (const Command& command : *commands) {
        auto listed = names(command, values);
        if (std::find(listed.begin(), listed.end(), slash) != listed.end()) return command.name;
    }
    return std::nullopt;
}

std::vector<std::string> ExtensionPackage::composeNames(const Values& values) const {
    if (!compose) return {};
    // Same fallback as for commands, except that compose has no declared name and ends at
    // doubleSlash.
    if (auto text = textOf(values, compose->nameFrom)) {
        auto listed = slashNames(*text);
        if (!listed.empty()) return listed;
    }
    return {doubleSlash};
}

std::optional<std::string> ExtensionPackage::composeInstruction(const Values& values) const {
    if (!compose) return std::nullopt;
    return filled(compose->instruction, values);
}

std::vector<SelectionAction> ExtensionPackage::selectionActions(const Values& given) const {
    // All lookups below use this result, not the values passed in.
    Values effective = values(given);
    std::vector<SelectionAction> list;
    std::optional<std::string> toolID;
    // Serves as the model of each action that names none of its own.
    if (auto tool = toolModel()) toolID = tool->id;
    if (actions) {
        for (const Action& action : *actions) {
            std::vector<std::string> arguments = action.arguments.value_or(std::vector<std::string>{});
            if (action.argumentsFrom) {
                auto found = effective.find(*action.argumentsFrom);
                if (found != effective.end()) {
                    auto choices = found->second.choicesValue();
                    // Choices from the option replace the declared arguments as a whole; an empty
                    // selection leaves the declared ones.
                    if (choices && !choices->empty()) arguments = *choices;
                }
            }
            // Option values are filled in now, while "{argument}" normally waits until the action
            // runs.
            std::string instruction = filled(action.instruction, effective);
            std::optional<std::string> first = arguments.empty() ? std::nullopt : std::optional(arguments.front());
            // Captures copies because the function is kept in the action after this loop's locals
            // are gone. With arguments "French" and "German", calling it without an argument uses
            // "French"; with no arguments at all the placeholder becomes empty text.
            auto makeInstruction = [instruction, first](const std::optional<std::string>& argument) {
                std::string out = instruction;
                replaceAll(out, "{argument}", argument ? *argument : first.value_or(""));
                return out;
            };
            // The package id in front keeps equal action ids of two packages apart. The category
            // comes from the action, then the package, then the default.
            list.push_back(SelectionAction::make(
                id + "." + action.id, action.title, action.symbol.value_or("puzzlepiece.extension"), arguments,
                action.model ? action.model : toolID, name, std::nullopt,
                action.category.value_or(category.value_or(SelectionAction::intelligence)), std::nullopt,
                makeInstruction));
        }
    }
    if (commands) {
        for (const Command& command : *commands) {
            if (!command.offersSelection()) continue;
            // These run through the SlashCommand they carry, so their instruction is empty. Their
            // default category is transform, where actions above default to intelligence.
            list.push_back(SelectionAction::make(
                id + "." + command.name, command.title, "textformat", {}, std::nullopt, name, command.name,
                command.category.value_or(category.value_or(SelectionAction::transform)),
                SelectionAction::SlashCommand{id, command.name},
                [](const std::optional<std::string>&) { return std::string(); }));
        }
    }
    return list;
}

std::optional<BuiltInModel> ExtensionPackage::toolModel() const {
    // huggingface takes precedence over model: if it cannot be turned into a model the answer is
    // nothing, and model is not tried instead.
    if (huggingface) {
        try {
            return ExtensionModels::sourced(*huggingface);
        } catch (...) {
            return std::nullopt;
        }
    }
    if (model) {
        for (const BuiltInModel& entry : BuiltInModel::catalog()) {
            // The purpose has to match as well, so the id of a catalog model meant for something
            // else gives nothing.
            if (entry.id == *model && entry.purpose == BuiltInModel::Purpose::tool) return entry;
        }
    }
    return std::nullopt;
}

std::map<std::string, std::string> ExtensionPackage::expansions(const Values& values) const {
    std::map<std::string, std::string> table;
    auto rows = rowsOf(values, expansionsFrom);
    if (!rows) return table;
    // Stays empty when no skin value is set, and "{skin}" then disappears from the expansions.
    std::string tone;
    if (auto skin = values.find("skin"); skin != values.end()) {
        if (auto text = skin->second.textValue()) tone = SkinTone::modifier(*text);
    }
    for (const auto& row : *rows) {
        auto trigger = row.find("trigger");
        auto text = row.find("text");
        if (trigger == row.end() || text == row.end()) continue;
        // The trigger is trimmed before it is measured and compared: " ;sig " is stored as ";sig".
        // The expansion text keeps its spaces.
        std::string_view key = graphemes::trim(trigger->second, graphemes::isSpaceScalar);
        if (!package_rules::lengthWithin(key, 1, 40)) continue;
        bool spaced = false;
        // decode moves i forward itself, which is why the loop has no increment.
        for (std::size_t i = 0; i < key.size() && !spaced;) spaced = graphemes::isSpaceScalar(graphemes::decode(key, i));
        // The first row stored for a trigger wins. A trigger with a space inside, such as "my
        // sig", is skipped.
        if (spaced || table.count(std::string(key))) continue;
        std::string expansion = toned(text->second, tone);
        // Measured after the tone is inserted, since that changes the length. A row refused here
        // leaves its trigger free for a later one.
        if (package_rules::lengthWithin(expansion, 1, 500)) table.emplace(std::string(key), std::move(expansion));
    }
    return table;
}

std::string ExtensionPackage::symbol() const {
    // The first match wins, so a package with both commands and compose shows "slash.circle".
    // Empty lists do not count, but commandsFrom does even before the user has added a row.
    if (icon) return *icon;
    if (isPhrasebook()) return "character.book.closed";
    if ((commands && !commands->empty()) || commandsFrom) return "slash.circle";
    if (compose) return "text.bubble";
    if (actions && !actions->empty()) return "command";
    if (expansionsFrom) return "text.quote";
    if (analyzes.value_or(false)) return "text.badge.checkmark";
    return "puzzlepiece.extension";
}

}  // namespace moxel
