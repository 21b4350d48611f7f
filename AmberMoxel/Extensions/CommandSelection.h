#pragma once
// The run of one action on selected text: an extension's script command for selections, run on
// a worker with the selected text as its arguments; an action naming a local tool model that is
// installed, run by the tool engine (started when it serves another model, released after a
// while without use); or a rewrite by the writer's model with the action's instruction (and the
// user's note). A model takes a page of text at most. Every failure comes back as an error
// whose message is a finished sentence.
//
// Main thread only; `done` is called once, on the main thread.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Extensions/CommandResult.h"
#include "Extensions/CommandWriting.h"
#include "Library/BackgroundWork.h"
#include "Models/BuiltInModel.h"
#include "Selection/SelectionAction.h"

namespace moxel {

class ExtensionStore;
class InferenceCenter;
class LocalInferenceRuntime;
class MainQueue;

class CommandSelection final : public std::enable_shared_from_this<CommandSelection> {
public:
    static constexpr double budget = 20;
    static constexpr int64_t pageUnits = 3000;  // UTF-16 units of a page of text
    static constexpr std::size_t pageBytes = 4500;

    // What the runs read and tell in the program (main thread).
    class Desk {
    public:
        virtual ~Desk() = default;
        virtual std::string bundleID() = 0;  // the application of the field last read
        virtual std::string language() = 0;  // the writer's language for scripts
        // What a script command asked for besides its text (notices, acknowledgement, pointer,
        // menu-bar items).
        virtual void delivered(const CommandResult& result) = 0;
        // The busy line shown while a tool model loads and works.
        virtual void notice(const std::string& line) = 0;
    };
    // The local tool models and the engine that runs them (main thread).
    class Tools {
    public:
        virtual ~Tools() = default;
        // The installed build of the tool model with this id, nothing when it is not installed.
        virtual std::optional<BuiltInModel> installed(const std::string& id) = 0;
        virtual std::shared_ptr<LocalInferenceRuntime> runtime() = 0;
        virtual void releaseLater() = 0;  // stops the engine after a while without use
        virtual void cancelRelease() = 0;
    };
    struct Dependencies {
        ExtensionStore& store;
        std::shared_ptr<InferenceCenter> inference;
        std::shared_ptr<MainQueue> main;  // required
        std::shared_ptr<Desk> desk;       // required
        // None: actions naming a tool model go to the writer's model.
        std::shared_ptr<Tools> tools;
    };
    using Done = std::function<void(std::optional<std::string> text, std::exception_ptr error)>;

    // Throws std::invalid_argument without a main queue or a desk.
    explicit CommandSelection(Dependencies dependencies);
    ~CommandSelection();

    void run(const SelectionAction& action, std::optional<std::string> argument, std::optional<std::string> note,
             std::string text, double remaining, Done done);

    // The sentence of a text over a page.
    static std::string tooLong(const SelectionAction& action);
    static bool withinPage(const std::string& text);

private:
    void runCommand(const SelectionAction& action, std::string text, Done done);
    void runTool(const SelectionAction& action, const BuiltInModel& model,
                 std::shared_ptr<LocalInferenceRuntime> runtime, std::optional<std::string> argument,
                 std::string text, double remaining, Done done);

    Dependencies d_;
    CommandWriting writing_;
    std::shared_ptr<BackgroundWork> work_;
};

}  // namespace moxel
