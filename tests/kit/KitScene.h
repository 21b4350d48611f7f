/*
 * Puts QML on screen for a test and lets the test drive it. A test picks a look, builds a Scene
 * from source text or a URL, checks that it has an item, then reads or changes its parts. Scene
 * prepares the application and the kit's types itself, before its engine exists. The look and the
 * message handler are process-wide, so they outlast or reach beyond a single scene.
 */
#pragma once
// A kit view loaded offscreen on Qt Quick's software renderer, with every message Qt logged
// while it was made and shown kept, and a helper to find its parts by object name.
#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <mutex>

#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "support/QtTestApp.h"

namespace moxel::kittest {

// Messages logged while one is alive (warnings and worse).
class Messages {
public:
    // Only one may be alive at a time, as there is a single current pointer. While it is, messages
    // are not passed on to the earlier handler.
    Messages() {
        std::lock_guard<std::mutex> hold(lock());
        current() = this;
        previous_ = qInstallMessageHandler(&Messages::handle);
    }
    ~Messages() {
        qInstallMessageHandler(previous_);
        std::lock_guard<std::mutex> hold(lock());
        current() = nullptr;
    }
    QStringList all() const { return all_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtDebugMsg || type == QtInfoMsg) return;
        std::lock_guard<std::mutex> hold(lock());
        if (current()) current()->all_ << text;
    }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static Messages*& current() {
        static Messages* m = nullptr;
        return m;
    }
    QtMessageHandler previous_ = nullptr;
    QStringList all_;
};

inline void kitApp() {
    testing::qtApp();
    // The static runs its initialiser once per process, so many scenes can call this without
    // registering twice. The application comes first because fonts need it.
    static bool once = [] {
        BrandFonts::registerFonts();
        Kit::registerTypes();
        return true;
    }();
    (void)once;
}

// Sets the desktop's look: 0 light, 1 dark, 2 high-contrast light, 3 high-contrast dark.
inline void useLook(int look, bool reduceMotion = false) {
    DesktopLook d;
    d.dark = look == 1 || look == 3;
    d.highContrast = look >= 2;
    d.reduceMotion = reduceMotion;
    KitAppearance::shared().setDesktop(d);
}

// Handling one event may post another, hence several rounds. This does not wait for time to pass.
inline void settle(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

struct Scene {
    explicit Scene(const QByteArray& source, QSize size = {600, 400}) {
        kitApp();
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport AmberMoxel.Kit\n" + source, QUrl("qrc:/kit-test/Scene.qml"));
        make(component, size);
    }
    explicit Scene(const QUrl& url, QSize size) {
        kitApp();
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get(), url);
        make(component, size);
    }
    void make(QQmlComponent& component, QSize size) {
        root.reset(component.create());
        // On failure there is no window and item() is null, so tests check the item and print the
        // errors.
        if (!root) {
            errors = component.errorString();
            return;
        }
        window = std::make_unique<QQuickWindow>();
        auto* item = qobject_cast<QQuickItem*>(root.get());
        if (item) {
            item->setParentItem(window->contentItem());
            if (item->width() <= 0) item->setWidth(size.width());
            QSize s(int(std::ceil(std::max<double>(item->width(), 1))), int(std::ceil(std::max<double>(item->height(), size.height()))));
            window->resize(s);
        }
        window->show();
        settle();
    }
    QQuickItem* item() const { return qobject_cast<QQuickItem*>(root.get()); }
    QQuickItem* find(const QString& name) const { return find(item(), name); }
    static QQuickItem* find(QQuickItem* from, const QString& name) {
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    // Members are destroyed in reverse order: the window, then the view, and last the engine the
    // view depends on.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickWindow> window;
    QString errors;
};

}  // namespace moxel::kittest
