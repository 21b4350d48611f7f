// The practice editor's marks under the pointer and the keys: the card of a mark (opened by
// resting on it, by a click, or as the tip when the caret moves into it), what the card offers,
// and the lights the show key holds over fixed words and marks.
#include <QFontMetricsF>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "App/AppModel.h"
#include "Overlay/CardPlacement.h"
#include "Screen/Screens.h"
#include "ExtensionStore/ExtensionStore.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Write/PracticeTextView.h"
#include "Write/WritingMarks.h"

namespace moxel {

// ---- geometry -----------------------------------------------------------------------------

QFont PracticeTextView::textFont() const {
    // Read afresh on each call, so a changed editor font counts from the next measurement. Without
    // an editor a default font is returned.
    QVariant f = editor() ? editor()->property("font") : QVariant();
    return f.isValid() ? f.value<QFont>() : QFont();
}

// Cuts a range of UTF-16 units into one piece per visual line, each with its left and right edge
// and its baseline in this item's coordinates. A word at 10 to 20 that wraps after 15 gives two
// pieces, 10 to 15 and 15 to 20.
std::vector<PracticeTextView::Piece> PracticeTextView::pieces(UTF16Range range) const {
    std::vector<Piece> out;
    QQuickItem* edit = editor();
    const QString text = currentText();
    // Marks can outlive the text they were found in, so a range that no longer fits yields no
    // pieces instead of reading past the end.
    if (!edit || range.length <= 0 || range.location < 0 || range.end() > text.size()) return out;
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    const QFontMetricsF metrics(textFont());
    auto rectAt = [&](int i) {
        QRectF r;
        // Direct: paint asks this on the render thread, where a queued call answers nothing.
        QMetaObject::invokeMethod(edit, "positionToRectangle", Qt::DirectConnection, Q_RETURN_ARG(QRectF, r),
                                  Q_ARG(int, i));
        return QRectF(mapFromItem(edit, r.topLeft()), r.size());
    };
    // The width is measured from the letters and not from the rectangle of the end position,
    // because at a wrap that position already lies on the next line. The rectangle at hand is
    // reused unless the letters begin later than the piece.
    auto add = [&](int start, int end, const QRectF& first) {
        const UTF16Range letters = PencilMark::letters({start, end - start}, units);
        if (letters.length <= 0) return;
        const QRectF at = int(letters.location) == start ? first : rectAt(int(letters.location));
        const double width = metrics.horizontalAdvance(text.mid(int(letters.location), int(letters.length)));
        out.push_back({at.left(), at.left() + width, at.top() + metrics.ascent()});
    };
    int start = int(range.location);
    QRectF first = rectAt(start);
    // Runs one step past the last unit so that the end of the range closes the final piece. A top
    // that moves by more than half a pixel counts as a new line; smaller differences are taken as
    // rounding.
    for (int i = start + 1; i <= range.end(); ++i) {
        const QRectF here = i < range.end() ? rectAt(i) : QRectF();
        if (i == range.end() || std::abs(here.top() - first.top()) > 0.5) {
            add(start, i, first);
            start = i;
            first = here;
        }
    }
    return out;
}

// The padded box of a word, used both for hit tests and for hanging the card; `p` is the font size
// and `c` the cap height. With p 12, c 9 and the baseline at 100 it runs from 88 to 106.6, starts
// 1.6 left of the piece and ends 1.8 right of it.
QRectF PracticeTextView::wordBox(const Piece& piece, double p, double c) {
    const double left = piece.minX - 0.05 * p - 1;
    const double top = piece.baseline - c - 3;
    const double bottom = piece.baseline + 13.0 / 60 * p + std::max(0.05 * p, 1.0) + 3;
    return QRectF(left, top, piece.maxX - piece.minX + 7.0 / 60 * p + 2, bottom - top);
}

// The height is chosen so that the box's top lies exactly `p` above the baseline: p 15.6 gives a
// height of 20, with 15.6 above and 4.4 below.
QRectF PracticeTextView::lightBox(const Piece& piece, double p) {
    const double h = p / 0.78;
    return QRectF(piece.minX, piece.baseline - 0.78 * h, piece.maxX - piece.minX, h);
}

// Padded boxes of neighbours can overlap; the finding that comes first in shownFindings_ then
// wins. Each line of a wrapped mark is tested on its own, so the space between its pieces does not
// count as a hit.
std::optional<InlineFinding> PracticeTextView::mark(QPointF at) const {
    const QFont font = textFont();
    // A font set in pixels reports a point size of -1, hence the fall back to the pixel size.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    const double cap = QFontMetricsF(font).capHeight();
    for (const auto& f : shownFindings_)
        for (const auto& piece : pieces({f.lower, f.upper - f.lower}))
            if (wordBox(piece, size, cap).contains(at)) return f;
    return std::nullopt;
}

// The notes are located again in the current text on each call, so a fixed word is found where it
// stands after later edits.
std::optional<FieldNotes::Located> PracticeTextView::fixedWord(QPointF at) const {
    const QFont font = textFont();
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    const double cap = QFontMetricsF(font).capHeight();
    for (const auto& located : fixNotes_.locate(currentText().toStdString()))
        for (const auto& piece : pieces(located.range))
            if (wordBox(piece, size, cap).contains(at)) return located;
    return std::nullopt;
}

// ---- the card -----------------------------------------------------------------------------

QVariantMap PracticeTextView::openMark() const {
    QVariantMap out;
    // An empty map means that no card is open. The "fix:" prefix keeps a note's id apart from the
    // ids of findings, and pointer() builds the same form.
    if (card_ == Card::fixed && fixCard_) {
        const auto& [note, range] = *fixCard_;
        out["id"] = QString::fromStdString("fix:" + std::to_string(note.id));
        out["fixed"] = true;
        out["was"] = QString::fromStdString(note.original);
        out["words"] = QString::fromStdString(note.fixed);
        out["canAdd"] = model_ && model_->extensions().store().writingChecker().has_value();
        const auto all = pieces(range);
        // A word with no pieces leaves x, y, top and width out of the map, so a reader must cope
        // with their absence.
        if (!all.empty()) {
            const QFont font = textFont();
            const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
            const QRectF box = wordBox(all.back(), size, QFontMetricsF(font).capHeight());
            out["x"] = box.left();
            out["y"] = box.bottom();
            out["top"] = box.top();
            out["width"] = box.width();
        }
        return out;
    }
    if (!openMark_) return out;
    const auto& f = *openMark_;
    out["id"] = QString::fromStdString(f.id());
    out["words"] = currentText().mid(int(f.lower), int(f.upper - f.lower));
    out["reason"] = QString::fromStdString(findingReason(f));
    out["kind"] = QString::fromStdString(InlineFinding::label(f.kind));
    QStringList fixes;
    for (const auto& fix : f.fixes) fixes << QString::fromStdString(fix);
    out["fixes"] = fixes;
    out["clicked"] = card_ == Card::click;
    out["tip"] = card_ == Card::tip;
    out["canAdd"] = canAdd(f);
    const auto action = actionOf(f);
    // An empty title stands for no action, also when the finding names one that the store does not
    // list.
    out["action"] = action ? QString::fromStdString(action->title) : QString();
    const auto all = pieces({f.lower, f.upper - f.lower});
    if (!all.empty()) {
        // Under the last piece's word box.
        const QFont font = textFont();
        const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
        const QRectF box = wordBox(all.back(), size, QFontMetricsF(font).capHeight());
        out["x"] = box.left();
        out["y"] = box.bottom();
        out["top"] = box.top();
        out["width"] = box.width();
    }
    return out;
}

// The area is passed off as the one and only screen, so the placement meant for screens keeps the
// card within it. When no place is found the map is empty.
QVariantMap PracticeTextView::placeCard(const QRectF& word, const QSizeF& card, const QRectF& area) {
    const Rect visible{area.x(), area.y(), area.width(), area.height()};
    FixedScreens screens({ScreenInfo{visible, visible, 1}});
    CardPlacement placement;
    const Size size{card.width(), card.height()};
    if (!placement.place({word.x(), word.y(), word.width(), word.height()}, size, 0, false, screens)) return {};
    const Rect frame = placement.frame(size);
    return {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}, {"above", placement.above}};
}

