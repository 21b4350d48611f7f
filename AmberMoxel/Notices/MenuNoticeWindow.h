#pragma once
// The card of a notice under the status icon: one window that never takes the focus, placed next
// to a spot on screen it keeps clear (the icon, or where the icon was clicked), replaced by each new
// card. Its dismiss button, or a click anywhere outside it, counts as the user dismissing the
// notice; its action button performs the action; a new card or the shell's own close counts as
// neither. Main thread.
#include <QObject>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Notices/NoticeCenter.h"

class QQmlEngine;
class QQuickWindow;

namespace moxel {

class DesktopPresses;

class MenuNoticeWindow final : public QObject {
    Q_OBJECT
public:
    // `engine` is asked for when the card is first made.
    explicit MenuNoticeWindow(std::function<QQmlEngine&()> engine, QObject* parent = nullptr);
    ~MenuNoticeWindow() override;

    void show(const std::string& symbol, const std::string& title, const std::string& message,
              std::optional<NoticeCenter::Action> action, const QRectF& clear);
    // Closes the card; `dismiss` tells the owner the user dismissed it.
    void close(bool dismiss);
    bool isShown() const;
    QQuickWindow* window() const { return window_; }

    std::function<void()> onDismiss;
    std::function<void(NoticeCenter::Action)> onAction;
    // A click outside the card is closing it (before `onDismiss`).
    std::function<void()> onPressedElsewhere;

private slots:
    void dismissPressed();
    void actionPressed();

private:
    void make();
    void place();
    void pressed();

    std::function<QQmlEngine&()> engine_;
    QQuickWindow* window_ = nullptr;
    std::optional<NoticeCenter::Action> action_;
    QRectF clear_;
    std::unique_ptr<DesktopPresses> presses_;
};

}  // namespace moxel
