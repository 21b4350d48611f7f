#pragma once
// The application's main queue: work posted from any thread runs on the Qt event loop's
// thread, in order. Work posted when no application object exists is dropped.
#include <QCoreApplication>
#include <QMetaObject>

#include "Platform/MainQueue.h"

namespace moxel {

class AppMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override {
        auto* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }
};

}  // namespace moxel
