/*
 * Draws a guessed continuation of the text after the caret of a QML editor, with the placeholder,
 * the caret and a key cap, and takes the editor's keys first. Edits, caret moves and focus changes
 * arrive as signals; they ask the guesser again or drop the guess, and setGuess passes the result
 * on to the owner and the accessible element. Places are worked out from the editor's own caret
 * rectangle at each use. What paint drew is kept under a lock, and frameShown compares it with the
 * current guess before it answers those waiting to see it drawn.
 */
#include "Ghost/GhostTextView.h"

#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QScreen>
#include <QStyleHints>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Design/Motion.h"
#include "Ghost/GhostPalette.h"

namespace moxel {

namespace {

// The one view of the process that shows a guess.
QPointer<GhostTextView>& showing() {
    // A QPointer turns null by itself when its view is destroyed, so a stale view is not called.
    static QPointer<GhostTextView> view;
    return view;
}

// The line width for single-line layout: text runs on past the view's edge instead of breaking
// there.
constexpr double kHuge = 1e7;

// The editor is held as a plain QQuickItem, so its text properties are read by name. Without an
// editor the answer is an invalid QVariant, which toInt, toBool and toString turn into 0, false
// and an empty string.
QVariant editorProperty(const QQuickItem* editor, const char* name) {
    return editor ? editor->property(name) : QVariant();
}

// QChar counts line breaks as spaces too. They are taken out here because canShowGuess skips
// blanks but ends its scan at a break.
bool isBlank(QChar c) { return c.isSpace() && !GhostTextView::isLineBreak(c); }

}  // namespace

GhostTextView::GhostTextView(QQuickItem* parent)
    : QQuickPaintedItem(parent), guessColor_(Palette::ghost()), ghost_(std::make_unique<QTextLayout>()) {
    setAntialiasing(true);
    // The desktop's blink pace, followed as it changes.
    if (auto* hints = QGuiApplication::styleHints())
        connect(hints, &QStyleHints::cursorFlashTimeChanged, this, &GhostTextView::focusOrMotionChanged);
    // Listed so that reduceMotionChanged can reach the view; the destructor takes it out again.
    liveViews().push_back(this);
}

GhostTextView::~GhostTextView() {
    // Cleared by hand, as the QPointer would turn null only later, in the QObject destructor.
    if (showing() == this) showing() = nullptr;
    disconnect(frameWatch_);
    auto& views = liveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

std::vector<GhostTextView*>& GhostTextView::liveViews() {
    static std::vector<GhostTextView*> views;
    return views;
}

void GhostTextView::reduceMotionChanged() {
    // A copy: a restart may make or drop views (a binding to the caret's state).
    const std::vector<GhostTextView*> views = liveViews();
    for (GhostTextView* view : views) {
        // An earlier turn of this loop may have destroyed a view that is still in the copy, so
        // each pointer is looked up in the live list before it is used.
        const auto& now = liveViews();
        if (std::find(now.begin(), now.end(), view) != now.end()) view->focusOrMotionChanged();
    }
}

// Counts 0x0A to 0x0D (line feed, vertical tab, form feed, carriage return), next line, and the
// Unicode line and paragraph separators.
bool GhostTextView::isLineBreak(QChar c) {
    ushort u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Puts one space for each break character, so the length stays the same and callers can place the
// caret by the size of the result. A carriage return with a line feed becomes two spaces.
QString GhostTextView::flattenLineBreaks(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (isLineBreak(c)) c = QLatin1Char(' ');
    return out;
}

// ---- the editor ---------------------------------------------------------------------------

void GhostTextView::setEditor(QQuickItem* editor) {
    // Setting the same editor again must not connect its signals a second time.
    if (editor == editor_) return;
    if (editor_) {
        editor_->removeEventFilter(this);
        disconnect(editor_, nullptr, this, nullptr);
    }
    editor_ = editor;
    if (editor_) {
        // Through this filter the editor's key presses reach handleKey before the editor itself
        // sees them.
        editor_->installEventFilter(this);
        // Connected by name, as QQuickItem declares no such signals; the text in SIGNAL must match
        // the editor's own signature, parameters included.
        connect(editor_, SIGNAL(textChanged()), this, SLOT(editorTextChanged()));
        connect(editor_, SIGNAL(cursorPositionChanged()), this, SLOT(editorSelectionChanged()));
        connect(editor_, SIGNAL(selectionStartChanged()), this, SLOT(editorSelectionChanged()));
        connect(editor_, SIGNAL(selectionEndChanged()), this, SLOT(editorSelectionChanged()));
        connect(editor_, SIGNAL(activeFocusChanged(bool)), this, SLOT(editorFocusChanged()));
        connect(editor_, SIGNAL(widthChanged()), this, SLOT(editorLookChanged()));
        connect(editor_, SIGNAL(heightChanged()), this, SLOT(editorLookChanged()));
        connect(editor_, SIGNAL(fontChanged(QFont)), this, SLOT(editorLookChanged()));
        connect(editor_, SIGNAL(preeditTextChanged()), this, SLOT(editorLookChanged()));
        // The starting state for the comparisons in editorTextChanged and editorSelectionChanged,
        // so that a signal without a real change is ignored from the start.
        lastText_ = text();
        lastSelStart_ = selectionStart();
        lastSelEnd_ = selectionEnd();
    }
    emit editorChanged();
    restartBlink();
}

QString GhostTextView::text() const { return editorProperty(editor_, "text").toString(); }
int GhostTextView::cursorPosition() const { return editorProperty(editor_, "cursorPosition").toInt(); }
int GhostTextView::selectionStart() const { return editorProperty(editor_, "selectionStart").toInt(); }
int GhostTextView::selectionEnd() const { return editorProperty(editor_, "selectionEnd").toInt(); }
bool GhostTextView::editorFocused() const { return editor_ && editor_->hasActiveFocus(); }

QFont GhostTextView::editorFont() const {
    QVariant f = editorProperty(editor_, "font");
    return f.isValid() ? f.value<QFont>() : QFont();
}

// The left edge of the editor's text in this view's coordinates, where the later lines of a
// wrapped guess begin.
double GhostTextView::originX() const {
    if (!editor_) return 0;
    return mapFromItem(editor_, QPointF(editorProperty(editor_, "leftPadding").toDouble(), 0)).x();
}

// The width the editor's text wraps in: an editor 300 wide with paddings of 8 on both sides leaves
// 284. Without an editor it is this view's own width.
double GhostTextView::containerWidth() const {
    if (!editor_) return width();
    return editor_->width() - editorProperty(editor_, "leftPadding").toDouble() -
           editorProperty(editor_, "rightPadding").toDouble();
}

void GhostTextView::editorTextChanged() {
    QString now = text();
    // A signal that leaves the text as it was must neither lift a dismissal nor drop the owner's
    // guess.
    if (now == lastText_) return;
    lastText_ = now;
    // An edit lifts the dismissal; editorSelectionChanged leaves it alone, so a dismissed guess
    // does not come back just because the caret moved.
    dismissed_ = false;
    if (guesser) {
        refreshGuess();
    } else if (keepsGuessOnce) {
        // Without a guesser an edit drops the guess the owner set. The flag spares it for one edit
        // and is spent by it.
        keepsGuessOnce = false;
    } else {
        setGuess(std::nullopt);
    }
    restartBlink();
    update();
    updateGuessElement();
}

void GhostTextView::editorSelectionChanged() {
    int start = selectionStart(), end = selectionEnd();
    // The caret signal and both selection signals arrive here, so one move can call this several
    // times; calls that find start and end unchanged stop here.
    if (start == lastSelStart_ && end == lastSelEnd_) return;
    lastSelStart_ = start;
    lastSelEnd_ = end;
    // A guesser is asked again for the new position. A guess set by the owner stays as long as it
    // can be shown where the caret now stands.
    if (guesser) {
        refreshGuess();
    } else if (guess_ && !canShowGuess()) {
        setGuess(std::nullopt);
    }
    restartBlink();
    update();
    updateGuessElement();
}

void GhostTextView::editorFocusChanged() {
    if (editorFocused()) {
        // The state just tested is handed on, so that the guess and the blink act on the same
        // answer.
        refreshGuess(true);
        restartBlink(true);
    } else {
        setGuess(std::nullopt);
        restartBlink(false);
    }
}

// Runs for size and font changes, for an input method's unfinished text, and when an enclosing
// flickable scrolls. During a composition guess_ is kept but guessFrame answers nothing, so the
// owner hears that no guess is in sight.
void GhostTextView::editorLookChanged() {
    recheckTabKey();
    update();
    if (guess_) {
        // A new width or font lays the text out anew, and the guess with it.
        if (onGuessFrame) onGuessFrame(guessFrame());
        emit guessFrameReported();
        updateGuessElement();
    }
}

// ---- the guess ----------------------------------------------------------------------------

bool GhostTextView::canShowGuess() const {
    // A guess needs an empty selection, no composition under way, an editor that can be written
    // in, and nothing but blanks between the caret and the end of its line.
    if (!editor_) return false;
    if (!selectionEmpty()) return false;
    if (!editorProperty(editor_, "preeditText").toString().isEmpty()) return false;
    if (editorProperty(editor_, "readOnly").toBool()) return false;
    QString t = text();
    // With two spaces and then a break after the caret, the spaces are passed over and the break
    // ends the scan: the guess may show. With a space and then a letter, the letter refuses it.
    for (int i = std::max(0, cursorPosition()); i < t.size(); ++i) {
        if (isLineBreak(t[i])) break;
        if (!isBlank(t[i])) return false;
    }
    return true;
}

// An empty string counts as no guess. The frame is reported even when the text stays the same,
// since the caret may have moved under it.
void GhostTextView::setGuess(std::optional<QString> next) {
    if (next && next->isEmpty()) next.reset();
    if (next) {
        // At most one view shows a guess: the other drops its own first, which also clears
        // showing() before it is set below.
        if (showing() && showing() != this) showing()->setGuess(std::nullopt);
        if (next != guess_) {
            guess_ = next;
            showing() = this;
            // The cap's place was worked out for the old text, so it goes, and showTabHint has to
            // be called again for the new one.
            hideTabHint();
            update();
            emit guessChanged();
        }
    } else if (guess_) {
        guess_.reset();
        if (showing() == this) showing() = nullptr;
        hideTabHint();
        // The key goes with the guess; replacing one guess by another, in the branch above, keeps
        // it.
        tabKey_.reset();
        update();
        emit guessChanged();
    }
    if (onGuessFrame) onGuessFrame(guessFrame());
    emit guessFrameReported();
    // Without a guess no frame can show one, so those still waiting are told false here instead of
    // being left without an answer.
    if (!guess_) settleDrawn(false);
    updateGuessElement();
}

// Calls back once: true after a frame that holds the guess has been shown, false if the guess goes
// first. With no guess at all, false comes before this returns. If another guess takes its place
// meanwhile, the wait goes on for the new one.
void GhostTextView::whenGuessDrawn(std::function<void(bool)> then) {
    if (!then) return;
    if (!guess_) {
        then(false);
        return;
    }
    drawnWaits_.push_back(std::move(then));
    // Asks for a repaint even if the guess is already on the screen, as the answer comes only with
    // a further frame.
    update();
}

std::optional<QString> GhostTextView::paintedGuess() const {
    // paint writes painted_ on the render thread, so it is read under the lock and handed out as a
    // copy.
    std::lock_guard<std::mutex> lock(paintedLock_);
    return painted_;
}

void GhostTextView::frameShown() {
    if (drawnWaits_.empty() || !guess_) return;
    // A frame painted before the latest setGuess can reach the screen after it. Its text differs
    // from guess_, so the callbacks wait for a later frame.
    if (paintedGuess() == guess_) settleDrawn(true);
}

void GhostTextView::settleDrawn(bool drawn) {
    // The list is emptied before the calls: a callback may call whenGuessDrawn again, and its new
    // wait must not join the list being walked.
    auto waits = std::move(drawnWaits_);
    drawnWaits_.clear();
    for (auto& then : waits) then(drawn);
}

void GhostTextView::show(const std::optional<QString>& guess, std::optional<QColor> color, double opacity,
                         std::optional<TabHintKey> hint) {
    guessColor_ = color.value_or(Palette::ghost());
    guessOpacity_ = opacity;
    emit lookChanged();
    // Hidden even when the same guess is shown again, as setGuess hides the cap only when the
    // guess changes.
    hideTabHint();
    // The cap stands after a guess, so without one the hint is dropped.
    std::optional<TabHintKey> key = (guess && !guess->isEmpty()) ? hint : std::nullopt;
    if (key != tabKey_) tabKey_ = key;
    update();
    // Comes last because setGuess reports the frame and emits guessChanged; whoever listens then
    // finds the colour, opacity and key that belong to this guess.
    setGuess(guess);
}

// Without a guesser this does nothing, and the guess stays in the owner's hands. A caller that has
// just learnt the focus state passes it in; otherwise the editor is asked.
void GhostTextView::refreshGuess(std::optional<bool> focused) {
    if (!guesser) return;
    bool isFocused = focused.value_or(editorFocused());
    if (isFocused && canShowGuess() && !dismissed_) {
        QString t = text();
        // The guesser sees only the text before the caret, and its answer of nothing drops the
        // guess now shown.
        setGuess(guesser(t.left(std::min<int>(t.size(), cursorPosition()))));
    } else {
        setGuess(std::nullopt);
    }
}

bool GhostTextView::acceptGuess() {
    if (!guess_ || !canShowGuess() || !editor_) return false;
    QString before = text();
    // A copy, because the insertion itself runs editorTextChanged, which may drop or replace
    // guess_ before this method is done.
    QString insertion = (singleLine_ || flattensLineBreaks) ? flattenLineBreaks(*guess_) : *guess_;
    int at = cursorPosition();
    // An undo step of its own: typing before the guess and after it stays apart from it.
    auto* document = editorProperty(editor_, "textDocument").value<QQuickTextDocument*>();
    if (QTextDocument* doc = document ? document->textDocument() : nullptr) {
        QTextCursor cursor(doc);
        // characterCount includes the document's final paragraph mark, so the last position is one
        // less: for "abc" the count is 4 and the last position 3.
        cursor.setPosition(std::clamp(at, 0, std::max(0, doc->characterCount() - 1)));
        cursor.beginEditBlock();
        cursor.insertText(insertion);
        // The document joins a typed insertion to the insertion just before it; an edit block
        // that ends in a removal is joined to nothing. A space put in and taken out again ends
        // the block so, and the text stays as it was.
        cursor.insertText(QStringLiteral(" "));
        // Must stay inside the edit block, so that one undo step takes back the whole insertion.
        cursor.deletePreviousChar();
        cursor.endEditBlock();
    } else {
        // Without a document to work on, the editor's own insert takes the text.
        QMetaObject::invokeMethod(editor_, "insert", Q_ARG(int, at), Q_ARG(QString, insertion));
    }
    editor_->setProperty("cursorPosition", at + int(insertion.size()));
    // False when the editor's text did not change; handleKey then goes on to the other meanings of
    // Tab.
    return text() != before;
}

bool GhostTextView::dismissGuess() {
    if (!guess_) return false;
    // refreshGuess checks this flag, so the guesser is not asked again until the next edit clears
    // it.
    dismissed_ = true;
    setGuess(std::nullopt);
    return true;
}

// ---- geometry -----------------------------------------------------------------------------

std::optional<GhostTextView::InsertionPoint> GhostTextView::insertionPoint(int index) const {
    // Nothing is answered before the editor has a width. The index is clamped below, so one past
    // the end means the end of the text.
    if (!editor_ || editor_->width() <= 0) return std::nullopt;
    QString t = text();
    int i = std::clamp(index, 0, int(t.size()));
    QRectF r;
    // Called from paint, which runs on the render thread while the main thread waits: the call is
    // direct, as a queued one could answer nothing.
    if (!QMetaObject::invokeMethod(editor_, "positionToRectangle", Qt::DirectConnection, Q_RETURN_ARG(QRectF, r),
                                   Q_ARG(int, i)))
        return std::nullopt;
    // A rectangle of zeros only is taken as no answer; a caret at the editor's origin passes, as
    // it has a height.
    if (r.isNull() && r.x() == 0 && r.y() == 0 && r.height() == 0) return std::nullopt;
    InsertionPoint p;
    p.font = editorFont();
    QPointF top = mapFromItem(editor_, r.topLeft());
    p.x = top.x();
    // After a typed space the guess leaves the caret room of its own, so that the caret covers
    // neither the space nor the guess's first letter.
    const QChar before = i > 0 ? t.at(i - 1) : QChar();
    // With a caret 2 wide at x 40, the guess starts at 42 after a space and at 40 after a letter.
    p.guessX = p.x + (before == u' ' || before == u'\t' || before == QChar(0x00A0) ? caretWidth_ : 0);
    bool endsWithBreak = !t.isEmpty() && isLineBreak(t.back()) && !t.back().isSurrogate();
    QFontMetricsF metrics(p.font);
    // On an empty last line, in an empty text or after a final break, the owner's lineBaseline
    // decides if it is set. Elsewhere the baseline lies the font's ascent below the top of the
    // caret rectangle.
    if (i >= t.size() && (t.isEmpty() || endsWithBreak) && lineBaseline)
        p.baseline = top.y() + *lineBaseline;
    else
        p.baseline = top.y() + metrics.ascent();
    // Decides whether the guess may run on to further lines: in the middle of the text those would
    // lie over the editor's own lines.
    p.atEnd = index >= t.size();
    return p;
}

QRectF GhostTextView::caretRect(const InsertionPoint& p) const {
    double s = GhostColors::fontSize(p.font);
    double w = caretWidth_;
    // Sized by the font and not by the line, and centred on x: at font size 20 the caret reaches
    // from 18.2 above the baseline to 3.4 below it.
    QRectF r(p.x - w * 0.5, p.baseline - s * 0.91, w, s * 1.08);
    double scale = window() ? window()->effectiveDevicePixelRatio() : 1;
    if (scale <= 0) scale = 1;
    // Rounds to whole device pixels, so that the edges come out sharp: at a scale of 2, 10.3
    // becomes 10.5.
    auto px = [scale](double v) { return std::round(v * scale) / scale; };
    r = QRectF(px(r.x()), px(r.y()), px(r.width()), px(r.height()));
    // At the very left half of the caret would lie outside the view, so it is moved in.
    if (r.left() < 0) r.moveLeft(0);
    return r;
}

std::optional<QRectF> GhostTextView::guessFrame() const {
    if (!guess_ || !canShowGuess() || !selectionEmpty()) return std::nullopt;
    auto p = insertionPoint(selectionStart());
    if (!p) return std::nullopt;
    QFontMetricsF m(p->font);
    double measured = m.horizontalAdvance(*guess_);
    // Limited to the room left on the caret's line, so a guess that wraps is reported by its first
    // line alone. With the text area ending at 300, a guess that starts at 250 and measures 120
    // gets a frame 50 wide. The floor of 1 keeps the frame from being empty.
    double w = std::max(std::min(originX() + containerWidth() - p->guessX, measured), 1.0);
    return QRectF(p->guessX, p->baseline - m.ascent(), w, m.ascent() + m.descent());
}

// Lays the text out in ghost_, which the guess, the placeholder and the cap's measuring share: a
// caller must finish with its lines before the next call. words is the number of leading
// characters that belong to the guess, the rest being room kept for the cap.
std::optional<GhostTextView::Line> GhostTextView::layOutLine(const QString& text, const InsertionPoint& p,
                                                             bool wraps, std::optional<int> words) const {
    if (text.isEmpty()) return std::nullopt;
    // Text and font are set again only when they differ. The lines are made anew on each call, as
    // the width or the caret's place may have changed without them.
    if (text != ghostText_ || !(p.font == ghostFont_)) {
        ghostText_ = text;
        ghostFont_ = p.font;
        ghost_->setText(text);
        ghost_->setFont(p.font);
        ++ghostLines_;
    }
    QTextOption option;
    option.setWrapMode(singleLine_ ? QTextOption::NoWrap : QTextOption::WordWrap);
    ghost_->setTextOption(option);
    double left = originX();
    double full = singleLine_ ? kHuge : std::max(containerWidth(), 1.0);
    ghost_->beginLayout();
    double y = 0;
    bool first = true;
    for (;;) {
        QTextLine line = ghost_->createLine();
        if (!line.isValid()) break;
        if (first) {
            // The first line has what is left to the right of the caret: with the text at 10, a
            // width of 300 and the guess at 250, that is 60. Later lines get the full 300.
            line.setLineWidth(singleLine_ ? kHuge : std::max(left + full - p.guessX, 0.0));
            line.setPosition(QPointF(p.guessX, y));
        } else {
            line.setLineWidth(full);
            line.setPosition(QPointF(left, y));
        }
        // With fixed lines the guess steps by their height and not by the font's.
        y += fixedLine ? fixedLine->height : line.height();
        first = false;
    }
    ghost_->endLayout();
    if (ghost_->lineCount() == 0) return std::nullopt;
    Line out;
    QTextLine line0 = ghost_->lineAt(0);
    // The layout starts at y 0 and is shifted as a whole, so that its first baseline meets the
    // caret's: baseline 50 and ascent 15 give 35.
    double dy = p.baseline - line0.y() - line0.ascent();
    out.origin = QPointF(0, dy);
    out.lastLine = ghost_->lineCount() - 1;
    QTextLine last = ghost_->lineAt(out.lastLine);
    // All lines or just the first: if the last one would end below the view, the guess is drawn as
    // one line rather than cut off at the bottom edge.
    if (!wraps || dy + last.y() + last.height() > height()) out.lastLine = 0;
    int endLine = out.lastLine;
    double endX;
    if (words && *words >= 1) {
        // Looks up the guess's last character and not the position after it, which could already
        // belong to the next line when the guess ends at a wrap. If that line is not drawn,
        // endShown is false and tabKeyFootprint finds no place.
        int ln = ghost_->lineForTextPosition(std::min(*words - 1, int(text.size()) - 1)).lineNumber();
        out.endShown = ln >= 0 && ln <= out.lastLine;
        if (out.endShown) endLine = ln;
        endX = ghost_->lineAt(endLine).cursorToX(std::min(*words, int(text.size())));
    } else {
        QTextLine l = ghost_->lineAt(endLine);
        // Without words the end is that of the last drawn line's text, not of the line's full
        // width.
        endX = l.x() + l.naturalTextWidth();
    }
    QTextLine end = ghost_->lineAt(endLine);
    out.endX = endX;
    out.endBaseline = dy + end.y() + end.ascent();
    return out;
}

double GhostTextView::guessBottom() const {
    if (!guess_ || !canShowGuess()) return 0;
    auto p = insertionPoint(selectionStart());
    // 0 means that the guess asks for no height of its own: without a guess or a position, on a
    // single line, or with text after the caret.
    if (!p || !p->atEnd || singleLine_) return 0;
    // Measured as laid out without the view's bottom edge, so an owner can grow to it.
    QTextLayout layout(*guess_, p->font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    double left = originX(), full = std::max(containerWidth(), 1.0);
    layout.beginLayout();
    double y = 0;
    bool first = true;
    double firstAscent = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Breaks lines at the same widths as layOutLine; a change to one has to be made in the
        // other, or the height would not match what is drawn.
        line.setLineWidth(first ? std::max(left + full - p->guessX, 0.0) : full);
        line.setPosition(QPointF(0, y));
        if (first) firstAscent = line.ascent();
        y += line.height();
        ++lines;
        first = false;
    }
    layout.endLayout();
    // Fixed lines: from the top of the caret's line, whole lines down.
    if (fixedLine) return p->baseline - fixedLine->baseline + lines * fixedLine->height;
    // Without fixed lines, the first line's top is the baseline less its ascent: baseline 50,
    // ascent 15 and two lines of 20 give 75. Rounded up so that no part of the last line is lost.
    return std::ceil(p->baseline - firstAscent + y);
}

// ---- drawing ------------------------------------------------------------------------------

QColor GhostTextView::effectiveGuessColor() const {
    QColor c = guessColor_;
    // Below 1 the opacity takes the place of the colour's own alpha and is not multiplied with it.
    if (guessOpacity_ < 1) c.setAlphaF(float(guessOpacity_));
    return c;
}

// Starts 8 after the guess and is centred on half the height of a small x: with baseline 50 and an
// x-height of 10 it reaches from 35 to 55.
QRectF GhostTextView::inlineTabFace(double endX, double baseline, const QFont& guessFont) {
    QFont label = GhostColors::pointsFont(QFont(), 10.5);
    label.setWeight(QFont::DemiBold);
    double w = std::ceil(QFontMetricsF(label).horizontalAdvance(QStringLiteral("tab"))) + 12;
    return QRectF(endX + 8, baseline - QFontMetricsF(guessFont).xHeight() * 0.5 - 10, w, 20);
}

// No-break spaces cling to the last word, so when guess and cap do not fit together the word wraps
// along with the cap's room.
QString GhostTextView::roomForKey(const TabHintKey& key, const QFont& font) {
    double w = QFontMetricsF(font).horizontalAdvance(QChar(0x00A0));
    if (w <= 0) return {};
    // Rounded up to whole spaces: a gap of 6 and a width of 24 make 37.5 with the fixed parts, and
    // with spaces 4 wide that takes 10 of them. The 1 and the 6 equal the outset in
    // tabKeyFootprint and the right margin in tabKeyFits.
    int n = int(std::ceil((key.gap + key.width + 1 + 6 + 0.5) / w));
    return QString(n, QChar(0x00A0));
}

bool GhostTextView::drawGuess(QPainter* painter, const QString& guess, const InsertionPoint& p) {
    // Depends on tabKey_ and not on whether the cap is showing, so the guess does not wrap
    // differently when the cap appears.
    QString room = tabKey_ ? roomForKey(*tabKey_, p.font) : QString();
    std::optional<int> words = room.isEmpty() ? std::nullopt : std::optional<int>(int(guess.size()));
    auto line = layOutLine(guess + room, p, p.atEnd && !singleLine_, words);
    if (!line) return false;
    painter->setPen(effectiveGuessColor());
    for (int i = 0; i <= line->lastLine; ++i) ghost_->lineAt(i).draw(painter, line->origin);
    if (showsTabHint_) {
        QRectF face = inlineTabFace(line->endX, line->endBaseline, p.font);
        // Left out whole rather than cut at the edge of what can be seen.
        if (face.right() <= visibleRect().right()) {
            QFont label = GhostColors::pointsFont(QFont(), 10.5);
            label.setWeight(QFont::DemiBold);
            GhostColors::drawKeyCap(painter, face, 5, QStringLiteral("tab"), label);
        }
    }
    return true;
}

void GhostTextView::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::TextAntialiasing);
    std::optional<InsertionPoint> point;
    // With a selection there is no point, and then neither placeholder, guess nor caret is drawn.
    if (editor_ && selectionEmpty()) point = insertionPoint(selectionStart());
    // The placeholder gives way to a guess, so the two do not compete for ghost_ within one paint.
    if (point && text().isEmpty() && !guess_ && !placeholder_.isEmpty()) {
        bool single = singleLine_;
        auto line = layOutLine(placeholder_, *point, false, std::nullopt);
        (void)single;
        if (line) {
            painter->setPen(GhostColors::ink3());
            ghost_->lineAt(0).draw(painter, line->origin);
        }
    }
    // Stays empty when the guess could not be laid out, so that frameShown does not report a guess
    // this frame lacks.
    std::optional<QString> drawn;
    if (point && guess_ && canShowGuess() && drawGuess(painter, *guess_, *point)) drawn = guess_;
    {
        std::lock_guard<std::mutex> lock(paintedLock_);
        painted_ = drawn;
    }
    if (tabKeyShown_ && tabKey_) {
        painter->save();
        painter->setOpacity(tabKeyOpacity_);
        QFont label = GhostColors::pointsFont(QFont(), tabKey_->labelSize > 0 ? tabKey_->labelSize : 10);
        label.setWeight(QFont::DemiBold);
        // The stored frame is one unit larger on each side than the cap; the outset made in
        // tabKeyFootprint is taken off here.
        GhostColors::drawKeyCap(painter, tabKeyFrame_.adjusted(1, 1, -1, -1), tabKey_->radius,
                                QString::fromStdString(tabKey_->label), label);
        painter->restore();
    }
    // Drawn last, so that the caret lies over the guess and the placeholder.
    if (point && caretOn_ && caretShown(editorFocused())) {
        QRectF r = caretRect(*point);
        painter->setPen(Qt::NoPen);
        painter->setBrush(GhostColors::copper());
        painter->drawRoundedRect(r, r.width() / 2, r.width() / 2);
    }
}

// ---- caret --------------------------------------------------------------------------------

bool GhostTextView::caretShown(bool focused) const {
    QQuickWindow* w = window();
    return w && w->isActive() && focused && editor_ && !editorProperty(editor_, "readOnly").toBool() &&
           selectionEmpty();
}

// A value set on this view goes before the general Motion setting.
bool GhostTextView::reducesMotion() const { return reduceMotion_.value_or(Motion::reduceMotion()); }

void GhostTextView::setReducesMotion(std::optional<bool> on) {
    reduceMotion_ = on;
    focusOrMotionChanged();
}

// Used from the next restartBlink on; a blink already running keeps its pace.
void GhostTextView::setBlinkPeriod(std::optional<double> milliseconds) { blinkPeriod_ = milliseconds; }

void GhostTextView::restartBlink(std::optional<bool> focused) {
    if (blink_) blink_->stop();
    // Lit again at every restart, so the caret stays in sight while text is typed or the caret
    // moves.
    caretOn_ = true;
    update();
    bool isFocused = focused.value_or(editorFocused());
    // When motion is reduced no timer runs and the caret stays lit; when it is not to be shown,
    // paint leaves it out by the same test.
    if (caretShown(isFocused) && !reducesMotion()) {
        // The desktop gives a whole blink, on and off; the caret stays on for half of it.
        const QStyleHints* hints = QGuiApplication::styleHints();
        // The period is one half of the blink in milliseconds: a desktop value of 1000 gives 500,
        // and the timer gets 0.5 seconds.
        double period = blinkPeriod_.value_or(hints ? hints->cursorFlashTime() / 2.0 : 0);
        double interval = period > 0 ? period / 1000 : 0.5;
        if (!blink_) blink_ = GhostTimers::make();
        // The timer's function holds the view weakly, so a tick that comes after the view is gone
        // does nothing.
        blink_->start(interval, true, [view = QPointer<GhostTextView>(this)] {
            if (view) view->tick();
        });
    }
    emit caretChanged();
}

void GhostTextView::tick() {
    // With a selection, or without a position for the caret, its state is kept while the timer
    // runs on.
    if (!selectionEmpty()) return;
    auto p = insertionPoint(selectionStart());
    if (!p) return;
    caretOn_ = !caretOn_;
    // The whole view, not the caret's rectangle: a repaint of the whole view asked for since the
    // last frame is kept as an empty rectangle, and a rectangle added to it before the next frame
    // takes its place. On a busy machine a blink often comes between a change (a guess, the lit
    // marks) and the frame that should draw it, which then drew the caret alone.
    update();
    emit caretChanged();
}

void GhostTextView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    // Entering, leaving or changing a window: the connections must follow the new window, and
    // caretShown depends on it.
    if (change == ItemSceneChange) {
        watchWindow();
        restartBlink();
    }
}

