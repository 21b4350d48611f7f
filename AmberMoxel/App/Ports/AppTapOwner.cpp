#include "App/Ports/AppTapOwner.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include "App/AppModel.h"
#include "App/FrontApplication.h"
#include "App/KeyClaimsRefresh.h"
#include "App/PasswordFocus.h"
#include "Keys/KeyCodes.h"
#include "MarkCanvas/NotesList.h"
#include "Overlay/SuggestionPanel.h"
#include "Permissions/Permissions.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/MainQueue.h"
#include "SelectionMenu/SelectionMenu.h"
#include "TimeBack/TimeBackRecorder.h"
#include "Typing/TakeBackTyping.h"
#include "Typing/TypoFixes.h"

namespace moxel {

void AppTapOwner::input(const KeyboardTap::Input& input, double time) {
    if (!*alive_) return;
    model_.keyInput(input, time);
}

bool AppTapOwner::suggestionsEnabled() { return *alive_ && !model_.paused(); }

bool AppTapOwner::hasSuggestion() {
    return *alive_ && model_.pipeline().externalField().has_value() && !model_.pipeline().visibleSuggestion().empty();
}

std::optional<bool> AppTapOwner::acceptance(uint16_t code, KeyFlags modifiers) {
    if (!*alive_) return std::nullopt;
    return model_.acceptsAll(code, modifiers);
}

bool AppTapOwner::canAccept() { return *alive_ && model_.pipeline().takesAcceptKey(); }

KeyClaims AppTapOwner::claims() { return *alive_ ? model_.keyClaims() : KeyClaims{}; }

bool AppTapOwner::passwordFieldFocused() { return *alive_ && password_->focused(); }

void AppTapOwner::keyHeldBack(double time) {
    if (*alive_) password_->keyHeldBack(time);
}

void AppTapOwner::revoked() {
    if (*alive_) permissions_.relaunch();
}

// One of the program's windows under the pointer that takes it there: shown, not made to let
// the pointer through, and the point inside its mask and the area its panel takes the pointer in.
bool AppTapOwner::pointerOnOwnWindow() {
    if (!*alive_) return false;
    const QPoint at = QCursor::pos();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->flags().testFlag(Qt::WindowTransparentForInput)) continue;
        if (!window->geometry().contains(at)) continue;
        const QPoint inside = at - window->position();
        if (!window->mask().isEmpty() && !window->mask().contains(inside)) continue;
        if (auto* panel = qobject_cast<SuggestionPanel*>(window))
            if (panel->pointerArea() && !panel->pointerArea()->contains(inside)) continue;
        return true;
    }
    return false;
}

KeyVerdict HoldKeyHandler::keyDown(const KeyDown& key) {
    if (!*alive_ || model_.recordingShortcut() || !key.event) return KeyVerdict::next;
    return watcher_.keyDown(key.code, key.event->flags, key.repeat, key.event) ? KeyVerdict::swallow : KeyVerdict::next;
}

bool HoldKeyHandler::keyUp(uint16_t code) {
    if (!*alive_) return false;
    takeBack_->released(code);
    return watcher_.keyUp(code);
}

void HoldKeyHandler::modifiersChanged(KeyFlags flags, uint16_t code) {
    if (*alive_ && !model_.recordingShortcut()) watcher_.modifiersChanged(flags, code);
}

KeyVerdict SelectionShortcutHandler::keyDown(const KeyDown& key) {
    if (!*alive_ || front_->isSelf()) return KeyVerdict::next;
    const KeyShortcut& shortcut = model_.selectionShortcut();
    bool match = key.code == shortcut.keyCode && (key.modifiers & KeyFlag::modifierMask) == shortcut.modifiers;
    // The application has this shortcut already (its claim was not in place yet): it is its own.
    if (!match || key.passedOn()) return KeyVerdict::next;
    // An open notes list is closed by the shortcut; otherwise it opens the action menu.
    auto* list = model_.findChild<NotesList*>(QStringLiteral("notesList"), Qt::FindDirectChildrenOnly);
    if (list && list->isOpen()) {
        list->close();
        return KeyVerdict::swallow;
    }
    if (SelectionMenu* menu = model_.selectionMenu()) menu->toggle(true);
    return KeyVerdict::swallow;
}

KeyVerdict TypoBackspaceHandler::keyDown(const KeyDown& key) {
    if (key.code != KeyCode::deleteKey || key.modifiers != 0 || key.repeat) return KeyVerdict::next;
    if (!*alive_ || front_->isSelf()) return KeyVerdict::next;
    if (key.passedOn()) {
        // It deleted a letter of the fix already: putting the word back now would delete one more.
        typos_->backspacePassedOn();
        claims_->soon();
        return KeyVerdict::next;
    }
    bool taken = typos_->takeBackspace();
    claims_->soon();
    return taken ? KeyVerdict::swallow : KeyVerdict::next;
}

KeyVerdict TimeBackKeys::keyDown(const KeyDown& key) {
    if (!*alive_ || front_->isSelf()) return KeyVerdict::next;
    // A repeat of a held key counts for nothing: what a held Backspace takes is not followed.
    if (key.repeat) return KeyVerdict::next;
    if (key.modifiers == KeyFlag::control && KeyboardTap::isUndo(key.code, key.text)) {
        // Once the application has undone: the road hears the key as a caret move after this.
        std::weak_ptr<const bool> alive = alive_;
        const AppModel* model = &model_;
        main_->post([alive, model] {
            auto live = alive.lock();
            if (!live || !*live) return;
            if (TimeBackRecorder* recorder = model->timeBack()) recorder->undone();
        });
    }
    return KeyVerdict::next;
}

void AppNoticeOwner::action(NoticeCenter::Action action) { model_.performNoticeAction(action); }

void AppNoticeOwner::menuBarChanged() {
    if (*alive_) emit model_.menuBarChanged();
}

}  // namespace moxel
