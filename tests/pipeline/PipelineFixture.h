#pragma once
// Fakes for the suggestion pipeline: a field that can be read and typed into, a scripted
// model, a recording overlay and two manual clocks, behind the road's ports. A test changes a
// port's behaviour through `Hooks` (each empty hook keeps the fake's own answer).
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/MarkSource.h"
#include "Completion/TextContext.h"
#include "Keyboard/KeyboardTap.h"
#include "MoxelReaction.h"
#include "Pipeline/ClipboardContext.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/ModelPort.h"
#include "Pipeline/RoadTypes.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Selection/PromptDirective.h"

namespace moxel {
class CanvasPort;
class LatencyRecorder;
class PracticeEditor;
class SuggestionPipeline;  // Pipeline/SuggestionPipeline.h, for the tests that reach the road
class TypoFixes;
}  // namespace moxel

namespace moxel::test {

struct FakeField {
    std::string prefix;
    std::string suffix;
    pid_t pid = 42;
    ElementRef element;  // the host's element (none unless a test names one)
    bool canvas = false;
    std::optional<double> cell;  // read from the screen on a grid of cells this wide
    double pitch = 10;  // how far the host's caret moves a byte typed (points)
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
    bool editable = true;     // the field claims to take typing
    // The host's notices that an element changed: the road's waits for one, and the elements
    // told since the last read began (a wait for one of them ends at once).
    struct ChangeWait {
        ElementRef element;
        std::function<void()> changed;
        bool dropped = false;
    };
    std::vector<std::shared_ptr<ChangeWait>> changeWaits;
    std::vector<ElementRef> toldSinceRead;
    // The host tells that `changed` changed (its text or caret).
    void tell(const ElementRef& changed);

    FieldSnapshot snapshot() const;
    void release();
};

struct ModelCall {
    TextContext request;
    double remaining = 0;
    std::optional<double> target;
    ModelAnswer done;
    bool cancelled = false;
    std::function<void(std::string)> partial;  // set when the model streams
    CompletionRequest asked;                   // the request as the engine got it
};

struct Shown {
    std::string text;
    double x = 0;
    bool hint = false;
    bool dark = false;
    bool clipped = false;  // the plan has a clip edge
};

// Replacements of the fakes' answers, by the road's questions. Empty: the fake's own.
struct Hooks {
    std::function<void(std::optional<double>)> wake;
    // A notice that offers the Model page (it is also among `notices`).
    std::function<void(const std::string&)> modelNotice;
    std::function<void(FocusStep)> focusStep;
    std::function<std::string()> inferenceSource;
    std::function<bool()> usesRemote;
    std::function<void()> reloadInference;
    std::function<void(bool)> invalidated;
    std::function<RoadCancel(const FieldSnapshot&, std::function<void(std::string)>)> readNearby;
    std::function<bool()> systemModelAnswers;
    std::function<void(const CompletionRequest&)> warmModel;
    std::function<void()> warmInstructionEngine;
    std::function<RoadCancel(std::function<void(FieldRead)>)> readField;
    std::function<RoadCancel(std::function<void(std::optional<MarkSource>)>)> readMarks;
    std::function<RoadCancel(int64_t, const MarkSource&, std::function<void(bool)>)> moveCaret;
    std::function<void(const RoadTemplate&, int64_t, const FieldSnapshot&, std::function<void(bool, bool)>)>
        putTemplate;
    std::function<bool()> replacedFieldSource;
    std::function<bool()> inputMethodActive;
    std::function<bool(const std::string&)> excluded;
    std::function<void(const std::string&)> actionNotice;
    std::function<void()> showWrite;
    std::shared_ptr<TypoFixes> typos;
    std::function<void(const std::vector<UTF16Range>&, const FieldSnapshot&)> markFixSpans;
    std::shared_ptr<LatencyRecorder> latency;
    // The reader of fields drawn on a canvas (absent: none).
    std::shared_ptr<CanvasPort> canvas;
    std::function<std::optional<PromptDirective>(const TextContext&, const std::optional<std::string>&)> directive;

