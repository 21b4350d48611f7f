#pragma once
// What the permission rows, the access action and the privacy note show, read from
// `Permissions`, the notice channel and the inference center's recipient; every action calls
// an operation of `Permissions`. Holds no state of its own beyond what it is handed.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "Permissions/AccessState.h"
#include "Permissions/Permissions.h"

namespace moxel {

class PermissionRowsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool systemAccess READ systemAccess WRITE setSystemAccess NOTIFY changed)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY changed)
    Q_PROPERTY(QString accessibilityDetail READ accessibilityDetail NOTIFY changed)
    Q_PROPERTY(QString accessibilityActionTitle READ accessibilityActionTitle NOTIFY changed)
    Q_PROPERTY(bool screenRecordingNeedsReopen READ screenRecordingNeedsReopen NOTIFY changed)
    Q_PROPERTY(bool screenRecordingGranted READ screenRecordingGranted NOTIFY changed)
    Q_PROPERTY(QString screenRecordingDetail READ screenRecordingDetail NOTIFY changed)
    Q_PROPERTY(QString screenRecordingActionTitle READ screenRecordingActionTitle NOTIFY changed)
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY changed)
    Q_PROPERTY(QString notificationsDetail READ notificationsDetail NOTIFY changed)
    Q_PROPERTY(bool showNotificationPermission READ showNotificationPermission NOTIFY changed)
    Q_PROPERTY(bool notificationPermissionGranted READ notificationPermissionGranted NOTIFY changed)
    Q_PROPERTY(QString notificationPermissionDetail READ notificationPermissionDetail NOTIFY changed)
    Q_PROPERTY(QString notificationPermissionActionTitle READ notificationPermissionActionTitle NOTIFY changed)
    Q_PROPERTY(QString accessActionKind READ accessActionKind NOTIFY changed)
    Q_PROPERTY(QString accessActionTitle READ accessActionTitle NOTIFY changed)
    Q_PROPERTY(bool accessActionInk READ accessActionInk NOTIFY changed)
    Q_PROPERTY(QString privacyNote READ privacyNote NOTIFY changed)

public:
    // The notice center's channel ("menuBar" or "system"); default: kept here.
    struct Channel {
        std::function<QString()> get;
        std::function<void(const QString&)> set;
    };

    explicit PermissionRowsModel(Permissions* permissions, QObject* parent = nullptr);

    void setChannelSource(Channel channel);
    // The inference center's remote recipient changed.
    void setRemoteRecipient(std::optional<std::string> recipient);

    static QString actionTitle(AppAccessState state, bool byHand);
    static QString accessibilityDetail(AppAccessState state, bool byHand);
    static QString screenRecordingDetail(AppAccessState state, bool byHand);

    bool systemAccess() const { return systemAccess_; }
    void setSystemAccess(bool on);
    bool accessibilityGranted() const;
    QString accessibilityDetail() const;
    QString accessibilityActionTitle() const;
    bool screenRecordingNeedsReopen() const;
    bool screenRecordingGranted() const;
    QString screenRecordingDetail() const;
    QString screenRecordingActionTitle() const;
    QString channel() const;
    void setChannel(const QString& channel);
    QString notificationsDetail() const;
    bool showNotificationPermission() const { return channel() == "system"; }
    bool notificationPermissionGranted() const;
    QString notificationPermissionDetail() const;
    QString notificationPermissionActionTitle() const;
    QString accessActionKind() const;
    QString accessActionTitle() const;
    bool accessActionInk() const;
    QString privacyNote() const;

    Q_INVOKABLE void accessibilityAction();
    Q_INVOKABLE void screenRecordingAction();
    Q_INVOKABLE void reopen();
    Q_INVOKABLE void notificationPermissionAction();
    Q_INVOKABLE void accessAction();
    // The rows came on screen.
    Q_INVOKABLE void rowsShown();

signals:
    void changed();

private:
    QPointer<Permissions> permissions_;
    bool systemAccess_ = false;
    Channel channel_;
    QString storedChannel_ = "menuBar";
    std::optional<std::string> recipient_;
};

}  // namespace moxel