void GhostTextView::watchWindow() {
    // The old connections go first, or a view moved to another window would still answer to the
    // former one.
    disconnect(windowWatch_);
    disconnect(frameWatch_);
    // A frame goes to the screen on the render thread; what it held is looked at here.
    if (QQuickWindow* w = window())
        frameWatch_ = connect(w, &QQuickWindow::frameSwapped, this, &GhostTextView::frameShown, Qt::QueuedConnection);
    for (auto& c : scrollWatch_) disconnect(c);
    scrollWatch_.clear();
    if (QQuickWindow* w = window())
        windowWatch_ = connect(w, &QWindow::activeChanged, this, &GhostTextView::focusOrMotionChanged);
    // Scrolling an enclosing flickable moves the key cap's place: re-check it.
    for (QQuickItem* a = parentItem(); a; a = a->parentItem()) {
        // Found by property and signal name rather than by class, so any ancestor with a contentX
        // that announces its changes counts as scrolling.
        if (a->metaObject()->indexOfProperty("contentX") >= 0 && a->metaObject()->indexOfSignal("contentXChanged()") >= 0) {
            scrollWatch_ << connect(a, SIGNAL(contentXChanged()), this, SLOT(editorLookChanged()));
            scrollWatch_ << connect(a, SIGNAL(contentYChanged()), this, SLOT(editorLookChanged()));
        }
    }
}

