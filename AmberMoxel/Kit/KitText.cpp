/*
 * Gives the views text, font and measuring helpers that are written in C++ elsewhere. Most methods
 * convert the QML value, call one helper and convert the answer back; the arithmetic done here is
 * the line and inset geometry and the spoken form of a shortcut. Nothing is stored between calls.
 * Numbers that stand for an enum are clamped before the cast, and a missing answer becomes
 * something QML can test: an empty string, NaN or a `valid` flag.
 */
#include "Kit/KitText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <cmath>
#include <limits>

#include "Design/KeyCombo.h"
#include "Ghost/GhostPalette.h"
#include "Keys/AcceptKey.h"
#include "Kit/BrandFonts.h"
#include "Kit/CardKeyboard.h"
#include "Kit/DownloadFigures.h"
#include "Kit/Links.h"
#include "Kit/Optical.h"
#include "Kit/SettingsSummary.h"
#include "Kit/SymbolIcon.h"
#include "Text/KeyGlyph.h"

namespace moxel {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }
// A number outside the sections gives the first or the last one instead of an invalid enum value.
SettingsSection sectionOf(int section) { return SettingsSection(std::clamp(section, 0, settingsSectionCount - 1)); }
}  // namespace

QString KitText::display(const QString& key) const { return q(KeyCap::display(s(key))); }
QString KitText::keyWords(const QString& label, bool spoken) const { return q(KeyCombo::words(s(label), spoken)); }

QStringList KitText::caps(const QString& label) const {
    QStringList out;
    for (const std::string& cap : KeyCombo::caps(s(label))) out << q(cap);
    return out;
}

QString KitText::spoken(const QString& label, const QString& joiner) const { return q(KeyCombo::spoken(s(label), s(joiner))); }
// The combination is first brought into its shown form and only then made plain; glyphParts starts
// from the same shown form.
QString KitText::plain(const QString& text) const { return q(KeyGlyph::plain(KeyCombo::shown(s(text)))); }
QString KitText::globe() const { return q(std::string(KeyGlyph::globe)); }

QVariantList KitText::glyphParts(const QString& text) const {
    QVariantList out;
    for (const KeyGlyphPart& part : keyGlyphParts(KeyCombo::shown(s(text))))
        out << QVariantMap{{QStringLiteral("globe"), part.globe}, {QStringLiteral("text"), q(part.text)}};
    return out;
}

// Empty parts add no space: the prefix ";" with the name "mail" gives "Shortcut semicolon mail",
// and with both empty just "Shortcut" remains.
QString KitText::triggerSpoken(const QString& prefix, const QString& name) const {
    QString words = QStringLiteral("Shortcut");
    if (const QString said = prefixSpoken(prefix); !said.isEmpty()) words += QLatin1Char(' ') + said;
    if (!name.isEmpty()) words += QLatin1Char(' ') + name;
    return words;
}

QString KitText::prefixSpoken(const QString& prefix) const {
    QStringList words;
    // Whole characters: a surrogate pair stays one word.
    for (qsizetype i = 0; i < prefix.size();) {
        // The bound check keeps a high surrogate at the very end a single unit, so `i` never
        // passes the end. ";/a" becomes "semicolon slash a".
        qsizetype n = prefix.at(i).isHighSurrogate() && i + 1 < prefix.size() ? 2 : 1;
        QString c = prefix.mid(i, n);
        i += n;
        if (c == u";") words << QStringLiteral("semicolon");
        else if (c == u":") words << QStringLiteral("colon");
        else if (c == u",") words << QStringLiteral("comma");
        else if (c == u"/") words << QStringLiteral("slash");
        else words << c;
    }
    return words.join(QLatin1Char(' '));
}

// The space above and below one line of text in a block of the given size, with `heights` and
// `fonts` read by the same index. If the font's line rounds up to 15, size 1 gives (22 - 15) / 2 =
// 3.5; a line taller than the block gives 0.
double KitText::blockInset(int size) const {
    static const double heights[] = {17, 22, 28};
    static const double fonts[] = {10.5, 12, 13.5};
    int i = std::clamp(size, 0, 2);
    // The weight must be the one the text is drawn in, or the measured line may differ from the
    // drawn one.
    QFontMetricsF metrics(monoFont(fonts[i], 600));
    double line = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    return std::max(0.0, (heights[i] - line) / 2);
}

