#pragma once
// Whether a window can be seen at all: shown, not minimised, exposed, and not fully covered by
// other windows. `window` is the window
// to watch; without one the answer is false. Main thread.
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace moxel {

class WindowVisibilityProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool seen READ seen NOTIFY seenChanged)
public:
    explicit WindowVisibilityProbe(QObject* parent = nullptr);
    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);
    bool seen() const { return seen_; }
    static bool canBeSeen(const QWindow* window);

signals:
    void windowChanged();
    void seenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    QPointer<QWindow> window_;
    QMetaObject::Connection visibility_;
    bool seen_ = false;
};

}  // namespace moxel
