#pragma once
// What the switched-on packages offer while the user types, for the typing pipeline and the
// caret menus to call: the slash rows, the typed expansion that ends the text before the caret,
// and the script command written on the caret's line with the run of it. The packages come from
// the extension store through `ExtensionSource`. Answers are computed afresh on each call; `run`
// blocks on the script's worker (call it off the main thread), the others are quick.
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Extensions/CommandResult.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/SlashText.h"

namespace moxel {

class ExtensionScript;

// One switched-on package as the store holds it.
struct EnabledPackage {
    ExtensionPackage package;
    ExtensionPackage::Values values;          // its effective option values
    std::shared_ptr<ExtensionScript> script;  // its running script, or nothing for a JSON package
};

// The extension store's side: the switched-on packages in the store's order.
class ExtensionSource {
public:
    virtual ~ExtensionSource() = default;
    virtual std::vector<EnabledPackage> enabled() const = 0;
};

class ExtensionCommands {
public:
    // A script command written on the caret's line.
    struct Line {
        std::string packageID;
        std::string name;          // as typed, without its slash
        std::string args;
        int64_t replaceUTF16 = 0;  // units before the caret the command takes up
        bool written = false;      // the package's command of that name has model-written examples
        bool compose = false;      // the package's compose: the model writes from the note in `args`
        bool operator==(const Line&) const = default;
    };

    explicit ExtensionCommands(std::shared_ptr<const ExtensionSource> source) : source_(std::move(source)) {}

    // The slash commands of the packages that have a script, then the typed expansions of every
    // package as "~" rows; a name already taken is skipped.
    std::vector<ExtensionPackage::SlashEntry> slashRows() const;
    // Trigger → text of the packages whose expansions fire as they are typed (first one wins).
    Abbreviation::Table typedExpansions() const;
    // The typed expansion the text before the caret ends with.
    std::optional<Abbreviation::Match> expansion(std::string_view before) const;
    // The finished script command that ends the text before the caret (templates written with
    // `templatePrefix` are not commands here); for each package its script's commands, then its
    // compose names when a note follows.
    std::optional<Line> line(std::string_view before, std::string_view templatePrefix) const;
    // Runs the command on its script with the text around it; throws the script's ExtensionError
    // (or CancellationError), and ExtensionError when the package is no longer switched on.
    CommandResult run(const Line& line, const CommandInput& input, const std::string& language,
                      std::stop_token stop = {}) const;

private:
    std::shared_ptr<const ExtensionSource> source_;
};

}  // namespace moxel
