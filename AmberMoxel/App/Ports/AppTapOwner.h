#pragma once
// The app model as the keyboard tap's owner: inputs go to the services that follow typing and
// then to the road, accept keys are the recorded ones, the claims follow what the road can take,
// and a password field in focus makes input secure. Also the app model's own key handlers: the
// hold-to-show key (and the take-back typing that waits for key releases), the selection
// shortcut, and Backspace right after a typo fix.
#include "Keyboard/KeyHandlers.h"
#include "Keyboard/KeyboardTap.h"
#include "Notices/NoticeCenter.h"

namespace moxel {

class AppModel;

class AppTapOwner final : public KeyboardTap::Owner {
public:
    explicit AppTapOwner(AppModel& model) : model_(model) {}

    void input(const KeyboardTap::Input& input, double time) override;
    bool suggestionsEnabled() override;
    bool hasSuggestion() override;
    std::optional<bool> acceptance(uint16_t code, KeyFlags modifiers) override;
    bool canAccept() override;
    KeyClaims claims() override;
    bool passwordFieldFocused() override;
    void keyHeldBack(double time) override;
    void revoked() override;

private:
    AppModel& model_;
};

// The hold-to-show key: its chord held down, its release and the modifier keys; a release also
// lets a take-back waiting for it be typed. Recording a shortcut keeps the chord out.
class HoldKeyHandler final : public KeyHandler {
public:
    explicit HoldKeyHandler(AppModel& model) : model_(model) {}
    KeyVerdict keyDown(const KeyDown& key) override;
    bool keyUp(uint16_t code) override;
    void modifiersChanged(KeyFlags flags, uint16_t code) override;

private:
    AppModel& model_;
};

// The shortcut that opens the selection menu, in another application.
class SelectionShortcutHandler final : public KeyHandler {
public:
    explicit SelectionShortcutHandler(AppModel& model) : model_(model) {}
    KeyVerdict keyDown(const KeyDown& key) override;

private:
    AppModel& model_;
};

// Backspace right after a typo fix in another application puts the typed word back.
class TypoBackspaceHandler final : public KeyHandler {
public:
    explicit TypoBackspaceHandler(AppModel& model) : model_(model) {}
    KeyVerdict keyDown(const KeyDown& key) override;

private:
    AppModel& model_;
};

// The app model as the notice center's owner: a notice's action, and the menu bar to redraw.
class AppNoticeOwner final : public NoticeCenter::Owner {
public:
    explicit AppNoticeOwner(AppModel& model) : model_(model) {}
    void action(NoticeCenter::Action action) override;
    void menuBarChanged() override;

private:
    AppModel& model_;
};

}  // namespace moxel
