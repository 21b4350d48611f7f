#pragma once
// The rows of the slash menu, made afresh at each opening, in this order: the slash commands of
// the switched-on packages that have a script, every template, the typed expansions of the
// packages whose expansions do not fire as they are typed (the earlier package keeps a trigger),
// and one row per installed phrasebook that switches it on ("Use the … phrasebook") or off
// ("Stop using the … phrasebook"). A row whose name (with "#" and its pick) was taken is skipped.
// Main thread.
#include <vector>

#include "Extensions/SlashEntry.h"

namespace moxel {

class ExtensionStore;
class TemplateStore;

namespace SlashCatalog {
std::vector<SlashEntry> rows(const ExtensionStore& extensions, const TemplateStore* templates);
}  // namespace SlashCatalog

}  // namespace moxel
