/*
 * Runs a SuggestionPipeline against one fake object that stands behind its ports, with the clocks
 * and the main queue under the test's control. Calls from the pipeline land in Fakes, which goes
 * to a hook if the test set one and otherwise answers from the fixture's members or with a plain
 * default; what the pipeline does is noted in lists such as calls, shown and records. Keys,
 * replies and time go in through type, key, answer, stream and tick. Work put on the queue waits
 * until one of these helpers or the test itself drains it.
 */
#include "PipelineFixture.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>

#include "Accessibility/EditEvidence.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/TextAnalysis.h"

namespace moxel::test {

namespace {

// Makes the process's one Qt application, or does nothing if there is one already, since Qt allows
// a single instance and SetUp runs this for each case.
void ensureGui() {
    if (QCoreApplication::instance()) return;
    // Has to come before the application is made, as Qt picks its platform plugin in the
    // constructor. The last argument overwrites a value already in the environment, so no display
    // is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because Qt keeps a reference to argc and uses argv for as long as the application
    // lives; locals would be gone when this returns. The application itself is not deleted and
    // lasts until the process ends.
    static int argc = 1;
    static char name[] = "test_pipeline";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// The ports over the fixture's state, each hook standing in where a test set one.
class Fakes final : public RoadGate,
                    public RoadTiming,
                    public PromptSources,
                    public RoadRecords,
                    public RoadApplication,
                    public FieldPort,
                    public ModelPort,
                    public DisplayPort,
                    public FeedbackPort,
                    public OfferSource,
                    public MarksPort,
                    public MenusPort,
                    public TemplatesPort,
                    public FocusListener {
public:
    // Takes the fixture's members by reference, in the order build lists them. Several neighbours
    // share a type, such as bool& or int&, so a swapped pair would still compile; keep this list,
    // the initialisers and the call in build in step.
    explicit Fakes(PipelineFixture& f, Hooks& h, std::function<double()> now, RoadSettings& settings, bool& mayRun,
                   bool& modelReady, std::optional<ModelFailure>& refusal, std::optional<ClipboardContents>& clipboard,
                   bool& hasStyle, std::optional<double>& clipRoom, bool& hintRoom, bool& systemDark, bool& streaming,
                   std::optional<double>& displayHold, std::vector<std::pair<std::string, bool>>& worked,
                   FakeField& field, std::vector<ModelCall>& calls, std::vector<Shown>& shown, int& hides,
                   int& hintsRevealed, int& acceptances, std::vector<std::pair<std::string, pid_t>>& givenBack,
                   std::vector<MoxelReaction>& reactions, std::vector<std::pair<std::string, std::string>>& notices,
                   std::vector<std::string>& actionNotices,
                   std::function<void(uint64_t, bool, const std::string&, const std::string&)> record)
        : h(h), now(std::move(now)), settings_(settings), mayRun_(mayRun), modelReady_(modelReady),
          refusal_(refusal), clipboard_(clipboard), hasStyle_(hasStyle), clipRoom_(clipRoom), hintRoom_(hintRoom),
          systemDark_(systemDark), streaming_(streaming), displayHold_(displayHold), worked_(worked), field_(field),
          calls_(calls), shown_(shown), hides_(hides), hintsRevealed_(hintsRevealed), acceptances_(acceptances),
          givenBack_(givenBack), reactions_(reactions), notices_(notices), actionNotices_(actionNotices),
          record_(std::move(record)) {}

    // A reference to the fixture's hooks, so one set or cleared later is seen at the next call
    // without a rebuild. The exceptions are typos, latency and canvas, which build copies into the
    // ports.
    Hooks& h;
    std::function<double()> now;

    // ---- Host
    RoadSettings settings() override { return settings_; }
    bool mayRun() override { return mayRun_; }
    bool accessibilityGranted() override { return mayRun_; }
    void wake(std::optional<double> seconds) override {
        if (h.wake) h.wake(seconds);
    }
    std::optional<double> displayNotBefore(double started, const std::string& cause) override {
        if (!displayHold_ || cause != "typed") return std::nullopt;
        return started + *displayHold_;
    }
    void worked(const std::string& bundleID, bool onScreen) override { worked_.emplace_back(bundleID, onScreen); }
    bool excluded(const std::string& bundleID) override { return h.excluded && h.excluded(bundleID); }
    std::optional<ClipboardContents> readClipboard() override { return clipboard_; }
    std::optional<PromptDirective> directive(const TextContext& text, const std::optional<std::string>& bundleID) override {
        return h.directive ? h.directive(text, bundleID) : std::nullopt;
    }
    bool fixTypos(const FieldSnapshot&, uint64_t) override { return false; }
    void recordEnded(uint64_t r, bool kept, const std::string& cause, const std::string& outcome) override {
        record_(r, kept, cause, outcome);
    }
    void invalidated(bool keep) override {
        if (h.invalidated) h.invalidated(keep);
    }
    void statsPublished() override {}
    void practiceKey(double) override {}
    void noteWriting(const std::string&, const std::string&) override {}
    void showWrite() override {
        if (h.showWrite) h.showWrite();
    }

    // ---- Field
    RoadCancel read(std::function<void(FieldRead)> done) override {
        // Forgets earlier changes even when a hook takes the read: awaitChange is to report only
        // what happened after the latest read began.
        field_.toldSinceRead.clear();
        if (h.readField) return h.readField(std::move(done));
        ++field_.reads;
        field_.readTimes.push_back(now());
        // Scripted answers go first, then holding, then the field as it stands. The answer is
        // taken off the queue before done runs, because done may start another read and would
        // otherwise get the same one.
        if (!field_.scripted.empty()) {
            auto answer = std::move(field_.scripted.front());
            field_.scripted.pop_front();
            done(std::move(answer));
        } else if (field_.holdReads) {
            field_.held.push_back(std::move(done));
        } else {
            done(FieldRead::ready(field_.snapshot()));
        }
        // An empty cancel: a held read can't be withdrawn, so release still delivers it to a
        // pipeline that has moved on.
        return {};
    }
    RoadCancel awaitChange(const ElementRef& element, std::function<void()> changed) override {
        // A change told between the read and this call would otherwise be missed, so it is
        // reported at once and no wait is kept.
        for (const auto& told : field_.toldSinceRead)
            if (sameElement(told, element)) {
                changed();
                return {};
            }
        // Shared between the field's list and the cancel. Cancelling only marks the wait as
        // dropped and leaves it in the list, where tell passes over it.
        auto wait = std::make_shared<FakeField::ChangeWait>(FakeField::ChangeWait{element, std::move(changed)});
        field_.changeWaits.push_back(wait);
        return [wait] { wait->dropped = true; };
    }
    void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected, std::function<void()> didPost,
                std::function<void(bool)> done) override {
        // Nothing is typed unless the field still matches what the caller expected; a refusal ends
        // with done(false) and no didPost.
        if (field_.refuseTyping || expected.difference(field_.snapshot())) {
            done(false);
            return;
        }
        // Only the end callback is kept. The text is not put in the field and didPost is not
        // called, so the test sees an insertion that has not got anywhere yet.
        if (field_.holdTyping) {
            field_.heldTyping.push_back(std::move(done));
            return;
        }
        field_.typed.push_back(text);
        // Deletes back from the caret: with prefix "teh" and 2 to delete, 3 - 2 = 1 byte stays and
        // the text is added to "t". The min stops the size from wrapping below zero when more is
        // asked than the field holds. With typeElsewhere the field keeps its text, yet success is
        // reported.
        if (!field_.typeElsewhere) {
            // Test texts are ASCII: a UTF-16 unit is a byte.
            field_.prefix.erase(field_.prefix.size() - std::min<std::size_t>(deleting, field_.prefix.size()));
            field_.prefix += text;
        }
        didPost();
        done(true);
    }
    void giveBack(const AcceptKey& key, pid_t pid) override { givenBack_.emplace_back(key.label, pid); }
    RoadCancel select(int64_t offset, const MarkSource& mark, std::function<void(bool)> done) override {
        if (h.moveCaret) return h.moveCaret(offset, mark, std::move(done));
        done(false);
        return {};
    }
    void replace(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& expected,
                 std::function<void(bool, bool)> done) override {
        if (h.putTemplate) {
            h.putTemplate(text, deleting, expected, std::move(done));
            return;
        }
        done(false, false);
    }
    std::optional<pid_t> frontPID() override { return field_.pid; }
    bool composing() override { return h.inputMethodActive && h.inputMethodActive(); }
    bool admits(const FieldSnapshot& snapshot, std::string_view typed) override {
        return evidence_.admits(snapshot, typed);
    }
    bool replaced() override { return h.replacedFieldSource && h.replacedFieldSource(); }
    RoadCancel readNearby(const FieldSnapshot& snapshot, std::function<void(std::string)> done) override {
        if (h.readNearby) return h.readNearby(snapshot, std::move(done));
        return {};
    }
    RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)> done) override {
        if (h.readMarks) return h.readMarks(std::move(done));
        done(std::nullopt);
        return {};
    }

