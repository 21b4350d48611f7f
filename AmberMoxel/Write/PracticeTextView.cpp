// The practice editor: key routing, the edit gateway, findings, automatic fixes and their
// put-back, and the marks drawn under the words.
#include "Write/PracticeTextView.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <mutex>

#include "App/AppModel.h"
#include "Completion/TextContext.h"
#include "Design/Palette.h"
#include "Design/TabHintKeySizing.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Extensions/EditorCommands.h"
#include "FillCard/BlankFill.h"
#include "Kit/KitAppearance.h"
#include "Mascot/WritingMoxel.h"
#include "Pipeline/GuessDrawing.h"
#include "Pipeline/PracticeEditor.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Pipeline/SuggestionPipelinePractice.h"
#include "TemplateStore/TemplateStore.h"
#include "Typing/WordBeingTyped.h"
#include "Typing/WritingChoice.h"
#include "Write/PracticeKeys.h"
#include "Write/PracticeRanges.h"
#include "Write/WritingMarks.h"

namespace moxel {

namespace {

// The characters after which a fix counts as followed by the caret: a word was finished there.
bool isWordEnd(QChar c) {
    static const QString ends = QStringLiteral(" .,;:!?)]}\u201D\"");
    return ends.contains(c);
}

QString lowered(const QString& word) { return word.toLower(); }

QColor markColour(InlineFinding::Kind kind, bool dark) {
    using Palette::Name;
    Name name = Name::danger;
    switch (kind) {
    case InlineFinding::Kind::spelling:
    case InlineFinding::Kind::grammar: {
        QColor copper = Palette::colour(Name::copper).resolve(Palette::lookFor(dark, false));
        copper.setAlphaF(0.92);
        return copper;
    }
    case InlineFinding::Kind::punctuation: name = Name::markPunctuation; break;
    case InlineFinding::Kind::repetition: name = Name::markRepetition; break;
    case InlineFinding::Kind::passiveVoice: name = Name::markPassive; break;
    case InlineFinding::Kind::cliche: name = Name::markCliche; break;
    case InlineFinding::Kind::inclusive: name = Name::markInclusive; break;
    case InlineFinding::Kind::custom: name = Name::markCustom; break;
    }
    return Palette::colour(name).resolve(Palette::lookFor(dark, false));
}

}  // namespace

// ---- the road's view of the editor --------------------------------------------------------

class PracticeTextView::Road final : public PracticeEditor, public EditorCaret, public GuessDrawing, public PracticeKeyCap {
public:
    explicit Road(PracticeTextView* view) : view_(view) {}

