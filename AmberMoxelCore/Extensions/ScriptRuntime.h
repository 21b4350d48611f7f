#pragma once
// The state behind one ExtensionScript and its serial worker. Everything but the settings and
// the counter is touched on the worker thread only; the worker owns the script context from its
// creation (while loading) to its release (when the worker ends). The worker starts with the
// first job posted. Internal to the runtime.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Extensions/ExtensionScript.h"
#include "Errors/ExtensionError.h"
#include "Platform/ScriptEngine.h"
#include "Completion/InferenceTiming.h"
#include "Platform/ThreadName.h"

namespace moxel {

// What a command asks for while it runs; open only between begin() and end().
struct NoticeBox {
    struct Bar {
        std::string symbol;
        int64_t seconds = 0;
        std::string tip;
        std::optional<std::string> text;
        int64_t label = -1;
    };
    struct Collected {
        std::vector<ExtensionNotice> items;
        std::optional<ExtensionAck> played;
        std::optional<ExtensionCursor::Shape> pointed;
        std::vector<Bar> lines;
        bool spinning = false;
    };

    Collected collected;
    bool open = false;

    void begin();
    Collected end();
    bool add(std::string title, std::string message, std::string symbol, double after, std::string motion,
             std::string time);
    bool ack(const std::string& symbol, const std::string& motion);
    bool cursor(const std::string& name);
    // A menu-bar text cleaned for display, or nothing.
    static std::optional<std::string> line(std::string_view text);
};

// The marks the analyzer makes for one line.
struct MarkBox {
    std::vector<InlineFinding> findings;
    int64_t length = 0;
    std::string package;
    std::set<std::string> actions;

    void add(const std::shared_ptr<ScriptValue>& range, const std::string& message,
             const std::shared_ptr<ScriptValue>& options);
    static std::vector<std::string> fixes(const std::shared_ptr<ScriptValue>& value);
};

struct ExtensionScript::Runtime {
    enum class Stopped { no, time, memory, closing };

    // Texts are measured before they are copied out of the script, and one longer than its limit
    // in UTF-16 units is refused as if it broke its rule. A limit in characters allows 16 units
    // for each (a character may join several scalars).
    static constexpr std::size_t unitsFor(std::size_t characters) { return characters * 16; }
    // What a command gives back, and the message of what it throws: 10,000 characters.
    static constexpr std::size_t resultUnits = 10'000 * 16;

    // One call's outcome: the first of the body, the timer and the caller's stop decides.
    template <class T>
    struct Once {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;

        bool isDone() {
            std::lock_guard guard(lock);
            return done;
        }
        void finish(std::optional<T> v, std::exception_ptr e) {
            {
                std::lock_guard guard(lock);
                if (done) return;
                done = true;
                value = std::move(v);
                error = e;
            }
            changed.notify_all();
        }
    };

    Runtime() = default;
    // Ends script code still running and joins the worker. Never runs on the worker: jobs and
    // natives hold the runtime by plain pointer, only ExtensionScript handles own it.
    ~Runtime();

    // Ends script code still running and joins the worker within `wait`; false when the worker
    // did not end in time (the engine could not stop the script): it is then let go, and the
    // runtime must outlive it.
    bool close(std::chrono::milliseconds wait);

    // The worker, started by the first job.
    void post(std::function<void()> job);
    // Whether the worker was ever started.
    bool working();

    // Runs `body` on the worker within `timeout` seconds of the caller's clock and answers its
    // value; throws what it threw, ExtensionError(`timeoutSentence`) or CancellationError. Script
    // code still running when the time is up is ended.
    template <class T>
    T perform(double timeout, const std::string& timeoutSentence, std::stop_token stop,
              std::function<T(const std::function<bool()>& isOver)> body);

    // For a script registered from its manifest, loads the file before the first call's body
    // runs (ScriptLoading.cpp); nothing once it is loaded. A load the guard ended is tried
    // again by the next call, any other failure is kept and answers every later call. Worker only.
    void loadFirst();
    std::function<void()> firstLoad;
    std::optional<std::string> loadRefusal;

    // Marks the worker's current call (its clock and deadline, and whether its caller has gone)
    // for the guard and the natives; worker only.
    void beginCall(std::shared_ptr<Clock> clock, Clock::Instant deadline, std::function<bool()> over);
    void endCall();
    // Lets the guard watch the context's script code (worker only, once the context exists).
    void installGuard();
    // The sentence for script code the guard ended, or nothing when it was not ended.
    std::optional<std::string> stopSentence() const;
    // Asks the guard from native work done for the script (converting what it declared): true
    // when the call is past its time or memory or the script closes, with the reason kept for
    // stopSentence as for script code. Worker only.
    bool overrun();