QFont KitText::systemFont(double size, int weight) const {
    QFont f = GhostColors::pointsFont(QFont(), size);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont KitText::monoFont(double size, int weight) const {
    QFont f = GhostColors::pointsFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), size);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont KitText::serif(double size, int weight, bool italic) const { return BrandFonts::font(size, weight, italic); }

QFont KitText::tracked(const QFont& font, double points) const {
    QFont f = font;
    // An absolute amount added after each character, not a percentage; the caller's font is left
    // as it was.
    f.setLetterSpacing(QFont::AbsoluteSpacing, points);
    return f;
}

// Centres ascent plus descent in the line box and returns the baseline's distance from its top:
// height 20 with ascent 11 and descent 3 gives 3 + 11 = 14. Leading is left out here, though
// defaultLineHeight includes it.
double KitText::lineBoxBaseline(double height, const QFont& font) const {
    QFontMetricsF m(font);
    return (height - (m.ascent() + m.descent())) * 0.5 + m.ascent();
}

double KitText::defaultLineHeight(const QFont& font) const { return QFontMetricsF(font).lineSpacing(); }

// What a wanted line height adds to the font's own: 20 over a natural 16 gives 4. A smaller wanted
// height gives 0, never a negative gap.
double KitText::paragraphSpacing(double lineHeight, const QFont& font) const {
    return std::max(0.0, lineHeight - defaultLineHeight(font));
}

double KitText::opticalShift(int aim, double value, double fontSize, double height, double first, double last) const {
    return Optical::shift(Optical::Aim(std::clamp(aim, 0, 2)), value, fontSize, height, first, last);
}

double KitText::xHalf(const QFont& font) const { return Optical::xHalf(font); }
bool KitText::isSymbols(const QString& text) const { return Optical::isSymbols(text); }
double KitText::opticalLine() const { return Optical::line(); }

double KitText::inkCentre(const QString& text, const QFont& font) const {
    // NaN stands for no ink centre, since 0 could be a real answer; a view must test with isNaN,
    // as NaN equals nothing.
    return Optical::inkCentre(text, font).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Without figures the map holds `valid` alone, so a view has to check it before reading the other
// keys, which would be undefined.
QVariantMap KitText::download(double progress, double bytes) const {
    auto f = DownloadFigures::make(progress, bytes);
    if (!f) return {{QStringLiteral("valid"), false}};
    // The byte counts go out as doubles, the number type of scripts, which is exact up to 2^53.
    return {{QStringLiteral("valid"), true},
            {QStringLiteral("fraction"), f->fraction},
            {QStringLiteral("received"), double(f->received)},
            {QStringLiteral("total"), double(f->total)},
            {QStringLiteral("percent"), f->percent},
            {QStringLiteral("percentText"), f->percentText()},
            {QStringLiteral("receivedText"), DownloadFigures::byteText(f->received)},
            {QStringLiteral("totalText"), DownloadFigures::byteText(f->total)}};
}

QString KitText::byteText(double bytes) const {
    // Converting NaN or an infinity to an integer is undefined, so they are turned away before the
    // cast and give an empty string, as a negative count does.
    if (!std::isfinite(bytes) || bytes < 0) return {};
    return DownloadFigures::byteText(int64_t(bytes));
}

bool KitText::openLink(const QUrl& url) const { return Links::open(url); }
bool KitText::linkAllowed(const QUrl& url) const { return Links::allowed(url); }

double KitText::symbolFit(const QString& symbol, double side) const { return SymbolIcon::fit(symbol, side); }
// A symbol counts as known when a drawing is found for it.
bool KitText::symbolKnown(const QString& symbol) const { return SymbolIcon::svg(symbol).has_value(); }
// The qualifier is needed: the bare name would find this method first and call itself without end.
int KitText::cardColumns(double width) const { return moxel::cardColumns(width); }

QString KitText::sectionTitle(int section) const { return q(SettingsSections::title(sectionOf(section))); }
QString KitText::sectionSymbol(int section) const { return q(SettingsSections::symbol(sectionOf(section))); }
QString KitText::cardTitle(int section) const { return q(SettingsSections::cardTitle(sectionOf(section))); }

}  // namespace moxel