    std::optional<Rect> caretRect() override {
        if (!view_ || !view_->editor() || !view_->window()) return std::nullopt;
        const QRectF r = view_->editor()->property("cursorRectangle").toRectF();
        const QPointF at = view_->editor()->mapToGlobal(r.topLeft());
        return Rect{at.x(), at.y(), std::max<double>(r.width(), 1), std::max<double>(r.height(), 1)};
    }
    std::optional<Rect> caretRect(int64_t back) override {
        if (!view_ || !view_->editor() || !view_->window()) return std::nullopt;
        const int at = int(std::max<int64_t>(0, int64_t(view_->selectionStart()) - std::max<int64_t>(back, 0)));
        QRectF r;
        if (!QMetaObject::invokeMethod(view_->editor(), "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, at)))
            return caretRect();
        const QPointF corner = view_->editor()->mapToGlobal(r.topLeft());
        return Rect{corner.x(), corner.y(), std::max<double>(r.width(), 1), std::max<double>(r.height(), 1)};
    }

    QQuickItem* textItem() override { return view_ ? view_->editor() : nullptr; }
    std::string text() override { return view_ ? view_->currentText().toStdString() : std::string(); }
    UTF16Range selection() override {
        if (!view_) return {};
        int start = view_->selectionStart(), end = view_->selectionEnd();
        return {start, end - start};
    }
    bool composing() override {
        return view_ && view_->editor() && !view_->editor()->property("preeditText").toString().isEmpty();
    }
    bool focused() override { return view_ && view_->editorFocused(); }
    void showGuess(const std::string& guess) override {
        if (!view_) return;
        if (guess.empty()) {
            view_->show(std::nullopt);
            return;
        }
        // Room for the key that takes the next word, in the text's font, while the hint is on.
        std::optional<TabHintKey> key;
        if (keyCapRoad_.label && view_->model_ && view_->model_->tabHint())
            if (auto label = keyCapRoad_.label()) key = sizeTabHintKey(*label, view_->textFont());
        view_->show(QString::fromStdString(guess), std::nullopt, 1, key);
        if (keyCapRoad_.shown) keyCapRoad_.shown();
    }
    void useRoad(PracticeKeyCap::Road road) override { keyCapRoad_ = std::move(road); }
    bool hasKeyCapRoom() override { return view_ && view_->hasTabHintRoom(); }
    bool revealKeyCap() override { return view_ && view_->showTabHint(); }
    void hideKeyCap() override {
        if (view_) view_->hideTabHint();
    }
    void whenGuessDrawn(std::function<void(bool)> then) override {
        if (view_) view_->GhostTextView::whenGuessDrawn(std::move(then));
        else then(false);
    }
    void insert(const std::string& text, UTF16Range replacing) override {
        if (!view_) return;
        QString with = QString::fromStdString(text);
        if (view_->replace(replacing, with) && view_->editor())
            view_->editor()->setProperty("cursorPosition", int(replacing.location + with.size()));
    }
    void select(UTF16Range range) override {
        if (!view_ || !view_->editor()) return;
        QMetaObject::invokeMethod(view_->editor(), "select", Q_ARG(int, int(range.location)),
                                  Q_ARG(int, int(range.end())));
    }
    bool hasWindow() override { return view_ && view_->window(); }
    void takeKeyboard() override {
        if (view_) view_->takeKeyboard();
    }
    void keyDown(const std::string& characters, uint16_t keyCode, KeyFlags flags) override {
        if (!view_ || !view_->editor()) return;
        QString text = QString::fromStdString(characters);
        int key = PracticeKeys::qtKey(keyCode);
        if (key == Qt::Key_unknown && text.size() == 1) key = text.at(0).toUpper().unicode();
        Qt::KeyboardModifiers mods;
        if (flags & KeyFlag::shift) mods |= Qt::ShiftModifier;
        if (flags & KeyFlag::control) mods |= Qt::ControlModifier;
        if (flags & KeyFlag::option) mods |= Qt::AltModifier;
        if (flags & KeyFlag::command) mods |= Qt::MetaModifier;
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(view_->editor(), &press);
    }

private:
    QPointer<PracticeTextView> view_;
    PracticeKeyCap::Road keyCapRoad_;
};

// ---- the view -----------------------------------------------------------------------------

PracticeTextView::PracticeTextView(QQuickItem* parent) : GhostTextView(parent) {
    road_ = std::make_shared<Road>(this);
    findingsWork_.setSingleShot(true);
    findingsWork_.setInterval(findingsDelayMs);
    connect(&findingsWork_, &QTimer::timeout, this, &PracticeTextView::applyFindings);
    hoverWork_.setSingleShot(true);
    hoverWork_.setInterval(hoverDelayMs);
    connect(&hoverWork_, &QTimer::timeout, this, [this] {
        if (hoverMark_) openCard(*hoverMark_, false);
    });
    leaveWork_.setSingleShot(true);
    leaveWork_.setInterval(leaveDelayMs);
    connect(&leaveWork_, &QTimer::timeout, this, [this] {
        if (!onCard_ && hovered_.isEmpty() && (card() == Card::hover || card() == Card::fixed)) closeMark();
    });
    connect(this, &GhostTextView::editorChanged, this, &PracticeTextView::attachDocument);
    connect(this, &QQuickItem::visibleChanged, this, &PracticeTextView::shownOnScreen);
    // The desktop's Reduce Motion switched while the editor has the keyboard: the caret blinks
    // again, or stands still, without waiting for a key.
    connect(&KitAppearance::shared(), &KitAppearance::changed, this,
            [this, reduced = std::make_shared<bool>(KitAppearance::shared().reduceMotion())] {
                const bool now = KitAppearance::shared().reduceMotion();
                if (now == *reduced) return;
                *reduced = now;
                focusOrMotionChanged();
            });
    // Escape belongs to the editor while it has the keyboard: the window, which would close on
    // it, hears of it only after this view's filter (installed last, asked first).
    connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        if (window_) {
            window_->removeEventFilter(this);
            disconnect(window_, &QWindow::activeChanged, this, nullptr);
        }
        window_ = window;
        if (window_) window_->installEventFilter(this);
        shownOnScreen();
        if (window_)
            connect(window_, &QWindow::activeChanged, this, [this] {
                if (window_ && !window_->isActive() && (card() == Card::click || card() == Card::tip)) closeMark();
            });
    });
}

PracticeTextView::~PracticeTextView() = default;

void PracticeTextView::takeKeyboard() {
    // A view not on screen yet (its page still hidden) takes the keyboard once it shows.
    keyboardWanted_ = !editor() || !window() || !isVisible();
    if (keyboardWanted_) return;
    window()->requestActivate();
    editor()->forceActiveFocus(Qt::OtherFocusReason);
}

void PracticeTextView::shownOnScreen() {
    if (!window() || !isVisible()) return;
    if (keyboardWanted_) takeKeyboard();
}

QObject* PracticeTextView::modelObject() const { return model_.data(); }

void PracticeTextView::setModelObject(QObject* model) {
    auto* app = qobject_cast<AppModel*>(model);
    if (app == model_) return;
    if (model_) {
        disconnect(model_, &AppModel::ownLightsHeld, this, nullptr);
        disconnect(model_, &AppModel::tabHintChanged, this, nullptr);
    }
    model_ = app;
    if (model_ && scratchpad_) model_->pipeline().setScratchpad(road_);
    shownOnScreen();
    if (model_) {
        connect(model_, &AppModel::ownLightsHeld, this, [this](bool held) {
            // The show key lights the view that has the keyboard; its release puts them out.
            if (held && editorFocused()) light(true);
            else if (!held && lit_) light(false);
        });
        // The key cap switched off goes at once from the guess it stands after.
        connect(model_, &AppModel::tabHintChanged, this, [this] {
            if (model_ && !model_->tabHint()) hideTabHint();
        });
    }
    emit modelChanged();
}

QObject* PracticeTextView::marksObject() const { return marks_.data(); }

void PracticeTextView::setMarksObject(QObject* marks) {
    auto* m = qobject_cast<WritingMarks*>(marks);
    if (m == marks_) return;
    if (marks_) {
        marks_->redraw = nullptr;
        marks_->take = nullptr;
    }
    marks_ = m;
    if (marks_) {
        QPointer<PracticeTextView> self(this);
        marks_->redraw = [self] {
            if (self) self->update();
        };
        marks_->take = [self](const InlineFinding& finding) {
            if (!self) return;
            auto& shown = self->shownFindings_;
            auto it = std::find(shown.begin(), shown.end(), finding);
            if (it == shown.end()) return;
            InlineFinding taken = *it;
            if (taken.fixes.empty()) {
                // Nothing to apply: its words are brought into view with their card open, as a
                // click on them opens it.
                if (self->editor()) {
                    QRectF from, to;
                    QMetaObject::invokeMethod(self->editor(), "positionToRectangle", Q_RETURN_ARG(QRectF, from),
                                              Q_ARG(int, int(taken.lower)));
                    QMetaObject::invokeMethod(self->editor(), "positionToRectangle", Q_RETURN_ARG(QRectF, to),
                                              Q_ARG(int, int(taken.upper)));
                    emit self->reveal(from.united(to));
                }
                self->openCard(taken, true);
                return;
            }
            QString fix = QString::fromStdString(taken.fixes.front());
            int caret = self->selectionStart();
            bool inside = self->selectionEmpty() && caret >= taken.lower && caret <= taken.upper;
            if (self->replace({taken.lower, taken.upper - taken.lower}, fix) && inside && self->editor())
                self->editor()->setProperty("cursorPosition", int(taken.lower + fix.size()));
            self->refreshFindings();
        };
        connect(marks_, &WritingMarks::litChanged, this, [this] { update(); });
    }
    emit modelChanged();
}

void PracticeTextView::setScratchpad(bool on) {
    if (on == scratchpad_) return;
    scratchpad_ = on;
    if (model_ && on) model_->pipeline().setScratchpad(road_);
    emit modelChanged();
    shownOnScreen();
}

void PracticeTextView::setPitch(double pitch) {
    if (pitch == pitch_) return;
    pitch_ = pitch;
    emit gridChanged();
    spaceParagraphs();
}

void PracticeTextView::setBlankPitch(double pitch) {
    if (pitch == blankPitch_) return;
    blankPitch_ = pitch;
    emit gridChanged();
    spaceParagraphs();
}

void PracticeTextView::attachDocument() {
    if (document_) disconnect(document_, nullptr, this, nullptr);
    document_ = nullptr;
    QQuickItem* edit = editor();
    if (!edit) return;
    auto* quick = edit->property("textDocument").value<QQuickTextDocument*>();
    document_ = quick ? quick->textDocument() : nullptr;
    known_ = currentText();
    if (document_) connect(document_, &QTextDocument::contentsChange, this, &PracticeTextView::contentsChange);
    connect(edit, SIGNAL(textChanged()), this, SLOT(textChanged()));
    connect(edit, SIGNAL(cursorPositionChanged()), this, SLOT(selectionChanged()));
    connect(edit, SIGNAL(selectionStartChanged()), this, SLOT(selectionChanged()));
    connect(edit, SIGNAL(selectionEndChanged()), this, SLOT(selectionChanged()));
    connect(edit, SIGNAL(activeFocusChanged(bool)), this, SLOT(update()));
    connect(edit, &QQuickItem::activeFocusChanged, this, [this](bool focused) {
        // Asked before any filter the window got since.
        if (focused && window_) window_->installEventFilter(this);
        // A card a click or the caret opened stays only while the editor has the keyboard.
        if (!focused && (card() == Card::click || card() == Card::tip)) closeMark();
        if (!focused) keyboardGone();
    });
}

void PracticeTextView::keyboardGone() {
    // The keyboard moved to another control of this window: the grey guess, the caret menus, the
    // fill card opened here and a walk through a template's stops end with it, as no key of this editor can reach them now. A
    // window sent to the background keeps them for its return.
    if (!model_ || !window_ || !window_->isActive()) return;
    if (model_->blankFill().isOpen()) {
        const auto& target = model_->blankFill().active()->target;
        if (target.own && target.editor.lock() == road_) model_->blankFill().close();
    }
    if (const auto& templates = model_->pipeline().ports().templates) templates->endWalkInEditor(road_);
    model_->invalidate(false);
}

QString PracticeTextView::currentText() const {
    if (document_) return document_->toPlainText();
    return text();
}

// ---- the edit gateway ---------------------------------------------------------------------

void PracticeTextView::contentsChange(int position, int removed, int added) {
    const QString was = known_;
    const QString now = currentText();
    known_ = now;
    if (restyling_ || was == now) return;
    // The document may report a wider window than the edit (its closing paragraph mark, a
    // format change over the same letters): narrow it to the units that changed.
    int a = std::clamp(position, 0, int(std::min(was.size(), now.size())));
    int oldEnd = std::clamp(position + removed, a, int(was.size()));
    int newEnd = std::clamp(position + added, a, int(now.size()));
    if (was.size() - (oldEnd - a) + (newEnd - a) != now.size()) {
        // A report that does not add up: compare the whole texts.
        a = 0;
        oldEnd = int(was.size());
        newEnd = int(now.size());
    }
    while (a < oldEnd && a < newEnd && was.at(a) == now.at(a)) ++a;
    while (oldEnd > a && newEnd > a && was.at(oldEnd - 1) == now.at(newEnd - 1)) {
        --oldEnd;
        --newEnd;
    }
    const UTF16Range replaced{a, oldEnd - a};
    const int64_t length = newEnd - a;
    typedRanges_ = PracticeRanges::typed(typedRanges_, replaced, length, handlingKey_ && length < 3, applyingFixes_);
    // A key typing or deleting leaves the caret in the word being typed; a fix before it moves it
    // along; any other edit (a paste, an accepted suggestion, a new draft) ends the typing.
    if (applyingFixes_) {
        if (typingCaret_ && replaced.end() <= *typingCaret_) *typingCaret_ += length - replaced.length;
    } else if (handlingKey_ && length < 3) {
        typingCaret_ = replaced.location + length;
    } else {
        typingCaret_.reset();
    }
    waiting_.clear();
    if (!shownFindings_.empty()) underline(PracticeRanges::moved(shownFindings_, replaced, length));
}

void PracticeTextView::textChanged() {
    const QString now = currentText();
    emit edited(now);
    if (handlingKey_) keyEdited_ = true;
    if (!applyingFixes_) justFixed_.clear();
    if (!restyleQueued_) {
        restyleQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            restyleQueued_ = false;
            spaceParagraphs();
        }, Qt::QueuedConnection);
    }
    refreshFindings();
    if (!model_ || model_->pipeline().applyingPracticeAcceptance()) return;
    model_->writingMoxel().typed();
    typing_ = true;
    // A change no key made (a paste from the menu, a drop) reaches the key tap as nothing: the
    // phrasebook card seen for a moment goes here, as it goes for a key.
    model_->hidePhrasebookCard(false);
    model_->pipeline().requestPractice(road_, std::nullopt, 0, false);
    QPointer<PracticeTextView> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self) self->typing_ = false;
    }, Qt::QueuedConnection);
}

