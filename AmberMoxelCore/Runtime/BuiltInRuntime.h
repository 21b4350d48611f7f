#pragma once
// One local model server for one built-in model: the model host started with the server's
// command line and a key made afresh for each launch, the wait until the server answers, the
// swap to another model without a gap, the stop; and the requests that use the running server
// (inline completion, transform, warm-up).
//
// The server listens on a Unix domain socket in a folder of this user's that no one else may
// enter (under the runtime folder), so no other user can take its place. Only where no such
// socket can be made does it listen on a free loopback port; then the listener's owner is
// checked before the key first goes out and again before every later request. A server that
// ends by itself is noticed at once (its host is watched and reaped) and reported to
// whenServerEnds's listener.
//
// Every operation blocks and may be called from any thread; a stop() from another thread ends a
// start or replace that is waiting for its server. Waits between readiness checks run on the
// runtime's clock.
#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Completion/BuiltInRequestBodies.h"
#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"
#include "Models/BuiltInModel.h"
#include "Platform/Clock.h"

namespace moxel {

class HostProcess;

// The seam through which the inference center holds its runtimes.
class LocalInferenceRuntime {
public:
    virtual ~LocalInferenceRuntime() = default;

    // The model the current server serves, once it is ready.
    virtual std::optional<BuiltInModel> loaded() const = 0;
    // The current server's base address: "http+unix://<socket>" or "http://127.0.0.1:<port>".
    virtual std::optional<std::string> base() const = 0;
    // The current server's key; empty without a server.
    virtual std::string key() const = 0;
    // True when the current process runs and serves this model (same id and engine key).
    virtual bool runs(const BuiltInModel& model) const = 0;

    virtual void start(const BuiltInModel& model, std::stop_token stop = {}) = 0;
    virtual void replace(const BuiltInModel& model, std::stop_token stop = {}) = 0;
    virtual void stop() = 0;

    // The inline suggestion of one request (its text, size, directive, time, target and sink).
    virtual std::string completion(const CompletionRequest& request, std::stop_token stop = {}) = 0;
    virtual std::string transform(std::string_view instruction, std::string_view text,
                                  const std::vector<BuiltInRequest::Shot>& examples, int maxTokens,
                                  double remainingSeconds, std::stop_token stop = {}) = 0;
    // Sends the request's prompt ahead so that the request itself finds it cached.
    virtual void warm(const CompletionRequest& request, std::stop_token stop = {}) = 0;
    // Tells the runtime whether it answers inline completions (the writing runtime does).
    virtual void answersInline(bool) {}
    // Called, on a thread of the runtime's, with the model whose ready server ended by itself
    // (a crash, the out-of-memory killer); the runtime serves nothing from then on.
    virtual void whenServerEnds(std::function<void(const BuiltInModel&)>) {}
};

class BuiltInRuntime final : public LocalInferenceRuntime {
public:
    // The runtime's failures; what() is the sentence shown to the user, followed by the model
    // server's own reason in brackets when it gave one. Equal by kind.
    class RuntimeError : public std::exception {
    public:
        enum class Kind { missing, failed };
        explicit RuntimeError(Kind kind, std::string reason = {});
        static RuntimeError missing(std::string reason = {}) { return RuntimeError(Kind::missing, std::move(reason)); }
        static RuntimeError failed(std::string reason = {}) { return RuntimeError(Kind::failed, std::move(reason)); }
        Kind kind() const { return kind_; }
        // The server's line that says why it ended; empty when it said nothing.
        const std::string& reason() const { return reason_; }
        const char* what() const noexcept override { return text_.c_str(); }
        friend bool operator==(const RuntimeError& a, const RuntimeError& b) { return a.kind_ == b.kind_; }

    private:
        Kind kind_;
        std::string reason_;
        std::string text_;
    };

    // Where the model host executable lies; nothing when it cannot be found.
    using HostLocator = std::function<std::optional<std::filesystem::path>()>;

    // Replaceable for tests.
    struct Seams {
        // The clock of the pauses between readiness checks; the continuous clock when empty.
        std::shared_ptr<Clock> clock;
        // The port of each launch; a free loopback port from the system when empty.
        std::function<int()> port;
        // The server's CPU threads; serverThreads() when empty.
        std::optional<int> threads;
        // The folder of the server's socket; socketFolder() when empty. A seam that answers
        // nothing makes the server listen on a loopback port.
        std::function<std::optional<std::filesystem::path>()> socketFolder;
    };

    static constexpr int readyTries = 300;
    static constexpr int toolReadyTries = 900;
    static constexpr double readyPause = 0.2;        // seconds between readiness checks
    static constexpr double healthTimeout = 0.5;     // seconds of one readiness check
    static constexpr int mostServerThreads = 4;
    static constexpr std::size_t transformLimit = 4000;  // characters of a transform reply
    static constexpr double warmTimeout = 15;

    // `stamps`: the folder of verification markers.
    explicit BuiltInRuntime(std::filesystem::path stamps, HostLocator host = defaultHost, Seams seams = {});
    // Stops the current server.
    ~BuiltInRuntime() override;
    BuiltInRuntime(const BuiltInRuntime&) = delete;
    BuiltInRuntime& operator=(const BuiltInRuntime&) = delete;

