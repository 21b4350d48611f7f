/*
 * Draws template badges as inline objects of a text document. format() packs what a badge shows
 * into character format properties; size() and paint() later read the same properties, so
 * measuring and drawing have to follow the same widths. Symbols come from a process-wide cache of
 * black masks that paint() tints with the words' colour. The selection travels as a dynamic
 * property of the document, which drawObject() reads to decide whether a badge is painted as
 * selected.
 */
#include "TemplateEditor/BadgeTextObject.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPoint>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextDocument>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "Design/GhostColors.h"
#include "Design/Palette.h"
#include "Kit/SymbolIcon.h"

namespace moxel {

namespace {

constexpr double height = 22;
constexpr double inset = 9;
constexpr double symbolSize = 12;
// The document's dynamic property holding the editor's selection (start, end).
constexpr const char* selectionProperty = "badgeSelection";

QFont wordsFont() {
    QFont font = GhostColors::pointsFont(QFont(), 13.5);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont asideFont() {
    QFont font = wordsFont();
    font.setWeight(QFont::Medium);
    return font;
}

QColor named(Palette::Name name, bool dark) { return Palette::colour(name).resolve(Palette::lookFor(dark, false)); }

// The space before the aside is measured in the aside's font because paint() draws it in that
// font; measuring it with the words would let the drawn text drift from the pill's width.
double labelWidth(const QString& words, const QString& aside) {
    double width = QFontMetricsF(wordsFont()).horizontalAdvance(words);
    if (!aside.isEmpty()) width += QFontMetricsF(asideFont()).horizontalAdvance(QLatin1Char(' ') + aside);
    return width;
}

double pillWidth(const QTextFormat& format) {
    auto words = format.stringProperty(BadgeTextObject::words);
    auto aside = format.stringProperty(BadgeTextObject::aside);
    double inner = 2 * inset;
    // A symbol keeps its 12 points even when no picture of it can be drawn.
    if (!format.stringProperty(BadgeTextObject::symbol).isEmpty())
        inner += symbolSize + ((words.isEmpty() && aside.isEmpty()) ? 0 : 5);
    // With a symbol and words 40.3 wide the sum is 18 + 12 + 5 + 40.3 = 75.3, so the pill is 76
    // wide. A symbol alone drops the gap of 5 and gives 30.
    return std::ceil(inner + labelWidth(words, aside));
}

// The symbols badges draw: each made once per name, point size, weight and pixel ratio, and
// kept for the process behind a lock, as a mask in the symbol's shape that drawing tints. A name
// the set lacks is not kept, so the next ask tries again.
struct BadgeSymbolImages {
    using Key = std::tuple<QString, double, int, double>;
    // Guards both the map and the count; symbolImagesMade() takes it from outside for the same
    // reason.
    std::mutex lock;
    std::map<Key, QImage> made;
    int count = 0;

    static BadgeSymbolImages& shared() {
        static BadgeSymbolImages symbols;
        return symbols;
    }

    std::optional<QImage> image(const QString& name, double points, int weight, double scale) {
        // Held through the drawing as well, so two threads asking for the same new symbol make it
        // once.
        std::lock_guard<std::mutex> hold(lock);
        const Key key{name, points, weight, scale};
        if (auto it = made.find(key); it != made.end()) return it->second;
        auto svg = SymbolIcon::svg(name);
        if (!svg) return std::nullopt;
        // Rounded up to whole pixels: 12 points at a ratio of 1.25 give 15, at 1.1 they give 14.
        const int side = int(std::ceil(points * scale));
        QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            QSvgRenderer renderer(SymbolIcon::tinted(*svg, Qt::black, weight));
            renderer.render(&painter, QRectF(0, 0, side, side));
        }
        // Set after the drawing, which works in raw pixels. With the ratio set earlier the painter
        // would scale the side-wide rectangle once more and most of the symbol would fall outside
        // the image.
        mask.setDevicePixelRatio(scale);
        ++count;
        made.emplace(key, mask);
        return mask;
    }
};

}  // namespace

std::optional<QImage> BadgeTextObject::symbolImage(const QString& name, double points, int weight, double scale) {
    // A ratio below 1 is raised to 1 and so shares the mask kept for ratio 1.
    return BadgeSymbolImages::shared().image(name, points, weight, std::max(1.0, scale));
}

int BadgeTextObject::symbolImagesMade() {
    auto& symbols = BadgeSymbolImages::shared();
    std::lock_guard<std::mutex> hold(symbols.lock);
    return symbols.count;
}

// The handler is a child of the document and goes with it. A layout that already has a handler for
// this object type keeps that one, so repeated calls add nothing.
void BadgeTextObject::install(QTextDocument* document) {
    auto layout = document->documentLayout();
    if (layout->handlerForObject(objectType)) return;
    layout->registerHandler(objectType, new BadgeTextObject(document));
}

// A missing symbol or aside is stored as an empty string, which is what pillWidth() and paint()
// test for. Anything new that those two need has to be written here as well, since the format is
// all they are given about the chip.
QTextCharFormat BadgeTextObject::format(const BadgeChip& chip, BadgeChip::Margins margins, bool isDark,
                                        const QString& spokenLabel) {
    QTextCharFormat f;
    f.setObjectType(objectType);
    // Centred on the line rather than standing on its baseline.
    f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    f.setProperty(words, QString::fromStdString(chip.words));
    f.setProperty(symbol, QString::fromStdString(chip.symbol.value_or("")));
    f.setProperty(style, static_cast<int>(chip.style));
    f.setProperty(aside, QString::fromStdString(chip.aside.value_or("")));
    f.setProperty(left, margins.left);
    f.setProperty(right, margins.right);
    f.setProperty(dark, isDark);
    f.setProperty(spoken, spokenLabel);
    f.setToolTip(spokenLabel);
    return f;
}

QSizeF BadgeTextObject::size(const QTextFormat& format) {
    // Margins of 2 and 3 around a pill 76 wide give 81 by 22.
    return {format.doubleProperty(left) + pillWidth(format) + format.doubleProperty(right), height};
}

QSizeF BadgeTextObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format) { return size(format); }

void BadgeTextObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                                  const QTextFormat& format) {
    paint(painter, rect, format, selectedAt(document, position));
}

// The ends may come in either order and are stored smaller first, because selectedAt() treats a
// range whose start is not below its end as empty.
void BadgeTextObject::setSelection(QTextDocument* document, int start, int end) {
    if (!document) return;
    document->setProperty(selectionProperty, QPoint(std::min(start, end), std::max(start, end)));
}

bool BadgeTextObject::selectedAt(const QTextDocument* document, int position) {
    if (!document) return false;
    const QVariant range = document->property(selectionProperty);
    if (!range.isValid()) return false;
    const QPoint r = range.toPoint();
    // The end is exclusive: a selection from 3 to 5 covers the badges at 3 and 4 but not the one
    // at 5.
    return r.x() < r.y() && position >= r.x() && position < r.y();
}

void BadgeTextObject::paint(QPainter* painter, const QRectF& rect, const QTextFormat& format, bool selected) {
    bool isDark = format.boolProperty(dark);
    auto chipStyle = static_cast<BadgeChip::Style>(format.intProperty(style));
    // The rectangle includes the margins that size() added, so they are taken off again to find
    // the pill. The width stops at zero when the margins are wider than the rectangle.
    QRectF pill(rect.left() + format.doubleProperty(left), rect.top(),
                std::max(0.0, rect.width() - format.doubleProperty(left) - format.doubleProperty(right)), height);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor text;
    if (selected) {
        // The accent fill of chosen things, its words in the colour drawn on that fill.
        text = named(Palette::Name::onFill, isDark);
        painter->setPen(Qt::NoPen);
        painter->setBrush(named(Palette::Name::copper, isDark));
        painter->drawRoundedRect(pill, 8, 8);
    } else switch (chipStyle) {
    case BadgeChip::Style::dashed: {
        text = named(Palette::Name::ink3, isDark);
        QPen pen(text, 1, Qt::CustomDashLine);
        pen.setDashPattern({3, 2.5});
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A pen one point wide straddles its path, so the path moves in by half a point to keep
        // the whole stroke inside the pill. The corner radius shrinks by the same half, from 8 to
        // 7.5.
        painter->drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        break;
    }
    case BadgeChip::Style::outlined:
        text = named(Palette::Name::ink2, isDark);
        painter->setPen(QPen(named(Palette::Name::copper, isDark), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        break;
    case BadgeChip::Style::plain:
        text = named(Palette::Name::copperText, isDark);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Palette::copperTintNS(0.11).resolve(Palette::lookFor(isDark, false)));
        painter->drawRoundedRect(pill, 8, 8);
        break;
    }
    double x = pill.left() + inset;
    auto symbolName = format.stringProperty(symbol);
    auto wordsText = format.stringProperty(words);
    auto asideText = format.stringProperty(aside);
    // Taken from the device being painted, so each pixel ratio gets a mask of its own and symbols
    // stay sharp.
    const double scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (auto mask = symbolName.isEmpty() ? std::nullopt : symbolImage(symbolName, symbolSize, 600, scale)) {
        // Only the symbol's shape takes the words' colour.
        QImage shape = mask->copy();
        {
            // The tint goes on the copy, leaving the cached mask black for other colours. The copy
            // carries the mask's pixel ratio, so a rectangle of 12 by 12 points covers all of it,
            // for instance 24 by 24 pixels at ratio 2.
            QPainter tint(&shape);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(0, 0, symbolSize, symbolSize), text);
        }
        painter->drawImage(QRectF(x, pill.center().y() - symbolSize / 2, symbolSize, symbolSize), shape);
        x += symbolSize + ((wordsText.isEmpty() && asideText.isEmpty()) ? 0 : 5);
    } else if (!symbolName.isEmpty()) {
        x += 5;  // no picture of the symbol: a gap stands in for it
    }
    QFontMetricsF metrics(wordsFont());
    // Centres the font's ascent and descent in the pill: with 13 and 4 the baseline lies (22 - 17)
    // / 2 + 13 = 15.5 below its top.
    double baseline = pill.top() + (height - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
    painter->setPen(text);
    painter->setFont(wordsFont());
    painter->drawText(QPointF(x, baseline), wordsText);
    if (!asideText.isEmpty()) {
        x += metrics.horizontalAdvance(wordsText);
        QColor lighter = text;
        // Multiplies the colour's own alpha instead of replacing it, so a text colour that is
        // already translucent stays in proportion.
        lighter.setAlphaF(text.alphaF() * 0.72);
        painter->setPen(lighter);
        painter->setFont(asideFont());
        painter->drawText(QPointF(x, baseline), QLatin1Char(' ') + asideText);
    }
    painter->restore();
}

}  // namespace moxel
