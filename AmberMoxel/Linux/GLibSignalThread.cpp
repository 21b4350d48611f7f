#include "Linux/GLibSignalThread.h"
#include "Platform/ThreadName.h"

#include <condition_variable>
#include <mutex>

namespace moxel {

void GLibSignalThread::start(std::function<void()> listen, std::function<void()> unlisten, std::string name) {
    stop();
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
