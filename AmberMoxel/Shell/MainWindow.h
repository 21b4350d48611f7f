#pragma once
// The main window in its least form: the app model's readiness line, the latest notice (the
// card or action notice the status line would show) and the permission rows.
// Made on first open and kept after closing.
#include <QObject>
#include <QString>
#include <memory>

class QQmlApplicationEngine;
class QWindow;

namespace moxel {

class AppModel;
class PermissionRowsModel;

class MainWindow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString readiness READ readiness NOTIFY readinessChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
public:
    explicit MainWindow(AppModel& model, QObject* parent = nullptr);
    ~MainWindow() override;

    // Shows the window (making it on first use) and brings it to the front.
    void open();
    bool isOpen() const;
    QWindow* window() const { return window_; }

    QString readiness() const;
    // "Title: message" of the notice shown, else the action notice, else empty.
    QString notice() const;
    bool dark() const { return dark_; }
    // The saved appearance: 0 the system's, 1 light, 2 dark.
    void setAppearance(int appearance);
    // The dark look for this run, whatever the saved appearance.
    void forceDark();

signals:
    void readinessChanged();
    void noticeChanged();
    void darkChanged();
    void closed();

private:
    AppModel& model_;
    std::unique_ptr<PermissionRowsModel> rows_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QWindow* window_ = nullptr;
    bool dark_ = false;
    bool forcedDark_ = false;
};

}  // namespace moxel