// The id is looked up among the marks shown now, so one kept from an earlier check may answer
// false and open nothing.
bool PracticeTextView::openCard(const QString& id) {
    const std::string wanted = id.toStdString();
    for (const auto& f : shownFindings_)
        if (f.id() == wanted) {
            openCard(f, true);
            return true;
        }
    return false;
}

void PracticeTextView::openCard(const InlineFinding& finding, bool clicked) {
    // A pending hover would otherwise open its own card over this one later.
    hoverWork_.stop();
    // At most one of openMark_ and fixCard_ is set, and card_ must agree with it; each way of
    // opening a card clears the other.
    fixCard_.reset();
    openMark_ = finding;
    card_ = clicked ? Card::click : Card::hover;
    onCard_ = false;
    update();
    emit openMarkChanged();
    // hotLight() answers a different id from here on, and redrawing emits litChanged.
    if (lit_) drawLights();
}

bool PracticeTextView::tipIfInMark() {
    if (!selectionEmpty()) return false;
    const int caret = selectionStart();
    // The caret counts as inside from after the first letter up to just behind the last: for a
    // mark at 5 to 9 that is 6 to 9, while 5 opens nothing.
    for (const auto& f : shownFindings_)
        if (f.lower < caret && caret <= f.upper) {
            hoverWork_.stop();
            fixCard_.reset();
            openMark_ = f;
            card_ = Card::tip;
            onCard_ = false;
            update();
            emit openMarkChanged();
            return true;
        }
    return false;
}