    // ---- Model
    bool ready() override { return modelReady_; }
    std::optional<ModelFailure> admit(const std::optional<std::string>&) override { return refusal_; }
    RoadCancel complete(CompletionRequest request, ModelAnswer done) override {
        // The cancel keeps the call's position rather than a pointer to it, as later calls can
        // move the vector's storage. The bounds check covers a cancel that comes after SetUp has
        // cleared the list.
        std::size_t index = calls_.size();
        ModelCall call{request.context, request.remaining, request.target, std::move(done), false, {}, request};
        // Set only when the fixture streams and the request offers a sink, at the moment the call
        // is made: turning streaming on later does nothing for calls already listed. stream relies
        // on this.
        if (streaming_ && request.partial) call.partial = [sink = request.partial](std::string text) { sink(text); };
        calls_.push_back(std::move(call));
        auto* calls = &calls_;
        return [calls, index] {
            if (index < calls->size()) (*calls)[index].cancelled = true;
        };
    }
    void warm(const CompletionRequest& request) override {
        if (h.warmModel) h.warmModel(request);
    }
    void warmInstructions() override {
        if (h.warmInstructionEngine) h.warmInstructionEngine();
    }
    void reload() override {
        if (h.reloadInference) h.reloadInference();
    }
    std::string label() override { return "Test Model"; }
    std::string source() override { return h.inferenceSource ? h.inferenceSource() : std::string(); }
    // Without a hook the model counts as remote, so tests of nearby text and warm-up have to say
    // otherwise.
    bool remote() override { return !h.usesRemote || h.usesRemote(); }
    bool systemAnswers() override { return h.systemModelAnswers && h.systemModelAnswers(); }

