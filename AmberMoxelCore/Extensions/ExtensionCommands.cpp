#include "Extensions/ExtensionCommands.h"

#include <algorithm>

#include "Errors/ExtensionError.h"
#include "Extensions/ExtensionScript.h"

namespace moxel {

std::vector<ExtensionPackage::SlashEntry> ExtensionCommands::slashRows() const {
    std::vector<ExtensionPackage::SlashEntry> rows;
    auto add = [&](ExtensionPackage::SlashEntry row) {
        bool taken = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.name == row.name; });
        if (!taken) rows.push_back(std::move(row));
    };
    std::vector<EnabledPackage> packages = source_->enabled();
    for (const EnabledPackage& enabled : packages) {
        if (!enabled.script) continue;
        for (auto& row : enabled.package.slashCommands(enabled.values)) add(std::move(row));
    }
    for (const EnabledPackage& enabled : packages) {
        for (auto& row : Abbreviation::slashEntries(enabled.package.expansions(enabled.values))) add(std::move(row));
    }
    return rows;
}

Abbreviation::Table ExtensionCommands::typedExpansions() const {
    Abbreviation::Table table;
    for (const EnabledPackage& enabled : source_->enabled()) {
        if (!enabled.package.typedExpansions.value_or(false)) continue;
        for (auto& [trigger, text] : enabled.package.expansions(enabled.values)) table.emplace(trigger, text);
    }
    return table;
}

std::optional<Abbreviation::Match> ExtensionCommands::expansion(std::string_view before) const {
    return Abbreviation::match(before, typedExpansions());
}

std::optional<ExtensionCommands::Line> ExtensionCommands::line(std::string_view before,
                                                               std::string_view templatePrefix) const {
    auto command = SlashCommand::match(before, templatePrefix);
    if (!command || command->name.empty() || command->name.front() == '~') return std::nullopt;
    for (const EnabledPackage& enabled : source_->enabled()) {
        if (!enabled.script) continue;
        auto names = enabled.script->commandNames(enabled.values);
        if (std::find(names.begin(), names.end(), command->name) != names.end()) {
            bool written = false;
            for (const auto& declared : enabled.package.commands.value_or(std::vector<ExtensionPackage::Command>{})) {
                auto answers = enabled.package.names(declared, enabled.values);
                if (declared.written && !declared.written->empty() &&
                    std::find(answers.begin(), answers.end(), command->name) != answers.end())
                    written = true;
            }
            return Line{enabled.package.id, command->name, command->args, command->replaceUTF16, written};
        }
        auto composing = enabled.package.composeNames(enabled.values);
        if (!command->args.empty() && std::find(composing.begin(), composing.end(), command->name) != composing.end())
            return Line{enabled.package.id, command->name, command->args, command->replaceUTF16, true, true};
    }
    return std::nullopt;
}

CommandResult ExtensionCommands::run(const Line& line, const CommandInput& input, const std::string& language,
                                     std::stop_token stop) const {
    for (const EnabledPackage& enabled : source_->enabled()) {
        if (enabled.package.id != line.packageID || !enabled.script) continue;
        return enabled.script->run(line.name, input, enabled.values, language, stop);
    }
    throw ExtensionError::invalid("/" + line.name + " is not a command.");
}

}  // namespace moxel
