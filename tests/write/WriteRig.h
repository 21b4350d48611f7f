#pragma once
// The Write tab over a real app model, drawn offscreen: the main window made by the shell with its
// route table, opened at the Write tab, a loopback Ollama stand-in as the model source, and
// helpers that type into the scratchpad key by key as the window would deliver the keys.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Write/PracticeTextView.h"
#include "kit/KitScene.h"
#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "App/AppModelOptions.h"

namespace moxel::writetest {

inline bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct WriteRig {
    std::unique_ptr<test::OllamaStandIn> ollama;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    // `pieces`: what the stand-in model answers (none: no model source at all); `storage`: the
    // app's storage folder (empty: a new one of the model's own); `uptime`: the model's uptime
    // clock (empty: the system's).
    explicit WriteRig(std::vector<std::string> pieces = {}, std::filesystem::path storage = {},
                      std::shared_ptr<Clock> uptime = nullptr) {
        kittest::kitApp();
        store->set(PreferenceValue(true), "onboardingComplete");
        store->set(PreferenceValue(std::string("write")), "mainTab");
        if (!pieces.empty()) {
            ollama = test::writingOllama(pieces);
            test::chooseOllama(*store, *ollama);
        }
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.storageRoot = std::move(storage);
        options.clock = std::move(uptime);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        if (ollama) model->inference().configure();
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        eventually([&] { return view() != nullptr; }, std::chrono::seconds(5));
        if (auto* e = editor()) e->forceActiveFocus();
        kittest::settle();
    }
    ~WriteRig() {
        model->inference().stop();
        window.reset();
        model.reset();
    }
    QQuickItem* item(const QString& name) const {
        return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr;
    }
    PracticeTextView* view() const { return qobject_cast<PracticeTextView*>(item("practice-view")); }
    QQuickItem* editor() const { return item("scratchpad"); }
    QString text() const { return editor() ? editor()->property("text").toString() : QString(); }
    int caret() const { return editor() ? editor()->property("cursorPosition").toInt() : -1; }

    void key(int qtKey, const QString& characters = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods, characters);
        QCoreApplication::sendEvent(editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, characters);
        QCoreApplication::sendEvent(editor(), &release);
        QCoreApplication::processEvents();
    }
    void type(const QString& text) {
        for (QChar c : text) {
            int k = c == ' ' ? int(Qt::Key_Space) : c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
            if (c == '\n') k = Qt::Key_Return;
            key(k, QString(c));
        }
    }
    void backspace() { key(Qt::Key_Backspace, QString(QChar(0x08))); }
    void tab() { key(Qt::Key_Tab, QStringLiteral("\t")); }
    // A paste: the whole text in one edit that no key typed.
    void paste(const QString& text) {
        QMetaObject::invokeMethod(editor(), "insert", Q_ARG(int, caret()), Q_ARG(QString, text));
        QCoreApplication::processEvents();
    }
};

// A misspelling the checker shows but does not fix by itself.
inline InlineFinding spelling(int64_t lower, int64_t upper, std::vector<std::string> fixes) {
    return InlineFinding::make(InlineFinding::Kind::spelling, lower, upper, "Misspelt.", std::move(fixes), std::nullopt,
                               false, true, std::nullopt);
}

// A checker that marks every "teh" (and "recieve") and may fix it.
inline std::vector<InlineFinding> tehChecker(const std::string& text) {
    std::vector<InlineFinding> out;
    QString t = QString::fromStdString(text);
    for (const auto& [wrong, right] : {std::pair<QString, std::string>{"teh", "the"}, {"recieve", "receive"}}) {
        for (int at = t.indexOf(wrong); at >= 0; at = t.indexOf(wrong, at + 1))
            out.push_back(InlineFinding::make(InlineFinding::Kind::spelling, at, at + wrong.size(), "Misspelt.", {right},
                                              std::nullopt, true, true, std::nullopt));
    }
    return out;
}

struct CheckedRig : WriteRig {
    CheckedRig() {
        if (view()) view()->checkers = tehChecker;
    }
    // The findings of the text as it stands have been applied.
    bool settled() {
        return eventually([&] { return !findingsPending(); }, std::chrono::seconds(5));
    }
    bool findingsPending() { return view()->findingsPending(); }
};

// Presses the mouse on the character at a position of the scratchpad.
inline void clickAt(WriteRig& rig, int position) {
    QRectF r;
    QMetaObject::invokeMethod(rig.editor(), "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
    const QPointF at(r.x() + 3, r.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, rig.editor()->mapToScene(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(rig.editor(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, rig.editor()->mapToScene(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(rig.editor(), &release);
    kittest::settle();
}

}  // namespace moxel::writetest
