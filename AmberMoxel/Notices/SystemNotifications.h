#pragma once
// The desktop's notifications as the notice center's shell uses them: post a notice (or be
// told that the user refused notifications, so that it shows as a card instead), take back the
// notification of an action, read and ask for the permission, and hear of clicks.
// Linux/DBusNotifications is the desktop's own (org.freedesktop.Notifications).
//
// Main thread only; answers come back on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Notices/NoticeCenter.h"
#include "Permissions/AccessState.h"

namespace moxel {

class SystemNotifications {
public:
    // Who hears of the permission and of clicks.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void accessChanged(NoticeAccess access) = 0;
        // The user clicked the notification of a notice with this action.
        virtual void clicked(NoticeCenter::Action action) = 0;
    };

    virtual ~SystemNotifications() = default;
    // Held weakly.
    virtual void setListener(std::weak_ptr<Listener> listener) = 0;
    // Posts the notice as a notification (a notice with an action replaces the earlier one of that
    // action); when notifications are refused, `refused` runs instead.
    virtual void post(const std::string& title, const std::string& body, std::optional<NoticeCenter::Action> action,
                      std::function<void()> refused) = 0;
    // Takes back the notification of that action, delivered or waiting.
    virtual void withdraw(NoticeCenter::Action action) = 0;
    // Reports the permission now.
    virtual void refresh() = 0;
    // Asks for the permission where the desktop asks; else reports it.
    virtual void request() = 0;

    // The identifier of a notice's notification: "action." and the action's raw value, or a fresh
    // identifier of its own for a notice without one.
    static std::string identifier(std::optional<NoticeCenter::Action> action);
    // The action whose notification has this identifier, or nothing.
    static std::optional<NoticeCenter::Action> action(const std::string& identifier);
};

}  // namespace moxel
