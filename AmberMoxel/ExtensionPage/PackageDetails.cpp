/*
 * Turns a package's manifest into the sentences its page shows, using just the arguments and
 * keeping no state. lines() goes through the package's optional parts in a fixed order and adds a
 * line for a part that is present, so the order of the blocks is the order on the page. closing()
 * and notes() supply the text around those lines, and all three read the network flag, with a
 * missing flag counting as no network use.
 */
#include "ExtensionPage/PackageDetails.h"

#include <algorithm>

#include "Kit/DownloadFigures.h"

namespace moxel {

namespace {

// The separator goes in once the result holds some text, so empty parts at the front leave none
// behind: "", "a", "b" joined with ", " gives "a, b".
std::string joined(const std::vector<std::string>& parts, const std::string& between) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : between) + part;
    return out;
}

}  // namespace

std::vector<PackageDetails::Line> PackageDetails::lines(const ExtensionPackage& package, const Inputs& inputs) {
    const auto values = package.values({});
    std::vector<Line> lines;
    for (const auto& command : package.commands.value_or(std::vector<ExtensionPackage::Command>{})) {
        std::vector<std::string> slashed;
        // A command answering to a and b is listed as "/a, /b".
        for (const auto& name : package.names(command, values)) slashed.push_back("/" + name);
        // The two leading spaces part the text from the names drawn before it. Title "Sum", usage
        // "numbers" and key "Tab" give "  Sum  numbers, then Tab".
        std::string text = "  " + command.title;
        if (command.usage) text += "  " + *command.usage;
        text += ", then " + inputs.key;
        if (command.offersSelection()) text += " or " + inputs.chord + " on a selection";
        if (command.written && !command.written->empty()) text += " It asks your completion model.";
        lines.push_back({"slash.circle", joined(slashed, ", "), text, std::nullopt});
    }
    if (package.commandsFrom)
        lines.push_back({"curlybraces", "", "You can write your own /commands in JavaScript in Options.", std::nullopt});
    if (package.compose) {
        // A compose feature without a name of its own is listed under the bare double slash.
        const auto names = package.composeNames(values);
        lines.push_back({"text.bubble", names.empty() ? "//" : "/" + names.front(),
                         "  Then " + inputs.key + " asks your completion model, with the text before it:",
                         package.compose->instruction});
    }
    if (package.actions && !package.actions->empty()) {
        std::vector<std::string> titles;
        for (const auto& action : *package.actions) titles.push_back(action.title);
        lines.push_back({"command", "", inputs.chord + " actions: " + joined(titles, ", "), std::nullopt});
    }
    // A package that does not say whether its expansions are typed bare gets the sentence with the
    // prefix.
    if (package.expansionsFrom)
        lines.push_back({"text.quote", "",
                         package.typedExpansions.value_or(false)
                             ? "Replaces an abbreviation when you press " + inputs.key + "."
                             : "Replaces " + inputs.prefix + " and an abbreviation when you press " + inputs.key + ".",
                         std::nullopt});
    if (package.analyzes.value_or(false))
        lines.push_back({"text.badge.checkmark", "",
                         inputs.builtIn
                             ? "Fixes a typo as you finish the word, in any app, and marks your writing in the scratchpad."
                             : "Marks your writing in the scratchpad.",
                         std::nullopt});
    if (package.prompt) {
        std::string text = "Adds this to every suggestion request";
        // Without an app list the sentence names no limit. One app gives " in 1 app", three give "
        // in 3 apps". The colon added below leads into the instruction, which is passed as the
        // quote.
        if (package.prompt->apps) {
            const size_t count = package.prompt->apps->size();
            text += " in " + std::to_string(count) + " app" + (count == 1 ? "" : "s");
        }
        lines.push_back({"sparkles", "", text + ":", package.prompt->instruction});
    }
    if (const auto model = package.toolModel())
        lines.push_back({"arrow.down.circle", "",
                         "Downloads " + model->name + " (" + DownloadFigures::byteText(model->bytes).toStdString() +
                             "). It does not replace Completion.",
                         std::nullopt});
    if (package.network.value_or(false))
        lines.push_back({"network", "",
                         inputs.ownUse ? inputs.ownUse->sentence(package.name) + " Turning it on asks you to allow that."
                                       : "Makes network calls. Turning it on asks you to allow that.",
                         std::nullopt});
    std::vector<std::string> listed;
    for (const auto& setting : package.settings.value_or(std::vector<ExtensionPackage::Setting>{})) {
        // Settings that belong to a group are left out of this summary.
        if (setting.group) continue;
        // A setting that holds the slash name of a command or of compose is not listed as an
        // option. Without commands both iterators are value-initialised and compare equal, so the
        // search finds nothing and the compose test decides.
        const bool names =
            std::any_of(package.commands ? package.commands->begin() : std::vector<ExtensionPackage::Command>::const_iterator{},
                        package.commands ? package.commands->end() : std::vector<ExtensionPackage::Command>::const_iterator{},
                        [&](const auto& command) { return command.nameFrom == setting.id; }) ||
            (package.compose && package.compose->nameFrom == setting.id);
        if (!names) listed.push_back(setting.title);
    }
    if (!listed.empty()) lines.push_back({"gearshape", "", "Options: " + joined(listed, ", "), std::nullopt});
    return lines;
}

std::string PackageDetails::closing(const ExtensionPackage& package, const std::optional<ExtensionNetworkUse>& ownUse) {
    // A declared use counts only together with the network flag; without the flag the last
    // sentence is returned whatever ownUse holds.
    if (package.network.value_or(false) && ownUse)
        return "Runs inside Amber Moxel. It can\u2019t read your files or see your keys. It uses the network only after "
               "you allow it, and only as said above. Nothing is typed unless you accept it.";
    if (package.network.value_or(false))
        return "Runs inside Amber Moxel. It can\u2019t read your files or see your keys. It makes network calls only "
               "after you allow it, and those calls are your responsibility. Nothing is typed unless you accept it.";
    return "Runs inside Amber Moxel. It can\u2019t read your files, use the network or see your keys. Nothing is typed "
           "unless you accept it.";
}

std::vector<std::string> PackageDetails::notes(const ExtensionPackage& package, bool builtIn, bool disabled, bool granted) {
    std::vector<std::string> notes;
    if (builtIn) notes.push_back("Comes with Amber Moxel.");
    // An extension whose calls were allowed and that was turned off later does not get this note,
    // since nothing remains to be allowed.
    if (package.network.value_or(false) && disabled && !granted) notes.push_back("Off until you allow its network calls.");
    return notes;
}

}  // namespace moxel