void PracticeTextView::closeMark() {
    // Both timers stop even when no card is open, so that a hover still waiting cannot open one
    // after the close.
    hoverWork_.stop();
    leaveWork_.stop();
    if (!openMark_ && !fixCard_) return;
    openMark_.reset();
    fixCard_.reset();
    card_ = Card::none;
    onCard_ = false;
    update();
    emit openMarkChanged();
    if (lit_) drawLights();
}

// True means the key is used up here; false lets it go on to the editor. An open card of a fixed
// word is not touched by keys here, since openMark_ is then empty.
bool PracticeTextView::markKey(uint16_t code, KeyFlags flags) {
    if (!openMark_) return false;
    // Shift+Tab carries the same key code as Tab, so the modifiers alone tell them apart.
    const bool plain = KeyFlag::set(flags) == 0;
    const bool hasFix = !openMark_->fixes.empty();
    if (card_ == Card::tip || card_ == Card::click) {
        if (code == KeyCode::escape) {
            closeMark();
            return true;
        }
        // A tip takes its fix with Tab, a clicked card with Return or Enter. Return on a tip thus
        // closes it and still reaches the text, and a hover card takes neither.
        const bool takes = card_ == Card::tip ? code == KeyCode::tab
                                              : code == KeyCode::returnKey || code == KeyCode::keypadEnter;
        if (takes && plain && hasFix) {
            takeFix(0);
            return true;
        }
    }
    // Any other key closes the card and goes on.
    closeMark();
    return false;
}

void PracticeTextView::takeFix(int index) {
    if (!openMark_) return;
    // A copy, because closeMark() empties openMark_.
    const InlineFinding f = *openMark_;
    closeMark();
    // The findings may have changed while the card was open; one no longer shown has offsets that
    // cannot be relied on. The card is closed all the same.
    const bool shown = std::find(shownFindings_.begin(), shownFindings_.end(), f) != shownFindings_.end();
    if (!shown || index < 0 || index >= int(f.fixes.size()) || f.upper > currentText().size()) return;
    const QString fix = QString::fromStdString(f.fixes[std::size_t(index)]);
    // Read before the replacement moves it. A caret in the word or at either edge ends up behind
    // the fix: 4 to 7 replaced by four letters puts it at 8.
    const int caret = selectionStart();
    const bool inside = selectionEmpty() && caret >= f.lower && caret <= f.upper;
    if (replace({f.lower, f.upper - f.lower}, fix) && inside && editor())
        editor()->setProperty("cursorPosition", int(f.lower + fix.size()));
    refreshFindings();
}

