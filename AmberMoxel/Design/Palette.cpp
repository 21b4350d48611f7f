/*
 * Builds the colour table once from the header's list and finds colours in it by enum index or by
 * name. Colour::resolve then picks the value for a look, and the tint functions compute light,
 * dark and sometimes contrast alphas from one opacity. focusRing stands outside the table's
 * values: it is read from the desktop palette at each call.
 */
#include "Design/Palette.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace moxel::Palette {

namespace {

QColor rgb(long value, double alpha) {
    QColor c(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    // Clamping lets the tint formulas pass alphas above 1.
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

Colour make(long light, double lightAlpha, long dark, double darkAlpha, long contrastLight, long contrastDark) {
    Colour c{rgb(light, lightAlpha), rgb(dark, darkAlpha), std::nullopt, std::nullopt};
    // Both contrast values must be given, or neither is kept. They reuse the alphas of the normal
    // looks.
    if (contrastLight >= 0 && contrastDark >= 0) {
        c.contrastLight = rgb(contrastLight, lightAlpha);
        c.contrastDark = rgb(contrastDark, darkAlpha);
    }
    return c;
}

struct Entry {
    std::string_view name;
    Colour colour;
};

// Rows are indexed by Name, so the four written out after the macro must keep the enum's order.
// The empty focusRing row holds its name and index; colour returns before reading its value.
const std::array<Entry, nameCount>& paletteTable() {
    static const std::array<Entry, nameCount> entries = [] {
        std::array<Entry, nameCount> t{{
#define MOXEL_PALETTE_ENTRY(name, l, la, d, da, cl, cd) {#name, make(l, la, d, da, cl, cd)},
            MOXEL_PALETTE_COLOURS(MOXEL_PALETTE_ENTRY)
#undef MOXEL_PALETTE_ENTRY
                {"hairline", hairlineNS(0.08)},
            {"edge", edge(0.07)},
            {"tabTrack", inkTint(0.065)},
            {"focusRing", {}},
        }};
        return t;
    }();
    return entries;
}

}  // namespace

Look lookFor(bool dark, bool highContrast) {
    if (highContrast) return dark ? Look::contrastDark : Look::contrastLight;
    return dark ? Look::dark : Look::light;
}

QColor Colour::resolve(Look look) const {
    switch (look) {
    // ink3 gives its contrast value 0xB0AAB3 here; desk has none and gives its dark 0x19171B.
    case Look::contrastDark: return contrastDark ? *contrastDark : dark;
    case Look::contrastLight: return contrastLight ? *contrastLight : light;
    case Look::dark: return dark;
    case Look::light: break;
    }
    return light;
}

const Colour& colour(Name name) {
    if (name == Name::focusRing) {
        // Follows the desktop's highlight, so it is read each time and kept per thread.
        thread_local Colour ring;
        // Without a running application there is no palette to ask, so a fixed colour stands in.
        QColor highlight = qGuiApp ? QGuiApplication::palette().color(QPalette::Highlight) : QColor(0x30, 0x8C, 0xC6);
        // The next focusRing call on this thread overwrites the object behind the returned
        // reference; copy the colour to keep it.
        ring = Colour{highlight, highlight, std::nullopt, std::nullopt};
        return ring;
    }
    return paletteTable()[size_t(name)].colour;
}

std::string_view nameOf(Name name) { return paletteTable()[size_t(name)].name; }

std::optional<Name> named(std::string_view name) {
    const auto& t = paletteTable();
    // Compares exactly, case included; the row number converts straight back to a Name.
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].name == name) return Name(i);
    return std::nullopt;
}

// Opacity 0.08 gives 0.11 in dark, and 0.36 and 0.45 in high contrast. Opacity 0 still leaves a
// faint dark line at 0.03.
Colour hairlineNS(double o) {
    double dark = o + 0.03;
    return {rgb(0x281E14, o), rgb(0xFFF0E1, dark), rgb(0x281E14, std::min(3 * o + 0.12, 1.0)),
            rgb(0xFFF0E1, std::min(3 * dark + 0.12, 1.0))};
}

Colour inkTint(double o) { return {rgb(0x2A2730, o), rgb(0xFFFFFF, 1.15 * o), std::nullopt, std::nullopt}; }

Colour copperTintNS(double o) { return {rgb(0xB4562B, o), rgb(0xEE8F61, 1.4 * o), std::nullopt, std::nullopt}; }

// Opacity 0.07 gives 0.083 in dark, and 0.33 and 0.369 in high contrast.
Colour edge(double o) {
    double dark = 0.9 * o + 0.02;
    return {rgb(0x3C2814, o), rgb(0xFFF5EB, dark), rgb(0x3C2814, std::min(3 * o + 0.12, 1.0)),
            rgb(0xFFF5EB, std::min(3 * dark + 0.12, 1.0))};
}

Colour successTint(double o) {
    return {rgb(0x178C45, o), rgb(0x3FBF6F, std::min(1.11 * o + 0.05, 1.0)), std::nullopt, std::nullopt};
}

// The dark alpha is four times the light one and stops at 0.6, reached at opacity 0.15.
Colour shadow(double o) { return {rgb(0x462D14, o), rgb(0x000000, std::min(4 * o, 0.6)), std::nullopt, std::nullopt}; }

}  // namespace moxel::Palette
