#include "Notices/MenuNoticeWindow.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace moxel {

MenuNoticeWindow::MenuNoticeWindow(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {}

MenuNoticeWindow::~MenuNoticeWindow() { delete window_; }

void MenuNoticeWindow::make() {
    if (window_) return;
    QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/ambermoxel/Notices/qml/MenuNoticeCard.qml")));
    window_ = qobject_cast<QQuickWindow*>(component.create());
    if (!window_) {
        qWarning("%s", qPrintable(component.errorString()));
        return;
    }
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
                            std::optional<NoticeCenter::Action> action, QPointF at) {
    make();
    if (!window_) return;
    action_ = action;
    window_->setProperty("symbol", QString::fromStdString(symbol));
    window_->setProperty("title", QString::fromStdString(title));
    window_->setProperty("message", QString::fromStdString(message));
    window_->setProperty("actionTitle", action ? QString::fromUtf8(NoticeCenter::title(*action)) : QString());
    // Below the point, centred on it, kept on its screen.
    QRect area;
    if (auto* screen = QGuiApplication::screenAt(at.toPoint())) area = screen->availableGeometry();
    int x = int(at.x() - window_->width() / 2.0);
    int y = int(at.y()) + 4;
    if (area.isValid()) {
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() - window_->width()));
        y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - window_->height()));
    }
    window_->setPosition(x, y);
    window_->show();
}

void MenuNoticeWindow::close(bool dismiss) {
    if (!isShown()) return;
    window_->hide();
    if (dismiss && onDismiss) onDismiss();
}

bool MenuNoticeWindow::isShown() const { return window_ && window_->isVisible(); }

}  // namespace moxel