void PracticeTextView::selectionChanged() {
    // A caret gone beyond the checked window has the marks around it asked for.
    if (checked_ && (cursorPosition() < checked_->location || cursorPosition() > checked_->end())) {
        checked_.reset();
        refreshFindings();
    }
    if (handlingKey_) {
        keyMovedCaret_ = true;
        return;
    }
    if (applyingFixes_ || typing_ || restyling_) return;
    if (model_ && model_->pipeline().applyingPracticeAcceptance()) return;
    leaveTypedWord();
    invalidate();
}

void PracticeTextView::leaveTypedWord() {
    typingCaret_.reset();
    if (waiting_.empty()) return;
    std::vector<InlineFinding> all = shownFindings_;
    all.insert(all.end(), std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end()));
    waiting_.clear();
    std::stable_sort(all.begin(), all.end(),
                     [](const InlineFinding& a, const InlineFinding& b) { return a.lower < b.lower; });
    underline(all);
}

void PracticeTextView::invalidate() {
    if (model_) model_->invalidate(false);
}

bool PracticeTextView::replace(UTF16Range range, const QString& with) {
    if (!document_) return false;
    const QString now = currentText();
    if (range.location < 0 || range.length < 0 || range.end() > now.size()) return false;
    QTextCursor cursor(document_);
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(with);
    return true;
}

