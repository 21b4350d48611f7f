#include "Ghost/GhostFieldModels.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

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
    connect(this, &GhostTextAreaModel::changed, view, [self, view] {
        if (!self) return;
        view->setPlaceholder(self->placeholder);
        view->flattensLineBreaks = !self->allowsLineBreaks;
        view->setShowsTabHint(bool(self->guessRest));
    });
    if (QQuickItem* editor = view->editor()) {
        if (!text_.isEmpty() && view->text() != text_) editor->setProperty("text", text_);
        QObject::connect(editor, &QQuickItem::activeFocusChanged, this, [self](bool focused) {
            if (!focused && self && self->onEndEditing) self->onEndEditing();
        });
        // The editor's text: written into the model, then the 0.6-second wait restarts.
        connect(editor, SIGNAL(textChanged()), this, SLOT(editorEdited()));
    }
}

void GhostTextAreaModel::editorEdited() {
    if (!view_) return;
    QString now = view_->text();
    if (now != text_) {
        text_ = now;
        emit textChanged();
    }
    askForTheRest();
}

void GhostTextAreaModel::askForTheRest() {
    ++*generation_;
    if (timer_) timer_->stop();
    GhostTextView* view = view_;
    if (!view || !guessRest) return;
    if (!view->selectionEmpty()) return;
    QString captured = view->text();
    int location = view->selectionStart();
    if (location != captured.size()) return;
    bool blank = true;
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
    qmlRegisterUncreatableType<GhostTextAreaModel>("AmberMoxel.Ghost", 1, 0, "GhostTextAreaModel",
                                                   QStringLiteral("made by the page that owns the area"));
    qmlRegisterSingletonType<GhostPalette>("AmberMoxel.Ghost", 1, 0, "GhostPalette",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new GhostPalette; });
}

}  // namespace moxel
