#include "Shell/MainWindow.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QWindow>

#include "App/AppModel.h"
#include "Permissions/PermissionRowsModel.h"

namespace moxel {

MainWindow::MainWindow(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    connect(&model_, &AppModel::readinessChanged, this, &MainWindow::readinessChanged);
    connect(&model_, &AppModel::menuBarChanged, this, &MainWindow::noticeChanged);
}

MainWindow::~MainWindow() {
    blockSignals(true);  // the window closing as it goes is no news to anyone
    // The views go before the objects they are bound to.
    engine_.reset();
    rows_.reset();
}

QString MainWindow::readiness() const { return model_.readinessText(); }

QString MainWindow::notice() const { return model_.noticeLineText(); }

void MainWindow::setAppearance(int appearance) {
    bool dark = forcedDark_ || appearance == 2;
    if (dark == dark_) return;
    dark_ = dark;
    emit darkChanged();
}

void MainWindow::forceDark() {
    forcedDark_ = true;
    setAppearance(2);
}

bool MainWindow::isOpen() const { return window_ && window_->isVisible(); }

void MainWindow::open() {
    if (!engine_) {
        rows_ = std::make_unique<PermissionRowsModel>(&model_.permissions());
        rows_->setSystemAccess(true);
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->rootContext()->setContextProperty("shell", this);
        engine_->rootContext()->setContextProperty("permissionRows", rows_.get());
        engine_->load(QUrl(QStringLiteral("qrc:/ambermoxel/Shell/qml/MainWindow.qml")));
        const auto roots = engine_->rootObjects();
        window_ = roots.isEmpty() ? nullptr : qobject_cast<QWindow*>(roots.first());
        if (window_)
            connect(window_, &QWindow::visibleChanged, this, [this](bool visible) {
                if (!visible) emit closed();
            });
    }
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->requestActivate();
}

}  // namespace moxel