void PracticeTextView::replaceText(const QString& text) {
    if (text == currentText()) return;
    invalidate();
    clearMarks();
    if (QQuickItem* edit = editor()) {
        // One edit of the document, which the editor's undo takes back (Clear's among them).
        if (document_) {
            QTextCursor cursor(document_);
            cursor.select(QTextCursor::Document);
            cursor.insertText(text);
        } else {
            edit->setProperty("text", text);
        }
        known_ = currentText();
        typedRanges_.clear();
        spaceParagraphs();
        edit->setProperty("cursorPosition", int(currentText().size()));
    }
    refreshFindings();
}

void PracticeTextView::spaceParagraphs() {
    // An empty text keeps the body's grid too, so the placeholder and the caret stand where the
    // first typed line will.
    if (!document_ || !editor()) return;
    // Body lines get the spacing that makes up the font's own line height to the pitch, below
    // the text, so the glyphs keep their place at the top of the line; an empty line is lower.
    const QFont font = editor()->property("font").value<QFont>();
    const double spacing = std::max(0.0, pitch_ - QFontMetricsF(font).height());
    restyling_ = true;
    QTextCursor cursor(document_);
    bool joined = false;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const bool blank = block.length() == 1 && block.next().isValid();
        const int type = blank ? QTextBlockFormat::FixedHeight : QTextBlockFormat::LineDistanceHeight;
        const double height = blank ? blankPitch_ : spacing;
        QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() == type && qFuzzyCompare(1 + format.lineHeight(), 1 + height)) continue;
        if (!joined) {
            // The restyling belongs to the edit that called for it: one undo step with it.
            cursor.joinPreviousEditBlock();
            joined = true;
        }
        format.setLineHeight(height, type);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    if (joined) cursor.endEditBlock();
    known_ = currentText();
    restyling_ = false;
}

