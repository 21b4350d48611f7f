#include "AddOnWords/CapabilityLabel.h"

#include "App/AppModel.h"
#include "Design/KeyCombo.h"
#include "ExtensionStore/ExtensionServices.h"

namespace moxel {

std::pair<std::string, std::string> CapabilityLabel::describe(const std::string& capability, const Keys& keys) {
    const auto has = [&](const char* word) { return capability.find(word) != std::string::npos; };
    if (capability == "prompt style") return {"sparkles", "Shapes suggestions"};
    if (capability == "marks writing") return {"text.badge.checkmark", "Marks writing in the scratchpad"};
    if (capability == "abbreviations") return {"text.quote", "Abbreviations, or " + keys.templatePrefix + "name, then " + keys.accept};
    if (capability == "your commands") return {"curlybraces", "Your own /commands"};
    if (capability == "compose") return {"text.bubble", "//prompt, then " + keys.accept};
    if (capability == "translation model") return {"character.book.closed", "Needs a translation model"};
    if (capability == "network") return {"network", "Network, if allowed"};
    if (has("command")) return {"slash.circle", capability};
    if (has("action")) {
        // The first piece between single spaces: the count.
        const size_t start = capability.find_first_not_of(' ');
        const std::string first =
            start == std::string::npos ? std::string() : capability.substr(start, capability.find(' ', start) - start);
        return {"command", first + " " + keys.shortcut + " action" + (first == "1" ? "" : "s")};
    }
    if (has("term")) return {"book.closed", capability};
    return {"puzzlepiece.extension", capability};
}

std::pair<std::string, std::string> CapabilityLabel::describe(const std::string& capability, const AppModel& model) {
    return describe(capability, Keys{model.templatePrefix(), model.wordAccept().label, model.selectionShortcut().display()});
}

std::vector<std::pair<std::string, std::string>> CapabilityLabel::installed(const ExtensionPackage& package,
                                                                         const ExtensionPackage::Values& values,
                                                                         bool builtIn, const Keys& keys) {
    const auto endsWith = [](const std::string& text, std::string_view tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    std::vector<std::pair<std::string, std::string>> chips;
    for (const auto& capability : package.capabilities()) {
        if (endsWith(capability, "command") || endsWith(capability, "commands")) {
            std::string names;
            for (const auto& command : package.commands.value_or(std::vector<ExtensionPackage::Command>{}))
                for (const auto& name : package.names(command, values)) names += (names.empty() ? "/" : ", /") + name;
            chips.push_back({"slash.circle", names.empty() ? capability : names});
        } else if (capability == "marks writing" && builtIn && package.analyzes.value_or(false)) {
            chips.push_back({"text.badge.checkmark", "Fixes typos as you type"});
        } else if (const auto composed = package.composeNames(values); capability == "compose" && !composed.empty()) {
            const std::string& first = composed.front();
            chips.push_back({"text.bubble",
                             (first == ExtensionPackage::doubleSlash ? std::string("//prompt") : "/" + first + " prompt") +
                                 ", then " + KeyCombo::inWords(keys.accept)});
        } else {
            chips.push_back(describe(capability, keys));
        }
    }
    return chips;
}

std::vector<std::pair<std::string, std::string>> CapabilityLabel::installed(const ExtensionPackage& package,
                                                                         const AppModel& model) {
    const auto& store = model.extensions().store();
    return installed(package, store.values(package), store.isBuiltIn(package.id),
                     Keys{model.templatePrefix(), model.wordAccept().label, model.selectionShortcut().display()});
}

}  // namespace moxel
