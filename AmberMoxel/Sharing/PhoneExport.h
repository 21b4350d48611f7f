#pragma once
// The own templates that have nothing to fill, as a text-replacements file for phones: the export
// made from the store when the popover opens, the sentences the popover shows, and saving the
// file through the file chooser. The desktop keeps no text replacements of its own, so nothing
// is compared with a system list unless the caller gives one. Main thread only.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Imports/TextReplacements.h"
#include "Templates/Templates.h"

namespace moxel {

class FileChooser;
struct TemplatePack;
class TemplateStore;

namespace PhoneExport {

// The export computed when the popover opened, and where it was saved.
struct State {
    TextReplacements::Export exported;
    std::optional<std::string> saved;
    bool operator==(const State&) const = default;
};

// A piece of a sentence: words, or a trigger's name drawn as a trigger (after the prefix).
struct Piece {
    std::string text;
    bool trigger = false;
    bool operator==(const Piece&) const = default;
};

// The store's own templates as text replacements, in the pack's order, with the locale's
// language ("en" when it has none) and region.
TextReplacements::Export exportFor(const TemplateStore& store, const std::string& prefix,
                                   const std::map<std::string, std::string>& existing, const std::string& language,
                                   const std::optional<std::string>& region);
// The lead sentence above the steps.
std::string lead(const TextReplacements::Export& exported);
// "Nothing to export", "Export 1 template…", "Export 12 templates…".
std::string exportTitle(size_t entries);
// The advice sentences (with nothing to export, nothing is said of templates already there).
std::vector<std::string> notes(const TextReplacements::Export& exported, const std::string& prefix);
// A sentence cut into words and the prefixed triggers it names.
std::vector<Piece> withTriggers(const std::string& sentence, const std::string& prefix);
// A list of trigger names in words: the first eight, joined by ", " and " and ", then
// " and N more".
std::vector<Piece> triggers(const std::vector<std::string>& names);
// The trigger the last step shows: the most used exported one, the first in string order among
// equals; "sig" with nothing exported.
std::string example(const TextReplacements::Export& exported, const std::string& prefix, const TemplatePack& mine,
                    const std::map<std::string, TemplateUsage>& usage);

// The words of the way from this computer to the phone: the file is copied to a Mac on the
// phone's Apple account, whose Text Replacements list iCloud shares with the phone (no Linux
// desktop keeps that list). The file chooser's title and message, the step after saving, the
// saved file's drag tip.
inline const char* const saveTitle = "Export for iPhone and iPad";
inline const char* const saveMessage =
    "Then copy the file to a Mac signed in to your phone\u2019s Apple account, on a USB stick or by email, and "
    "drag it into Text Replacements there, in System Settings \u203A Keyboard. iCloud takes it to your iPhone and "
    "iPad.";
inline const char* const copyStep =
    "Copy it to a Mac signed in to your phone\u2019s Apple account, on a USB stick or by email, and drag it into "
    "Text Replacements in the Mac\u2019s System Settings \u203A Keyboard";
inline const char* const dragTip = "Drag it into your file manager, an email or a USB stick";

// Asks for a place, writes the entries' property list there whole, then calls `saved` with the
// path; a failure to write calls `failed` with "Couldn’t save <name>: <reason>". A cancelled
// choice calls neither.
void save(const TextReplacements::Export& exported, FileChooser& chooser,
          std::function<void(const std::string& path)> saved, std::function<void(const std::string& message)> failed);

}  // namespace PhoneExport
}  // namespace moxel