// ---- keys ---------------------------------------------------------------------------------

bool PracticeTextView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && window_) {
        if (event->type() != QEvent::KeyPress || !editorFocused()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape) return false;
        return routeKey(key);
    }
    if (watched != editor()) return GhostTextView::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) return routeKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::MouseButtonPress) {
        // A click in the editor closes the fill card opened for it, leaving its text as it was.
        if (model_ && model_->blankFill().isOpen() && model_->blankFill().active()->target.own)
            model_->blankFill().close();
        // A click on a mark opens its card once the text has taken the click (the caret moved,
        // nothing selected); anywhere else closes the card.
        auto* mouse = static_cast<QMouseEvent*>(event);
        hoverWork_.stop();
        std::optional<InlineFinding> hit = mark(mapFromItem(editor(), mouse->position()));
        if (!hit) {
            // Between the word boxes: the character under the pointer.
            int at = -1;
            QMetaObject::invokeMethod(editor(), "positionAt", Q_RETURN_ARG(int, at),
                                      Q_ARG(qreal, mouse->position().x()), Q_ARG(qreal, mouse->position().y()));
            for (const auto& f : shownFindings_)
                if (at >= f.lower && at < f.upper) hit = f;
        }
        if (!hit || !openMark_ || !(*openMark_ == *hit)) closeMark();
        if (hit) {
            QPointer<PracticeTextView> self(this);
            QMetaObject::invokeMethod(this, [self, found = *hit] {
                if (!self || !self->selectionEmpty()) return;
                const auto& shown = self->shownFindings_;
                if (std::find(shown.begin(), shown.end(), found) != shown.end()) self->openCard(found, true);
            }, Qt::QueuedConnection);
        }
        return false;
    }
    if (event->type() == QEvent::InputMethod) {
        // An input method's commit is typing, as a key press is.
        lastFixes_.reset();
        handlingKey_ = true;
        handOn(event);
        handlingKey_ = false;
        return true;
    }
    return GhostTextView::eventFilter(watched, event);
}

void PracticeTextView::handOn(QEvent* event) {
    if (QQuickItem* edit = editor()) static_cast<QObject*>(edit)->event(event);
}