void PracticeTextView::ignoreMark() {
    if (!openMark_) return;
    const InlineFinding f = *openMark_;
    closeMark();
    if (marks_) marks_->ignore(f, currentText().mid(int(f.lower), int(f.upper - f.lower)).toStdString());
    // The mark goes from the screen at once, ahead of the refresh that follows.
    std::vector<InlineFinding> rest;
    for (const auto& shown : shownFindings_)
        if (!(shown == f)) rest.push_back(shown);
    underline(rest);
    refreshFindings();
}

// Needs a spelling mark whose source keeps a list of accepted words. addWord() relies on this test
// before it uses model_ and the source.
bool PracticeTextView::canAdd(const InlineFinding& finding) const {
    return model_ && finding.kind == InlineFinding::Kind::spelling && finding.source &&
           model_->extensions().store().acceptedWords(finding.source).has_value();
}

void PracticeTextView::addWord() {
    if (!openMark_ || !canAdd(*openMark_)) return;
    const InlineFinding f = *openMark_;
    closeMark();
    const QString words = currentText().mid(int(f.lower), int(f.upper - f.lower));
    model_->extensions().store().accept(words.toStdString(), f.source);
    refreshFindings();
}

std::optional<SelectionAction> PracticeTextView::actionOf(const InlineFinding& finding) const {
    if (!model_ || !finding.actionID) return std::nullopt;
    for (auto& action : model_->extensions().store().selectionActions())
        if (action.id == *finding.actionID) return action;
    return std::nullopt;
}

void PracticeTextView::runAction() {
    if (!openMark_) return;
    const InlineFinding f = *openMark_;
    const auto action = actionOf(f);
    // Looked up before the card closes, so the card stays open when the action is not to be had.
    if (!action) return;
    closeMark();
    run(*action, f);
}

void PracticeTextView::run(const SelectionAction& action, const InlineFinding& finding) {
    if (!model_ || finding.lower < 0 || finding.upper > currentText().size()) return;
    const UTF16Range range{finding.lower, finding.upper - finding.lower};
    if (editor())
        QMetaObject::invokeMethod(editor(), "select", Q_ARG(int, int(range.location)), Q_ARG(int, int(range.end())));
    const QString words = currentText().mid(int(range.location), int(range.length));
    // The view may be destroyed while the action runs; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<PracticeTextView> self(this);
    auto done = [self, range, words](std::optional<std::string> answer) {
        if (!self || !answer) return;
        // The answer takes the words' place only while they are still there as they were: an
        // edit made while the action ran is never overwritten.
        if (self->currentText().mid(int(range.location), int(range.length)) != words) return;
        // With "helo" at 4 to 8 in "say helo", a letter typed at the start leaves " hel" in that
        // range, so the answer would not get this far.
        if (self->replace(range, QString::fromStdString(*answer))) self->refreshFindings();
    };
    // When set, runSelection takes the place of the model's own run and gets the same callback.
    if (runSelection) return runSelection(action, words.toStdString(), std::move(done));
    model_->runSelectionAction(action, std::nullopt, std::nullopt, words.toStdString(), actionSeconds,
                               [done](std::optional<std::string> answer, std::exception_ptr error) {
                                   // An error becomes an empty answer, which leaves the text as it
                                   // is.
                                   done(error ? std::nullopt : std::move(answer));
                               });
}

void PracticeTextView::openFixedCard(const FieldNotes::Located& fixed) {
    // Without a piece on screen the card would have no position.
    if (pieces(fixed.range).empty()) return;
    hoverWork_.stop();
    openMark_.reset();
    fixCard_ = fixed;
    card_ = Card::fixed;
    onCard_ = false;
    update();
    emit openMarkChanged();
    drawLights();
}

