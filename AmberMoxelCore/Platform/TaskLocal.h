#pragma once
// Values bound for the extent of one piece of work and inherited by the work it starts.
// A binding lives on the binding thread; work handed to another thread carries the
// binder's snapshot with it through TaskContext::wrap (or startChild), so a child sees
// what its parent bound and nothing bound elsewhere.
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

namespace moxel {

class TaskContext {
public:
    using Values = std::map<const void*, std::shared_ptr<const void>>;
    using Snapshot = std::shared_ptr<const Values>;

    // The values bound on this thread right now (never null).
    static Snapshot current();

    // Installs a snapshot on this thread until destroyed.
    class Adopt {
    public:
        explicit Adopt(Snapshot snapshot);
        ~Adopt();
        Adopt(const Adopt&) = delete;
        Adopt& operator=(const Adopt&) = delete;

    private:
        Snapshot previous_;
    };

    // Wraps a callable so that it runs with the values bound where wrap was called.
    template <class F>
    static auto wrap(F f) {
        return [snapshot = current(), f = std::move(f)](auto&&... args) mutable -> decltype(auto) {
            Adopt adopt(snapshot);
            return f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    template <class T>
    friend class TaskLocal;
    static Snapshot& slot();
};

// Starts a thread that inherits the caller's task-local values. The callable takes a stop_token.
template <class F>
std::jthread startChild(F f) {
    return std::jthread(TaskContext::wrap(std::move(f)));
}

template <class T>
class TaskLocal {
public:
    explicit TaskLocal(T defaultValue) : default_(std::move(defaultValue)) {}
    TaskLocal(const TaskLocal&) = delete;
    TaskLocal& operator=(const TaskLocal&) = delete;

    // The value bound in the current work, or the default.
    T get() const {
        const auto& values = *TaskContext::current();
        auto it = values.find(this);
        return it == values.end() ? default_ : *std::static_pointer_cast<const T>(it->second);
    }

    // Runs f with this value bound; inner bindings and child work started inside see it.
    template <class F>
    decltype(auto) withValue(T value, F&& f) const {
        auto next = std::make_shared<TaskContext::Values>(*TaskContext::current());
        (*next)[this] = std::make_shared<const T>(std::move(value));
        TaskContext::Adopt adopt(std::move(next));
        return std::forward<F>(f)();
    }

private:
    T default_;
};

}  // namespace moxel