bool PracticeTextView::routeKey(QKeyEvent* event) {
    // A modifier pressed on its own (Control on its way to Control+F, Shift before a capital) is
    // no key yet: the editor has it, and the grey guess stays for the key it comes with.
    if (PracticeKeys::modifierOnly(*event)) {
        handOn(event);
        return true;
    }
    const uint16_t code = PracticeKeys::code(*event);
    const KeyFlags flags = PracticeKeys::flags(*event);
    // The fill card opened for this editor takes every key but those with Control or Command
    // held, which are the editor's own (select all, undo, the accept keys): the card closes and
    // the key goes on, as it does for a card opened for elsewhere.
    if (model_ && model_->blankFill().isOpen()) {
        const auto& target = model_->blankFill().active()->target;
        const bool editorsKey = (flags & KeyFlag::controlOrCommand) != 0;
        if (target.own && target.editor.lock() == road_ && !editorsKey) {
            model_->blankFill().handleKey(code, event->text().toStdString(), flags & KeyFlag::shift,
                                          flags & KeyFlag::option);
            return true;
        }
        model_->blankFill().close();
    }
    // A template's stops walked here: Tab steps, the other keys are followed.
    if (model_ && model_->pipeline().ports().templates &&
        model_->pipeline().ports().templates->walkKey(road_, code, flags, event->text().toStdString()))
        return true;
    if (putBackFix(code, flags)) return true;
    // Return while the show key holds the lights fixes every lit typo.
    if (lit_ && (code == KeyCode::returnKey || code == KeyCode::keypadEnter) && KeyFlag::set(flags) == 0 && fixAll())
        return true;
    if (markKey(code, flags)) return true;
    // A slash or emoji menu open in this editor takes Return and Enter (its row goes in) and the
    // Up and Down arrows (its highlight), as its card's key bar says.
    if (menuKey(code, flags)) return true;
    if (code == KeyCode::escape) {
        if (model_) model_->pipeline().dismiss();
        return true;
    }
    if (model_) {
        if (auto all = model_->acceptsAll(code, flags)) {
            if (model_->pipeline().acceptInPractice(*all)) return true;
            if (model_->expandSlashCommand(road_)) return true;
        }
    }
    if (code == KeyCode::tab) {
        const bool forward = event->key() != Qt::Key_Backtab && !(flags & KeyFlag::shift);
        // A Tab nothing above took types no tab; it moves on only in a field that says so.
        // Ctrl+Tab and Ctrl+Shift+Tab always leave, as they leave any text area that keeps Tab.
        if (!(flags & KeyFlag::controlOptionOrCommand)) {
            if (tabMovesFocus_) moveFocus(forward);
            return true;
        }
        if ((flags & KeyFlag::controlOptionOrCommand) == KeyFlag::control) {
            invalidate();
            moveFocus(forward);
            return true;
        }
    }

    // Ordinary keys: the shown guess stays only while the typed text continues it.
    QString typed = code == KeyCode::deleteKey ? QString(QChar(0x08)) : event->text();
    if (flags & KeyFlag::controlOptionOrCommand) {
        invalidate();
    } else if (model_) {
        const QString shown = QString::fromStdString(model_->visibleSuggestion());
        if (!typed.isEmpty() && typed.at(0) != QChar(0x08) && shown.startsWith(typed)) keepsGuessOnce = true;
        else model_->invalidate(keepsMenu(typed));
    }
    handlingKey_ = true;
    keyEdited_ = false;
    keyMovedCaret_ = false;
    handOn(event);
    handlingKey_ = false;
    keepsGuessOnce = false;
    if (keyMovedCaret_ && !keyEdited_) {
        leaveTypedWord();
        invalidate();
        tipIfInMark();
    }
    return true;
}

bool PracticeTextView::menuKey(uint16_t code, KeyFlags flags) {
    if (!model_ || (KeyFlag::set(flags) & ~KeyFlag::shift) != 0) return false;
    const auto& menus = model_->pipeline().ports().menus;
    // A menu of another application's field takes its keys there, not here.
    if (!menus || !menus->showing() || menus->open()) return false;
    if (code == KeyCode::returnKey || code == KeyCode::keypadEnter) return menus->commit();
    if (code == KeyCode::down || code == KeyCode::up) return menus->move(code == KeyCode::down);
    return false;
}

bool PracticeTextView::keepsMenu(const QString& typed) const {
    // A menu open here stays where it stands while the key goes on with its query (its text
    // change narrows it); a menu open for another application's field closes.
    const auto& menus = model_->pipeline().ports().menus;
    if (!menus || !menus->showing() || menus->open() || typed.isEmpty()) return false;
    for (QChar c : typed)
        if (!c.isPrint() || c.isSpace()) return false;
    const QString before = currentText().left(std::min(selectionStart(), selectionEnd()));
    return menus->typing((before + typed).toStdString());
}

