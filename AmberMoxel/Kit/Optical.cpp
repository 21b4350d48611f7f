/*
 * Measures glyphs with QFontMetricsF, whose y axis runs down from the baseline, so tops are
 * negated to give heights. shift() turns such a height into a move, positive downwards.
 */
#include "Kit/Optical.h"

#include <QFontMetricsF>

#include "Ghost/GhostPalette.h"

namespace moxel::Optical {

std::optional<double> height(QChar character, const QFont& font) {
    QFontMetricsF metrics(font);
    if (!metrics.inFontUcs4(character.unicode())) return std::nullopt;
    QRectF bounds = metrics.tightBoundingRect(QString(character));
    double top = -bounds.top();
    if (top > 0) return top;
    return std::nullopt;
}

double line() {
    static const double value = [] {
        QFont system = GhostColors::pointsFont(QFont(), 13);
        QFontMetricsF metrics(system);
        double h = height(QChar('h'), system).value_or(0.75 * metrics.ascent());
        double x = height(QChar('x'), system).value_or(metrics.xHeight());
        return h / 2 - x / 2;
    }();
    return value;
}

bool isSymbols(const QString& text) {
    bool any = false;
    // Whole code points are tested, since a symbol beyond the 16-bit range would otherwise arrive
    // as two surrogates, neither of them in a symbol category.
    for (char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c)) continue;
        any = true;
        switch (QChar::category(c)) {
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other: break;
        default: return false;
        }
    }
    return any;
}

std::optional<double> inkCentre(const QString& text, const QFont& font) {
    QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    if (ink.isNull() || ink.height() <= 0) return std::nullopt;
    // Ink from -9 to 1 has its centre 4 above the baseline.
    return -(ink.top() + ink.bottom()) / 2;
}

double xHalf(const QFont& font) { return height(QChar('x'), font).value_or(QFontMetricsF(font).xHeight()) / 2; }

double shift(Aim aim, double value, double fontSize, double height, double first, double last) {
    // At size 13, baselines 9.1 or more apart count as several lines.
    if (last - first >= 0.7 * fontSize) return 0;
    switch (aim) {
    case Aim::line: return height / 2 + line() + value - last;
    // With height 20, value 3 and last 14 this is -1: the baseline rises to 13 and the point 3
    // above it lands on 10.
    case Aim::ink: return height / 2 + value - last;
    case Aim::stay: break;
    }
    return 0;
}

}  // namespace moxel::Optical
