#pragma once
// Whether the desktop has a status area for the icon now, and word whenever one comes (a tray
// started after the program, or started again): a StatusNotifierItem host registered with the
// watcher on the session bus, or an XEmbed tray owning the screen's manager selection. Defined by
// the platform (Linux/DesktopStatusArea.cpp). Main thread.
#include <QObject>
#include <memory>

namespace moxel {

class StatusArea : public QObject {
    Q_OBJECT
public:
    // Starts watching; answers a watch that never finds an area when the desktop has no bus and
    // no X display.
    static std::unique_ptr<StatusArea> watch();
    ~StatusArea() override = default;
    virtual bool present() const = 0;

signals:
    // A status area came (or a new one took over from the last): the icon must register again.
    void appeared();
};

}  // namespace moxel
