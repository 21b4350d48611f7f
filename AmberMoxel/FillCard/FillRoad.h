#pragma once
// The fill card on the typing road: a template with blanks that the road or a trigger command
// is about to type opens the card instead, the card takes every key pressed without Control
// or Command while it is open, and its finished text is typed in place of the trigger. Also
// the card's window made on first use and the model that fills blanks over the inference
// center. Main thread only.
#include <functional>
#include <memory>

#include "FillCard/BlankFill.h"
#include "FillCard/SnippetWalk.h"
#include "Keyboard/KeyHandlers.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/FocusSteps.h"

namespace moxel {

class AppRecords;
class FillPanel;
class InferenceCenter;
class ClockTimers;
class Preferences;
struct RoadPorts;
class TemplateStore;
class TimeBackRecorder;

// The card's window, made on its first showing.
class FillCardWindow final : public FillCardView {
public:
    FillCardWindow();
    ~FillCardWindow() override;
    bool show(const FillSession& session, const std::string& name, const std::optional<std::string>& title,
              const Rect& caret) override;
    void hide() override;
    void setController(BlankFill* fill) { fill_ = fill; }
    FillPanel* panel() const { return panel_.get(); }
    // The card's window appears once the keys it takes are claimed (FillPanel::whenClaimed).
    std::function<void(std::function<void()>)> whenClaimed;

private:
    std::unique_ptr<FillPanel> panel_;
    BlankFill* fill_ = nullptr;
};

// The model that fills blanks: the inference center's instruction request.
class InferenceFillModel final : public FillModel {
public:
    explicit InferenceFillModel(std::shared_ptr<InferenceCenter> center) : center_(std::move(center)) {}
    bool mayAsk(const std::optional<std::string>& bundleID) override;
    // The model the center's fill requests go to (the system model, or the built-in one that
    // fills), by which the card knows whether guesses read from the screen are only offered.
    std::optional<std::string> modelID() override;
    void send(const ComposeRequest::Prompt& prompt, int maxTokens, double seconds,
              std::function<void(std::optional<std::string>)> done) override;

private:
    std::shared_ptr<InferenceCenter> center_;
};

// A change of focus closes an open card without typing anything.
class FillRoad final : public TemplatesPort, public KeyHandler, public FocusListener {
public:
    struct Dependencies {
        BlankFill& fill;
        const RoadPorts& road;  // field (typing the finished text), feedback
        std::shared_ptr<TemplateStore> templates;
        // Where the time saved is kept (none: nothing is recorded).
        std::shared_ptr<Preferences> preferences;
        // Selects a stop of a typed template (none: stops are not walked).
        SnippetWalk::Select select;
        std::function<void()> invalidate;  // drops the road's pending suggestion state
        std::function<void()> walkChanged;
        // Runs the work once the keys a walk just begun claims are in place (none: at once): the
        // first stop is selected then, so a Tab pressed on seeing it steps the walk.
        std::function<void(std::function<void()>)> whenClaimed = nullptr;
        // The applications that take the writer's signature as rich text (none: typed plain).
        std::shared_ptr<const AppRecords> apps = nullptr;
        // Runs an edit of an own editor that is no typing of the writer's (none: run as it is).
        std::function<void(const std::function<void()>&)> applyInEditor = nullptr;
        // Puts text in place of UTF-16 units before an own editor's caret as such an edit, keeping
        // what the road knows of the editor in step; false when it did nothing (none: the text is
        // put in through `applyInEditor`).
        std::function<bool(const std::shared_ptr<PracticeEditor>&, int64_t units, const std::string& text)>
            replaceInEditor = nullptr;
    };
    // The time-saved recorder and the field checks wait on the road's uptime clock and main queue.
    explicit FillRoad(Dependencies dependencies);
    ~FillRoad() override;

    // The writer's keys in other applications, for the time saved and the walk through stops:
    // a typed key ("\b": a deletion) at its time, a caret move or line break (the walk ends), a
    // pause (an accept key, a manual request), a pause that ends the walk (Escape, a held key's
    // repeats).
    void typed(const std::string& text, double at);
    void moved();
    void paused();
    void interrupted();
    // The program quits: what waits to be judged is judged now.
    void stop();
    TimeBackRecorder* timeBack() const { return timeBack_.get(); }

