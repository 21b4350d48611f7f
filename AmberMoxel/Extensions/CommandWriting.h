#pragma once
// The model's side of line commands whose text it writes. A script command's ask: the active
// source is awaited for at most 20 s, admitted for the field's application, sent one instruction
// request of 20 s, and its reply cleaned into the command's result. Compose: the same wait and
// admission, then the note's kind (asking the model when its words do not tell) and the written
// text, on a worker whose model requests go to the center through the main queue. A selection
// rewrite: the same wait and admission, then the rewrite of the selected text with its checks.
//
// Main thread only; each answer comes back once, on the main thread. The request itself runs
// wherever the inference center runs it.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Extensions/CommandResult.h"
#include "Extensions/ComposeRequest.h"
#include "Pipeline/RoadTypes.h"

namespace moxel {

class BackgroundWork;
class InferenceCenter;
class MainQueue;

class CommandWriting {
public:
    static constexpr double readyWait = 20;
    static constexpr double askSeconds = 20;
    static constexpr int checkTokens = 8;
    static constexpr double checkSeconds = 5;
    static constexpr int composeTokens = 1024;
    static constexpr double composeSeconds = 15;

    explicit CommandWriting(std::shared_ptr<InferenceCenter> inference) : inference_(std::move(inference)) {}

    // The result, or the error whose sentence the user is told.
    using Done = std::function<void(std::optional<CommandResult> result, std::exception_ptr error)>;

    // The script's result with its text written by the model. `before` is the text before the
    // command; `bundleID` the application the text goes to. Cancelled: `done` is not called.
    RoadCancel complete(const ModelAsk& ask, CommandResult script, std::string before, std::string bundleID,
                        Done done);

    // What compose writes from.
    struct Note {
        std::string note;    // the text after the two slashes
        std::string before;  // the text before the command, cut to the suggestion size
        ComposeRequest::Surroundings around;
        std::optional<std::string> tone;
        std::optional<std::string> writer;  // the user's name; sent only to a model on this computer
        std::string bundleID;
    };
    using Written = std::function<void(std::optional<std::string> text, std::exception_ptr error)>;
    // The text written from the note; the worker runs on `work`, its model requests are posted
    // to `main`. Cancelled: `done` is not called.
    RoadCancel compose(Note note, std::weak_ptr<BackgroundWork> work, std::shared_ptr<MainQueue> main, Written done);

    // What a selection rewrite works on.
    struct Rewrite {
        std::string instruction;  // the action's task, the note already folded in
        std::optional<std::string> note;
        std::string text;
        double seconds = 20;
        std::string bundleID;  // the application the text comes from
    };
    // The rewrite of selected text by the writer's model: the same wait and admission, then the
    // rewrite with its checks on a worker.
    RoadCancel rewrite(Rewrite rewrite, std::weak_ptr<BackgroundWork> work, std::shared_ptr<MainQueue> main,
                       Written done);

private:
    std::shared_ptr<InferenceCenter> inference_;
};

}  // namespace moxel
