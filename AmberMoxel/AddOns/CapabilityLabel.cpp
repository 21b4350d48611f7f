#include "AddOns/CapabilityLabel.h"

#include "App/AppModel.h"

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

}  // namespace moxel
