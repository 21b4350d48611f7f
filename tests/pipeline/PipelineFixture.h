#pragma once
// Fakes for the suggestion pipeline: a field that can be read and typed into, a scripted
// model, a recording overlay and two manual clocks.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {

struct FakeField {
    std::string prefix;
    std::string suffix;
    pid_t pid = 42;
    bool canvas = false;
    // Answers to give instead of the field, oldest first (the field answers when none is left).
    std::deque<FieldRead> scripted;
    // Reads held back until release() (nothing held: answered at once).
    bool holdReads = false;
    bool frozen = false;  // the host does not apply typed keys
    std::vector<std::function<void(FieldRead)>> held;
    int reads = 0;
    std::vector<double> readTimes;  // uptime of each read
    bool refuseTyping = false;
    bool typeElsewhere = false;  // posts the keys but the text does not land
    std::vector<std::string> typed;
    bool holdTyping = false;  // insertions wait for their answer
    std::vector<std::function<void(bool)>> heldTyping;

    FieldSnapshot snapshot() const;
    void release();
};

struct ModelCall {
    TextContext request;
    double remaining = 0;
    std::optional<double> target;
    std::function<void(std::optional<std::string>, std::optional<SuggestionPipeline::ModelFailure>)> done;
    bool cancelled = false;
    std::function<void(std::string)> partial;  // set when the model streams
};

struct Shown {
    std::string text;
    double x = 0;
    bool hint = false;
};

class PipelineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    SuggestionPipeline& pipeline();
    // Moves both clocks on and runs what came due.
    void tick(double seconds);
    void type(const std::string& text);
    void key(const KeyboardTap::Input& input) { pipeline().handleInput(input, now()); }
    double now() const { return seconds(uptime->now()); }
    void answer(const std::string& text, std::size_t call = SIZE_MAX);
    void fail(SuggestionPipeline::ModelFailure failure);
    // A newer partial text of the last (streamed) reply.
    void stream(const std::string& text);
    // Types `prefix`'s last character into a field holding `prefix` and answers with `reply`.
    void showSuggestion(const std::string& prefix, const std::string& reply);
    std::vector<std::string> outcomes() const;
    // Rebuilds the pipeline with the fixture's services changed by `more`.
    void extend(const std::function<void(SuggestionPipeline::Services&)>& more);

    std::shared_ptr<ManualClock> uptime = std::make_shared<ManualClock>(std::chrono::seconds(100));
    std::shared_ptr<ManualClock> continuous = std::make_shared<ManualClock>(std::chrono::seconds(500));
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    SuggestionPipeline::Settings settings;
    bool mayRun = true;
    bool modelReady = true;
    std::optional<SuggestionPipeline::ModelFailure> refusal;
    std::optional<ClipboardContents> clipboard;
    bool hasStyle = true;
    std::optional<double> clipRoom;  // room right of the caret before the clip edge
    bool hintRoom = true;
    bool streaming = false;               // the model streams partial replies
    std::optional<double> displayHold;    // seconds after the key before drawing
    std::vector<std::pair<std::string, bool>> worked;
    FakeField field;
    std::vector<ModelCall> calls;
    std::vector<Shown> shown;
    int hides = 0;
    int hintsRevealed = 0;
    int acceptances = 0;
    std::vector<std::pair<std::string, pid_t>> givenBack;
    std::vector<SuggestionPipeline::Reaction> reactions;
    std::vector<std::pair<std::string, std::string>> notices;
    struct Record {
        uint64_t revision;
        bool kept;
        std::string cause;
        std::string outcome;
    };
    std::vector<Record> records;

private:
    SuggestionPipeline::Services base_;
    std::unique_ptr<SuggestionPipeline> pipeline_;
};

}  // namespace moxel::test
