#include "Platform/ExtensionCursor.h"

namespace moxel::ExtensionCursor {

const std::set<std::string>& system() {
    static const std::set<std::string> names = {
        "arrow",    "iBeam",    "iBeamVertical",  "crosshair", "pointingHand", "openHand", "closedHand",
        "operationNotAllowed", "disappearingItem", "dragCopy", "dragLink", "contextualMenu", "wait"};
    return names;
}

const std::set<std::string>& newer() {
    static const std::set<std::string> names = {"zoomIn", "zoomOut", "columnResize", "rowResize"};
    return names;
}

bool isSymbolName(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    if (name.front() < 'a' || name.front() > 'z') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

}  // namespace moxel::ExtensionCursor