void PracticeTextView::moveFocus(bool forward) {
    if (!editor()) return;
    QQuickItem* next = editor()->nextItemInFocusChain(forward);
    if (next && next != editor()) next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool PracticeTextView::putBackFix(uint16_t code, KeyFlags flags) {
    auto fixes = std::move(lastFixes_);
    lastFixes_.reset();
    if (code != KeyCode::deleteKey || KeyFlag::set(flags) != 0 || !fixes) return false;
    const QString now = currentText();
    if (now != fixes->first || !selectionEmpty()) return false;
    const int caret = selectionStart();
    for (auto it = fixes->second.rbegin(); it != fixes->second.rend(); ++it) {
        const int end = int(it->range.end());
        const bool follows = caret == end || (caret == end + 1 && end < now.size() && isWordEnd(now.at(end)));
        if (!follows) continue;
        const QString original = QString::fromStdString(it->original);
        if (replace(it->range, original)) {
            ++putBacks_[lowered(original).toStdString()];
            refreshFindings();
        }
        return true;
    }
    return false;
}

int PracticeTextView::putBacks(const std::string& word) const {
    auto it = putBacks_.find(lowered(QString::fromStdString(word)).toStdString());
    return it == putBacks_.end() ? 0 : it->second;
}

// ---- findings and fixes -------------------------------------------------------------------

void PracticeTextView::refreshFindings() { findingsWork_.start(); }

void PracticeTextView::clearMarks() {
    closeMark();
    underline({});
    fixNotes_ = FieldNotes();
    typedRanges_.clear();
    lastFixes_.reset();
}

std::set<std::string> PracticeTextView::declinedFixes() const {
    std::set<std::string> out;
    for (const auto& [word, count] : putBacks_)
        if (count > 1) out.insert(word);
    return out;
}

void PracticeTextView::applyFindings() {
    findingsWork_.stop();
    if (!model_) return;
    const QString text = currentText();
    // Only the text around the caret is checked, the window read of other applications' fields.
    const UTF16Range window = checkedWindow(text, cursorPosition());
    checked_ = window;
    const std::string utf8 = text.mid(int(window.location), int(window.length)).toStdString();
    // The writing checker's options: what is marked, whether typos are fixed, the words let be.
    // The writer's template triggers are no misspellings.
    const WritingChoice choice = WritingChoice::of(model_->extensions().store(), model_->templates(), model_->templatePrefix());
    std::vector<InlineFinding> found = checkers ? choice.kept(utf8, checkers(utf8)) : choice.findings(utf8);
    // Ignored words, findings that no longer fit the window and those at an edge it cuts (a word
    // cut in two) are left out.
    const bool cutBefore = window.location > 0, cutAfter = window.end() < text.size();
    std::vector<InlineFinding> kept;
    for (auto& f : found) {
        if (f.lower < 0 || f.upper < f.lower || f.upper > window.length) continue;
        if ((cutBefore && f.lower == 0) || (cutAfter && f.upper == window.length)) continue;
        f.lower += window.location;
        f.upper += window.location;
        if (marks_ && marks_->isIgnored(f, text.mid(int(f.lower), int(f.upper - f.lower)).toStdString())) continue;
        kept.push_back(std::move(f));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const InlineFinding& a, const InlineFinding& b) { return a.lower < b.lower; });
    if (currentText() != text) return;
    // The word being typed at the caret waits, unmarked and unfixed, until the writer leaves it.
    const std::optional<int64_t> typing =
        selectionEmpty() && typingCaret_ == int64_t(cursorPosition()) ? typingCaret_ : std::nullopt;
    std::vector<InlineFinding> waiting;
    kept = WordBeingTyped::shown(std::move(kept), typing, &waiting);
    waiting_.clear();
    if (!choice.fix || !applyFixes(kept, text)) {
        underline(kept);
        waiting_ = std::move(waiting);
    }
}

UTF16Range PracticeTextView::checkedWindow(const QString& text, int64_t caret) {
    const auto ranges = TextContext::captureRanges(caret, text.size());
    int64_t from = ranges.before.location, to = ranges.after.end();
    // An edge that cuts a surrogate pair is narrowed to whole characters.
    if (from > 0 && from < to && text.at(int(from)).isLowSurrogate()) ++from;
    if (to < text.size() && to > from && text.at(int(to)).isLowSurrogate()) --to;
    return {from, to - from};
}

bool PracticeTextView::applyFixes(const std::vector<InlineFinding>& findings, const QString& text) {
    if (!document_ || currentText() != text) return false;
    const int caret = selectionStart();
    const bool empty = selectionEmpty();
    const auto declined = declinedFixes();
    std::vector<const InlineFinding*> candidates;
    for (const auto& f : findings) {
        auto fix = f.replacement();
        if (!f.apply || !fix || fix->empty()) continue;
        if (f.lower < 0 || f.upper > text.size() || f.upper <= f.lower) continue;
        const bool typed = std::any_of(typedRanges_.begin(), typedRanges_.end(), [&](const UTF16Range& r) {
            return r.location <= f.lower && f.upper <= r.end();
        });
        if (!typed) continue;
        if (empty && f.lower <= caret && caret <= f.upper) continue;
        const QString word = text.mid(int(f.lower), int(f.upper - f.lower));
        if (word == QString::fromStdString(*fix) || justFixed_.count(word) ||
            declined.count(lowered(word).toStdString()))
            continue;
        candidates.push_back(&f);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const InlineFinding* a, const InlineFinding* b) { return a->lower > b->lower; });
    struct Made {
        int64_t location;
        QString fix;
        QString original;
    };
    std::vector<Made> made;
    int64_t limit = text.size();
    applyingFixes_ = true;
    for (const InlineFinding* f : candidates) {
        if (f->upper > limit) continue;
        const QString fix = QString::fromStdString(*f->replacement());
        const QString original = currentText().mid(int(f->lower), int(f->upper - f->lower));
        if (!replace({f->lower, f->upper - f->lower}, fix)) continue;
        made.push_back({f->lower, fix, original});
        limit = f->lower;
    }
    applyingFixes_ = false;
    if (made.empty()) return false;

    justFixed_.clear();
    for (const auto& m : made) justFixed_.insert(m.fix);
    std::vector<Fix> fixes;
    int64_t shift = 0;
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        fixes.push_back({{it->location + shift, it->fix.size()}, it->original.toStdString()});
        shift += it->fix.size() - it->original.size();
    }
    const QString fixedText = currentText();
    for (const auto& fix : fixes)
        fixNotes_.note(fix.original, fixedText.mid(int(fix.range.location), int(fix.range.length)).toStdString(),
                       fixedText.left(int(fix.range.location)).toStdString());
    lastFixes_ = std::make_pair(fixedText, std::move(fixes));
    return true;
}