    // ---- Display
    std::optional<SuggestionRenderPlan> plan(const FieldSnapshot& f) override {
        // No style means no plan. With one, the text starts at the caret, and a clip room of 50 at
        // caret 300 gives a right edge of 350.
        if (!hasStyle_) return std::nullopt;
        SuggestionRenderPlan plan;
        plan.x = f.caret.x;
        if (clipRoom_) plan.clipMaxX = plan.x + *clipRoom_;
        return plan;
    }
    std::optional<TabHintKey> keyCap(const FieldSnapshot&, const SuggestionRenderPlan&) override {
        TabHintKey key;
        key.label = "tab";
        key.width = 20;
        key.gap = 4;
        return key;
    }
    bool show(const std::string& text, const SuggestionRenderPlan& plan,
              const std::optional<SuggestionHint>& hint) override {
        shown_.push_back({text, plan.x, hint.has_value(), hint && hint->dark, plan.clipMaxX.has_value()});
        return true;
    }
    bool keyCapRoom() override { return hintRoom_; }
    void revealKeyCap(const std::optional<FieldSnapshot>&) override { ++hintsRevealed_; }
    void hide() override { ++hides_; }
    // Ten points a byte keeps widths easy to reason about.
    double advance(const std::string& text, const SuggestionRenderPlan&) override { return 10.0 * text.size(); }
    bool systemIsDark() override { return systemDark_; }