void PracticeTextView::putBack() {
    if (!fixCard_) return;
    const FixNote note = fixCard_->note;
    closeMark();
    // The range kept with the card may be out of date after an edit, so the note is found again by
    // its id. If it is not located, the text stays as it is.
    for (const auto& located : fixNotes_.locate(currentText().toStdString())) {
        if (located.note.id != note.id) continue;
        // From the card: not counted as declining the word's fix.
        if (replace(located.range, QString::fromStdString(note.original))) {
            // Forgotten only after the replacement went through; a refused one keeps the note.
            fixNotes_.forget(note);
            lastFixes_.reset();
            refreshFindings();
            drawLights();
        }
        return;
    }
}

void PracticeTextView::keepFix() {
    if (!fixCard_) return;
    const FixNote note = fixCard_->note;
    closeMark();
    // The text stays fixed and just the note goes, so the redraw that follows works from the notes
    // left.
    fixNotes_.forget(note);
    drawLights();
}

void PracticeTextView::addFixedWord() {
    if (!fixCard_ || !model_) return;
    const auto checker = model_->extensions().store().writingChecker();
    if (!checker) return;
    // This must come before putBack(), which clears the fixCard_ the word is read from. It also
    // means that the refresh there runs with the word already accepted.
    model_->extensions().store().accept(fixCard_->note.original, checker->id);
    putBack();
}

// ---- the pointer --------------------------------------------------------------------------

void PracticeTextView::pointer(double x, double y) {
    const QPointF at(x, y);
    // Fixed words react to the pointer just while the lights are on, and are tried before the
    // marks.
    if (lit_) {
        // While lit, a fixed word opens its card at once.
        if (const auto fixed = fixedWord(at)) {
            const QString id = QString::fromStdString("fix:" + std::to_string(fixed->note.id));
            // hovered_ remembers what the pointer was last over, so moving within one word does
            // not reopen a card closed meanwhile.
            if (id == hovered_) return;
            hovered_ = id;
            hoverWork_.stop();
            hoverMark_.reset();
            leaveWork_.stop();
            if (!fixCard_ || fixCard_->note.id != fixed->note.id) openFixedCard(*fixed);
            return;
        }
    }
    const std::optional<InlineFinding> over = mark(at);
    const QString id = over ? QString::fromStdString(over->id()) : QString();
    if ((!over && hovered_.isEmpty()) || (over && id == hovered_)) return;
    hovered_ = id;
    hoverWork_.stop();
    hoverMark_.reset();
    if (over) {
        leaveWork_.stop();
        // A card opened by a click is not replaced by passing over other marks, and a card already
        // open for this mark stays as it is.
        if ((openMark_ && *openMark_ == *over) || card() == Card::click) return;
        hoverMark_ = *over;
        // While lit the card opens at once; otherwise hoverMark_ holds the mark for the timer
        // started here.
        if (lit_) openCard(*over, false);
        else hoverWork_.start();
        return;
    }
    // Tips and clicked cards stay when the pointer moves off.
    if (card() == Card::hover || card() == Card::fixed) closeAfterLeaving();
}

void PracticeTextView::pointerLeft() {
    if (hovered_.isEmpty()) return;
    hovered_.clear();
    hoverWork_.stop();
    hoverMark_.reset();
    if (card() == Card::hover || card() == Card::fixed) closeAfterLeaving();
}

void PracticeTextView::cardPointer(bool on) {
    onCard_ = on;
    // Leaving the word starts a delay instead of closing at once, which gives the pointer time to
    // reach the card; arriving there cancels it.
    if (on) leaveWork_.stop();
    else if (card() == Card::hover || card() == Card::fixed) closeAfterLeaving();
}

void PracticeTextView::closeAfterLeaving() { leaveWork_.start(); }

// ---- the lights ---------------------------------------------------------------------------