void PracticeTextView::underline(const std::vector<InlineFinding>& findings) {
    const QString text = currentText();
    std::vector<InlineFinding> kept;
    for (const auto& f : findings)
        if (f.shown && f.lower >= 0 && f.upper <= text.size()) kept.push_back(f);
    if (kept != shownFindings_) {
        shownFindings_ = std::move(kept);
        update();
        emit findingsChanged();
    }
    if (openMark_ && std::find(shownFindings_.begin(), shownFindings_.end(), *openMark_) == shownFindings_.end())
        closeMark();
    if (scratchpad_ && marks_) marks_->drew(shownFindings_, text.toStdString());
    if (lit_) drawLights();
}

// ---- drawing ------------------------------------------------------------------------------

void PracticeTextView::paint(QPainter* painter) {
    const bool dark = QColor(editor() ? editor()->property("color").value<QColor>() : QColor()).lightnessF() > 0.5;
    const Palette::Look look = Palette::lookFor(dark, false);
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    const double cap = metrics.capHeight();
    const QRectF dirty = boundingRect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    // Behind the words: the soft highlight of the mark whose card is open and of the note the
    // margin lights.
    const std::optional<std::string> marginLit = scratchpad_ && marks_ ? marks_->lit() : std::nullopt;
    const QColor tint = Palette::copperTintNS(0.14).resolve(look);
    for (const auto& f : shownFindings_) {
        const bool hot = (marginLit && *marginLit == f.id()) || (openMark_ && openMark_->id() == f.id());
        if (!hot) continue;
        for (const auto& piece : pieces({f.lower, f.upper - f.lower})) {
            QPainterPath path;
            path.addRoundedRect(QRectF(piece.minX - 3, piece.baseline - cap - 4, piece.maxX - piece.minX + 6, cap + 10), 4, 4);
            painter->fillPath(path, tint);
        }
    }
    // The lights: fixed words a little warmer than marks, the typed word struck through above.
    if (lit_) {
        QFont small = font;
        small.setPixelSize(12);
        small.setStrikeOut(true);
        // The light of the open card's note is drawn stronger.
        const auto hot = hotLight();
        for (const auto* group : {&litMarks_, &litFixed_}) {
            const bool fixes = group == &litFixed_;
            for (const auto& lit : *group) {
                const bool strong = hot && *hot == lit.id;
                const QColor light = Palette::copperTintNS(fixes ? (strong ? 0.26 : 0.16) : (strong ? 0.22 : 0.14)).resolve(look);
                for (const auto& box : lit.boxes) {
                    QPainterPath path;
                    path.addRoundedRect(box, 4, 4);
                    painter->fillPath(path, light);
                }
            }
        }
        painter->setFont(small);
        painter->setPen(Palette::colour(Palette::Name::ink2).resolve(look));
        for (const auto& lit : litFixed_)
            if (!lit.boxes.empty())
                painter->drawText(QPointF(lit.boxes.front().left(), lit.boxes.front().top() - 4),
                                  QString::fromStdString(lit.was));
    }

    // The marks: a pencil stroke in the colour of the finding's kind, a dashed line rising to the
    // right for grammar.
    for (const auto& f : shownFindings_) {
        const QColor colour = markColour(f.kind, dark);
        for (const auto& piece : pieces({f.lower, f.upper - f.lower})) {
            if (!wordBox(piece, size, cap).adjusted(-4, -4, 4, 4).intersects(dirty)) continue;
            const double thick = std::max(0.05 * size, 1.0);
            if (f.kind == InlineFinding::Kind::grammar) {
                const double y = piece.baseline + 13.0 / 60 * size;
                QPen pen(colour, thick, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
                pen.setMiterLimit(2);
                // Dash lengths in units of the pen's width.
                pen.setDashPattern({17.0 / 120 * size / thick, (11.0 / 120 * size + thick) / thick});
                painter->setPen(pen);
                painter->setBrush(Qt::NoBrush);
                painter->drawLine(QPointF(piece.minX - 0.05 * size, y), QPointF(piece.maxX + size / 15, y - 0.0625 * size));
            } else {
                QPainterPath path;
                path.setFillRule(Qt::WindingFill);
                const auto outline = PencilMark::swipe(piece, size, 1);
                for (std::size_t i = 0; i < outline.size(); ++i) {
                    if (i == 0) path.moveTo(outline[i].x, outline[i].y);
                    else path.lineTo(outline[i].x, outline[i].y);
                }
                path.closeSubpath();
                painter->fillPath(path, colour);
            }
        }
    }
    painter->restore();
    GhostTextView::paint(painter);
}

void registerWriteTypes() {
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<PracticeTextView>("AmberMoxel.Write", 1, 0, "PracticeTextView"); });
}

}  // namespace moxel
