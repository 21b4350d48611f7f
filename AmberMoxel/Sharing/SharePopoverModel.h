#pragma once
// The share popover's model, for one template as it stands where the popover was opened: the
// header, the company section (when this computer belongs to a company with a name), the
// synced-folder switch and the two buttons: copy the text, export a pack file. A send to the
// admins runs off the main thread and outlives the popover: once it is closed a failure becomes
// the app model's error message. The store and the prefix are read live. Main thread only.
#include <QObject>
#include <QString>
#include <memory>

#include "Sharing/SharePopover.h"
#include "Templates/Template.h"

namespace moxel {

class AppModel;

class SharePopoverModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString prefix READ prefix NOTIFY liveChanged)
    Q_PROPERTY(QString trigger READ trigger CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString company READ company NOTIFY liveChanged)
    Q_PROPERTY(bool member READ member NOTIFY liveChanged)
    Q_PROPERTY(QString reach READ reach NOTIFY liveChanged)
    Q_PROPERTY(QString tooLong READ tooLong CONSTANT)
    Q_PROPERTY(QString sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool retry READ retry NOTIFY sendingChanged)
    Q_PROPERTY(QString status READ status NOTIFY sendingChanged)
    Q_PROPERTY(bool statusWarning READ statusWarning NOTIFY sendingChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(bool synced READ synced NOTIFY liveChanged)
    Q_PROPERTY(bool syncSwitchable READ syncSwitchable NOTIFY liveChanged)
    Q_PROPERTY(QString syncLine READ syncLine NOTIFY liveChanged)
    Q_PROPERTY(QString howTeamsWork READ howTeamsWork CONSTANT)

public:
    SharePopoverModel(AppModel& model, Template shared, QObject* parent = nullptr);
    ~SharePopoverModel() override;

    const Template& shared() const { return template_; }
    const SharePopover::Sending& sendingState() const { return sending_; }

    QString prefix() const;
    QString trigger() const;
    QString label() const;
    // The organisation's name; "" outside a company or when it has none.
    QString company() const;
    // Whether this computer belongs to a company at all, named or not.
    bool member() const;
    QString reach() const;
    // The too-long sentence in place of the send control; "" when it fits.
    QString tooLong() const;
    // "ready", "sending", "sent" or "failed".
    QString sending() const;
    bool retry() const { return sending_.kind == SharePopover::Sending::Kind::failed && sending_.retry; }
    QString status() const;
    bool statusWarning() const;
    bool copied() const { return copied_; }
    bool synced() const;
    bool syncSwitchable() const;
    QString syncLine() const;
    QString howTeamsWork() const { return QString::fromUtf8(SharePopover::howTeamsWork); }

    // Puts the text as it would be typed on the clipboard; "Copied" shows for two seconds.
    Q_INVOKABLE void copyText();
    // Closes the popover, then asks where to save the pack file of the one template.
    Q_INVOKABLE void exportFile();
    // Sends the template to the company's admins.
    Q_INVOKABLE void send();
    // Moves the templates into the synced folder or back; turning it on without a chosen folder
    // first asks for one (a cancel changes nothing).
    Q_INVOKABLE void setSynced(bool on);
    // The popover left the screen: a send still running reports to the app model instead.
    Q_INVOKABLE void closed();

signals:
    void liveChanged();
    void sendingChanged();
    void copiedChanged();
    void doneRequested();

private:
    void setSending(SharePopover::Sending sending);

    AppModel& model_;
    Template template_;
    SharePopover::Sending sending_;
    bool copied_ = false;
    std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
    int observer_ = 0;
};

}  // namespace moxel