    // Opens the card when the template has a blank to ask for: one with words, choices, a
    // description or a field of the writer's behind it. Bare numbered stops ("$1") are not asked:
    // the template is typed and its stops walked.
    bool presentFill(const RoadTemplate& text, const FieldSnapshot& field, int64_t deleting, const std::string& note,
                     int keys) override;
    static bool asks(const Snippet& snippet, const std::optional<FillOrigin>& origin);
    void recordTimeSaved(int64_t characters, int64_t keys, int64_t replaced) override;
    void recordComposedSaved(int64_t characters, int64_t keys, int64_t replaced) override;
    // A team template put into a field counts one use for the weekly counts.
    void countUse(const RoadTemplate& text) override;
    // Nothing unless the field's application takes the signature as rich text and draws no text
    // of its own, the writer has a styled signature and its words stand in the text.
    std::optional<StyledText::Placement> styledPlacement(const std::string& text, const FieldSnapshot& field,
                                                         bool walksStops) override;
    // Walks the stops of a template just typed; without stops to walk, the caret goes to the
    // template's mark ("$0") when that is before the end.
    void begin(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& field) override;
    bool walking() override { return walk_.walking(); }
    // Walking in another application's field: Tab and Shift-Tab are taken there.
    bool walkingInField() override { return walk_.walkingInField(); }
    // In the program's own editors: the card (it takes the editor's keys itself, through
    // `BlankFill::handleKey`), the walk and the walk's keys.
    bool presentFillInEditor(const RoadTemplate& text, const std::shared_ptr<PracticeEditor>& editor,
                             int64_t deleting, const std::string& note, int keys) override;
    void beginInEditor(const RoadTemplate& text, const std::shared_ptr<PracticeEditor>& editor, int64_t base) override;
    bool walkKey(const std::shared_ptr<PracticeEditor>& editor, uint16_t code, KeyFlags modifiers,
                 const std::string& text) override;
    void endWalkInEditor(const std::shared_ptr<PracticeEditor>& editor) override;
    const SnippetWalk& walk() const { return walk_; }

    KeyVerdict keyDown(const KeyDown& key) override;
    bool holdsEscape() override { return fill_.isOpen(); }

    // What the writer is told when a filled card's text could not be typed.
    static constexpr const char* notTypedTitle = "The template was not typed";
    static constexpr const char* notTypedMessage =
        "The text changed before it could be typed. Type the trigger again to fill it in.";
    // The field as read now is the card's field with the trigger still right before the caret.
    static bool stillBeforeCaret(const BlankFill::Target& target, const FieldSnapshot& now);

    void focusStep(FocusStep step) override;

private:
    std::optional<FillOrigin> originOf(const RoadTemplate& text) const;
    void endWalk(const char* why);
    // Types a filled card's text in place of its trigger; a refusal is retried once after a
    // fresh read when `mayRetry`.
    void typeFill(const BlankFill::Target& target, const std::string& text, int64_t caret,
                  const BlankFill::Count& count, bool mayRetry);
    void retypeFill(const BlankFill::Target& target, const std::string& text, int64_t caret,
                    const BlankFill::Count& count);
    void notTyped();
    // A filled template put into an own editor: the caret at its mark, nothing recorded.
    void typeInEditor(const BlankFill::Target& target, const std::string& text, int64_t caret);
    void recordFill(const BlankFill::Target& target, const BlankFill::Count& count);
    void placeCaret(const BlankFill::Target& target, const std::string& text, int64_t caret);
    // Reads the field until its caret sits at `at` (13 reads at most, 0.1 s apart), then `then`.
    void whenCaretAt(const FieldSnapshot& field, int64_t at, int attempt, std::function<void()> then);

    BlankFill& fill_;
    const RoadPorts& road_;
    std::shared_ptr<TemplateStore> templates_;
    std::shared_ptr<const AppRecords> apps_;
    std::unique_ptr<ClockTimers> timers_;  // before what waits on them
    std::unique_ptr<TimeBackRecorder> timeBack_;
    SnippetWalk::Select select_;  // also puts the caret at a filled template's mark
    std::function<void()> invalidate_;
    std::function<void(const std::function<void()>&)> applyInEditor_;
    std::function<bool(const std::shared_ptr<PracticeEditor>&, int64_t, const std::string&)> replaceInEditor_;
    SnippetWalk walk_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
