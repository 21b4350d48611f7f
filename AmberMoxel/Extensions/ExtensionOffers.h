#pragma once
// What the switched-on extensions offer the typing road: their typed expansions as the trigger is
// finished, and their script commands written on the caret's line. A command is recognised on
// the main thread, run on a thread of its own (the script blocks on its worker within its time
// limit) and its result comes back through the road's main queue: the command is replaced by
// the result's text in the field it was typed in (flattened to one line unless the result keeps
// its line breaks), its notices, acknowledgement, pointer and menu-bar items go to the notice
// centre, and a failure is told with the command's label as title.
//
// Registered once with the road's offer sources by the app model; the road's ports are read when
// they are used, so stand-ins put in after registration are the ones used. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Extensions/ExtensionCommands.h"
#include "ExtensionStore/BackgroundWork.h"
#include "Notices/NoticeCenter.h"
#include "Pipeline/OfferSources.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel {

class ExtensionStore;

class ExtensionOffers final : public OfferSource, public std::enable_shared_from_this<ExtensionOffers> {
public:
    struct Dependencies {
        const SuggestionPipeline::Ports& road;  // field, feedback, host and main queue
        ExtensionStore& store;
        NoticeCenter& notices;
    };

    static constexpr const char* failedMessage = "That did not work";
    static constexpr const char* failedSymbol = "exclamationmark.triangle";

    explicit ExtensionOffers(Dependencies dependencies);
    ~ExtensionOffers() override;

    // "Running /name…", or "Writing…" for a command whose text the model writes.
    static std::string label(const ExtensionCommands::Line& line);
    // The text on one line: split at every line break, pieces trimmed of spaces and tabs, empty
    // pieces dropped, the rest joined with single spaces.
    static std::string flattened(std::string_view text);

    std::optional<Expansion> expansion(const std::string& prefix, bool canvas) override;
    bool commandLine(const std::string& prefix) override;
    std::optional<LineCommand> lineCommand(const std::string& before, const std::string& after,
                                           const std::optional<FieldSnapshot>& field) override;
    RoadCancel run(const LineCommand& command, const FieldSnapshot& field, std::function<void()> finished) override;

    // Stops the commands under way; their results are dropped.
    void stop();

private:
    struct Work {
        ExtensionCommands::Line line;
        CommandInput input;
    };
    void commit(const LineCommand& command, const FieldSnapshot& field, CommandResult result);
    void fail(const std::string& label, const std::string& message);
    // The switched-on scripts as the notice centre renders their menu-bar labels.
    std::map<std::string, std::shared_ptr<NoticeCenter::BarLabels>> barLabels();

    const SuggestionPipeline::Ports& road_;
    ExtensionStore& store_;
    NoticeCenter& notices_;
    ExtensionCommands commands_;
    BackgroundWork work_;
    std::shared_ptr<BackgroundWork> labelWork_;  // shared with the labels the notice centre keeps
};

}  // namespace moxel
