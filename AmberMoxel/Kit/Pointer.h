#pragma once
// The pointer's shape over what acts, decided in one place: the regions the pointer is inside
// now, each with the shape it asks for. The hand wins over the I-beam, the I-beam over the arrow
// (the shape with no region), whatever the order of entering; the cursor is set on the region's
// window each time a region reports. The record is emptied when the application goes inactive
// or its focused window changes (the cursor keeps its shape until the next report). Main thread.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>

namespace moxel {

enum class PanelCursor { hand, iBeam, arrow };

class Pointer final : public QObject {
    Q_OBJECT
public:
    static Pointer& shared();

    void enter(quint64 region, PanelCursor shape, QWindow* window);
    // Does nothing for a region not recorded.
    void leave(quint64 region);
    void reset() { over_.clear(); }
    PanelCursor shape() const;
    size_t regions() const { return over_.size(); }

    // For QML regions: `shape` 0 hand, 1 I-beam, 2 arrow.
    Q_INVOKABLE quint64 newRegion() { return ++last_; }
    Q_INVOKABLE void enterRegion(quint64 region, int shape, QWindow* window) {
        enter(region, PanelCursor(std::clamp(shape, 0, 2)), window);
    }
    Q_INVOKABLE void leaveRegion(quint64 region) { leave(region); }

private:
    Pointer();
    void apply();
    std::map<quint64, PanelCursor> over_;
    QPointer<QWindow> window_;
    quint64 last_ = 0;
};

}  // namespace moxel
