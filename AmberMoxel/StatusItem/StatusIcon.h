#pragma once
// The icon itself in the desktop's status area: its pictures, its tooltip, where it stands when
// the area tells, and the presses on it. Made for the area there is now by the platform
// (Linux/DBusStatusNotifierItem.cpp: a StatusNotifierItem when a watcher has a host, else an
// icon docked in the XEmbed tray); it shows from the start and goes with the object. Main thread.
#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>
#include <memory>

namespace moxel {

class StatusIcon : public QObject {
    Q_OBJECT
public:
    enum class Press { primary, secondary, middle };

    // Nothing when the desktop has no status area to put an icon in.
    static std::unique_ptr<StatusIcon> make();
    ~StatusIcon() override = default;

    // The pictures the area picks its size from.
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // The icon's place on screen; empty when the area keeps it to itself.
    virtual QRect geometry() const = 0;

signals:
    void pressed(moxel::StatusIcon::Press press);
    // The icon's place on screen changed (another icon came or went beside it, the area moved).
    void moved();
};

}  // namespace moxel
