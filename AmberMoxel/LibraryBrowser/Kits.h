#pragma once
// Which phrasebook goes with a template pack: the learned pack's own field wins, else the
// library entry of the same id names it. The phrasebook is found among the installed ones, then
// the library's; one found in neither goes with nothing. Main thread (reads the app model).
#include <optional>
#include <string>
#include <vector>

#include "ExtensionStore/PhraseShelf.h"
#include "Library/ExtensionRegistry.h"

namespace moxel {

class AppModel;

namespace Kits {

std::optional<std::string> phrasebookID(const std::string& packID, const AppModel& model);
// The name of the phrasebook that goes with the pack, when it is installed or listed.
std::optional<std::string> phrasebookName(const std::string& packID, const AppModel& model);

// The phrasebook that goes with the pack, from the shelf the phrasebook pages show: in use, then
// not in use (switched off, or only the library's). None when it is on neither.
std::optional<PhraseShelf::Item> phrasebook(const std::string& packID, const AppModel& model);

// A template pack that goes with a phrasebook: learned (`known`), or only listed by the library.
struct Pack {
    std::string id;
    std::string name;
    std::string summary;
    bool known = false;
    std::optional<ExtensionRegistry::Entry> entry;  // the library's entry, when it lists the pack
    bool operator==(const Pack&) const = default;
};

// The learned packs (the own pack never) whose phrasebook is `phrasebookID`, then the library's
// packs naming it that are not learned, in name order (numbers by value), learned first among equals.
std::vector<Pack> packs(const std::string& phrasebookID, const AppModel& model);

// Opens a pack from its phrasebook: a learned pack's page in Templates; a library pack as a link
// heading the library "Goes with the <phrasebook> phrasebook" (shown once onboarding is done).
void open(const Pack& pack, const std::string& phrasebook, AppModel& model);

// How a phrasebook helps, with its field of words ("the words of medicine") or "its words".
std::string helps(const std::optional<std::string>& domain);

}  // namespace Kits

}  // namespace moxel
