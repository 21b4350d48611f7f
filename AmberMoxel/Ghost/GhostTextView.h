#pragma once
// The application's own editor with an inline guess: a layer over a QML TextEdit (its
// `editor`) that draws the grey guess after the caret in the caret's font and baseline, the
// placeholder, the inline "tab" key cap and the copper caret, blinks that caret, and handles
// the keys that accept, dismiss, submit and cancel. The guess is never part of the text.
// Offsets are UTF-16 units, as QString counts them.
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Design/TabHintKey.h"
#include "Ghost/GhostTimer.h"

class QTextLayout;
class QVariantAnimation;

namespace moxel {

class GhostTextView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(QString guess READ guessText NOTIFY guessChanged)
    Q_PROPERTY(bool hasGuess READ hasGuess NOTIFY guessChanged)
    Q_PROPERTY(QColor guessColor READ guessColor WRITE setGuessColor NOTIFY lookChanged)
    Q_PROPERTY(double guessOpacity READ guessOpacity WRITE setGuessOpacity NOTIFY lookChanged)
    Q_PROPERTY(bool showsTabHint READ showsTabHint WRITE setShowsTabHint NOTIFY lookChanged)
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder NOTIFY lookChanged)
    Q_PROPERTY(bool isSingleLine READ isSingleLine WRITE setSingleLine NOTIFY lookChanged)
    Q_PROPERTY(bool cancelsBeforeGuess MEMBER cancelsBeforeGuess)
    Q_PROPERTY(bool keepsGuessOnce MEMBER keepsGuessOnce)
    Q_PROPERTY(double caretWidth READ caretWidth WRITE setCaretWidth NOTIFY lookChanged)
    Q_PROPERTY(bool caretOn READ caretOn NOTIFY caretChanged)
    Q_PROPERTY(bool blinking READ blinking NOTIFY caretChanged)
    Q_PROPERTY(bool tabKeyShown READ tabKeyShown NOTIFY tabKeyShownChanged)
    Q_PROPERTY(double tabKeyOpacity READ tabKeyOpacity NOTIFY tabKeyShownChanged)
    Q_PROPERTY(int ghostLines READ ghostLines NOTIFY guessChanged)
    Q_PROPERTY(double guessBottom READ guessBottom NOTIFY guessChanged)
    // Where the grey guess's first line is drawn, in the view's coordinates; empty while none is.
    // Told again each time the guess is set (changed or not) and when the editor is laid out anew.
    Q_PROPERTY(QRectF guessArea READ guessArea NOTIFY guessFrameReported)

