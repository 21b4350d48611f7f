#pragma once
// The records and sentences the Add-ons pages show, made from the installed extensions, the
// online library and the built-in model catalogue: which extension cards the tab offers and in
// which state, an extension's one-line summary, the library note, the example "Try in Write"
// types, list sentences, a built-in model's size line and the note under the phrasebook chips.
// Pure functions of their arguments (tryExample reads the app model's store and library). Main
// thread for tryExample; any thread for the rest.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionUses.h"
#include "Library/ExtensionRegistry.h"
#include "Models/BuiltInModel.h"

namespace moxel {

class ExtensionServices;

struct AddOns {
    AddOns() = delete;

    struct Card {
        // What the card offers to try: a slash command (its name without the "/"; "//" is
        // "/"), actions on selected text, or nothing.
        struct Use {
            enum class Kind { command, actions, none };
            Kind kind = Kind::none;
            std::string command;
            static Use slash(std::string name) { return {Kind::command, std::move(name)}; }
            static Use actions() { return {Kind::actions, {}}; }
            static Use none() { return {}; }
            bool operator==(const Use&) const = default;
        };
        // Installed and on, installed and turned off, or listed by the library only.
        enum class State { added, off, add };

        std::string id;
        std::string name;
        std::string summary;
        Use use;
        State state = State::add;
        bool operator==(const Card&) const = default;
    };

    struct PhrasebookNote {
        std::string text;
        // The example words that occur in `text`.
        std::vector<std::string> words;
        bool operator==(const PhrasebookNote&) const = default;
    };

    // Offered first on the Add-ons tab, in this order.
    static const std::vector<std::string>& featured();

    // At most `count` cards: the featured extensions the user has or can learn, then the user's
    // own other extensions in name order, each displacing the last featured one that only the
    // library offers.
    static std::vector<Card> cards(const std::vector<ExtensionPackage>& installed, const std::set<std::string>& builtIn,
                                   const std::set<std::string>& off,
                                   const std::vector<ExtensionRegistry::Entry>& library,
                                   const std::map<std::string, ExtensionUses>& uses,
                                   const std::function<std::vector<std::string>(const ExtensionPackage&)>& commands,
                                   const std::function<bool(const ExtensionPackage&)>& actions, int count);
    static std::string firstSentence(const std::string& text);
    static std::optional<Card::Use> command(const ExtensionUses* uses);
    static Card::Use use(const ExtensionRegistry::Entry& entry, const ExtensionUses* uses);
    // "Moxel knows 3 of 41"; nothing for an empty library.
    static std::optional<std::string> addedNote(const std::set<std::string>& installed,
                                                const std::vector<ExtensionRegistry::Entry>& library);
    // A library example's typed part written with the command's current names.
    static std::optional<std::string> renamed(const std::string& typed, const std::vector<std::string>& names);
    // What to type to try an extension's command: the first typed use its documentation gives
    // that reads in the names the installed extension gives its commands, else the command.
    static std::string tryExample(const std::string& id, const std::string& command, ExtensionServices& extensions);
    // "A, B and C".
    static std::string sentence(const std::vector<std::string>& items);
    static std::string sizes(const BuiltInModel& model, const std::string& joiner);
    static PhrasebookNote phrasebookNote(const std::vector<ExtensionPackage>& on);
};

}  // namespace moxel