// ---- key cap after the guess --------------------------------------------------------------

QRectF GhostTextView::visibleRect() const {
    // In the view's own coordinates: its bounds, cut by each ancestor that clips and by the
    // window.
    QRectF r = boundingRect();
    for (QQuickItem* a = parentItem(); a; a = a->parentItem())
        if (a->clip()) r &= mapRectFromItem(a, a->boundingRect());
    if (QQuickWindow* w = window()) r &= mapRectFromScene(QRectF(0, 0, w->width(), w->height()));
    return r;
}

std::optional<QRectF> GhostTextView::tabKeyFootprint() const {
    if (!tabKey_ || !guess_ || !canShowGuess() || !selectionEmpty()) return std::nullopt;
    auto p = insertionPoint(selectionStart());
    if (!p) return std::nullopt;
    QString room = roomForKey(*tabKey_, p->font);
    // Laid out without wrapping allowed, so only the caret's line counts as shown: a guess that
    // ends on a further line gets no cap.
    auto line = layOutLine(*guess_ + room, *p, false, int(guess_->size()));
    if (!line || !line->endShown) return std::nullopt;
    double s = window() ? window()->effectiveDevicePixelRatio() : 2;
    if (s <= 0) s = 2;
    double x = std::round((tabKey_->gap + line->endX) * s) / s;
    // The cap's bottom edge stands lift above the baseline: baseline 50, lift 2 and height 18 give
    // 30 to 48, rounded to device pixels and then widened by 1 on each side.
    double y = std::round((line->endBaseline - tabKey_->lift - tabKey_->height) * s) / s;
    return QRectF(x, y, tabKey_->width, tabKey_->height).adjusted(-1, -1, 1, 1);
}

