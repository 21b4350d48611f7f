#pragma once
// The app model as the keyboard tap's owner: inputs go to the services that follow typing and
// then to the road, accept keys are the recorded ones, the claims follow what the road can take,
// and a password field in focus makes input secure. Also the app model's own key handlers: the
// hold-to-show key (and the take-back typing that waits for key releases), the selection
// shortcut, Backspace right after a typo fix, and the keys the time saved hears of that reach
// the road as no typing (the undo shortcut, a held Backspace).
#include <memory>

#include "Keyboard/KeyHandlers.h"
#include "Keyboard/KeyboardTap.h"
#include "Notices/NoticeCenter.h"

namespace moxel {

class AppModel;
class FrontApplication;
class HoldWatcher;
class KeyClaimsRefresh;
class MainQueue;
class PasswordFocus;
class Permissions;
class TakeBackTyping;
class TypoFixes;

// Each of these answers nothing once the model is gone (`alive` false).
class AppTapOwner final : public KeyboardTap::Owner {
public:
    AppTapOwner(AppModel& model, Permissions& permissions, std::shared_ptr<PasswordFocus> password,
                std::shared_ptr<const bool> alive)
        : model_(model), permissions_(permissions), password_(std::move(password)), alive_(std::move(alive)) {}

    void input(const KeyboardTap::Input& input, double time) override;
    bool suggestionsEnabled() override;
    bool hasSuggestion() override;
    std::optional<bool> acceptance(uint16_t code, KeyFlags modifiers) override;
    bool canAccept() override;
    KeyClaims claims() override;
    bool passwordFieldFocused() override;
    void keyHeldBack(double time) override;
    void revoked() override;
    bool pointerOnOwnWindow() override;

private:
    AppModel& model_;
    Permissions& permissions_;
    std::shared_ptr<PasswordFocus> password_;
    std::shared_ptr<const bool> alive_;
};

// The hold-to-show key: its chord held down, its release and the modifier keys; a release also
// lets a take-back waiting for it be typed. Recording a shortcut keeps the chord out.
class HoldKeyHandler final : public KeyHandler {
public:
    HoldKeyHandler(const AppModel& model, HoldWatcher& watcher, std::shared_ptr<TakeBackTyping> takeBack,
                   std::shared_ptr<const bool> alive)
        : model_(model), watcher_(watcher), takeBack_(std::move(takeBack)), alive_(std::move(alive)) {}
    KeyVerdict keyDown(const KeyDown& key) override;
    bool keyUp(uint16_t code) override;
    void modifiersChanged(KeyFlags flags, uint16_t code) override;

private:
    const AppModel& model_;
    HoldWatcher& watcher_;
    std::shared_ptr<TakeBackTyping> takeBack_;
    std::shared_ptr<const bool> alive_;
};

// The shortcut that opens the selection menu, in another application.
class SelectionShortcutHandler final : public KeyHandler {
public:
    SelectionShortcutHandler(const AppModel& model, std::shared_ptr<const FrontApplication> front,
                             std::shared_ptr<const bool> alive)
        : model_(model), front_(std::move(front)), alive_(std::move(alive)) {}
    KeyVerdict keyDown(const KeyDown& key) override;

private:
    const AppModel& model_;
    std::shared_ptr<const FrontApplication> front_;
    std::shared_ptr<const bool> alive_;
};

// Backspace right after a typo fix in another application puts the typed word back.
class TypoBackspaceHandler final : public KeyHandler {
public:
    TypoBackspaceHandler(std::shared_ptr<TypoFixes> typos, std::shared_ptr<const FrontApplication> front,
                         std::shared_ptr<KeyClaimsRefresh> claims, std::shared_ptr<const bool> alive)
        : typos_(std::move(typos)), front_(std::move(front)), claims_(std::move(claims)), alive_(std::move(alive)) {}
    KeyVerdict keyDown(const KeyDown& key) override;

private:
    std::shared_ptr<TypoFixes> typos_;
    std::shared_ptr<const FrontApplication> front_;
    std::shared_ptr<KeyClaimsRefresh> claims_;
    std::shared_ptr<const bool> alive_;
};

// A key in another application that changes what the writer keeps of an insertion, though the
// road hears of it as no typing: the undo shortcut (Ctrl+Z, after the application has it) takes
// back the latest insertion. The key is not taken; a repeat of a held key counts for nothing.
class TimeBackKeys final : public KeyHandler {
public:
    TimeBackKeys(const AppModel& model, std::shared_ptr<const FrontApplication> front, std::shared_ptr<MainQueue> main,
                 std::shared_ptr<const bool> alive)
        : model_(model), front_(std::move(front)), main_(std::move(main)), alive_(std::move(alive)) {}
    KeyVerdict keyDown(const KeyDown& key) override;

private:
    const AppModel& model_;
    std::shared_ptr<const FrontApplication> front_;
    std::shared_ptr<MainQueue> main_;
    std::shared_ptr<const bool> alive_;
};

// The app model as the notice center's owner: a notice's action, and the menu bar to redraw.
class AppNoticeOwner final : public NoticeCenter::Owner {
public:
    AppNoticeOwner(AppModel& model, std::shared_ptr<const bool> alive) : model_(model), alive_(std::move(alive)) {}
    void action(NoticeCenter::Action action) override;
    void menuBarChanged() override;

private:
    AppModel& model_;
    std::shared_ptr<const bool> alive_;
};

}  // namespace moxel
