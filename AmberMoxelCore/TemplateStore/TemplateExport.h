#pragma once
// Templates written out as a pack file, the format in which packs are learned: one template
// (from the share popover) or one category of the user's own templates. The file is chosen by
// the user in a save panel of the templates window; this namespace makes the pack, proposes the
// file name and writes the file whole and atomically.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Templates/MeProfile.h"
#include "Templates/TemplatePack.h"

namespace moxel {
class TemplateStore;
}

namespace moxel::TemplateExport {

inline constexpr const char* panelMessage = "A pack file, which Amber Moxel learns with Teach from File\xE2\x80\xA6";
// "Export a Template" for a pack of one template, "Export Templates" otherwise.
std::string panelTitle(const TemplatePack& pack);

// A pack of shared templates: its id from the templates' ids ("shared." and 16 hexadecimal
// digits), the name ("Template" when empty), author ("Amber Moxel" when empty) and description
// cut to 80, 100 and 160 characters, the templates' categories each once.
TemplatePack exported(const std::vector<Template>& templates, const std::string& name, const std::string& author,
                      const std::string& description);
// One template, its description its "When to use" or the prefix and trigger.
TemplatePack templatePack(const Template& t, const MeProfile& me, const std::string& prefix);
// The own templates of a category (compared folded), ordered by trigger; nothing when none.
std::optional<TemplatePack> categoryPack(const std::string& category, const TemplatePack& mine, const MeProfile& me);
// "/" and ":" become "-", leading dots and spaces go, "Template" when nothing is left; ".json" added.
std::string fileName(const std::string& suggested);
// Writes the pack to the chosen file; nothing, or "Couldn’t save <file name>: <reason>".
std::optional<std::string> save(const TemplatePack& pack, const std::filesystem::path& chosen);

// The same for the store the app model owns: the category from its own pack with the author
// from its details, and a failed write told through its `onError`.
std::optional<TemplatePack> categoryPack(const std::string& category, const TemplateStore& store);
bool save(const TemplatePack& pack, const std::filesystem::path& chosen, TemplateStore& store);

}  // namespace moxel::TemplateExport