bool GhostTextView::tabKeyFits(const QRectF& rect) const {
    if (!selectionEmpty()) return false;
    auto p = insertionPoint(selectionStart());
    if (!p) return false;
    QRectF visible = visibleRect();
    if (visible.width() <= 0 || visible.height() <= 0) return false;
    // The caret must be in sight as well, within a slack of 1, so a cap is not shown for a line
    // scrolled away.
    if (!visible.adjusted(-1, -1, 1, 1).contains(caretRect(*p))) return false;
    QRectF clip = visible;
    // A window can reach past the screen's usable area, so that cuts the room too. Without a
    // screen the visible part alone decides.
    if (auto area = screenArea()) clip &= *area;
    if (clip.isEmpty()) return false;
    // The cap must fit whole, with 6 free on the right and 2.5 above and below: with the room
    // ending at 300, its footprint may end at 294 at most.
    return rect.left() >= clip.left() && rect.right() <= clip.right() - 6 && rect.top() >= clip.top() + 2.5 &&
           rect.bottom() <= clip.bottom() - 2.5;
}

std::optional<QRectF> GhostTextView::screenArea() const {
    // A value set on the view stands in for the real screen, in the view's own coordinates.
    if (screenArea_) return screenArea_;
    QQuickWindow* w = window();
    QScreen* screen = w ? w->screen() : nullptr;
    if (!screen) return std::nullopt;
    const QRectF shown = screen->availableGeometry();
    return QRectF(mapFromGlobal(shown.topLeft()), mapFromGlobal(shown.topLeft() + QPointF(shown.width(), shown.height())));
}

