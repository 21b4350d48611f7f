// The suggestion pipeline's services filled from the model's own: the key tap's hooks, field
// reads and typing through the accessibility reader, the model through the inference center,
// and the grey text through the overlay.
#include "App/AppModel.h"

#include <QFontMetricsF>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/ReadToken.h"
#include "Keyboard/KeyboardTap.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/TypingSession.h"
#include "Providers/InferenceTiming.h"
#include "Providers/ModelErrors.h"

namespace moxel {

namespace {

int phraseWords(SuggestionPhrase phrase) {
    return phrase == SuggestionPhrase::paragraph ? 0 : int(phrase);
}

// How a failed model request reads to the pipeline.
SuggestionPipeline::ModelFailure failureOf(std::exception_ptr error) {
    SuggestionPipeline::ModelFailure failure;
    try {
        std::rethrow_exception(error);
    } catch (const InferenceError& e) {
        failure.timedOut = e.kind() == InferenceError::Kind::deadline;
        failure.noFailure = e.kind() == InferenceError::Kind::empty || e.kind() == InferenceError::Kind::serviceUnavailable;
        failure.message = e.what();
    } catch (const ProviderError& e) {
        failure.denied = e.kind() == ProviderError::Kind::denied;
        failure.message = e.what();
    } catch (const InferenceCenter::ModelNotReady& e) {
        failure.noFailure = true;
        failure.message = e.what();
    } catch (const std::exception& e) {
        failure.message = e.what();
    } catch (...) {
    }
    return failure;
}

}  // namespace

void AppModel::fillPipelineServices(SuggestionPipeline::Services& s, const AppModelSeams& seams) {
    s.uptime = clock_;
    s.continuous = continuous_;
    s.main = mainQueue_;
    s.wake = [this](std::optional<double> seconds) { armWake(seconds); };
    s.settings = [this] {
        SuggestionPipeline::Settings settings;
        settings.paused = paused_;
        settings.wordAccept = wordAccept_;
        settings.allAccept = allAccept_;
        settings.separatePunctuation = separatePunctuation_;
        settings.phraseWords = phraseWords(phrase_);
        settings.tabHintDelay = tabHint_ ? tabHintDelay() : 1e9;
        settings.useClipboardContext = useClipboardContext_;
        settings.useNearbyText = useNearbyText_;
        return settings;
    };
    s.mayRun = [this] { return permissions_->accessibilityGranted() && permissions_->keyboardReady(); };

    // Field access.
    s.readField = [this](std::function<void(FieldRead)> done) -> SuggestionPipeline::Cancel {
        auto token = std::make_shared<ReadToken>();
        reader_->read(std::nullopt, apps_->excluded(), token, [this, done = std::move(done)](FieldRead read) {
            notePasswordFocus(read);
            if (auto* field = read.snapshot(); field && !field->bundleID.empty())
                apps_->met(field->bundleID, field->appName.empty() ? field->bundleID : field->appName);
            if (done) done(std::move(read));
        });
        return [token] { token->cancel(); };
    };
    s.insertText = [this](const std::string& text, int64_t deleting, const FieldSnapshot& expected,
                          std::function<void()> didPost, std::function<void(bool)> done) {
        // The keys go out on the reader's thread; the pipeline hears of them on the main thread,
        // before the answer (which the reader posts after them).
        std::function<void()> posted;
        if (didPost) posted = [queue = mainQueue_, didPost = std::move(didPost)] { queue->post(didPost); };
        reader_->insert(text, deleting, false, expected, apps_->excluded(), [] { return true; }, std::move(posted),
                        std::move(done));
    };
    s.giveBack = [](const AcceptKey& key, pid_t pid) { KeyboardTap::replay(key, int(pid)); };

    // The model.
    s.modelReady = [this] { return inference_->ready(); };
    s.admit = [this](const std::optional<std::string>& bundleID) -> std::optional<SuggestionPipeline::ModelFailure> {
        try {
            inference_->admit(bundleID);
            return std::nullopt;
        } catch (...) {
            return failureOf(std::current_exception());
        }
    };
    // The center's worker inherits the task-local values bound around its start: the timing
    // target, and the partial callback the streaming engines call on their own threads.
    auto ask = [this](const TextContext& request, double remaining, std::optional<double> target,
                      InferenceTiming::PartialText partial,
                      std::function<void(std::optional<std::string>, std::optional<SuggestionPipeline::ModelFailure>)>
                          done) -> SuggestionPipeline::Cancel {
        auto answer = [done = std::move(done)](std::optional<std::string> text, std::exception_ptr error) {
            if (error) done(std::nullopt, failureOf(error));
            else done(std::move(text), std::nullopt);
        };
        std::shared_ptr<CenterTask> task = InferenceTiming::partial.withValue(std::move(partial), [&] {
            return InferenceTiming::target.withValue(target, [&] {
                return inference_->complete(request, remaining, std::move(answer));
            });
        });
        std::weak_ptr<CenterTask> weak = task;
        return [weak] {
            if (auto t = weak.lock()) t->cancel();
        };
    };
    s.complete = [ask](const TextContext& request, double remaining, std::optional<double> target,
                       std::function<void(std::optional<std::string>, std::optional<SuggestionPipeline::ModelFailure>)>
                           done) { return ask(request, remaining, target, {}, std::move(done)); };
    // The pipeline's partial callback may be called on any thread; it hands the text to the main
    // thread itself.
    s.stream = [ask](const TextContext& request, double remaining, std::optional<double> target,
                     std::function<void(std::string)> partial,
                     std::function<void(std::optional<std::string>, std::optional<SuggestionPipeline::ModelFailure>)>
                         done) {
        InferenceTiming::PartialText onPartial;
        if (partial) onPartial = [partial = std::move(partial)](const std::string& text) { partial(text); };
        return ask(request, remaining, target, std::move(onPartial), std::move(done));
    };
    s.activeModelLabel = [this] { return inference_->activeName(); };
    s.readClipboard = seams.readClipboard;

    // The overlay. The host's look is estimated from the field until a measured style exists.
    s.plan = [this](const FieldSnapshot& field) -> std::optional<SuggestionRenderPlan> {
        if (!typingSession_ || !typingSession_->continues(field)) {
            auto fresh = std::make_unique<TypingSession>(field, mainQueue_);
            if (typingSession_ && fresh->wearsStyle(*typingSession_, field)) lastSession_ = std::move(typingSession_);
            else if (typingSession_) lastSession_ = std::move(typingSession_);
            typingSession_ = std::move(fresh);
        }
        auto style = typingSession_->style();
        if (!style) style = SuggestionStyle::estimate(field);
        if (!style) return std::nullopt;
        return style->plan(field);
    };
    // Showing and hiding change which keys the tap grabs (accept keys, Escape).
    s.show = [this](const std::string& text, const SuggestionRenderPlan& plan, const std::optional<SuggestionHint>& hint) {
        bool shown = ensureOverlay().show(text, plan, hint);
        refreshClaimsSoon();
        return shown;
    };
    s.hintRoom = [this] { return overlay_ && overlay_->layout() && overlay_->layout()->hint.has_value(); };
    s.revealHint = [this] {
        if (overlay_) overlay_->showHint();
    };
    s.hide = [this] {
        if (overlay_) overlay_->hide();
        refreshClaimsSoon();
    };
    s.invalidated = [this](bool) { refreshClaimsSoon(); };
    s.advance = [](const std::string& text, const SuggestionRenderPlan& plan) {
        return QFontMetricsF(plan.font).horizontalAdvance(QString::fromStdString(text));
    };
    s.frontmostPID = [this]() -> std::optional<pid_t> { return frontPID_ ? frontPID_() : std::nullopt; };
    s.inputMethodActive = [this] { return reader_->inputMethodActive(); };

    // Focus changes and model health.
    s.focusStep = [this](SuggestionPipeline::FocusStep step) {
        using Step = SuggestionPipeline::FocusStep;
        switch (step) {
        case Step::forgetTypingSession:
            typingSession_.reset();
            lastSession_.reset();
            break;
        case Step::refreshActivity: refreshActivity(); break;
        case Step::hideMarks: call(services_.hideExternalMarks); break;
        case Step::discoverActiveApp: discoverActiveApp(); break;
        default: break;  // notes, template walks, marks and the canvas reader are not part of this build
        }
    };
    s.inferenceSource = [this] { return std::string(inference_->source().rawValue()); };
    s.usesRemote = [this] { return inference_->usesRemote(); };
    s.reloadInference = [this] {
        if (reloadModel) reloadModel();
    };
    s.accessibilityGranted = [this] { return permissions_->accessibilityGranted(); };
    s.systemModelAnswers = [this] { return inference_->systemModelAnswers(); };
    s.latency = latency_;
    s.fixTypos = [this](const FieldSnapshot& snapshot, uint64_t revision) {
        return typoChecks_->fixTypos(snapshot, revision);
    };
    s.typos = typos_;
    fillFieldServices(s);
}

SuggestionOverlay& AppModel::ensureOverlay() {
    if (!overlay_) {
        overlay_ = std::make_unique<SuggestionOverlay>();
        applySuggestionLook();
        applyKeyHelp();
    }
    return *overlay_;
}

// ---- The key tap's hooks

void AppModel::setTapHooks() {
    std::weak_ptr<bool> alive = alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    auto& tap = *keyboard_;
    tap.onRevoked = [this, live] {
        if (live()) permissions_->relaunch();
    };
    tap.suggestionsEnabled = [this, live] { return live() && !paused_; };
    tap.hasSuggestion = [this, live] {
        return live() && pipeline_->externalField().has_value() && !pipeline_->visibleSuggestion().empty();
    };
    // No list menus, fill card, selection menu or notes list exist in this build.
    tap.menuOpen = [] { return false; };
    tap.menuKey = [](uint16_t) { return false; };
    tap.selectionShortcut = [this, live](uint16_t code, KeyFlags flags) {
        if (!live() || frontmostIsSelf()) return false;
        return code == selectionShortcut_.keyCode && (flags & KeyFlag::modifierMask) == selectionShortcut_.modifiers;
    };
    tap.fillOpen = [] { return false; };
    tap.fillKey = [](uint16_t, const std::string&, KeyFlags) {};
    tap.fillAbandoned = [] {};
    tap.actionMenuOpen = [] { return false; };
    tap.actionMenuKey = [](uint16_t, const std::string&) {};

    // No template snippets, time-saved ledger or marks exist in this build.
    tap.snippetKey = [](bool, bool) { return false; };
    tap.markKey = [](uint16_t, KeyFlags) { return false; };
    tap.litReturn = [] { return false; };
    tap.menuDelete = [] {};
    tap.undo = [] {};
    tap.backspace = [this, live] {
        if (!live() || frontmostIsSelf()) return false;
        return takeBackspace ? takeBackspace() : false;
    };
    tap.canAccept = [this, live] { return live() && pipeline_->takesAcceptKey(); };
    tap.claims = [this, live] { return live() ? keyClaims() : KeyClaims{}; };
    tap.acceptance = [this, live](uint16_t code, KeyFlags flags) -> std::optional<bool> {
        if (!live()) return std::nullopt;
        return acceptsAll(code, flags);
    };
    tap.onInput = [this, live](const KeyboardTap::Input& input, double time) {
        if (!live() || frontmostIsSelf()) return;
        // Typo fixing follows the same keys: typed text, line breaks and caret moves; the typing
        // rhythm every typed key.
        switch (input.kind) {
        case KeyboardTap::Input::Kind::typing:
            rhythm_.key(time);
            typos_->typed(input.text);
            break;
        case KeyboardTap::Input::Kind::newline: typos_->newline(); break;
        case KeyboardTap::Input::Kind::move: typos_->moved(); break;
        default: break;
        }
        pipeline_->handleInput(input, time);
    };
}

KeyClaims AppModel::keyClaims() const {
    ClaimState state;
    state.fixPending = typos_->last.has_value();
    state.canAccept = !frontmostIsSelf() && pipeline_->takesAcceptKey();
    state.acceptKeys = {wordAccept_, allAccept_};
    state.hasSuggestion = pipeline_->externalField().has_value() && !pipeline_->visibleSuggestion().empty();
    if (showKey_.kind == ShowKey::Kind::chord) state.showChord = showKey_.chord;
    return standardClaims(state);
}

void AppModel::refreshClaimsSoon() {
    std::weak_ptr<bool> alive = alive_;
    mainQueue_->post([this, alive] {
        auto a = alive.lock();
        if (a && *a && keyboard_) keyboard_->refreshClaims();
    });
}

// ---- Readiness

MoxelStatus AppModel::status(const ReadinessInputs& in) {
    if (in.paused) return MoxelStatus::paused;
    if (in.loading) return MoxelStatus::loading;
    if (!in.ready) return in.downloadingChosen ? MoxelStatus::downloading : MoxelStatus::noModel;
    if (in.accessibilityGranted && in.keyboardReady) return in.screenRecording ? MoxelStatus::ready : MoxelStatus::noScreen;
    return in.keyboardStarting ? MoxelStatus::checking : MoxelStatus::noAccess;
}

std::string AppModel::statusLine(MoxelStatus status, const std::vector<BuiltInModel>& catalogue,
                                 const std::string& chosenID) {
    switch (status) {
    case MoxelStatus::ready: return "Ready in your apps";
    case MoxelStatus::loading: return "Getting the model ready\u2026";
    case MoxelStatus::downloading: {
        std::string name = "On this computer";
        for (const auto& model : catalogue)
            if (model.id == chosenID) {
                name = model.name;
                break;
            }
        return "Downloading " + name + "\u2026";
    }
    case MoxelStatus::noModel: return "Choose a model to start";
    case MoxelStatus::checking: return "Checking access\u2026";
    case MoxelStatus::noAccess: return "Ready in the scratchpad";
    case MoxelStatus::noScreen: return "Needs Screen Recording for your apps";
    case MoxelStatus::paused: return "Suggestions are off";
    }
    return {};
}

MoxelStatus AppModel::moxelStatus() const {
    // Only the inputs on the path taken are read.
    ReadinessInputs in;
    in.paused = paused_;
    if (in.paused) return status(in);
    in.loading = inference_->loading();
    in.ready = !in.loading && inference_->ready();
    if (!in.loading && !in.ready) in.downloadingChosen = inference_->builtInDownloads().downloadingChosen();
    if (in.ready) {
        in.accessibilityGranted = permissions_->accessibilityGranted();
        in.keyboardReady = permissions_->keyboardReady();
        in.keyboardStarting = permissions_->keyboardStarting();
        in.screenRecording = permissions_->screenRecording();
    }
    return status(in);
}

std::string AppModel::readiness() const {
    return statusLine(moxelStatus(), inference_->catalogue(), inference_->builtInModelID());
}

bool AppModel::suggestionsOn() const { return (inference_->ready() || inference_->loading()) && !paused_; }

QString AppModel::moxelStatusName() const { return QString::fromUtf8(rawValue(moxelStatus())); }

const char* rawValue(MoxelStatus status) {
    switch (status) {
    case MoxelStatus::ready: return "ready";
    case MoxelStatus::loading: return "loading";
    case MoxelStatus::downloading: return "downloading";
    case MoxelStatus::noModel: return "noModel";
    case MoxelStatus::checking: return "checking";
    case MoxelStatus::noAccess: return "noAccess";
    case MoxelStatus::noScreen: return "noScreen";
    case MoxelStatus::paused: return "paused";
    }
    return "";
}

}  // namespace moxel