bool PracticeTextView::light(bool on) {
    // Switching off twice does nothing, but switching on again redraws and answers anew whether
    // there is anything to light.
    if (on == lit_ && !on) return false;
    // Set before the calls below: drawLights() does nothing while it is false, and closeMark()
    // would redraw the lights if it were still true.
    lit_ = on;
    if (on) return drawLights();
    if (card() == Card::fixed) closeMark();  // a mark's card stays
    litFixed_.clear();
    litMarks_.clear();
    update();
    emit litChanged();
    return false;
}

std::optional<std::string> PracticeTextView::hotLight() const {
    // The bare number, as drawLights() stores it in litFixed_: note 7 is "7" here but "fix:7" in
    // openMark().
    if (fixCard_) return std::to_string(fixCard_->note.id);
    if (openMark_) return openMark_->id();
    return std::nullopt;
}

bool PracticeTextView::drawLights() {
    if (!lit_) return false;
    const QFont font = textFont();
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    const QRectF visible = boundingRect();
    auto boxesOf = [&](UTF16Range range) {
        std::vector<QRectF> out;
        for (const auto& piece : pieces(range)) {
            const QRectF box = lightBox(piece, size);
            // Words outside the item get no light, so the answer can be false although the text
            // holds marks.
            if (box.intersects(visible)) out.push_back(box);
        }
        return out;
    };
    litFixed_.clear();
    litMarks_.clear();
    const std::string text = currentText().toStdString();
    for (const auto& located : fixNotes_.locate(text)) {
        auto boxes = boxesOf(located.range);
        if (!boxes.empty()) litFixed_.push_back({std::to_string(located.note.id), located.note.original, std::move(boxes)});
    }
    for (const auto& f : shownFindings_) {
        auto boxes = boxesOf({f.lower, f.upper - f.lower});
        if (!boxes.empty()) litMarks_.push_back({f.id(), {}, std::move(boxes)});
    }
    update();
    emit litChanged();
    return lightCount() > 0;
}

bool PracticeTextView::fixAll() {
    const QString text = currentText();
    std::vector<InlineFinding> fixable;
    for (const auto& f : shownFindings_)
        if (f.kind == InlineFinding::Kind::spelling && !f.fixes.empty() && f.lower >= 0 && f.upper <= text.size())
            fixable.push_back(f);
    if (fixable.empty() || !document_) return false;
    // Worked from the end of the text backwards, so a change does not shift the offsets of the
    // marks still to come. The stable sort keeps the shown order among marks with the same start.
    std::stable_sort(fixable.begin(), fixable.end(),
                     [](const InlineFinding& a, const InlineFinding& b) { return a.lower > b.lower; });
    // The open card's finding would point at old offsets once the text changes.
    closeMark();
    const bool emptySelection = selectionEmpty();
    int64_t caret = selectionStart();
    int64_t low = text.size();
    int changes = 0;
    QTextCursor cursor(document_);
    // The edit block makes all the fixes a single undo step.
    cursor.beginEditBlock();
    for (const auto& f : fixable) {
        // With marks at 4 to 8 and 6 to 10, the second is fixed first and sets `low` to 6; the
        // first ends at 8 and is skipped.
        if (f.upper > low) continue;  // overlaps a later mark already fixed
        const QString fix = QString::fromStdString(f.fixes.front());
        cursor.setPosition(int(f.lower));
        cursor.setPosition(int(f.upper), QTextCursor::KeepAnchor);
        cursor.insertText(fix);
        ++changes;
        // A caret at or behind the mark's end moves with the change in length: at 8, behind "caat"
        // at 4 to 8, the fix "cat" takes it to 7. A caret inside a mark keeps its offset and is
        // clamped at the end.
        if (caret >= f.upper) caret += fix.size() - (f.upper - f.lower);
        low = f.lower;
    }
    cursor.endEditBlock();
    // Every change made is told, an empty fix at the very end of the text too.
    if (changes == 0) return false;
    if (emptySelection && editor())
        editor()->setProperty("cursorPosition", int(std::clamp<int64_t>(caret, 0, currentText().size())));
    refreshFindings();
    return true;
}

}  // namespace moxel