// Makes the same two checks as showTabHint but shows nothing.
bool GhostTextView::hasTabHintRoom() const {
    auto footprint = tabKeyFootprint();
    return footprint && tabKeyFits(*footprint);
}

bool GhostTextView::showTabHint() {
    // False also when the cap is already up, so true means that this call made it appear.
    if (tabKeyShown_ || !tabKey_) return false;
    auto footprint = tabKeyFootprint();
    if (!footprint || !tabKeyFits(*footprint)) return false;
    // The place is fixed at this moment; recheckTabKey later compares against it.
    tabKeyFrame_ = *footprint;
    tabKeyShown_ = true;
    const double seconds = reducesMotion() ? 0 : Motion::panel().duration;
    if (seconds > 0) {
        tabKeyOpacity_ = 0;
        auto* fade = new QVariantAnimation(this);
        fade->setStartValue(0.0);
        // Ends at the guess's opacity, so that the cap is no stronger than the text it follows.
        fade->setEndValue(guessOpacity_);
        fade->setDuration(int(seconds * 1000));
        fade->setEasingCurve(Motion::panel().easing());
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            tabKeyOpacity_ = value.toDouble();
            update();
        });
        tabKeyFade_ = fade;
        // The animation frees itself when it ends or when hideTabHint stops it.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        tabKeyOpacity_ = guessOpacity_;
    }
    update();
    emit tabKeyShownChanged();
    return true;
}

