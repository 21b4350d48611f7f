#pragma once
// The notice center's receivers in the application: a notice on the system channel is posted
// as a desktop notification (or, when the user refused them, shown as a card), its click
// performs its action, and a withdrawn action takes its notification back. A card for the status
// area is announced as a change of the icon: the status item draws the icon and hangs the card
// under it. Each accepted reaction goes to `reacted` (the mascot's state); acknowledgements and
// pointer shapes are drawn by the status item, whose receiver stands in front of these
// (StatusItem::start, ExtensionCursorShow).
#include <functional>
#include <memory>

#include "Notices/NoticeCenter.h"
#include "Notices/SystemNotifications.h"

namespace moxel {

class NoticeShell final : public NoticeCenter::Shell,
                          public SystemNotifications::Listener,
                          public std::enable_shared_from_this<NoticeShell> {
public:
    NoticeShell(NoticeCenter& center, std::shared_ptr<SystemNotifications> notifications);

    static constexpr const char* cardSymbol = "bell";

    // The status item draws the card (the app model's menuBarChanged).
    void menuNotice(const NoticeCenter::MenuNotice& notice) override;
    void systemNotice(const std::string& title, const std::string& body,
                      std::optional<NoticeCenter::Action> action) override;
    void withdraw(NoticeCenter::Action action) override;
    void reaction(MoxelReaction kind) override {
        if (reacted) reacted(kind);
    }
    void ack(const ExtensionAck& ack) override {}
    void cursor(const std::string& name) override {}

    void accessChanged(NoticeAccess access) override { access_ = access; }
    void clicked(NoticeCenter::Action action) override;

    // Told of every reaction the center accepts (may be empty).
    std::function<void(MoxelReaction)> reacted;

    NoticeAccess access() const { return access_; }
    const std::shared_ptr<SystemNotifications>& notifications() const { return notifications_; }

    // Makes the shell of `center` over the notifications and hands it to the center (the shell
    // does this once it has finished launching).
    static std::shared_ptr<NoticeShell> attach(NoticeCenter& center, std::shared_ptr<SystemNotifications> notifications);

private:
    NoticeCenter& center_;
    std::shared_ptr<SystemNotifications> notifications_;
    NoticeAccess access_ = NoticeAccess::unknown;
};

}  // namespace moxel