public:
    struct InsertionPoint {
        double x = 0;         // the caret's x in this item's coordinates
        double guessX = 0;    // where a guess drawn here starts: after a typed blank, past the caret
        double baseline = 0;  // the caret line's baseline
        QFont font;           // the font the next typed character gets
        bool atEnd = false;   // the index asked for is at or past the end of the text
    };

    explicit GhostTextView(QQuickItem* parent = nullptr);
    ~GhostTextView() override;

    QQuickItem* editor() const { return editor_; }
    void setEditor(QQuickItem* editor);

    // Driven mode: shows, replaces or clears the guess (empty or none clears).
    void show(const std::optional<QString>& guess, std::optional<QColor> color = std::nullopt,
              double opacity = 1, std::optional<TabHintKey> hint = std::nullopt);
    Q_INVOKABLE void showGuess(const QString& guess) { show(guess); }
    // Types the shown guess at the caret; true when the text changed.
    Q_INVOKABLE bool acceptGuess();
    // False when no guess is shown; otherwise hides it until the next edit.
    Q_INVOKABLE bool dismissGuess();
    // Calls `then(true)` on the main thread once a frame of the window with the guess drawn in it
    // has gone to the screen, or `then(false)` when the guess is taken away before that (at once
    // when none is shown). A guess replaced by another before its frame waits for the new one.
    void whenGuessDrawn(std::function<void(bool drawn)> then);
    // The text of the guess the last paint drew (none: it drew none).
    std::optional<QString> paintedGuess() const;
    // Self-guessing mode: asks the guesser again now (after a new guesser or text).
    Q_INVOKABLE void refresh() { refreshGuess(); }

    std::optional<QString> guess() const { return guess_; }
    QString guessText() const { return guess_.value_or(QString()); }
    bool hasGuess() const { return guess_.has_value(); }

    // The caret geometry for a UTF-16 index; none while the editor is not laid out.
    std::optional<InsertionPoint> insertionPoint(int index) const;
    // Where the guess's first line lies.
    std::optional<QRectF> guessFrame() const;
    QRectF guessArea() const { return guessFrame().value_or(QRectF()); }
    // The drawn caret for an insertion point, pixel-aligned, never left of the bounds.
    QRectF caretRect(const InsertionPoint& p) const;
    // A guess may show: empty selection, no input-method text, editable, and only blanks
    // from the caret to the end of its line.
    bool canShowGuess() const;

    // Self-guessing mode: asked with the text before the caret after every edit, caret move
    // and focus change.
    std::function<std::optional<QString>(const QString&)> guesser;
    std::function<void()> onSubmit;
    std::function<bool()> onTab;
    std::function<void()> onCancel;
    std::function<bool(bool down)> onMove;
    std::function<void()> onAlternateSubmit;
    std::function<void(std::optional<QRectF>)> onGuessFrame;
    // The owner's say on a key command before the standard handling ("insertTab",
    // "cancelOperation", "insertNewline", ...); true: handled.
    std::function<bool(const QString& command)> doCommand;
    bool cancelsBeforeGuess = false;
    bool keepsGuessOnce = false;
    bool flattensLineBreaks = false;  // pasted line breaks become spaces (always in a single line)
    std::optional<double> lineBaseline;  // baseline offset of an empty line
    // Every line `height` high, its glyphs on a baseline `baseline` below the line's top: the
    // guess's wrapped lines keep that pitch, and it measures in whole lines (none: the font's).
    struct FixedLine {
        double height = 0;
        double baseline = 0;
        bool operator==(const FixedLine&) const = default;
    };
    std::optional<FixedLine> fixedLine;

    QColor guessColor() const { return guessColor_; }
    void setGuessColor(const QColor& c);
    double guessOpacity() const { return guessOpacity_; }
    void setGuessOpacity(double o);
    bool showsTabHint() const { return showsTabHint_; }
    void setShowsTabHint(bool on);
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& p);
    bool isSingleLine() const { return singleLine_; }
    void setSingleLine(bool on);
    double caretWidth() const { return caretWidth_; }
    void setCaretWidth(double w);
    int ghostLines() const { return ghostLines_; }
    // The bottom of the guess as drawn at the end of the text (0 without one): owners grow to it.
    double guessBottom() const;

    // Caret.
    bool caretOn() const { return caretOn_; }
    bool blinking() const { return blink_ && blink_->active(); }
    GhostTimer* blinkTimer() const { return blink_.get(); }
    bool caretShown(bool focused) const;
    // Resets the phase to on and starts the blink timer when the caret shows (none: ask focus).
    void restartBlink(std::optional<bool> focused = std::nullopt);
    // Reduce Motion: the caret stays on and no timer runs.
    void setReducesMotion(std::optional<bool> on);
    bool reducesMotion() const;
    // The blink period in milliseconds; none, zero or negative: 500 ms.
    void setBlinkPeriod(std::optional<double> milliseconds);
    Q_INVOKABLE void focusOrMotionChanged() { restartBlink(); }
    // The desktop's Reduce Motion changed: every editor restarts its caret (blinking again, or
    // steadily on), whether or not a key was pressed since. Main thread.
    static void reduceMotionChanged();

    // Key cap after the guess.
    bool tabKeyShown() const { return tabKeyShown_; }
    // The key cap's opacity as drawn: it fades in to the guess's opacity with the panel motion
    // (at once under Reduce Motion) and goes at once.
    double tabKeyOpacity() const { return tabKeyOpacity_; }
    std::optional<TabHintKey> tabKey() const { return tabKey_; }
    std::optional<QRectF> tabKeyFootprint() const;
    bool tabKeyFits(const QRectF& rect) const;
    bool hasTabHintRoom() const;
    Q_INVOKABLE bool showTabHint();
    Q_INVOKABLE void hideTabHint();
    QRectF tabKeyFrame() const { return tabKeyFrame_; }
    // The invisible room after a guess for a key cap: no-break spaces.
    static QString roomForKey(const TabHintKey& key, const QFont& font);
    // The face of the inline "tab" key cap after a line ending at (endX, baseline).
    static QRectF inlineTabFace(double endX, double baseline, const QFont& guessFont);

    // Where the screen's visible area lies in this item's coordinates: the one set here, else
    // the available area of the window's screen (none: unbounded, no window or no screen).
    void setScreenArea(std::optional<QRectF> area) { screenArea_ = area; }
    std::optional<QRectF> screenArea() const;
    // The part of the item the user sees (none: the whole item, clipped by its ancestors).
    QRectF visibleRect() const;

    // Line breaks (U+000A–U+000D, U+0085, U+2028, U+2029) each become one space.
    static QString flattenLineBreaks(const QString& text);
    static bool isLineBreak(QChar c);

    void paint(QPainter* painter) override;

    // The editor's state, read through its QML properties.
    QString text() const;
    int cursorPosition() const;
    int selectionStart() const;
    int selectionEnd() const;
    bool selectionEmpty() const { return selectionStart() == selectionEnd(); }
    bool editorFocused() const;

