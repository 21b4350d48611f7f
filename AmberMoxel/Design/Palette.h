#pragma once
// Named colours of the design kit that the caret surfaces use.
#include <QColor>

namespace moxel::Palette {

// The border of raised surfaces at an opacity.
inline QColor edge(double opacity, bool dark = false) {
    return dark ? QColor::fromRgbF(1, 1, 1, float(opacity * 1.4)) : QColor::fromRgbF(0, 0, 0, float(opacity));
}
// The grey of guesses.
inline QColor ghost(bool dark = false) { return dark ? QColor::fromRgbF(0.62f, 0.62f, 0.62f) : QColor::fromRgbF(0.55f, 0.55f, 0.55f); }
// Surfaces of cards.
inline QColor paper(bool dark = false) { return dark ? QColor(0x2a, 0x27, 0x24) : QColor(0xfb, 0xf8, 0xf3); }
inline QColor ink(bool dark = false) { return dark ? QColor(0xf2, 0xee, 0xe8) : QColor(0x1f, 0x1c, 0x19); }
inline QColor key(bool dark = false) { return dark ? QColor(0x3a, 0x36, 0x32) : QColor(0xff, 0xff, 0xff); }
inline QColor hairline(double opacity, bool dark = false) { return edge(opacity, dark); }

}  // namespace moxel::Palette
