#pragma once
// One loaded JavaScript extension: the package its header and its one `moxel.define` describe,
// its own script context and the functions it registered. Every call into the script runs on
// the script's own serial worker thread (never the caller's), one at a time, under a time
// limit measured on the caller's `ExtensionScript::callerClock` and a memory limit: script code that
// overruns either is stopped there, so no script can pin a thread or hold up its caller.
// Callers block until the answer, the limit or their stop token; call from any thread but the
// main one. The static readers of the file's header start no engine and may run anywhere. The
// worker and the context are made by the first call of a script registered from its manifest.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Extensions/CommandResult.h"
#include "Extensions/ExtensionPackage.h"
#include "Platform/Clock.h"
#include "Platform/TaskLocal.h"
#include "Selection/InlineFinding.h"

namespace moxel {

class SpellChecking;

// The caller stopped waiting before the answer came.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The request was cancelled.") {}
};

class ExtensionScript {
public:
    // Fetches a screened address instead of the network (tests); throws NetworkFetch::Failure.
    using FetchTransport = std::function<std::string(const std::string& address)>;
    using OnLoading = std::function<void(bool)>;

    // Seconds a call may take, measured from the moment the caller asks.
    static constexpr double commandLimit = 5;
    static constexpr double checkLimit = 3;
    static constexpr double labelLimit = 1;
    static constexpr double loadLimit = 5;
    // How long letting a script go waits for code still running to end.
    static constexpr std::chrono::milliseconds closeWait{2000};
    // Bytes the script's heap, or the process's resident memory grown during one call, may reach.
    static constexpr std::size_t memoryLimit = std::size_t(256) << 20;
    // Texts longer than this (UTF-16 units) are not checked.
    static constexpr int64_t checkUnits = 50'000;
    // The clock a caller's time limits run on; the continuous clock unless bound. Work started
    // with startChild (or wrapped with TaskContext::wrap) carries it along.
    static const TaskLocal<std::shared_ptr<Clock>> callerClock;

    struct Check {
        std::vector<InlineFinding> marks;  // UTF-16 ranges of the whole checked text
        bool complete = true;
        bool operator==(const Check&) const = default;
    };

    // MARK: The file's header

    // Whether the bytes are UTF-8 whose first line begins with "// moxel ".
    static bool looksLikeScript(std::string_view bytes);
    // The package the header alone describes (schema 4); throws ExtensionError.
    static ExtensionPackage header(std::string_view bytes);
    // The lower-cased host names listed under "hosts"; empty without a valid header.
    static std::set<std::string> hosts(std::string_view bytes);
    // The header's "withApp" flag; false without a valid header.
    static bool carried(std::string_view bytes);

    // MARK: Loading

    // Runs the file once in a fresh context on a new worker (under the load limit) and answers
    // the script whose `package` is what the header and `moxel.define` describe. `now` pins the
    // script's Date; `checker` (else the platform's) backs `moxel.proofread`. Throws
    // ExtensionError with the sentence of the first failure, or CancellationError.
    static std::shared_ptr<ExtensionScript> load(std::string_view bytes,
                                                 std::optional<std::chrono::system_clock::time_point> now = {},
                                                 std::shared_ptr<SpellChecking> checker = {}, std::stop_token stop = {});
    // A script carried with the application, registered from its manifest (the package `load`
    // answers for the file, kept beside it): no engine, context or worker is made until the
    // first call, which loads the file as `load` does within that call's limit and fails with
    // the load's sentence, or when the file declares another package than the manifest. Throws
    // ExtensionError when the manifest is no extension package or names another extension than
    // the file's header.
    static std::shared_ptr<ExtensionScript> declared(std::string_view bytes, std::string_view manifest,
                                                     std::optional<std::chrono::system_clock::time_point> now = {},
                                                     std::shared_ptr<SpellChecking> checker = {});

    // Stops the worker: script code still running is ended.
    ~ExtensionScript();
    ExtensionScript(const ExtensionScript&) = delete;
    ExtensionScript& operator=(const ExtensionScript&) = delete;

    const ExtensionPackage& package() const;

    // Owner settings; read by calls on the worker.
    Clock::Duration analysisLimit() const;
    void setAnalysisLimit(Clock::Duration limit);
    bool networkAllowed() const;
    void setNetworkAllowed(bool allowed);
    std::optional<std::string> region() const;
    void setRegion(std::optional<std::string> region);
    void setFetchTransport(FetchTransport transport);
    // Told on the worker, at once, each time a running command switches its loading state.
    void setOnLoading(OnLoading onLoading);

    // MARK: Commands

    // Runs the command typed as `name` (without its slash). Throws ExtensionError with the
    // command's sentence, or CancellationError.
    CommandResult run(const std::string& name, const CommandInput& input, const ExtensionPackage::Values& values,
                      const std::string& language, std::stop_token stop = {});
    // The command names for these option values, each once, in order.
    std::vector<std::string> commandNames(const ExtensionPackage::Values& values) const;

    // MARK: Checks

    // The marks of the script's analyzer over the text, line by line with a cache. Never fails:
    // a failure is no marks and incomplete.
    Check check(std::string_view text, const ExtensionPackage::Values& values, std::stop_token stop = {});
    std::vector<InlineFinding> findings(std::string_view text, const ExtensionPackage::Values& values,
                                        std::stop_token stop = {});

    // MARK: Menu-bar items

    // The text of a function-backed item with `remaining` seconds left, or nothing.
    std::optional<std::string> barLabel(int64_t label, int64_t remaining, std::stop_token stop = {});
    // Forget the functions behind items (without waiting).
    void releaseBars(const std::vector<ExtensionBar>& bars);
    void releaseLabel(int64_t label);

    struct Runtime;

private:
    explicit ExtensionScript(std::shared_ptr<Runtime> runtime);
    std::shared_ptr<Runtime> runtime_;
};

}  // namespace moxel