void GhostTextView::hideTabHint() {
    if (!tabKeyShown_) return;
    tabKeyShown_ = false;
    // Stopped before the opacity is set to 0, as a fade still running would raise it again.
    if (tabKeyFade_) tabKeyFade_->stop();
    tabKeyOpacity_ = 0;
    update();
    emit tabKeyShownChanged();
}

void GhostTextView::recheckTabKey() {
    if (!tabKeyShown_) return;
    auto footprint = tabKeyFootprint();
    // A cap that would have to stand elsewhere is hidden, not moved: any difference from the
    // stored frame is enough.
    if (footprint && tabKeyFits(*footprint) && *footprint == tabKeyFrame_) return;
    hideTabHint();
}

void GhostTextView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) recheckTabKey();
    // Runs for a mere move too, as visibleRect depends on where the view lies in its window and
    // under its clipping ancestors.
    updateGuessElement();
}

void GhostTextView::componentComplete() {
    QQuickPaintedItem::componentComplete();
    QQmlEngine* engine = qmlEngine(this);
    // A view without a QML engine gets no element, and updateGuessElement then does nothing.
    if (!engine || guessElement_) return;
    QQmlComponent component(engine);
    // The guess is only painted, so assistive tools could not find it in the view. This item draws
    // nothing itself and carries the guess as its accessible description.
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "Item {\n"
                                        "    property string text: \"\"\n"
                                        "    visible: text.length > 0\n"
                                        "    Accessible.role: Accessible.StaticText\n"
                                        "    Accessible.name: \"Moxel\u2019s guess\"\n"
                                        "    Accessible.description: text\n"
                                        "    Accessible.ignored: text.length === 0\n"
                                        "}\n"),
                      QUrl(QStringLiteral("qrc:/ambermoxel/Ghost/GuessElement.qml")));
    auto* element = qobject_cast<QQuickItem*>(component.create(qmlContext(this)));
    if (!element) return;
    // The object parent owns the element; the item parent puts it into the scene and sets its
    // coordinates. Both are needed.
    element->setParent(this);
    element->setParentItem(this);
    element->setObjectName(QStringLiteral("guessElement"));
    guessElement_ = element;
    updateGuessElement();
}

