#include "CaretMenu/CaretMenus.h"

#include "Emoji/EmojiMenu.h"
#include "Extensions/SlashText.h"
#include "Keys/KeyCodes.h"

namespace moxel {

bool CaretMenus::emojiTyped(const std::string& prefix) const {
    const auto trigger = menus_->settings().emojiTrigger;
    return trigger && EmojiMenu::typing(prefix, *trigger).has_value();
}

bool CaretMenus::typing(const std::string& prefix) {
    return emojiTyped(prefix) || SlashCommand::typing(prefix, menus_->settings().templatePrefix).has_value();
}

void CaretMenus::present(const std::string& prefix, const std::shared_ptr<PracticeEditor>& editor) {
    if (emojiTyped(prefix))
        menus_->presentEmoji(prefix, editor, std::nullopt);
    else
        menus_->presentSlash(prefix, editor, std::nullopt);
}

void CaretMenus::close(bool slash, bool emoji) {
    if (slash) menus_->close();
    if (emoji) menus_->closeEmoji();
}

bool CaretMenus::holdEmoji(const FieldSnapshot& field) {
    if (!emojiTyped(field.context.prefix)) return false;
    menus_->presentEmoji(field.context.prefix, nullptr, field);
    return true;
}

void CaretMenus::presentSlash(const FieldSnapshot& field) { menus_->presentSlash(field.context.prefix, nullptr, field); }

void CaretMenus::typed(const std::string& key, double started) {
    menus_->keyTyped();
    menus_->narrow(key, started);
    menus_->followSlash(key);
    menus_->followEmoji(key);
}

bool CaretMenus::open() { return (menus_->command() || menus_->emoji()) && menus_->field().has_value(); }

KeyVerdict CaretMenus::keyDown(const KeyDown& key) {
    if (!open() || (key.modifiers & ~KeyFlag::shift) != 0) return KeyVerdict::next;
    if (key.passedOn()) {
        // The menu's claim was not in place yet: the application moved the caret or broke the
        // line, and the menu no longer stands at the typed command.
        bool menuKey = key.code == KeyCode::returnKey || key.code == KeyCode::keypadEnter ||
                       key.code == KeyCode::down || key.code == KeyCode::up;
        if (menuKey) close(true, true);
        return KeyVerdict::next;
    }
    switch (key.code) {
    case KeyCode::returnKey:
    case KeyCode::keypadEnter: return menus_->commit() ? KeyVerdict::swallow : KeyVerdict::next;
    case KeyCode::down: return menus_->move(true) ? KeyVerdict::swallow : KeyVerdict::next;
    case KeyCode::up: return menus_->move(false) ? KeyVerdict::swallow : KeyVerdict::next;
    default: return KeyVerdict::next;
    }
}

}  // namespace moxel
