#pragma once
// Where the main window goes: a tab, and a section or template within it.
#include <optional>
#include <string>

#include "Routes/MainTab.h"

namespace moxel {

enum class SettingsSection { status, company, suggestions, spelling, model, keyboard, apps, privacy, appIcon, general, about };
// A section of the Add-ons tab, by its route name: the section name its page is registered for
// in the main window's route table. The program's own links use the names below; a page
// registered for another section is reached by its name alike (`AddOnsSection{"name"}`), and the
// main window refuses a name no page is registered for.
struct AddOnsSection {
    std::string name;
    static const AddOnsSection model;
    static const AddOnsSection extensions;
    static const AddOnsSection phrasebooks;
    bool operator==(const AddOnsSection&) const = default;
};
inline const AddOnsSection AddOnsSection::model{"model"};
inline const AddOnsSection AddOnsSection::extensions{"extensions"};
inline const AddOnsSection AddOnsSection::phrasebooks{"phrasebooks"};

struct TemplateScope {
    enum class Kind { all, uncategorised, library, me, unused, category, pack, team, free };
    Kind kind = Kind::all;
    std::string name;  // for category, pack, team and free
    bool operator==(const TemplateScope&) const = default;
};

struct TemplatesRoute {
    TemplateScope scope;
    std::optional<std::string> templateID;
    bool sharing = false;
    bool phone = false;
    std::optional<std::string> detail;
    bool operator==(const TemplatesRoute&) const = default;
};

// Where the main window goes.
struct Destination {
    MainTab tab = MainTab::write;
    std::optional<SettingsSection> settings;
    std::optional<AddOnsSection> addOns;
    std::optional<TemplatesRoute> templates;
    bool operator==(const Destination&) const = default;
};

}  // namespace moxel