void GhostTextView::updateGuessElement() {
    if (!guessElement_) return;
    std::optional<QRectF> area = guessFrame();
    if (!area) {
        // The element's bindings on text then make it invisible and have assistive tools ignore
        // it.
        guessElement_->setProperty("text", QString());
        return;
    }
    // From the guess's start to the right edge of what the view shows, as tall as its font.
    QRectF shown = visibleRect();
    guessElement_->setPosition(area->topLeft());
    guessElement_->setSize(QSizeF(std::max(shown.right() - area->x(), 1.0), area->height()));
    // guessFrame answers only when there is a guess, so guess_ holds a value here.
    guessElement_->setProperty("text", *guess_);
}

// ---- keys ---------------------------------------------------------------------------------

bool GhostTextView::eventFilter(QObject* watched, QEvent* event) {
    // A key that handleKey does not use goes on to the editor.
    if (watched == editor_ && event->type() == QEvent::KeyPress) return handleKey(static_cast<QKeyEvent*>(event));
    if (watched == editor_ && (singleLine_ || flattensLineBreaks) && insertsFlattened(event)) return true;
    return QQuickPaintedItem::eventFilter(watched, event);
}

// Text that comes in without a key, dropped or pasted from the selection with the middle
// button, keeps to the rule of pasted text: its line breaks become spaces.
bool GhostTextView::insertsFlattened(QEvent* event) {
    if (!editor_ || editorProperty(editor_, "readOnly").toBool()) return false;
    QString incoming;
    QPointF at;
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasText()) return false;
        incoming = drop->mimeData()->text();
        at = drop->position();
        drop->acceptProposedAction();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* click = static_cast<QMouseEvent*>(event);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Not every platform has a selection clipboard; without one, or with another button, the
        // editor handles the release itself.
        if (click->button() != Qt::MiddleButton || !clipboard || !clipboard->supportsSelection()) return false;
        incoming = clipboard->text(QClipboard::Selection);
        at = click->position();
    } else {
        return false;
    }
    const QString flat = flattenLineBreaks(incoming);
    if (flat == incoming) return false;  // nothing to change: the editor's own handling
    int position = 0;
    // The filter receives the editor's own events, so the point is already in the editor's
    // coordinates.
    QMetaObject::invokeMethod(editor_, "positionAt", Qt::DirectConnection, Q_RETURN_ARG(int, position),
                              Q_ARG(qreal, at.x()), Q_ARG(qreal, at.y()));
    QMetaObject::invokeMethod(editor_, "insert", Q_ARG(int, position), Q_ARG(QString, flat));
    editor_->setProperty("cursorPosition", position + int(flat.size()));
    // The event ends here and the editor does not see it, so the focus has to be given by hand.
    editor_->forceActiveFocus();
    return true;
}

