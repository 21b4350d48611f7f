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

    struct Dependencies {
        ExtensionStore& store;
        std::shared_ptr<InferenceCenter> inference;
        std::shared_ptr<MainQueue> main;
        std::function<std::string()> bundleID;  // the application of the field last read
        std::function<std::string()> language;  // the writer's language for scripts
        // What a script command asked for besides its text (notices, acknowledgement, pointer,
        // menu-bar items), on the main thread.
        std::function<void(const CommandResult&)> delivered;
        // The busy line shown while a tool model loads and works.
        std::function<void(const std::string&)> notice;
        // The local tool models; none: actions naming one go to the writer's model.
        struct Tools {
            // The installed build of the tool model with this id, nothing when it is not installed.
            std::function<std::optional<BuiltInModel>(const std::string& id)> installed;
            std::shared_ptr<LocalInferenceRuntime> runtime;
            std::function<void()> releaseLater;   // stops the engine after a while without use
            std::function<void()> cancelRelease;
        };
        std::optional<Tools> tools;
    };
    using Done = std::function<void(std::optional<std::string> text, std::exception_ptr error)>;

    explicit CommandSelection(Dependencies dependencies);
    ~CommandSelection();

    void run(const SelectionAction& action, std::optional<std::string> argument, std::optional<std::string> note,
             std::string text, double remaining, Done done);

    // The sentence of a text over a page.
    static std::string tooLong(const SelectionAction& action);
    static bool withinPage(const std::string& text);

private:
    void runCommand(const SelectionAction& action, std::string text, Done done);
    void runTool(const SelectionAction& action, const BuiltInModel& model, std::optional<std::string> argument,
                 std::string text, double remaining, Done done);

    Dependencies d_;
    CommandWriting writing_;
    std::shared_ptr<BackgroundWork> work_;
};

}  // namespace moxel
