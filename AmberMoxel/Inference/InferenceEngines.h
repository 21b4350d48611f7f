#pragma once
// The local model servers beside the writing model: the instruction runtime (instruction
// requests, and template blanks when another model than the writing model fills them) and the
// tool runtime (selection actions that name a tool model). Which model each serves, the one
// shared start of the instruction runtime, the release of both after 120 s without use, and
// which runtime an instruction or fill request goes to.
//
// Lives on the main thread: every member is called there. Starts run on worker threads of their
// own; their ends and the idle releases come back through the main queue.
#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Models/BuiltInModel.h"
#include "Models/ModelDownloads.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"
#include "Providers/InferenceSource.h"
#include "Runtime/BuiltInRuntime.h"

namespace moxel {

// What the engines and the built-in downloads read of the inference center and ask it to do.
// The center implements it. Called on the main thread only, from calls the center makes or from
// work handed back through the main queue; never from a destructor.
class InferenceCenterLink {
public:
    virtual ~InferenceCenterLink() = default;

    // State.
    virtual InferenceSource source() const = 0;
    // The source whose panel the model settings page shows.
    virtual InferenceSource browserSource() const = 0;
    virtual bool ready() const = 0;
    virtual bool loading() const = 0;
    virtual std::optional<std::string> loadingBuiltInModelID() const = 0;
    virtual bool standingIn() const = 0;
    // The system model answers in place of the active source.
    virtual bool systemModelAnswers() const = 0;
    // The system model's id; nothing where there is no system model.
    virtual std::optional<std::string> systemModelID() const = 0;
    // Id of the chosen built-in writing model.
    virtual std::string builtInModelID() const = 0;
    // The built-in models offered (the feed's builds applied).
    virtual std::vector<BuiltInModel> catalogue() const = 0;

    // Changes.
    // Sets the observable chosen-model id only; the caller writes "builtInModel".
    virtual void setBuiltInModelID(const std::string& id) = 0;
    // Makes the built-in source the active one: ends a cloud connection test; when another
    // source was active cancels its load (loading false, no loading built-in id); forgets the
    // remote configuration (cloud configuration, key, Ollama Cloud flag); source = builtIn.
    virtual void switchToBuiltIn() = 0;
    // Brings the writing runtime in line with the chosen model.
    virtual void loadBuiltIn() = 0;
    // Lets the system model answer for a missing or failed model, or says that nothing can.
    virtual void standIn(const std::optional<BuiltInModel>& model, const std::optional<std::string>& failed) = 0;
    // The chosen model is being removed: cancel the load, call onReset, stop the writing runtime,
    // ready, loading and standingIn false, status "Download a model to get started".
    virtual void dropChosenModel() = 0;
    // Deletes the files of superseded builds that no runtime uses.
    virtual void tidy() = 0;
    // The application model's callbacks (nothing when unset).
    virtual void onLoading(const std::optional<std::string>& text) = 0;
    virtual void onError(const std::string& text) = 0;

    // The update keeper.
    virtual void checkUpdates() = 0;
    virtual void updateEnded(const BuiltInModel& model, const ModelDownloads::Outcome& outcome, bool wasUpdate) = 0;
    virtual void updateMoved(const BuiltInModel& build) = 0;
};

// One start of the instruction runtime, shared by every caller that asked for the same model
// and build. Callable from any thread.
class EngineStart {
public:
    EngineStart(std::string id, std::string build) : id_(std::move(id)), build_(std::move(build)) {}
    const std::string& id() const { return id_; }
    const std::string& build() const { return build_; }
    // Blocks until the start ended; throws its error, or HTTPError(cancelled) when `stop` is
    // requested first or by the time it ended.
    void wait(std::stop_token stop = {}) const;
    bool ended() const;
    // Sets the outcome once; later calls are ignored.
    void finish(std::exception_ptr error);

private:
    std::string id_;
    std::string build_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    bool ended_ = false;
    std::exception_ptr error_;
};

// The runtime an instruction or fill request goes to, with the start it must wait for.
struct PendingEngine {
    std::shared_ptr<LocalInferenceRuntime> runtime;
    // The start under way (nothing when the runtime already serves, or is the writing runtime).
    std::shared_ptr<EngineStart> start;
    // The runtime is the writing runtime: the request needs no idle release afterwards.
    bool writing = true;

    // Waits for the start, then answers the runtime; throws the start's error or
    // HTTPError(cancelled). Callable from any thread (it never needs the main queue).
    std::shared_ptr<LocalInferenceRuntime> wait(std::stop_token stop = {}) const;
};

class InferenceEngines : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString toolModelID READ toolModelIDText NOTIFY toolModelIDChanged)

