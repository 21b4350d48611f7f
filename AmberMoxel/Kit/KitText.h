#pragma once
// The kit's text rules and measurements for the views (the QML singleton `Kit`): key names and
// shortcut words, the Globe glyph's pieces, the trigger chip's spoken label and block inset,
// fonts at point sizes (points are device-independent pixels here), line boxes and fixed line
// heights, optical centring, the download figures, link opening, symbol fits, and the settings
// sections' titles and symbols. Constant answers for their arguments; main thread.
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace moxel {

class KitText final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Keys.
    Q_INVOKABLE QString display(const QString& key) const;
    // A key label in the words its caps show ("⌃F" → "Ctrl+F", "⇥" → "Tab"); `spoken` gives
    // the name a screen reader reads, the same words with arrows named.
    Q_INVOKABLE QString keyWords(const QString& label, bool spoken = false) const;
    Q_INVOKABLE QStringList caps(const QString& label) const;
    Q_INVOKABLE QString spoken(const QString& label, const QString& joiner) const;
    Q_INVOKABLE QString plain(const QString& text) const;          // the Globe glyph as "the Globe key"
    Q_INVOKABLE QVariantList glyphParts(const QString& text) const;  // [{globe: bool, text: string}]
    Q_INVOKABLE QString globe() const;

    // Triggers: `size` 0 inline, 1 regular, 2 large.
    Q_INVOKABLE QString triggerSpoken(const QString& prefix, const QString& name) const;
    // A trigger prefix in words ("semicolon", "slash colon"), as the chip's label says it.
    Q_INVOKABLE QString prefixSpoken(const QString& prefix) const;
    Q_INVOKABLE double blockInset(int size) const;

    // Fonts: `weight` on QFont's scale.
    Q_INVOKABLE QFont systemFont(double size, int weight = 400) const;
    Q_INVOKABLE QFont monoFont(double size, int weight = 400) const;
    Q_INVOKABLE QFont serif(double size, int weight = 400, bool italic = false) const;
    Q_INVOKABLE QFont tracked(const QFont& font, double points) const;
    // The first baseline of a one-line box of `height` with the font's ascent-to-descent centred.
    Q_INVOKABLE double lineBoxBaseline(double height, const QFont& font) const;
    // The spacing added to the font's own line height to reach `lineHeight` (never below 0).
    Q_INVOKABLE double paragraphSpacing(double lineHeight, const QFont& font) const;
    Q_INVOKABLE double defaultLineHeight(const QFont& font) const;

    // Optical centring: `aim` 0 line, 1 ink, 2 stay; `value` is a height above the baseline.
    Q_INVOKABLE double opticalShift(int aim, double value, double fontSize, double height, double first, double last) const;
    Q_INVOKABLE double xHalf(const QFont& font) const;
    Q_INVOKABLE bool isSymbols(const QString& text) const;
    // The ink centre above the baseline; NaN when there is no ink.
    Q_INVOKABLE double inkCentre(const QString& text, const QFont& font) const;
    Q_INVOKABLE double opticalLine() const;

    // Download figures: {valid, fraction, received, total, percent, percentText, receivedText,
    // totalText}; `valid` false (and nothing else) for a progress or size that is not a number.
    Q_INVOKABLE QVariantMap download(double progress, double bytes) const;
    Q_INVOKABLE QString byteText(double bytes) const;

    // Links: http, https and mailto only.
    Q_INVOKABLE bool openLink(const QUrl& url) const;
    Q_INVOKABLE bool linkAllowed(const QUrl& url) const;

    Q_INVOKABLE double symbolFit(const QString& symbol, double side) const;
    Q_INVOKABLE bool symbolKnown(const QString& symbol) const;
    Q_INVOKABLE int cardColumns(double width) const;

    Q_INVOKABLE QString sectionTitle(int section) const;
    Q_INVOKABLE QString sectionSymbol(int section) const;
    Q_INVOKABLE QString cardTitle(int section) const;
};

}  // namespace moxel