    // ---- Feedback
    void notice(const std::string& title, const std::string& message) override { notices_.emplace_back(title, message); }
    void modelNotice(const std::string& title, const std::string& message) override {
        notices_.emplace_back(title, message);
        if (h.modelNotice) h.modelNotice(message);
    }
    void react(MoxelReaction reaction) override { reactions_.push_back(reaction); }
    void actionNotice(const std::string& text) override {
        actionNotices_.push_back(text);
        if (h.actionNotice) h.actionNotice(text);
    }
    void accepted() override { ++acceptances_; }

    // ---- Offers
    bool claims(const std::string& prefix) override { return h.takesOtherPath && h.takesOtherPath(prefix); }
    std::optional<Expansion> expansion(const std::string& prefix, bool canvas) override {
        return h.expansion ? h.expansion(prefix, canvas) : std::nullopt;
    }
    std::optional<TemplateOffer> offer(const std::string& prefix, const std::optional<FieldSnapshot>& f) override {
        if (h.offerAsked) h.offerAsked(f);
        return h.templateOffer ? h.templateOffer(prefix) : std::nullopt;
    }
    void dismissed(const TemplateOffer& offer, const std::optional<FieldSnapshot>& f) override {
        if (h.offerDismissed) h.offerDismissed(offer, f);
    }
    std::optional<RoadTemplate> expand(const TemplateOffer& offer, const std::optional<FieldSnapshot>& f) override {
        return h.expandOffer ? h.expandOffer(offer, f) : std::nullopt;
    }
    bool commandLine(const std::string& prefix) override { return h.slashCommand && h.slashCommand(prefix); }
    std::optional<LineCommand> lineCommand(const std::string& before, const std::string& after,
                                           const std::optional<FieldSnapshot>& f) override {
        return h.lineCommand ? h.lineCommand(before, after, f) : std::nullopt;
    }
    RoadCancel run(const LineCommand& command, const FieldSnapshot& f, std::function<void()> finished) override {
        if (h.expandLine) return h.expandLine(command, f, std::move(finished));
        return {};
    }

    // ---- Marks, menus, templates, focus
    void hideMarks() override {}
    void markFix(const std::vector<UTF16Range>& spans, const FieldSnapshot& f, const TypoFix&) override {
        if (h.markFixSpans) h.markFixSpans(spans, f);
    }
    bool commit() override { return h.commitMenu && h.commitMenu(); }
    // Menus count as quiet unless a hook says otherwise; the other yes-or-no menu questions
    // default to no.
    bool quiet() override { return !h.menusQuiet || h.menusQuiet(); }
    bool typing(const std::string& prefix) override { return h.menuTyping && h.menuTyping(prefix); }
    void present(const std::string& prefix, const std::shared_ptr<PracticeEditor>& editor) override {
        if (h.presentMenu) h.presentMenu(prefix, editor);
    }
    void close(bool slash, bool emoji) override {
        if (h.closeMenus) h.closeMenus(slash, emoji);
    }
    void forgetKeys(bool slash, bool emoji) override {
        if (h.forgetMenuKeys) h.forgetMenuKeys(slash, emoji);
    }
    bool holdEmoji(const FieldSnapshot& f) override { return h.holdEmoji && h.holdEmoji(f); }
    void presentSlash(const FieldSnapshot& f) override {
        if (h.presentSlash) h.presentSlash(f);
    }
    std::optional<double> reread(const std::string& prefix) override {
        return h.menuReread ? h.menuReread(prefix) : std::nullopt;
    }
    bool following() override { return h.menuFollowing && h.menuFollowing(); }
    bool showing() override { return h.menuShowing && h.menuShowing(); }
    void typed(const std::string& key, double started) override {
        if (h.menuTyped) h.menuTyped(key, started);
    }
    bool presentFill(const RoadTemplate& t, const FieldSnapshot& f, int64_t deleting, const std::string& note,
                     int keys) override {
        return h.presentFill && h.presentFill(t, f, deleting, note, keys);
    }
    void recordTimeSaved(int64_t characters, int64_t keys, int64_t replaced) override {
        if (h.recordTimeSaved) h.recordTimeSaved(characters, keys, replaced);
    }
    void countUse(const RoadTemplate& t) override {
        if (h.countTemplateUse) h.countTemplateUse(t);
    }
    void begin(const RoadTemplate& t, int64_t deleting, const FieldSnapshot& f) override {
        if (h.beginSnippet) h.beginSnippet(t, deleting, f);
    }
    bool walking() override { return h.templateWalking && h.templateWalking(); }
    void focusStep(FocusStep step) override {
        if (h.focusStep) h.focusStep(step);
    }

private:
    RoadSettings& settings_;
    bool& mayRun_;
    bool& modelReady_;
    std::optional<ModelFailure>& refusal_;
    std::optional<ClipboardContents>& clipboard_;
    bool& hasStyle_;
    std::optional<double>& clipRoom_;
    bool& hintRoom_;
    bool& systemDark_;
    bool& streaming_;
    std::optional<double>& displayHold_;
    std::vector<std::pair<std::string, bool>>& worked_;
    FakeField& field_;
    std::vector<ModelCall>& calls_;
    std::vector<Shown>& shown_;
    int& hides_;
    int& hintsRevealed_;
    int& acceptances_;
    std::vector<std::pair<std::string, pid_t>>& givenBack_;
    std::vector<MoxelReaction>& reactions_;
    std::vector<std::pair<std::string, std::string>>& notices_;
    std::vector<std::string>& actionNotices_;
    std::function<void(uint64_t, bool, const std::string&, const std::string&)> record_;
    EditEvidence evidence_;
};

}  // namespace

