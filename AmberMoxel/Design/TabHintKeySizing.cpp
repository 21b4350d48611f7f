#include "Design/TabHintKeySizing.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

#include "Platform/Graphemes.h"
#include "Design/KeyCombo.h"
#include "Design/GhostColors.h"

namespace moxel {

namespace {

// To the nearest whole number, halves away from zero; and to the nearest half.
double whole(double v) { return std::round(v); }
double half(double v) { return std::round(v * 2) / 2; }

}  // namespace

// The hint beside the grey text prints the named keys in the ghost's own small lower case ("tab",
// "esc", "space") and the editing keys by their glyphs, which fit its small cap; shortcuts and
// other keys as the kit's caps show them.
std::string tabHintLabel(const std::string& key) {
    std::string label = KeyCap::display(key);
    if (label == "Tab" || label == "Esc" || label == "Space") return graphemes::lowercased(label);
    if (label == "Backspace" || label == "Delete" || label == "Enter") return key;
    return label;
}

std::optional<TabHintKey> sizeTabHintKey(const std::string& key, const QFont& font) {
    TabHintKey cap;
    cap.label = tabHintLabel(key);
    // A shortcut is measured as its glyphs, so that "⌥⇥" keeps its cap when printed "Alt+Tab".
    const bool shortcut = KeyCombo::shown(key) != key;
    auto characters = graphemes::count(shortcut ? key : cap.label);
    if (characters == 0 || characters > 6) return std::nullopt;

    QFontMetricsF text(font);
    double capHeight = text.capHeight();
    double xHeight = text.xHeight();
    double size = GhostColors::fontSize(font);

    cap.height = std::clamp(whole(capHeight + 2), 13.0, 16.0);
    cap.labelSize = half(cap.height * 0.6);
    QFont labelFont = GhostColors::pointsFont(QFont(), cap.labelSize);
    labelFont.setWeight(QFont::DemiBold);
    double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(QString::fromStdString(cap.label));
    cap.width = whole(cap.height * 0.62) + std::ceil(labelWidth);
    cap.gap = std::max(whole(size * 0.34), 4.0);
    cap.lift = half((capHeight + xHeight) / 4 - cap.height / 2);
    cap.radius = half(cap.height * 0.28);
    return cap;
}

}  // namespace moxel