public:
    static constexpr double idleSeconds = 120;

    struct Setup {
        std::shared_ptr<LocalInferenceRuntime> writing;
        // The same object as `writing` when one runtime serves both.
        std::shared_ptr<LocalInferenceRuntime> instruction;
        std::shared_ptr<LocalInferenceRuntime> tool;
        std::shared_ptr<ModelDownloads> downloads;
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<MainQueue> queue;
        // Times the idle releases; the continuous clock when empty.
        std::shared_ptr<Clock> clock;
        // Physical memory in bytes for the fill model; SystemMemory::physical() when 0.
        uint64_t memory = 0;
    };

    // Reads "toolModel" (default BuiltInModel::defaultToolID). Starts nothing.
    InferenceEngines(InferenceCenterLink& center, Setup setup, QObject* parent = nullptr);
    // Cancels the start and the releases under way and waits for their threads; stops nothing.
    ~InferenceEngines() override;

    // Runtimes.
    const std::shared_ptr<LocalInferenceRuntime>& writingRuntime() const { return setup_.writing; }
    const std::shared_ptr<LocalInferenceRuntime>& instructionRuntime() const { return setup_.instruction; }
    const std::shared_ptr<LocalInferenceRuntime>& toolRuntime() const { return setup_.tool; }
    // The instruction runtime is another object than the writing runtime.
    bool separateInstruction() const { return setup_.instruction != setup_.writing; }
    // The model a runtime serves while its process runs; nothing otherwise.
    static std::optional<BuiltInModel> served(const LocalInferenceRuntime& runtime);

    // Models supplied by installed extensions; empty until set.
    void setExtensionModels(std::function<std::vector<BuiltInModel>()> models);
    std::vector<BuiltInModel> extensionModels() const;

    // The chosen writing model: the catalogue entry with builtInModelID, as its installed build
    // when there is one; nothing when the catalogue has no such entry.
    std::optional<BuiltInModel> chosenWritingModel() const;

    // Tool models.
    const std::string& toolModelID() const { return toolModelID_; }
    QString toolModelIDText() const { return QString::fromStdString(toolModelID_); }
    // Sets the id without writing the setting; an equal value notifies nobody.
    void setToolModelID(const std::string& id);
    // The catalogue's tool models, then the extensions' models the catalogue lacks.
    std::vector<BuiltInModel> toolModels() const;
    // The tool model to run: installed builds first (the chosen one, else the first), else the
    // chosen tool model, else the one named.
    std::optional<BuiltInModel> toolModel(const std::optional<std::string>& named = std::nullopt) const;
    // Chooses a tool model (ignored unless its purpose is tool); writes "toolModel".
    void useToolModel(const BuiltInModel& model);

    // The model that answers instructions; nothing while the system model answers or another
    // source is active.
    std::optional<BuiltInModel> instructionModel() const;
    // Id of the model that fills template blanks.
    std::optional<std::string> fillModelID() const;

    // The runtime for an instruction request and for a fill request. Starts the instruction
    // runtime when it must serve another model (announcing it through onLoading); the caller
    // then waits with PendingEngine::wait on a worker thread.
    PendingEngine instructionEngine();
    PendingEngine fillEngine();
    // Starts the instruction model ahead of use when the built-in source is ready; never fails.
    void warmInstructionEngine();

    // Idle releases: stop the runtime and tidy 120 s after the last call.
    void releaseToolLater();
    void releaseInstructionModelLater();
    // The tool transform cancels the countdown before it uses the tool runtime.
    void cancelToolRelease();
    void cancelInstructionRelease();
    bool toolReleasePending() const { return toolRelease_ != nullptr; }
    bool instructionReleasePending() const { return instructionRelease_ != nullptr; }

    // The instruction start under way, if any.
    std::shared_ptr<EngineStart> instructionStart() const { return instructionStart_; }
    // Cancels the start under way and forgets it (its waiters get its error).
    void cancelInstructionStart();

    // At quit: cancels the start under way, then stops the tool and instruction runtimes (the
    // writing runtime is the center's). Pending releases are left as they are.
    void stop();

signals:
    void toolModelIDChanged();

private:
    struct Release;
    struct Start;

    std::shared_ptr<EngineStart> startInstructionEngine(const BuiltInModel& model, const std::string& text);
    void instructionStartEnded(const std::shared_ptr<EngineStart>& start);
    void schedule(std::unique_ptr<Release>& slot, bool tool);
    void cancel(std::unique_ptr<Release>& slot);
    uint64_t memory() const;
    void reap();

    InferenceCenterLink& center_;
    Setup setup_;
    std::function<std::vector<BuiltInModel>()> extensionModels_;
    std::string toolModelID_;

    std::shared_ptr<EngineStart> instructionStart_;
    std::unique_ptr<Release> toolRelease_;
    std::unique_ptr<Release> instructionRelease_;
    std::vector<std::unique_ptr<Start>> starts_;
    // Work handed back through the main queue runs only while this lives.
    std::shared_ptr<int> alive_;
};

}  // namespace moxel