// True means the key is used up, false leaves it to the editor. A single line turns keys into the
// owner's functions; a multi-line view offers them by name to doCommand, whose answer decides.
bool GhostTextView::handleKey(QKeyEvent* event) {
    const int key = event->key();
    // Keys on the number pad carry a modifier of their own; without it their arrows and Enter
    // match the tests below.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    auto offer = [this](const char* command) { return doCommand && doCommand(QString::fromLatin1(command)); };
    auto focusNext = [this](bool forward) {
        if (!editor_ || !window()) return;
        if (QQuickItem* next = editor_->nextItemInFocusChain(forward); next && next != editor_)
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    };
    if (event->matches(QKeySequence::Paste) && (singleLine_ || flattensLineBreaks) && editor_) {
        QString pasted = QGuiApplication::clipboard()->text();
        // Read before the removal, which changes them. With 2 to 5 selected and four characters
        // pasted, the text goes in at 2 and the caret ends at 6.
        int start = selectionStart(), end = selectionEnd();
        if (end > start) QMetaObject::invokeMethod(editor_, "remove", Q_ARG(int, start), Q_ARG(int, end));
        QString flat = flattenLineBreaks(pasted);
        QMetaObject::invokeMethod(editor_, "insert", Q_ARG(int, start), Q_ARG(QString, flat));
        editor_->setProperty("cursorPosition", start + int(flat.size()));
        return true;
    }
    if (key == Qt::Key_Tab && mods == Qt::NoModifier) {
        // Only a guesser's guess is taken here. One set by the owner leaves Tab to onTab or to the
        // insertTab command.
        if (guesser && acceptGuess()) return true;
        if (singleLine_) {
            // If the owner does not take Tab, the focus moves on. The key is used up either way,
            // so no tab character gets into a single line.
            if (!(onTab && onTab())) focusNext(true);
            return true;
        }
        return offer("insertTab");
    }
    // Qt commonly reports Shift+Tab as Key_Backtab; the second test covers a plain Tab that comes
    // with Shift.
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && mods == Qt::ShiftModifier)) {
        if (singleLine_) {
            focusNext(false);
            return true;
        }
        return offer("insertBacktab");
    }
    if (key == Qt::Key_Escape) {
        // Here the owner's cancel goes before the guess. Otherwise the first Escape dismisses a
        // guesser's guess and the next one cancels.
        if (singleLine_ && cancelsBeforeGuess && onCancel) {
            onCancel();
            emit cancelled();
            return true;
        }
        if (guesser && guess_) {
            dismissed_ = true;
            setGuess(std::nullopt);
            return true;
        }
        if (singleLine_) {
            if (onCancel) {
                onCancel();
                emit cancelled();
                return true;
            }
            return false;  // up the item chain
        }
        return offer("cancelOperation");
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (mods & Qt::AltModifier) {
            if (singleLine_ && onAlternateSubmit) {
                onAlternateSubmit();
                return true;
            }
            // Used up without a function as well, so that no line break gets into a single line.
            if (singleLine_) return true;
            return offer("insertNewlineIgnoringFieldEditor");
        }
        if (singleLine_) {
            if (onSubmit) onSubmit();
            // Emitted with or without onSubmit, so a QML handler works on its own.
            emit submitted();
            return true;
        }
        return offer("insertNewline");
    }
    // Only plain arrows are taken; with Shift they go to the editor, which extends the selection.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
        if (singleLine_ && onMove && onMove(key == Qt::Key_Down)) return true;
        return offer(key == Qt::Key_Down ? "moveDown" : "moveUp");
    }
    return false;
}

// ---- look ---------------------------------------------------------------------------------

void GhostTextView::setGuessColor(const QColor& c) {
    // Lasts until the next show(), which sets the colour again and falls back to Palette::ghost().
    guessColor_ = c;
    update();
    emit lookChanged();
}

void GhostTextView::setGuessOpacity(double o) {
    // A cap already shown keeps its opacity, and a running fade keeps the end value it started
    // with.
    guessOpacity_ = o;
    update();
    emit lookChanged();
}

void GhostTextView::setShowsTabHint(bool on) {
    if (on == showsTabHint_) return;
    // This is the cap drawGuess puts right behind the guess, apart from the one that show() and
    // showTabHint handle.
    showsTabHint_ = on;
    update();
    emit lookChanged();
}

void GhostTextView::setPlaceholder(const QString& p) {
    if (p == placeholder_) return;
    placeholder_ = p;
    update();
    emit lookChanged();
}

void GhostTextView::setSingleLine(bool on) {
    if (on == singleLine_) return;
    // Switches more than the layout: Return, Tab and Escape then go to the single-line functions,
    // and dropped or pasted line breaks become spaces.
    singleLine_ = on;
    update();
    emit lookChanged();
}

void GhostTextView::setCaretWidth(double w) {
    // Also moves a guess that follows a space, as insertionPoint leaves the caret's width free
    // there.
    caretWidth_ = w;
    update();
    emit lookChanged();
}

}  // namespace moxel
