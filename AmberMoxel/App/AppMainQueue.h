#pragma once
// The application's main queue: work posted from any thread runs on the Qt event loop's
// thread, in order. Work posted when no application object exists is dropped; work that throws
// is logged and the loop goes on.
#include <QCoreApplication>
#include <QMetaObject>

#include "Platform/MainQueue.h"
#include "Scheduling/LoopWork.h"

namespace moxel {

class AppMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override {
        auto* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app, [work = std::move(work)] { runOnLoop(work, "Work posted to the main thread"); },
            Qt::QueuedConnection);
    }
};

}  // namespace moxel
