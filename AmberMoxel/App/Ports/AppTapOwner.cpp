#include "App/Ports/AppTapOwner.h"

#include "App/AppModel.h"
#include "Typing/TakeBackTyping.h"

namespace moxel {

void AppTapOwner::input(const KeyboardTap::Input& input, double time) {
    if (!model_.live()) return;
    model_.keyInput(input, time);
}

bool AppTapOwner::suggestionsEnabled() { return model_.live() && !model_.paused(); }

bool AppTapOwner::hasSuggestion() {
    return model_.live() && model_.pipeline_->externalField().has_value() &&
           !model_.pipeline_->visibleSuggestion().empty();
}

std::optional<bool> AppTapOwner::acceptance(uint16_t code, KeyFlags modifiers) {
    if (!model_.live()) return std::nullopt;
    return model_.acceptsAll(code, modifiers);
}

bool AppTapOwner::canAccept() { return model_.live() && model_.pipeline_->takesAcceptKey(); }

KeyClaims AppTapOwner::claims() { return model_.live() ? model_.keyClaims() : KeyClaims{}; }

bool AppTapOwner::passwordFieldFocused() { return model_.live() && model_.passwordFocused_; }

void AppTapOwner::keyHeldBack(double time) {
    if (model_.live() && model_.passwordFocused_) model_.heldBackKeyAt_ = time;
}

void AppTapOwner::revoked() {
    if (model_.live()) model_.permissions_->relaunch();
}

KeyVerdict HoldKeyHandler::keyDown(const KeyDown& key) {
    if (!model_.live() || model_.recordingShortcut_ || !key.event) return KeyVerdict::next;
    return model_.holdWatcher_->keyDown(key.code, key.event->flags, key.repeat, key.event) ? KeyVerdict::swallow
                                                                                           : KeyVerdict::next;
}

bool HoldKeyHandler::keyUp(uint16_t code) {
    if (!model_.live()) return false;
    model_.takeBack_->released(code);
    return model_.holdWatcher_->keyUp(code);
}

void HoldKeyHandler::modifiersChanged(KeyFlags flags, uint16_t code) {
    if (model_.live() && !model_.recordingShortcut_) model_.holdWatcher_->modifiersChanged(flags, code);
}

KeyVerdict SelectionShortcutHandler::keyDown(const KeyDown& key) {
    if (!model_.live() || model_.frontmostIsSelf()) return KeyVerdict::next;
    const KeyShortcut& shortcut = model_.selectionShortcut();
    bool match = key.code == shortcut.keyCode && (key.modifiers & KeyFlag::modifierMask) == shortcut.modifiers;
    return match ? KeyVerdict::swallow : KeyVerdict::next;
}

KeyVerdict TypoBackspaceHandler::keyDown(const KeyDown& key) {
    if (key.code != KeyCode::deleteKey || key.modifiers != 0 || key.repeat) return KeyVerdict::next;
    if (!model_.live() || model_.frontmostIsSelf()) return KeyVerdict::next;
    bool taken = model_.typos_->takeBackspace();
    model_.refreshClaimsSoon();
    return taken ? KeyVerdict::swallow : KeyVerdict::next;
}

void AppNoticeOwner::action(NoticeCenter::Action action) { model_.performNoticeAction(action); }

void AppNoticeOwner::menuBarChanged() {
    if (model_.live()) emit model_.menuBarChanged();
}

}  // namespace moxel
