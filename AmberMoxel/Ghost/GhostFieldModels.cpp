/*
 * Keeps a model's text and settings in step with a GhostTextView and the editor item inside it,
 * for a single line and for a multi-line area. Text goes both ways: setText stores the new value
 * before writing it to the editor, so the textChanged that comes back through editorEdited finds
 * nothing new to report. Settings go one way, from the model to the view, when `changed` is
 * emitted. Handlers given to the view hold the model weakly and look up its callback when they
 * run. The area also sets line heights and, after a pause in typing, asks for the rest of the
 * text.
 */
#include "Ghost/GhostFieldModels.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

#include "Ghost/GhostPalette.h"

namespace moxel {

// ---- single line --------------------------------------------------------------------------

void GhostFieldModel::setText(const QString& t) {
    if (t == text_) return;
    text_ = t;
    emit textChanged();
    pushText();
}

void GhostFieldModel::pushText() {
    if (!view_ || !view_->editor()) return;
    QQuickItem* editor = view_->editor();
    // Writing equal text again would still move the caret to the end, so an editor that already
    // shows the text is left alone.
    if (view_->text() == text_) return;
    editor->setProperty("text", text_);
    editor->setProperty("cursorPosition", int(text_.size()));
}

void GhostFieldModel::attach(GhostTextView* view) {
    if (!view || view == view_) return;
    view_ = view;
    QPointer<GhostFieldModel> self(this);
    view->setSingleLine(true);
    view->onSubmit = [self] {
        if (self && self->onSubmit) self->onSubmit();
    };
    view->guesser = [self](const QString& before) -> std::optional<QString> {
        if (!self || !self->guess) return std::nullopt;
        return self->guess(before);
    };
    if (QQuickItem* editor = view->editor()) {
        QObject::connect(editor, &QQuickItem::activeFocusChanged, this, [self](bool focused) {
            if (!focused && self && self->onEndEditing) self->onEndEditing();
        });
        // Connected by name because textChanged belongs to the editor's own type, not to
        // QQuickItem, the only type known here.
        connect(editor, SIGNAL(textChanged()), this, SLOT(editorEdited()));
    }
    connect(this, &GhostFieldModel::changed, this, &GhostFieldModel::update, Qt::UniqueConnection);
    pushText();
    update();
}

void GhostFieldModel::editorEdited() {
    if (!view_) return;
    QString now = view_->text();
    if (now == text_) return;
    text_ = now;
    emit textChanged();
}

// Runs on attach and again after each `changed`. The view gets an empty function where the model
// has no callback, so it can tell "no handler" from one that declined. Each wrapper tests the
// callback again, since it may be cleared before the next update.
void GhostFieldModel::update() {
    GhostTextView* view = view_;
    if (!view) return;
    QPointer<GhostFieldModel> self(this);
    view->setPlaceholder(placeholder);
    view->setShowsTabHint(showsTabHint);
    view->cancelsBeforeGuess = cancelsBeforeGuess;
    QPointer<GhostTextView> weakView(view);
    view->onTab = onTab ? std::function<bool()>([self, weakView] {
        return self && self->onTab && weakView && self->onTab(weakView);
    }) : std::function<bool()>();
    view->onCancel = onCancel ? std::function<void()>([self] {
        if (self && self->onCancel) self->onCancel();
    }) : std::function<void()>();
    view->onMove = onMove ? std::function<bool(bool)>([self](bool down) {
        return self && self->onMove && self->onMove(down);
    }) : std::function<bool(bool)>();
    view->onAlternateSubmit = onAlternateSubmit ? std::function<void()>([self] {
        if (self && self->onAlternateSubmit) self->onAlternateSubmit();
    }) : std::function<void()>();
    if (QQuickItem* editor = view->editor()) {
        QFont f = editor->property("font").value<QFont>();
        // The font is written back only when its spacing differs, which spares the editor a
        // needless font change. With a kern of 0, a spacing of 0 is accepted whatever its type.
        if (f.letterSpacing() != kern || (kern != 0 && f.letterSpacingType() != QFont::AbsoluteSpacing)) {
            f.setLetterSpacing(QFont::AbsoluteSpacing, kern);
            editor->setProperty("font", f);
        }
    }
    view->refresh();
}

// ---- multi-line ---------------------------------------------------------------------------

GhostTextAreaModel::~GhostTextAreaModel() { ++*generation_; }

void GhostTextAreaModel::setText(const QString& t) {
    if (t == text_) return;
    text_ = t;
    emit textChanged();
    // A programmatic change passes through editorEdited like a typed one, so the new text gets its
    // line heights and the wait for a guess starts over.
    if (view_ && view_->editor() && view_->text() != text_) view_->editor()->setProperty("text", text_);
}

void GhostTextAreaModel::setGuessRest(GuessRest g) {
    guessRest = std::move(g);
    if (view_) view_->setShowsTabHint(bool(guessRest));
    emit changed();
}

void GhostTextAreaModel::attach(GhostTextView* view) {
    if (!view || view == view_) return;
    view_ = view;
    QPointer<GhostTextAreaModel> self(this);
    view->setSingleLine(false);
    view->setShowsTabHint(bool(guessRest));
    view->setPlaceholder(placeholder);
    view->flattensLineBreaks = !allowsLineBreaks;
    view->doCommand = [self](const QString& name) { return self && self->command(name); };
    // The view is the connection's context object, so Qt drops the connection when the view is
    // destroyed and the raw pointer is not used after that.
    connect(this, &GhostTextAreaModel::changed, view, [self, view] {
        if (!self) return;
        view->setPlaceholder(self->placeholder);
        view->flattensLineBreaks = !self->allowsLineBreaks;
        view->setShowsTabHint(bool(self->guessRest));
    });
    if (QQuickItem* editor = view->editor()) {
        // Done before textChanged is connected, so loading the model's text does not count as an
        // edit and asks for no guess. The applyLines call at the end formats it instead.
        if (!text_.isEmpty() && view->text() != text_) editor->setProperty("text", text_);
        QObject::connect(editor, &QQuickItem::activeFocusChanged, this, [self](bool focused) {
            if (focused || !self) return;
            if (self->onEndEditing) self->onEndEditing();
            emit self->editingEnded();
        });
        // The editor's text: written into the model, then the 0.6-second wait restarts.
        connect(editor, SIGNAL(textChanged()), this, SLOT(editorEdited()));
        // The lines are measured again once the editor is laid out at its width, and when its
        // font (and so the centred baseline) changes.
        connect(editor, &QQuickItem::widthChanged, this, &GhostTextAreaModel::applyLines);
        connect(editor, SIGNAL(fontChanged(QFont)), this, SLOT(applyLines()));
    }
    applyLines();
}

void GhostTextAreaModel::setLineHeight(double h) {
    // Written this way round so that NaN becomes 0 too. Zero means the font's natural line height.
    if (!(h > 0)) h = 0;
    if (h == lineHeight_) return;
    lineHeight_ = h;
    applyLines();
    emit changed();
}

// Splits the room left over equally above and below the glyphs. With ascent 12, descent 4 and a
// line height of 24, the spare 8 gives 4 above, so the baseline is at 16.
double GhostTextAreaModel::centredBaseline(double lineHeight, const QFont& font) {
    QFontMetricsF m(font);
    return m.ascent() + (lineHeight - (m.ascent() + m.descent())) * 0.5;
}

void GhostTextAreaModel::applyLines() {
    GhostTextView* view = view_;
    if (!view || !view->editor() || lining_) return;
    QQuickItem* editor = view->editor();
    auto* quick = editor->property("textDocument").value<QQuickTextDocument*>();
    QTextDocument* doc = quick ? quick->textDocument() : nullptr;
    if (!doc) return;
    // Changing block formats can make the editor report a text change. While this is set,
    // editorEdited and a nested applyLines return at once; without it they would run in the middle
    // of the loop.
    lining_ = true;
    const double h = lineHeight_;
    const QFont font = editor->property("font").value<QFont>();
    std::optional<GhostTextView::FixedLine> wanted;
    if (h > 0) wanted = GhostTextView::FixedLine{h, centredBaseline(h, font)};
    // Each paragraph gets the line height (a typed Return carries it on; text set or pasted
    // comes without it). Not an edit the writer can undo: when nothing was to undo before, nothing is after.
    const bool hadUndo = doc->availableUndoSteps() > 0;
    bool formatted = false;
    QTextCursor cursor(doc);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const bool fixed = format.lineHeightType() == QTextBlockFormat::FixedHeight;
        // Paragraphs that are already right are skipped, so a call that finds nothing to change
        // opens no edit block and leaves the undo history untouched. If one paragraph of three was
        // pasted in, only that one is formatted.
        if (wanted ? (fixed && format.lineHeight() == h) : !fixed) continue;
        if (!formatted) {
            // Joins the formatting to the writer's last edit, so that one undo takes back both.
            // With no earlier edit there is nothing to join, and the undo stacks are cleared
            // afterwards instead.
            if (hadUndo) cursor.joinPreviousEditBlock();
            else cursor.beginEditBlock();
            formatted = true;
        }
        if (wanted) format.setLineHeight(h, QTextBlockFormat::FixedHeight);
        else format.setLineHeight(0, QTextBlockFormat::SingleHeight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    if (formatted) {
        cursor.endEditBlock();
        if (!hadUndo) doc->clearUndoRedoStacks();
    }
    view->fixedLine = wanted;
    // Where the layout puts the first baseline, against where the centred line wants it.
    double shift = 0;
    if (wanted) {
        QTextBlock first = doc->begin();
        QTextLayout* layout = first.layout();
        const QRectF box = doc->documentLayout()->blockBoundingRect(first);
        // Before the first layout there is no line to measure and the shift stays 0. Afterwards, a
        // wanted baseline of 16 against one laid out at 12 gives a shift of 4.
        if (layout && layout->lineCount() > 0) {
            const QTextLine line = layout->lineAt(0);
            shift = wanted->baseline - (box.top() + line.y() + line.ascent());
        }
    }
    lining_ = false;
    if (shift != lineShift_) {
        lineShift_ = shift;
        emit linesChanged();
    }
    view->update();
}

void GhostTextAreaModel::setGuessFunction(const QJSValue& f) {
    guessFunction_ = f;
    // Anything that is not callable, such as undefined or null, removes the guessing, and with it
    // the Tab hint.
    if (!f.isCallable()) {
        setGuessRest({});
        return;
    }
    QPointer<GhostTextAreaModel> self(this);
    setGuessRest([self](const QString& text, Reply reply) {
        if (!self || !self->guessFunction_.isCallable()) return reply(std::nullopt);
        QJSValue answer = self->guessFunction_.call({QJSValue(text)});
        if (!answer.isString() || answer.toString().isEmpty()) return reply(std::nullopt);
        reply(answer.toString());
    });
}

void GhostTextAreaModel::setTabFunction(const QJSValue& f) {
    tabFunction_ = f;
    QPointer<GhostTextAreaModel> self(this);
    if (f.isCallable())
        onTab = [self](GhostTextView*) {
            if (!self || !self->tabFunction_.isCallable()) return false;
            QJSValue handled = self->tabFunction_.call();
            // A function that returns no boolean, for example one without a return statement,
            // counts as having handled the Tab. Only an explicit false declines it.
            return handled.isBool() ? handled.toBool() : true;
        };
    else
        onTab = {};
    emit changed();
}

void GhostTextAreaModel::setCancelFunction(const QJSValue& f) {
    cancelFunction_ = f;
    QPointer<GhostTextAreaModel> self(this);
    if (f.isCallable())
        onCancel = [self] {
            if (self && self->cancelFunction_.isCallable()) self->cancelFunction_.call();
        };
    else
        onCancel = {};
    emit changed();
}

void GhostTextAreaModel::editorEdited() {
    if (!view_ || lining_) return;
    // Comes before the guess is asked for, so a new paragraph has its line height by then. It runs
    // even when the text equals the model's, as it does after setText.
    applyLines();
    QString now = view_->text();
    if (now != text_) {
        text_ = now;
        emit textChanged();
    }
    askForTheRest();
}

void GhostTextAreaModel::askForTheRest() {
    // Raised before any early return, so each edit makes older requests stale even when it starts
    // none itself. If a request began at generation 7 and another key is typed, the count is 8 and
    // the answer to 7 is dropped.
    ++*generation_;
    if (timer_) timer_->stop();
    GhostTextView* view = view_;
    if (!view || !guessRest) return;
    if (!view->selectionEmpty()) return;
    QString captured = view->text();
    int location = view->selectionStart();
    // A guess continues the text, so it is asked for only with the caret at the very end.
    if (location != captured.size()) return;
    bool blank = true;
    // Only spaces and tabs count as blank here; a line break counts as text.
    for (QChar c : captured)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) blank = false;
    if (blank) return;
    if (!timer_) timer_ = GhostTimers::make();
    int generation = *generation_;
    std::weak_ptr<int> live = generation_;
    QPointer<GhostTextView> weakView(view);
    QPointer<GhostTextAreaModel> self(this);
    GuessRest ask = guessRest;
    timer_->start(restDelay, false, [=] {
        auto current = live.lock();
        if (!current || *current != generation || !self) return;
        ask(captured, [=](std::optional<QString> answer) {
            // Back on the main thread, then checked against everything that may have changed.
            QMetaObject::invokeMethod(qApp, [=] {
                auto now = live.lock();
                if (!answer || !now || *now != generation || !weakView) return;
                if (weakView->text() != captured) return;
                if (!weakView->selectionEmpty() || weakView->selectionStart() != location) return;
                if (!weakView->editorFocused()) return;
                weakView->show(*answer, std::nullopt, 1, std::nullopt);
            }, Qt::AutoConnection);
        });
    });
}

bool GhostTextAreaModel::command(const QString& name) {
    GhostTextView* view = view_;
    if (!view) return false;
    if (name == QLatin1String("insertTab")) {
        // A visible guess takes Tab first, and `onTab` is not called then. Escape below keeps the
        // same order: the first press drops the guess, the next one reaches `onCancel`.
        if (view->hasGuess()) return view->acceptGuess();
        return onTab && onTab(view);
    }
    if (name == QLatin1String("cancelOperation")) {
        if (view->hasGuess()) {
            view->dismissGuess();
            return true;
        }
        if (onCancel) {
            onCancel();
            return true;
        }
        return false;
    }
    if (name == QLatin1String("insertNewline")) {
        if (allowsLineBreaks) return false;
        // Where line breaks are not allowed, Return ends editing. Losing active focus is what
        // triggers `onEndEditing` and `editingEnded`; if the editor still has it after setFocus,
        // the window's content item takes it.
        if (QQuickItem* editor = view->editor()) editor->setFocus(false);
        if (QQuickWindow* w = view->window()) {
            if (w->activeFocusItem() == view->editor()) w->contentItem()->forceActiveFocus();
        }
        return true;
    }
    return false;
}

// ---- registration -------------------------------------------------------------------------

void registerGhostTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    qmlRegisterType<GhostTextView>("AmberMoxel.Ghost", 1, 0, "GhostTextView");
    qmlRegisterUncreatableType<GhostFieldModel>("AmberMoxel.Ghost", 1, 0, "GhostFieldModel",
                                                QStringLiteral("made by the page that owns the field"));
    // A page may make the area's model in C++ (its functions) or in its view (JavaScript ones).
    qmlRegisterType<GhostTextAreaModel>("AmberMoxel.Ghost", 1, 0, "GhostTextAreaModel");
    // QML calls this factory once for each engine and then owns the palette, so nothing here
    // deletes it.
    qmlRegisterSingletonType<GhostPalette>("AmberMoxel.Ghost", 1, 0, "GhostPalette",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new GhostPalette; });
}

}  // namespace moxel
