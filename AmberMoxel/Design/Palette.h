#pragma once
// The application's one table of named colours. Each colour holds a light and a dark value and,
// for some, a further pair used when the desktop asks for high contrast; it is resolved for a
// `Palette::Look` when drawn, so no view tests the appearance itself. Six tint functions give a
// colour family at an opacity the caller picks (0 to 0.5), each with its own rule for the dark and
// high-contrast looks. Components are sRGB bytes (0xRRGGBB); alpha is 1 unless the table gives
// one. Everything here is immutable and may be used from any thread.
#include <QColor>
#include <array>
#include <optional>
#include <string_view>

namespace moxel::Palette {

// The four looks a colour resolves for.
enum class Look { light, dark, contrastLight, contrastDark };
Look lookFor(bool dark, bool highContrast);

// One dynamic colour: light, dark and the optional high-contrast pair (both or neither).
struct Colour {
    QColor light;
    QColor dark;
    std::optional<QColor> contrastLight;
    std::optional<QColor> contrastDark;
    // The contrast pair where there is one, else the light or dark value.
    QColor resolve(Look look) const;
    bool operator==(const Colour&) const = default;
};

// The fixed colours, in declaration order: name, light, light alpha, dark, dark alpha, and the
// high-contrast light and dark values (-1: none). `hairline`, `edge`, `tabTrack` and `focusRing`
// are made from tints or the desktop and are listed apart.
#define MOXEL_PALETTE_COLOURS(X)                                   \
    X(desk, 0xF6F2EA, 1, 0x19171B, 1, -1, -1)                      \
    X(deskDots, 0x5A4632, 0.10, 0xFFF0E1, 0.05, -1, -1)            \
    X(deskGlow, 0xEE8F61, 0.20, 0xEE8F61, 0.10, -1, -1)            \
    X(deskSand, 0xD6C4A0, 0.32, 0x6E5A3C, 0.14, -1, -1)            \
    X(paper, 0xFFFFFF, 1, 0x242126, 1, -1, -1)                     \
    X(paper2, 0xFAF8F4, 1, 0x2A272D, 1, -1, -1)                    \
    X(pageBehind, 0xFBF9F5, 1, 0x201D23, 1, -1, -1)                \
    X(raised, 0xFFFFFF, 0.985, 0x2E2A32, 0.985, -1, -1)            \
    X(raisedSolid, 0xFFFFFF, 1, 0x2E2A32, 1, -1, -1)               \
    X(control, 0xFFFFFF, 1, 0x2C2930, 1, -1, -1)                   \
    X(key, 0xFFFFFF, 1, 0x332F37, 1, -1, -1)                       \
    X(sidebar, 0xFFFDF9, 0.62, 0x2C2830, 0.62, -1, -1)             \
    X(sidebarSolid, 0xFCF9F3, 1, 0x252128, 1, -1, -1)              \
    X(ink, 0x2A2730, 1, 0xF3EEE6, 1, -1, -1)                       \
    X(inkBody, 0x3A3640, 1, 0xDDD7CF, 1, -1, -1)                   \
    X(inkNote, 0x4A4550, 1, 0xCFC9C1, 1, -1, -1)                   \
    X(ink2, 0x5F5A63, 1, 0xB5AFB8, 1, -1, -1)                      \
    X(ink3, 0x77727B, 1, 0x9A949D, 1, 0x625D66, 0xB0AAB3)          \
    X(rowSymbol, 0x9A8F86, 1, 0x8C837B, 1, -1, -1)                 \
    X(ink4, 0x8A858E, 1, 0x8F8992, 1, 0x6B666F, 0xA7A1AA)          \
    X(ghost, 0xA3A2A6, 1, 0x6C6770, 1, 0x6F6A73, 0x9A949D)         \
    X(onFill, 0xFFFFFF, 1, 0x1B181E, 1, -1, -1)                    \
    X(moxelShadow, 0x462D14, 0.26, 0x000000, 0.50, -1, -1)         \
    X(copper, 0xB4562B, 1, 0xEE8F61, 1, 0xAC5028, 0xEE8F61)        \
    X(copperText, 0x8A3D1C, 1, 0xF4A37C, 1, -1, -1)                \
    X(triggerFill, 0x211E24, 1, 0x3A3540, 1, -1, -1)               \
    X(triggerEdge, 0xFFFFFF, 0, 0xFFFFFF, 0.09, -1, -1)            \
    X(triggerText, 0xF7F3EC, 1, 0xF7F3EC, 1, -1, -1)               \
    X(triggerPrefix, 0xFF8A55, 1, 0xFF9B6A, 1, -1, -1)             \
    X(inkButton, 0x2A2730, 1, 0x3A3640, 1, -1, -1)                 \
    X(onInkButton, 0xFFFFFF, 1, 0xF3EEE6, 1, -1, -1)               \
    X(inkButtonEdge, 0xFFFFFF, 0, 0xFFFFFF, 0.10, -1, -1)          \
    X(editRing, 0xB4562B, 0.28, 0xEE8F61, 0.35, -1, -1)            \
    X(editHalo, 0xB4562B, 0.08, 0xEE8F61, 0.10, -1, -1)            \
    X(tabOn, 0xFFFFFF, 1, 0x3A3640, 1, -1, -1)                     \
    X(tabOnShadow, 0x2A2730, 0.14, 0x000000, 0.45, -1, -1)         \
    X(tabOnEdge, 0x2A2730, 0.08, 0xFFFFFF, 0.08, -1, -1)           \
    X(on, 0x0A7AFF, 1, 0x0A84FF, 1, -1, -1)                        \
    X(success, 0x178C45, 1, 0x6FD395, 1, -1, -1)                   \
    X(successDot, 0x178C45, 1, 0x3FBF6F, 1, -1, -1)                \
    X(successText, 0x16733D, 1, 0x7FDCA0, 1, -1, -1)               \
    X(warning, 0xC28500, 1, 0xFFCC4D, 1, -1, -1)                   \
    X(warningText, 0x8A5A00, 1, 0xFFCC4D, 1, -1, -1)               \
    X(danger, 0xC0392B, 1, 0xFF7A6B, 1, -1, -1)                    \
    X(markPunctuation, 0xFF8D28, 1, 0xFF9230, 1, -1, -1)           \
    X(markRepetition, 0xCB30E0, 1, 0xDB34F2, 1, -1, -1)            \
    X(markPassive, 0x0088FF, 1, 0x0091FF, 1, -1, -1)               \
    X(markCliche, 0xFF2D55, 1, 0xFF375F, 1, -1, -1)                \
    X(markInclusive, 0x00C3D0, 1, 0x00D2E0, 1, -1, -1)             \
    X(markCustom, 0x6155F5, 1, 0x6D7CFF, 1, -1, -1)

enum class Name {
#define MOXEL_PALETTE_NAME(name, ...) name,
    MOXEL_PALETTE_COLOURS(MOXEL_PALETTE_NAME)
#undef MOXEL_PALETTE_NAME
        hairline,  // hairlineNS at 0.08
    edge,          // edge at 0.07
    tabTrack,      // inkTint at 0.065
    focusRing,     // the desktop's highlight colour
};
inline constexpr int nameCount = int(Name::focusRing) + 1;

// The colour of a name, made once; `focusRing` follows the application palette's highlight.
const Colour& colour(Name name);
// The name as the views spell it ("ink3"), and back.
std::string_view nameOf(Name name);
std::optional<Name> named(std::string_view name);

// The tints, by opacity. Alphas above 1 are kept at 1.
Colour hairlineNS(double o);
Colour inkTint(double o);
Colour copperTintNS(double o);
Colour edge(double o);
Colour successTint(double o);
Colour shadow(double o);

// Drawing code that knows only light or dark.
inline QColor ink(bool dark = false) { return colour(Name::ink).resolve(lookFor(dark, false)); }
inline QColor ghost(bool dark = false) { return colour(Name::ghost).resolve(lookFor(dark, false)); }
inline QColor paper(bool dark = false) { return colour(Name::paper).resolve(lookFor(dark, false)); }
inline QColor key(bool dark = false) { return colour(Name::key).resolve(lookFor(dark, false)); }
inline QColor edge(double opacity, bool dark) { return edge(opacity).resolve(lookFor(dark, false)); }
inline QColor hairline(double opacity, bool dark = false) { return hairlineNS(opacity).resolve(lookFor(dark, false)); }

}  // namespace moxel::Palette
