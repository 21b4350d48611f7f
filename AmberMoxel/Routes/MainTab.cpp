#include "Routes/MainTab.h"

namespace moxel {

const char* rawValue(MainTab tab) {
    switch (tab) {
    case MainTab::home: return "home";
    case MainTab::write: return "write";
    case MainTab::templates: return "templates";
    case MainTab::addOns: return "addOns";
    case MainTab::settings: return "settings";
    }
    return "write";
}

std::optional<MainTab> mainTab(const std::string& raw) {
    for (auto tab : {MainTab::home, MainTab::write, MainTab::templates, MainTab::addOns, MainTab::settings})
        if (raw == rawValue(tab)) return tab;
    return std::nullopt;
}

}  // namespace moxel