    // Offer sources: one fake source answers these.
    std::function<bool(const std::string&)> takesOtherPath;
    std::function<std::optional<Expansion>(const std::string&, bool)> expansion;
    std::function<std::optional<TemplateOffer>(const std::string&)> templateOffer;
    std::function<void(const std::optional<FieldSnapshot>&)> offerAsked;  // the field an offer is asked for
    std::function<void(const TemplateOffer&, const std::optional<FieldSnapshot>&)> offerDismissed;
    std::function<std::optional<RoadTemplate>(const TemplateOffer&, const std::optional<FieldSnapshot>&)> expandOffer;
    std::function<bool(const std::string&)> slashCommand;
    std::function<std::optional<LineCommand>(const std::string&, const std::string&, const std::optional<FieldSnapshot>&)>
        lineCommand;
    std::function<RoadCancel(const LineCommand&, const FieldSnapshot&, std::function<void()>)> expandLine;

    // Caret menus and templates.
    std::function<bool()> commitMenu;
    std::function<bool()> menusQuiet;
    std::function<bool(const std::string&)> menuTyping;
    std::function<void(const std::string&, const std::shared_ptr<PracticeEditor>&)> presentMenu;
    std::function<bool(const FieldSnapshot&)> holdEmoji;                 // an emoji query before the caret
    std::function<void(const FieldSnapshot&)> presentSlash;              // the slash menu at the field
    std::function<std::optional<double>(const std::string&)> menuReread;  // keys the read does not show yet
    std::function<void(const std::string&, double)> menuTyped;
    std::function<void(bool, bool)> closeMenus;
    std::function<bool()> menuFollowing;
    std::function<void(bool, bool)> forgetMenuKeys;  // slash, emoji
    std::function<bool()> menuShowing;  // a caret menu is open, here or in an own editor
    std::function<bool()> templateWalking;
    std::function<bool(const RoadTemplate&, const FieldSnapshot&, int64_t, const std::string&, int)> presentFill;
    std::function<void(int64_t, int64_t, int64_t)> recordTimeSaved;
    std::function<void(const RoadTemplate&)> countTemplateUse;
    std::function<void(const RoadTemplate&, int64_t, const FieldSnapshot&)> beginSnippet;
};

class PipelineFixture : public ::testing::Test {
protected:
    PipelineFixture();
    ~PipelineFixture() override;
    void SetUp() override;
    SuggestionPipeline& pipeline();
    // Moves both clocks on and runs what came due.
    void tick(double seconds);
    void type(const std::string& text);
    void key(const KeyboardTap::Input& input);
    double now() const { return seconds(uptime->now()); }
    void answer(const std::string& text, std::size_t call = SIZE_MAX);
    void fail(ModelFailure failure);
    // A newer partial text of the last (streamed) reply.
    void stream(const std::string& text);
    // Types `prefix`'s last character into a field holding `prefix` and answers with `reply`.
    void showSuggestion(const std::string& prefix, const std::string& reply);
    std::vector<std::string> outcomes() const;
    // Rebuilds the pipeline with the fixture's hooks changed by `more`.
    void extend(const std::function<void(Hooks&)>& more);
    // Rebuilds the pipeline on the current hooks.
    void build();

    std::shared_ptr<ManualClock> uptime = std::make_shared<ManualClock>(std::chrono::seconds(100));
    std::shared_ptr<ManualClock> continuous = std::make_shared<ManualClock>(std::chrono::seconds(500));
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    RoadSettings settings;
    bool mayRun = true;
    bool modelReady = true;
    std::optional<ModelFailure> refusal;
    std::optional<ClipboardContents> clipboard;
    bool hasStyle = true;
    std::optional<double> clipRoom;  // room right of the caret before the clip edge
    bool hintRoom = true;
    bool systemDark = false;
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
    std::vector<MoxelReaction> reactions;
    std::vector<std::pair<std::string, std::string>> notices;
    std::vector<std::string> actionNotices;
    struct Record {
        uint64_t revision;
        bool kept;
        std::string cause;
        std::string outcome;
    };
    std::vector<Record> records;
    Hooks hooks;

private:
    std::unique_ptr<SuggestionPipeline> pipeline_;
};

}  // namespace moxel::test
