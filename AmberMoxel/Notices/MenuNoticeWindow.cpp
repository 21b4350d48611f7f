#include "Notices/MenuNoticeWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include "Notices/DesktopPresses.h"
#include "Notices/TrayPopupPlacement.h"

namespace moxel {

MenuNoticeWindow::MenuNoticeWindow(std::function<QQmlEngine&()> engine, QObject* parent)
    : QObject(parent), engine_(std::move(engine)) {}

MenuNoticeWindow::~MenuNoticeWindow() {
    presses_.reset();
    delete window_;
}

void MenuNoticeWindow::make() {
    if (window_) return;
    QQmlComponent component(&engine_(), QUrl(QStringLiteral("qrc:/ambermoxel/Notices/qml/MenuNoticeCard.qml")));
    window_ = qobject_cast<QQuickWindow*>(component.create());
    if (!window_) {
        qWarning("%s", qPrintable(component.errorString()));
        return;
    }
    // Its height follows the text once laid out: placed again, it stays clear of the spot.
    connect(window_, &QWindow::heightChanged, this, [this] {
        if (isShown()) place();
    });
    // The card's two buttons.
    connect(window_, SIGNAL(dismissed()), this, SLOT(dismissPressed()));
    connect(window_, SIGNAL(acted()), this, SLOT(actionPressed()));
}

void MenuNoticeWindow::dismissPressed() { close(true); }

void MenuNoticeWindow::actionPressed() {
    auto action = action_;
    close(false);
    if (action && onAction) onAction(*action);
}

void MenuNoticeWindow::show(const std::string& symbol, const std::string& title, const std::string& message,
                            std::optional<NoticeCenter::Action> action, const QRectF& clear) {
    make();
    if (!window_) return;
    action_ = action;
    window_->setProperty("symbol", QString::fromStdString(symbol));
    window_->setProperty("title", QString::fromStdString(title));
    window_->setProperty("message", QString::fromStdString(message));
    window_->setProperty("actionTitle", action ? QString::fromUtf8(NoticeCenter::title(*action)) : QString());
    clear_ = clear;
    place();
    window_->show();
    if (!presses_) presses_ = DesktopPresses::watch([this] { pressed(); });
}

void MenuNoticeWindow::place() {
    // Next to the spot, kept clear of it, inside its screen's available area.
    QRect area;
    if (auto* screen = QGuiApplication::screenAt(clear_.center().toPoint())) area = screen->availableGeometry();
    window_->setPosition(TrayPopupPlacement::place(window_->size(), clear_, area));
}

void MenuNoticeWindow::pressed() {
    // The press came before this turn of the loop: the pointer has not gone far.
    if (!isShown() || window_->geometry().contains(QCursor::pos())) return;
    if (onPressedElsewhere) onPressedElsewhere();
    close(true);
}

void MenuNoticeWindow::close(bool dismiss) {
    if (!isShown()) return;
    window_->hide();
    // The watch ends after the press it is telling of.
    QMetaObject::invokeMethod(
        this, [this] { if (!isShown()) presses_.reset(); }, Qt::QueuedConnection);
    if (dismiss && onDismiss) onDismiss();
}

bool MenuNoticeWindow::isShown() const { return window_ && window_->isVisible(); }

}  // namespace moxel
