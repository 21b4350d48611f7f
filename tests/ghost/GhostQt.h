#pragma once
// One QGuiApplication for the program (offscreen, software Quick) and a window holding one
// QML scene made from text, for the editors' tests.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "Ghost/GhostFieldModels.h"
#include "Ghost/GhostTimer.h"

namespace moxel::ghosttest {

inline QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "test_ghost";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        auto* a = new QGuiApplication(argc, argv);
        registerGhostTypes();
        return a;
    }();
    return *instance;
}

// A shown, active window whose content is the QML `source` (with context properties set first).
struct Scene {
    bool started = (app(), true);
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> root;
    QString errors;

    explicit Scene(const QByteArray& source, const std::vector<std::pair<QString, QObject*>>& context = {},
                   QSize size = {400, 200}) {
        app();
        for (auto& [name, object] : context) engine.rootContext()->setContextProperty(name, object);
        QQmlComponent component(&engine);
        component.setData(source, QUrl("qrc:/ghosttest/Scene.qml"));
        root.reset(component.create());
        errors = component.errorString();
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        if (auto* item = qobject_cast<QQuickItem*>(root.get())) item->setParentItem(window->contentItem());
        window->show();
        window->requestActivate();
        settle();
    }
    ~Scene() {
        root.reset();
        window.reset();
    }
    template <class T = QQuickItem>
    T* find(const char* name) const {
        return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

// Manual timers for every editor made while it lives (declare it before the scene).
struct ManualTimersHolder {
    ManualGhostTimers timers;
};

// Sends a key press and release to an item, as typing would.
inline void press(QQuickItem* item, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(item, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(item, &up);
    Scene::settle();
}

inline void type(QQuickItem* item, const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QString one = text.mid(i, n);
        i += n - 1;
        press(item, one == " " ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, one);
    }
}

}  // namespace moxel::ghosttest