    // "moxel-model-host" in the program's own layout: beside the running executable, in the
    // installed tree's "../libexec/ambermoxel", or in the build tree's "../model-host".
    static std::optional<std::filesystem::path> defaultHost();
    // The same search from a given program folder; the first candidate that is an executable file.
    static std::optional<std::filesystem::path> hostIn(const std::filesystem::path& programFolder);
    // The last lines a model host reported on its standard error, reduced to the line that says
    // why the server ended (the first that tells of an error or failure, else the last one),
    // with `key` blotted out; empty when there is none.
    static std::string reasonIn(std::string_view output, std::string_view key);
    // A free TCP port on 127.0.0.1. Throws RuntimeError::failed.
    static int availablePort();
    // "ambermoxel" in the runtime folder ($XDG_RUNTIME_DIR) when that is a folder of this user's
    // with mode 0700, else "ambermoxel/sockets" in the cache folder; made with mode 0700.
    // Nothing when neither can be made.
    static std::optional<std::filesystem::path> socketFolder();
    // The longest socket path the system takes.
    static constexpr std::size_t socketPathLimit = 107;
    // Launches of one start or replace: a server that could not listen is launched again (on a
    // new port, or on a port in place of a socket).
    static constexpr int portTries = 3;
    // The server's CPU threads: 4, or fewer when this process may run on fewer processors (more
    // threads than processors make every token wait for threads that are not running).
    static int serverThreads();

    std::optional<BuiltInModel> loaded() const override;
    std::optional<std::string> base() const override;
    std::string key() const override;
    bool runs(const BuiltInModel& model) const override;
    // A runtime that answers inline completions starts its servers without a draft model: the
    // server drafts for every request alike, and inline suggestions must not draft.
    void answersInline(bool answers) override;
    // The process id of the current model host, if any.
    std::optional<pid_t> hostProcessID() const;
    void whenServerEnds(std::function<void(const BuiltInModel&)> listener) override;

    // Serves the model, stopping the current server first. Throws RuntimeError, the model
    // files' verification errors, the launch error (std::system_error) and HTTPError(cancelled)
    // when `stop` is requested or a stop() came while the files were verified.
    void start(const BuiltInModel& model, std::stop_token stop = {}) override;
    // Serves the model, keeping the current server answering until the new one is ready.
    void replace(const BuiltInModel& model, std::stop_token stop = {}) override;
    // Ends the current server at once and empties the state.
    void stop() override;

    // The text to show at the caret. Throws RuntimeError::failed without a running server, and
    // the request's own failures.
    std::string completion(const CompletionRequest& request, std::stop_token stop = {}) override;
    // The model's reply to an instruction applied to a text, at most 4000 characters.
    std::string transform(std::string_view instruction, std::string_view text,
                          const std::vector<BuiltInRequest::Shot>& examples, int maxTokens, double remainingSeconds,
                          std::stop_token stop = {}) override;
    // Sends the request's prompt (its size and directive as the request will have them) with a
    // one-token limit so that the completion finds it cached. Waits for its requests; never fails.
    void warm(const CompletionRequest& request, std::stop_token stop = {}) override;

private:
    // One launched server. The key is wiped when the last copy ends.
    struct Child {
        std::shared_ptr<HostProcess> process;
        std::string key;
        std::string base;
        int port = 0;                  // 0 when it listens on `socket`
        std::filesystem::path socket;  // empty when it listens on `port`
        Child() = default;
        Child(const Child&) = default;
        Child& operator=(const Child&) = default;
        ~Child();
    };
    struct Serving {
        std::string base;
        std::string key;
        std::optional<BuiltInModel> model;
        ~Serving();
    };
    // The server could not listen where it was told: another program holds the port, or the
    // server cannot listen on a socket (`socket`).
    struct NotBound {
        bool socket = false;
    };

    void verify(const BuiltInModel& model, std::stop_token stop) const;
    // `onPort`: on a loopback port even where a socket could be made.
    Child launch(const BuiltInModel& model, bool onPort = false) const;
    void ready(const Child& child, const BuiltInModel& model, const std::function<bool()>& owned,
               std::stop_token stop) const;
    // Stops a server and removes its socket.
    static void end(const std::shared_ptr<HostProcess>& process, int port, const std::filesystem::path& socket);
    static void end(const Child& child) { end(child.process, child.port, child.socket); }
    // Installs a ready server as the current one; called with the lock held.
    void installLocked(const Child& child, const BuiltInModel& model);
    // The current server ended by itself.
    void ended(const HostProcess* process);
    bool runsLocked(const BuiltInModel& model) const;
    // Whether this runtime's servers get the model's draft model.
    bool drafts() const;
    bool runningLocked() const;
    // Empties the state; the server's process is handed back to be dropped once the lock is
    // released (dropping it waits for its watching thread, which may wait for the lock).
    [[nodiscard]] std::shared_ptr<HostProcess> stopLocked();
    // The current server when one runs.
    std::optional<Serving> serving() const;

    mutable std::mutex mutex_;
    std::shared_ptr<HostProcess> process_;
    int port_ = 0;                  // the current server's port, when it listens on one
    std::filesystem::path socket_;  // the current server's socket, when it listens on one
    std::string key_;
    std::optional<std::string> base_;
    std::function<void(const BuiltInModel&)> endedListener_;
    std::optional<BuiltInModel> loaded_;
    int64_t generation_ = 0;
    std::filesystem::path stamps_;
    HostLocator host_;
    Seams seams_;
    bool answersInline_ = false;
};

}  // namespace moxel