// Built afresh at each call, so a held read shows the field as it is when answered, not when it
// was asked for.
FieldSnapshot FakeField::snapshot() const {
    FieldSnapshot s;
    s.pid = pid;
    s.element = element;
    s.bundleID = "org.example.editor";
    s.appName = "Editor";
    s.context = TextContext(prefix, suffix, "", "");
    // Selection and length count UTF-16 units; the caret's x counts bytes, one pitch each, so a
    // three-letter ASCII prefix puts it at 100 + 3 * pitch.
    s.selection = {utf16Length(prefix), 0};
    s.documentLength = utf16Length(prefix) + utf16Length(suffix);
    s.caret = Rect{100 + pitch * double(prefix.size()), 200, 1, 16};
    s.frame = Rect{50, 180, 600, 40};
    s.editable = editable;
    s.canvas = canvas;
    s.cell = cell;
    return s;
}

void FakeField::tell(const ElementRef& changed) {
    // Noted first, so a wait registered after this but before the next read is answered at once.
    toldSinceRead.push_back(changed);
    // Walks a copy, because a callback may register a new wait and grow the list. The entries are
    // shared, so a wait cleared here is cleared in the field's list too.
    auto waits = changeWaits;
    for (auto& wait : waits) {
        if (wait->dropped || !wait->changed || !sameElement(wait->element, changed)) continue;
        // Emptied before it runs: each wait is told once, even if the callback leads to another
        // tell.
        auto tell = std::move(wait->changed);
        wait->changed = nullptr;
        tell();
    }
}

void FakeField::release() {
    // Takes the list away first, so a read started by one of the callbacks lands in the empty list
    // and waits for the next release if reads are still held. Each callback gets a snapshot of its
    // own and sees what earlier ones changed.
    auto waiting = std::move(held);
    held.clear();
    for (auto& done : waiting) done(FieldRead::ready(snapshot()));
}

void PipelineFixture::SetUp() {
    ensureGui();
    // Also called again inside a test to start a fresh case: everything goes back to the start.
    pipeline_.reset();
    // The pipeline is gone by now. What it left on the queue runs here, before the members are
    // reset, so it can't write into the new case. The clocks are not set back, so a test measures
    // from now() or by differences.
    queue->drain();
    settings = {};
    mayRun = true;
    modelReady = true;
    refusal.reset();
    clipboard.reset();
    hasStyle = true;
    clipRoom.reset();
    hintRoom = true;
    systemDark = false;
    streaming = false;
    displayHold.reset();
    worked.clear();
    field = FakeField{};
    calls.clear();
    shown.clear();
    hides = 0;
    hintsRevealed = 0;
    givenBack.clear();
    reactions.clear();
    notices.clear();
    actionNotices.clear();
    records.clear();
    acceptances = 0;
    hooks = Hooks{};
    build();
}

