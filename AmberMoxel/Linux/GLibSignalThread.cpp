// GLib before anything of Qt: its `signals` fields meet no macro here.
#include "Linux/GLibSignalThread.h"
#include "Platform/ThreadName.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace moxel {

namespace {

// Whether this is the main thread of an application whose event loop runs GLib's default main
// context (Qt's GLib event dispatcher, unless QT_NO_GLIB turned it off).
bool mainLoopRunsGLib() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) return false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(application->thread());
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

}  // namespace

void GLibSignalThread::start(std::function<void()> listen, std::function<void()> unlisten, std::string name) {
    stop();
    if (mainLoopRunsGLib()) {
        // Subscriptions take the thread's default context: the one the main loop runs.
        g_main_context_push_thread_default(g_main_context_default());
        if (listen) listen();
        g_main_context_pop_thread_default(g_main_context_default());
        unlisten_ = std::move(unlisten);
        onMain_ = true;
        return;
    }
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::mutex readyLock;
    std::condition_variable readyCondition;
    bool ready = false;
    thread_ = std::thread([this, &readyLock, &readyCondition, &ready, listen = std::move(listen),
                           unlisten = std::move(unlisten), name = std::move(name)] {
        nameThisThread(name);
        g_main_context_push_thread_default(context_);
        if (listen) listen();
        {
            std::lock_guard guard(readyLock);
            ready = true;
        }
        readyCondition.notify_one();
        g_main_loop_run(loop_);
        if (unlisten) unlisten();
        g_main_context_pop_thread_default(context_);
    });
    std::unique_lock wait(readyLock);
    readyCondition.wait(wait, [&] { return ready; });
}

void GLibSignalThread::stop() {
    if (onMain_) {
        onMain_ = false;
        auto unlisten = std::move(unlisten_);
        unlisten_ = nullptr;
        if (unlisten) unlisten();
        return;
    }
    if (!thread_.joinable()) return;
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    loop_ = nullptr;
    context_ = nullptr;
}

GDBusConnection* GLibSignalThread::privateBus(GBusType type) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, &error);
    if (!address) {
        if (error) g_error_free(error);
        return nullptr;
    }
    auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
    g_free(address);
    if (error) g_error_free(error);
    if (c) g_dbus_connection_set_exit_on_close(c, FALSE);
    return c;
}

}  // namespace moxel
