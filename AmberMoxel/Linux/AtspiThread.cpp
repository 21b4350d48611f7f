#include "Linux/AtspiThread.h"
#include "Platform/ThreadName.h"

#include <algorithm>

#include <atspi/atspi.h>
#include <dlfcn.h>

namespace moxel {
namespace {
// The owner thread's context, on the owner thread only.
thread_local GMainContext* ownerContext = nullptr;
}  // namespace
}  // namespace moxel

// libatspi watches a direct connection to an application from the process's default context
// when it opens one (on the owner thread, as the answer to its bus-address question comes in).
// The default context is the one the toolkit's main thread runs: that thread would then take
// messages and dispatch watches of a connection the owner thread sends on, which races (libdbus
// asserts on a watch freed under it). Called on the owner thread for the default context, the
// connection is watched from the owner's context instead, from the start.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection, GMainContext* context) {
    using Setup = void (*)(DBusConnection*, GMainContext*);
    static const Setup library = reinterpret_cast<Setup>(dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
    if (!library) return;
    GMainContext* own = moxel::ownerContext;
    if (own && (!context || context == g_main_context_default())) context = own;
    library(connection, context);
}

namespace moxel {

std::shared_ptr<AtspiThread> AtspiThread::shared() {
    static std::shared_ptr<AtspiThread> thread = std::make_shared<AtspiThread>();
    return thread;
}

AtspiThread::AtspiThread() {
    thread_ = std::thread([this] { nameThisThread("atspi"); loop(); });
    std::unique_lock lock(mutex_);
    started_.wait(lock, [&] { return running_; });
}

AtspiThread::~AtspiThread() { stop(); }

void AtspiThread::loop() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GMainLoop* mainLoop = g_main_loop_new(context, FALSE);
    ownerContext = context;
    bool available = atspi_init() <= 1;  // 0: started, 1: already started
    if (available) {
        atspi_set_main_context(context);
        // No start-up grace: a host that does not answer within its time limit has timed out.
        atspi_set_timeout(800, 0);
    }
    {
        std::lock_guard lock(mutex_);
        context_ = context;
        mainLoop_ = mainLoop;
        available_ = available;
        running_ = true;
    }
    started_.notify_all();
    g_main_loop_run(mainLoop);
    drain();
    {
        std::lock_guard lock(mutex_);
        context_ = nullptr;
        mainLoop_ = nullptr;
    }
    g_main_loop_unref(mainLoop);
    ownerContext = nullptr;
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void AtspiThread::drain() {
    while (runOne()) {
    }
}

bool AtspiThread::runOne() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) return false;
            job = jobs_.front();
            jobs_.pop_front();
        }
        {
            std::lock_guard lock(job->mutex);
            if (job->abandoned) continue;
            job->started = true;
        }
        job->done.notify_all();
        job->work();
        {
            std::lock_guard lock(job->mutex);
            job->finished = true;
        }
        job->done.notify_all();
        return true;
    }
}

bool AtspiThread::enqueue(std::shared_ptr<Job> job) {
    GMainContext* context;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !context_) return false;
        jobs_.push_back(std::move(job));
        context = static_cast<GMainContext*>(context_);
        g_main_context_ref(context);
    }
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        // One job a turn of the loop: the accessibility events that came in meanwhile (focus
        // moves above all) are handled between jobs, not after a stream of reads has ended.
        [](gpointer self) -> gboolean {
            static_cast<AtspiThread*>(self)->runOne();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_main_context_unref(context);
    return true;
}

void AtspiThread::post(std::function<void()> work) {
    if (isOwner()) {
        work();
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    enqueue(std::move(job));
}

void AtspiThread::postAfter(std::chrono::milliseconds delay, std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (stopping_ || !context_) return;
    GSource* source = g_timeout_source_new(guint(std::max<int64_t>(0, delay.count())));
    auto* job = new std::function<void()>(std::move(work));
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, static_cast<GMainContext*>(context_));
    g_source_unref(source);
}

void AtspiThread::stop() {
    interrupt();
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            if (auto* context = static_cast<GMainContext*>(context_)) {
                // Quit from inside the loop, so a loop that has not begun running yet still ends.
                g_main_context_invoke_full(
                    context, G_PRIORITY_HIGH,
                    [](gpointer loop) -> gboolean {
                        g_main_loop_quit(static_cast<GMainLoop*>(loop));
                        return G_SOURCE_REMOVE;
                    },
                    g_main_loop_ref(static_cast<GMainLoop*>(mainLoop_)),
                    [](gpointer loop) { g_main_loop_unref(static_cast<GMainLoop*>(loop)); });
            }
        }
    }
    std::lock_guard join(joinMutex_);
    if (thread_.joinable() && !isOwner()) thread_.join();
}

}  // namespace moxel