// Replaces the pipeline and its fakes, also in the middle of a test. Recorded calls, shown texts
// and records stay, as SetUp is what clears them.
void PipelineFixture::build() {
    pipeline_.reset();
    auto fakes = std::make_shared<Fakes>(
        *this, hooks, [this] { return now(); }, settings, mayRun, modelReady, refusal, clipboard, hasStyle, clipRoom,
        hintRoom, systemDark, streaming, displayHold, worked, field, calls, shown, hides, hintsRevealed, acceptances,
        givenBack, reactions, notices, actionNotices,
        [this](uint64_t r, bool kept, const std::string& cause, const std::string& outcome) {
            records.push_back({r, kept, cause, outcome});
        });
    SuggestionPipeline::Ports p;
    p.uptime = uptime;
    p.continuous = continuous;
    p.main = queue;
    p.gate = fakes;
    p.timing = fakes;
    p.prompt = fakes;
    p.records = fakes;
    p.app = fakes;
    p.field = fakes;
    p.model = fakes;
    p.display = fakes;
    p.feedback = fakes;
    p.offers->add(OfferPlace::templates, fakes);
    p.focus->add(FocusPlace::appModel, fakes);
    p.marks = fakes;
    p.menus = fakes;
    p.templates = fakes;
    // Copied here, so setting one of these three hooks has no effect until the next build; extend
    // sees to that.
    p.typos = hooks.typos;
    p.latency = hooks.latency;
    p.canvas = hooks.canvas;
    pipeline_ = std::make_unique<SuggestionPipeline>(std::move(p));
}

// Hooks add up over several calls, and the pipeline is replaced each time, so call it before the
// keys whose state matters.
void PipelineFixture::extend(const std::function<void(Hooks&)>& more) {
    more(hooks);
    build();
}

PipelineFixture::PipelineFixture() = default;
PipelineFixture::~PipelineFixture() = default;

SuggestionPipeline& PipelineFixture::pipeline() { return *pipeline_; }

void PipelineFixture::key(const KeyboardTap::Input& input) { pipeline().handleInput(input, now()); }

// Time moves in one step, then due timers fire, then the queue runs, so a timer that was due
// midway sees the end time. With 0 it runs what is already due.
void PipelineFixture::tick(double secs) {
    uptime->advance(duration(secs));
    continuous->advance(duration(secs));
    pipeline_->fireDue();
    queue->drain();
}

// The field shows the letter before the pipeline hears of the key, so a read made while the key is
// handled already has it.
void PipelineFixture::type(const std::string& text) {
    field.prefix += text;
    pipeline_->handleInput(KeyboardTap::Input::typing(text), now());
}

// SIZE_MAX stands for the latest call, which must exist; another index is checked by at. The
// cancelled flag is not looked at, so a test can also deliver a reply that comes too late.
void PipelineFixture::answer(const std::string& text, std::size_t call) {
    auto& c = call == SIZE_MAX ? calls.back() : calls.at(call);
    c.done(text, std::nullopt);
    queue->drain();
}

void PipelineFixture::fail(ModelFailure failure) {
    calls.back().done(std::nullopt, failure);
    queue->drain();
}

void PipelineFixture::stream(const std::string& text) {
    ASSERT_TRUE(calls.back().partial) << "the model does not stream";
    calls.back().partial(text);
    queue->drain();
}

void PipelineFixture::showSuggestion(const std::string& prefix, const std::string& reply) {
    // All but the last byte is put in the field and that byte is typed, so "Thanks for the" starts
    // as "Thanks for th" plus the key "e". The prefix must not be empty and has to end in a
    // one-byte letter.
    field.prefix = prefix.substr(0, prefix.size() - 1);
    type(prefix.substr(prefix.size() - 1));
    tick(0);
    ASSERT_FALSE(calls.empty());
    answer(reply);
}

std::vector<std::string> PipelineFixture::outcomes() const {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.outcome);
    return out;
}

}  // namespace moxel::test
