#include "Permissions/PermissionRowsModel.h"

#include "Permissions/AccessCopy.h"
#include "Permissions/PermissionPrivacyNote.h"

namespace moxel {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

PermissionRowsModel::PermissionRowsModel(Permissions* permissions, QObject* parent)
    : QObject(parent), permissions_(permissions) {
    if (permissions) connect(permissions, &Permissions::changed, this, &PermissionRowsModel::changed);
}

void PermissionRowsModel::setChannelSource(Channel channel) {
    channel_ = std::move(channel);
    emit changed();
}

void PermissionRowsModel::setRemoteRecipient(std::optional<std::string> recipient) {
    if (recipient_ == recipient) return;
    recipient_ = std::move(recipient);
    emit changed();
}

void PermissionRowsModel::setSystemAccess(bool on) {
    if (systemAccess_ == on) return;
    systemAccess_ = on;
    emit changed();
}

QString PermissionRowsModel::actionTitle(AppAccessState state, bool byHand) {
    switch (state) {
    case AppAccessState::checking:
    case AppAccessState::needsApproval:
    case AppAccessState::ready: return "Allow…";
    case AppAccessState::waiting: return "Open Again";
    case AppAccessState::switchedOff: return "Open Settings";
    case AppAccessState::unavailable: return byHand ? "Open Settings" : "Allow Again…";
    case AppAccessState::keyboardUnavailable: return "Reopen App";
    }
    return {};
}

QString PermissionRowsModel::accessibilityDetail(AppAccessState state, bool byHand) {
    switch (state) {
    case AppAccessState::switchedOff: return q(AccessCopy::turnOn(PrivacyList::accessibility));
    case AppAccessState::unavailable:
        if (byHand) return q(*AccessCopy::statusDetail(AppAccessState::unavailable, true));
        return q(*AccessCopy::statusDetail(AppAccessState::unavailable, false));
    default:
        return "Reads the text field you’re typing in and inserts what you accept. Needed outside the scratchpad.";
    }
}

QString PermissionRowsModel::screenRecordingDetail(AppAccessState state, bool byHand) {
    switch (state) {
    case AppAccessState::switchedOff: return q(AccessCopy::turnOn(PrivacyList::screenRecording));
    case AppAccessState::unavailable:
        if (byHand)
            return "Screen captures need an X11 session: sign in with an Xorg session, then reopen Amber Moxel.";
        return "Your display isn’t letting this copy record the screen. Allow Again checks it again.";
    default:
        return "Needed outside Amber Moxel’s own text views. Lines each suggestion up with your text and its font in "
               "WhatsApp, Slack, browsers and other apps, and finds the cursor in apps that draw their own text "
               "(Google Docs, PowerPoint).";
    }
}

bool PermissionRowsModel::accessibilityGranted() const { return permissions_ && permissions_->accessibilityGranted(); }

QString PermissionRowsModel::accessibilityDetail() const {
    if (!permissions_) return {};
    return accessibilityDetail(permissions_->state(), permissions_->accessibilityByHand());
}

QString PermissionRowsModel::accessibilityActionTitle() const {
    if (!permissions_) return {};
    return actionTitle(permissions_->state(), permissions_->accessibilityByHand());
}

bool PermissionRowsModel::screenRecordingNeedsReopen() const {
    return permissions_ && permissions_->screenRecordingNeedsReopen();
}

bool PermissionRowsModel::screenRecordingGranted() const { return permissions_ && permissions_->screenRecording(); }

QString PermissionRowsModel::screenRecordingDetail() const {
    if (!permissions_) return {};
    if (permissions_->screenRecordingNeedsReopen()) return "Allowed now. Reopen Amber Moxel to start using it.";
    return screenRecordingDetail(permissions_->screenRecordingState(), permissions_->screenRecordingByHand());
}

QString PermissionRowsModel::screenRecordingActionTitle() const {
    if (!permissions_) return {};
    if (permissions_->screenRecordingNeedsReopen()) return "Reopen Now";
    return actionTitle(permissions_->screenRecordingState(), permissions_->screenRecordingByHand());
}

QString PermissionRowsModel::channel() const { return channel_.get ? channel_.get() : storedChannel_; }

void PermissionRowsModel::setChannel(const QString& value) {
    if (value != "menuBar" && value != "system") return;
    if (channel() == value) return;
    if (channel_.set) channel_.set(value);
    else storedChannel_ = value;
    emit changed();
}

QString PermissionRowsModel::notificationsDetail() const {
    if (channel() == "system")
        return "In your desktop’s notifications when the time is up. The countdown stays on the tray icon either way.";
    return "Under the tray icon when the time is up. The countdown stays on the icon either way.";
}

bool PermissionRowsModel::notificationPermissionGranted() const {
    return permissions_ && permissions_->notifications() == NoticeAccess::allowed;
}

QString PermissionRowsModel::notificationPermissionDetail() const {
    if (permissions_ && permissions_->notifications() == NoticeAccess::denied)
        return "No notification service answers in this session. Needed for desktop notifications.";
    return "Needed for desktop notifications.";
}

QString PermissionRowsModel::notificationPermissionActionTitle() const {
    if (permissions_ && permissions_->notifications() == NoticeAccess::denied) return "Check Again";
    return "Allow…";
}

QString PermissionRowsModel::accessActionKind() const {
    if (!permissions_) return "none";
    auto need = permissions_->need();
    if (need == AccessNeed::allowAccessibility && permissions_->state() == AppAccessState::checking) return "progress";
    if (!need) return permissions_->state() == AppAccessState::checking ? "progress" : "none";
    return "button";
}

QString PermissionRowsModel::accessActionTitle() const {
    if (!permissions_ || accessActionKind() != "button") return {};
    auto need = permissions_->need();
    if (!need) return {};
    switch (*need) {
    case AccessNeed::allowAccessibility:
        if (permissions_->state() == AppAccessState::waiting) return "Open Again";
        return actionTitle(permissions_->state(), permissions_->accessibilityByHand());
    case AccessNeed::reopenForKeyboard: return "Reopen App";
    case AccessNeed::allowScreenRecording:
        if (permissions_->screenRecordingState() == AppAccessState::waiting) return "Open Again";
        return actionTitle(permissions_->screenRecordingState(), permissions_->screenRecordingByHand());
    case AccessNeed::reopenForScreenRecording: return "Reopen Now";
    }
    return {};
}

bool PermissionRowsModel::accessActionInk() const {
    if (!permissions_ || accessActionKind() != "button") return false;
    auto need = permissions_->need();
    if (need == AccessNeed::allowAccessibility) return permissions_->state() != AppAccessState::waiting;
    if (need == AccessNeed::allowScreenRecording)
        return permissions_->screenRecordingState() != AppAccessState::waiting;
    return need.has_value();
}

QString PermissionRowsModel::privacyNote() const { return q(PermissionPrivacyNote::text(recipient_)); }

void PermissionRowsModel::accessibilityAction() {
    if (permissions_) permissions_->accessibilityButtonPressed();
}

void PermissionRowsModel::screenRecordingAction() {
    if (permissions_) permissions_->screenRecordingButtonPressed();
}

void PermissionRowsModel::reopen() {
    if (permissions_) permissions_->relaunch();
}

void PermissionRowsModel::notificationPermissionAction() {
    if (permissions_) permissions_->requestNotifications();
}

void PermissionRowsModel::accessAction() {
    if (!permissions_) return;
    auto need = permissions_->need();
    if (!need) return;
    switch (*need) {
    case AccessNeed::allowAccessibility: accessibilityAction(); break;
    case AccessNeed::allowScreenRecording: screenRecordingAction(); break;
    case AccessNeed::reopenForKeyboard:
    case AccessNeed::reopenForScreenRecording: reopen(); break;
    }
}

void PermissionRowsModel::rowsShown() {
    if (permissions_) permissions_->refreshNotifications();
}

}  // namespace moxel