    // Why the guard ended script code during the current call (worker only).
    Stopped stopped = Stopped::no;
    // Whether the current call's caller has gone (time out or stop); later requests of the call
    // that reach outside (fetch, loading) are refused.
    std::function<bool()> callOver;

    // Settings.
    mutable std::mutex settingsLock;
    Clock::Duration analysisLimit = std::chrono::milliseconds(250);
    bool networkAllowed = false;
    std::optional<std::string> region;
    FetchTransport fetchTransport;
    OnLoading onLoading;

    std::mutex unansweredLock;
    int64_t unanswered = 0;

    // Worker state.
    ExtensionPackage package;
    std::shared_ptr<ScriptContext> context;
    std::shared_ptr<ScriptValue> analyzer;
    std::map<std::string, std::shared_ptr<ScriptValue>> commands;
    std::map<std::string, std::shared_ptr<ScriptValue>> compiled;
    std::map<int64_t, std::shared_ptr<ScriptValue>> barLabels;
    int64_t nextBarLabel = 0;
    std::unordered_map<std::string, std::vector<InlineFinding>> cache;
    NoticeBox notices;
    MarkBox marks;
    bool commandOpen = false;
    int fetches = 0;
    std::optional<std::chrono::system_clock::time_point> now;
    std::shared_ptr<SpellChecking> checker;
    // The hosts the header declares (lower case): the only ones a fetch may reach.
    std::set<std::string> hosts;

    // Services (ScriptServices.cpp).
    void install(const std::shared_ptr<ScriptValue>& moxel);
    std::string fetch(const std::string& address);
    std::optional<std::string> renderBar(int64_t label, int64_t remaining);

    // The message of a thrown script value: its "message", else its text, else "error".
    static std::string reason(const std::shared_ptr<ScriptValue>& value);
    // Option values as scripts see them.
    static ScriptAny plainValues(const ExtensionPackage::Values& values);

private:
    void loop();
    // The guard polled while script code runs; the memory is measured only when `memory`.
    bool interrupt(bool memory = true);

    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    bool finished_ = false;  // the worker left its loop
    std::atomic<bool> terminate_{false};
    // The running call's clock and deadline (worker only).
    std::shared_ptr<Clock> callClock_;
    Clock::Instant callDeadline_{};
    // When native work last had the memory measured (measuring walks the script's heap).
    std::chrono::steady_clock::time_point memoryMeasured_{};
    std::thread worker_;

};

template <class T>
T ExtensionScript::Runtime::perform(double timeout, const std::string& timeoutSentence, std::stop_token stop,
                                    std::function<T(const std::function<bool()>& isOver)> body) {
    auto once = std::make_shared<Once<T>>();
    std::shared_ptr<Clock> clock = ExtensionScript::callerClock.get();
    Clock::Instant deadline = clock->now() + duration(timeout);
    std::function<bool()> isOver = [once, clock, deadline] { return once->isDone() || clock->now() >= deadline; };
    post([this, once, clock, deadline, isOver, timeoutSentence, body = std::move(body)] {
        if (clock->now() >= deadline) {
            // The time was up before the body could start: nothing of it runs.
            once->finish(std::nullopt, std::make_exception_ptr(ExtensionError::invalid(timeoutSentence)));
            return;
        }
        beginCall(clock, deadline, [once] { return once->isDone(); });
        try {
            T value = ExtensionScript::callerClock.withValue(clock, [&] {
                loadFirst();
                return body(isOver);
            });
            once->finish(std::move(value), nullptr);
        } catch (...) {
            once->finish(std::nullopt, std::current_exception());
        }
        endCall();
    });
    std::stop_callback cancel(stop, [once] {
        once->finish(std::nullopt, std::make_exception_ptr(CancellationError()));
    });
    std::jthread timer([once, clock, deadline, timeoutSentence](std::stop_token timerStop) {
        nameThisThread("script limit");
        if (clock->sleepUntil(deadline, timerStop)) {
            once->finish(std::nullopt, std::make_exception_ptr(ExtensionError::invalid(timeoutSentence)));
        }
    });
    std::unique_lock guard(once->lock);
    once->changed.wait(guard, [&] { return once->done; });
    timer.request_stop();
    if (once->error) std::rethrow_exception(once->error);
    return std::move(*once->value);
}

}  // namespace moxel
