#pragma once
// Optical centring of one-line labels: the glyph heights that matter ("x", "h"), whether a label
// is made of symbols, the ink centre of a string, and the vertical shift that puts a label's
// optical centre, not its box's, on the middle. Heights are above the baseline, in the font's
// pixels (points here). Pure measurement; main thread (fonts).
#include <QFont>
#include <QString>
#include <optional>

namespace moxel::Optical {

// The glyph's top above the baseline; nothing without a glyph or when it does not rise above it.
std::optional<double> height(QChar character, const QFont& font);
// Half the height of "h" less half the height of "x", on the 13-point system font; made once.
double line();
// Whitespace dropped: not empty, and every character a symbol (math, currency, modifier, other).
bool isSymbols(const QString& text);
// The middle of the string's ink above the baseline; nothing for ink of no height.
std::optional<double> inkCentre(const QString& text, const QFont& font);
// Half the height of "x", or half the x-height without one.
double xHalf(const QFont& font);

enum class Aim { line, ink, stay };
// How far to move a label of height `height` whose first and last baselines are `first` and
// `last` (from its top) so that `value` above the last baseline (plus `line()` for `Aim::line`)
// lies on its middle; 0 for text of more than one line or `Aim::stay`.
double shift(Aim aim, double value, double fontSize, double height, double first, double last);

}  // namespace moxel::Optical