private slots:
    void editorTextChanged();
    void editorSelectionChanged();
    void editorFocusChanged();
    void editorLookChanged();

signals:
    void editorChanged();
    void guessChanged();
    // The guess's frame was reported: after every setting of the guess, and after a new layout of
    // the editor while a guess is shown (it may have moved without changing).
    void guessFrameReported();
    void lookChanged();
    void caretChanged();
    void tabKeyShownChanged();
    void submitted();
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    static std::vector<GhostTextView*>& liveViews();
    struct Line {
        int firstLine = 0, lastLine = 0;
        QPointF origin;
        double endX = 0, endBaseline = 0;
        bool endShown = true;
    };
    void setGuess(std::optional<QString> next);
    // The guess as assistive technology sees it: one static text where it is drawn.
    void updateGuessElement();
    void refreshGuess(std::optional<bool> focused = std::nullopt);
    std::optional<Line> layOutLine(const QString& text, const InsertionPoint& p, bool wraps,
                                   std::optional<int> words) const;
    bool drawGuess(QPainter* painter, const QString& guess, const InsertionPoint& p);
    void frameShown();
    void settleDrawn(bool drawn);
    void tick();
    void recheckTabKey();
    void watchWindow();
    bool handleKey(class QKeyEvent* event);
    bool insertsFlattened(QEvent* event);
    double containerWidth() const;
    double originX() const;
    QColor effectiveGuessColor() const;
    QFont editorFont() const;

    QPointer<QQuickItem> editor_;
    QPointer<QQuickItem> guessElement_;
    std::optional<QString> guess_;
    QColor guessColor_;
    double guessOpacity_ = 1;
    bool showsTabHint_ = false;
    std::optional<TabHintKey> tabKey_;
    bool tabKeyShown_ = false;
    double tabKeyOpacity_ = 0;
    QPointer<QVariantAnimation> tabKeyFade_;
    QRectF tabKeyFrame_;
    QString placeholder_;
    bool singleLine_ = false;
    bool dismissed_ = false;
    double caretWidth_ = 1.5;
    bool caretOn_ = true;
    std::unique_ptr<GhostTimer> blink_;
    std::optional<bool> reduceMotion_;
    std::optional<double> blinkPeriod_;
    std::optional<QRectF> screenArea_;
    mutable int ghostLines_ = 0;
    std::unique_ptr<QTextLayout> ghost_;
    mutable QString ghostText_;
    mutable QFont ghostFont_;
    QMetaObject::Connection windowWatch_;
    QList<QMetaObject::Connection> scrollWatch_;
    int lastSelStart_ = 0, lastSelEnd_ = 0;
    QString lastText_;
    bool flattening_ = false;
    // What paint drew, written on the render thread (while the main thread waits for it).
    mutable std::mutex paintedLock_;
    std::optional<QString> painted_;
    std::vector<std::function<void(bool)>> drawnWaits_;
    QMetaObject::Connection frameWatch_;
};

}  // namespace moxel
