/*
 * Carries notices from the center to desktop notifications, and clicks on them back to the center.
 * An action travels as text in an identifier, which identifier() writes and action() reads back. A
 * shell is built through attach(), because it has to be owned by a shared_ptr before it can be
 * handed out as listener and receiver.
 */
#include "Notices/NoticeShell.h"

#include <cstdio>
#include <random>

namespace moxel {

// The same action gives the same text each time, so its notification can be found again; the
// "action." prefix must match the one in action().
std::string SystemNotifications::identifier(std::optional<NoticeCenter::Action> action) {
    if (action) return std::string("action.") + NoticeCenter::rawValue(*action);
    // Never withdrawn and never mapped back to an action.
    static std::mt19937_64 random{std::random_device{}()};
    char text[40];
    std::snprintf(text, sizeof text, "notice.%016llx", static_cast<unsigned long long>(random()));
    return text;
}

// Compares with the text of each known action, so a "notice." identifier or an unknown one gives
// nothing.
std::optional<NoticeCenter::Action> SystemNotifications::action(const std::string& identifier) {
    for (auto action : NoticeCenter::allActions())
        if (identifier == std::string("action.") + NoticeCenter::rawValue(action)) return action;
    return std::nullopt;
}

NoticeShell::NoticeShell(NoticeCenter& center, std::shared_ptr<SystemNotifications> notifications)
    : center_(center), notifications_(std::move(notifications)) {}

std::shared_ptr<NoticeShell> NoticeShell::attach(NoticeCenter& center,
                                                 std::shared_ptr<SystemNotifications> notifications) {
    auto shell = std::make_shared<NoticeShell>(center, std::move(notifications));
    if (shell->notifications_) {
        shell->notifications_->setListener(shell);
        // Comes after setListener, so that there is a listener for what the refresh reports.
        shell->notifications_->refresh();
    }
    center.setShell(shell);
    return shell;
}

void NoticeShell::menuNotice(const NoticeCenter::MenuNotice&) {
    if (const auto& owner = center_.owner()) owner->menuBarChanged();
}

void NoticeShell::systemNotice(const std::string& title, const std::string& body,
                               std::optional<NoticeCenter::Action> action) {
    if (!notifications_) {
        center_.showCard(title, body, cardSymbol);
        return;
    }
    // Refused notifications show as a card under the icon instead.
    std::weak_ptr<NoticeShell> self = weak_from_this();
    // Title and body are captured by value and the shell weakly, since the callback may run after
    // this call has returned or the shell has gone.
    notifications_->post(title, body, action, [self, title, body] {
        if (auto shell = self.lock()) shell->center_.showCard(title, body, cardSymbol);
    });
}

void NoticeShell::withdraw(NoticeCenter::Action action) {
    if (notifications_) notifications_->withdraw(action);
}

void NoticeShell::clicked(NoticeCenter::Action action) { center_.perform(action); }

}  // namespace moxel
