// The suggestion road of the model: the services the composition root builds the model's own
// ports and the road's features from, the key tap's inputs, the keys it claims, the phrasebook
// card's show and hide, and the readiness state every page shows.
#include "App/AppModel.h"

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModelPrivate.h"
#include "App/FrontApplication.h"
#include "App/KeyClaimsRefresh.h"
#include "App/PasswordFocus.h"
#include "App/Ports/OverlayDisplay.h"
#include "AppIcon/AppIconChoice.h"
#include "App/RoadParts.h"
#include "CaretMenu/CaretMenus.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "MarkCanvas/NotesList.h"
#include "FillCard/BlankFill.h"
#include "FillCard/FillRoad.h"
#include "Keyboard/KeyboardTap.h"
#include "Overlay/SuggestionOverlay.h"
#include "PhraseCard/PhrasebookCard.h"
#include "Pipeline/SuggestionPipeline.h"
#include "SelectionMenu/SelectionMenu.h"
#include "Settings/AppSettings.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/SlashEntry.h"
#include "App/AppModelOptions.h"
#include "Keyboard/TypingRhythm.h"
#include "Typing/TypoFixes.h"

namespace moxel {

void AppModel::buildPipeline(const AppModelSeams& seams) {
    // The road's features are registered by the composition root once the model is built.
    d_->composeRoad_ = seams.composeRoad;
    // The timing records are the model's own: setLatency builds the road again with a new one.
    d_->ports_->latency = d_->latency_;

    // The model's own ports and the road's features are built by the composition root, which sets
    // the ports they serve.
    RoadFeatures road = seams.buildRoad(RoadServices{.model = *this,
                                                     .ports = *d_->ports_,
                                                     .road = d_->pipeline_,
                                                     .seams = seams,
                                                     .alive = d_->alive_,
                                                     .main = d_->mainQueue_,
                                                     .clock = d_->clock_,
                                                     .claims = d_->claims_,
                                                     .preferences = d_->preferences_,
                                                     .templates = d_->templates_,
                                                     .inference = d_->inference_,
                                                     .reader = d_->reader_,
                                                     .apps = d_->apps_,
                                                     .front = d_->front_,
                                                     .passwordFocus = d_->passwordFocus_,
                                                     .desktop = d_->desktop_,
                                                     .rhythm = d_->rhythm_,
                                                     .typos = d_->typos_,
                                                     .typoChecks = *d_->typoChecks_});
    d_->model_ = std::move(road.modelPort);
    d_->display_ = std::move(road.display);
    d_->blankFill_ = std::move(road.blankFill);
    d_->fillRoad_ = std::move(road.fillRoad);
    d_->templateOffers_ = std::move(road.templateOffers);
    d_->lineCommands_ = std::move(road.lineCommands);
    d_->canvas_ = std::move(road.canvas);
    d_->caretMenus_ = std::move(road.caretMenus);
    d_->fixMarks_ = std::move(road.fixMarks);
    d_->phrasebookCardMaker_ = std::move(road.phrasebookCard);
    d_->pipeline_ = std::make_unique<SuggestionPipeline>(*d_->ports_);
    // A field read for a suggestion once the writer paused is read for its marks too, at once
    // (the read still waits for a typo fix that can be taken back to settle).
    d_->pipeline_->fieldSettled = [this] {
        if (auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly))
            marks->schedule(0, false, false);
    };
    // The action menu, a key handler of the road, is the model's once the road is made.
    d_->selectionRuns_ = std::move(road.selectionRuns);
    d_->selectionMenu_ = std::move(road.selectionMenu);
}

namespace {

// Asks for the marks of the field in front after a key: a caret move takes them away at once.
void marksAfter(QObject& model, const KeyboardTap::Input& input) {
    auto* reader = model.findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly);
    if (!reader) return;
    using Kind = KeyboardTap::Input::Kind;
    switch (input.kind) {
    case Kind::typing: reader->schedule(FieldMarksReader::afterTyping, false, true); break;
    case Kind::accept: reader->schedule(FieldMarksReader::afterTyping, false, true); break;
    case Kind::repeated: reader->schedule(FieldMarksReader::afterFocus, false, true); break;
    case Kind::escape: reader->schedule(FieldMarksReader::afterMove, false, false); break;
    case Kind::newline:
    case Kind::move: reader->schedule(FieldMarksReader::afterMove, true, true); break;
    default: break;
    }
}

}  // namespace

bool AppModel::showPhrasebookCard(const ExtensionPackage& book, bool on, const Rect& caret,
                                  std::function<void(std::function<void(std::optional<Rect>)>)> settle) {
    if (!d_->phrasebookCard_ && d_->phrasebookCardMaker_) d_->phrasebookCard_ = d_->phrasebookCardMaker_();
    if (!d_->phrasebookCard_) return false;
    return d_->phrasebookCard_->show(PhrasebookCard::content(book, on), caret, std::move(settle));
}

void AppModel::hidePhrasebookCard(bool atOnce) {
    // A moment on screen before input or a move within the application hides it.
    constexpr double seen = 0.4;
    if (!d_->phrasebookCard_ || !d_->phrasebookCard_->isShowing()) return;
    if (atOnce || readClock() - d_->phrasebookCard_->shownAt() >= seen) d_->phrasebookCard_->hide();
}

SuggestionOverlay* AppModel::overlay() const { return d_->display_ ? d_->display_->overlay() : nullptr; }

TimeBackRecorder* AppModel::timeBack() const { return d_->fillRoad_ ? d_->fillRoad_->timeBack() : nullptr; }

// ---- The key tap's inputs

void AppModel::keyInput(const KeyboardTap::Input& input, double time) {
    // Keys that leave the place the card points at hide it at once; the others once it was seen.
    using Kind = KeyboardTap::Input::Kind;
    hidePhrasebookCard(input.kind == Kind::repeated || input.kind == Kind::move || input.kind == Kind::newline ||
                       input.kind == Kind::escape);
    d_->passwordFocus_->forgetHeldBack();
    if (frontmostIsSelf()) return;
    // Typo fixing follows the same keys: typed text, line breaks and caret moves; the typing
    // rhythm every typed key.
    switch (input.kind) {
    case KeyboardTap::Input::Kind::typing:
        d_->rhythm_->key(time);
        d_->typos_->typed(input.text);
        d_->fillRoad_->typed(input.text, time);
        break;
    case KeyboardTap::Input::Kind::newline:
    case KeyboardTap::Input::Kind::move:
        if (input.kind == KeyboardTap::Input::Kind::newline) d_->typos_->newline();
        else d_->typos_->moved();
        // The caret left the template's stop and the notes' place: the walk ends, the list closes.
        d_->fillRoad_->moved();
        if (auto* list = findChild<NotesList*>(QStringLiteral("notesList"), Qt::FindDirectChildrenOnly)) list->close();
        break;
    case KeyboardTap::Input::Kind::accept:
        d_->ownKeysAt_ = readClock();
        d_->typos_->moved();
        d_->fillRoad_->paused();
        break;
    case KeyboardTap::Input::Kind::escape:
    case KeyboardTap::Input::Kind::repeated:
        // A held key's repeats are text the walk cannot follow; Escape leaves the template.
        d_->typos_->moved();
        d_->fillRoad_->interrupted();
        break;
    case KeyboardTap::Input::Kind::manual: d_->fillRoad_->paused(); break;
    default: break;
    }
    marksAfter(*this, input);
    d_->pipeline_->handleInput(input, time);
}

KeyClaims AppModel::keyClaims() const {
    ClaimState state;
    state.fixPending = d_->typos_->last.has_value();
    // A card or a walk in the program's own editor takes that editor's keys there.
    state.fillOpen = d_->blankFill_ && d_->blankFill_->isOpen() && !d_->blankFill_->active()->target.own;
    state.snippetActive = d_->fillRoad_ && d_->fillRoad_->walkingInField();
    state.canAccept = !frontmostIsSelf() && d_->pipeline_->takesAcceptKey();
    state.acceptKeys = {wordAccept(), allAccept()};
    state.hasSuggestion = d_->pipeline_->externalField().has_value() && !d_->pipeline_->visibleSuggestion().empty();
    state.menuOpen = d_->caretMenus_ && d_->caretMenus_->open();
    // From the shortcut on: the keys typed while the selection is read wait for the menu.
    state.actionMenuOpen = d_->selectionMenu_ && ((d_->selectionMenu_->isOpen() && !d_->selectionMenu_->isOpenInThisApp()) ||
                                              d_->selectionMenu_->opening());
    // A template's trigger taken with an accept key (from the slash menu, or as a command of the
    // line) opens the fill card a moment later when the template has blanks; a name the slash
    // menu completes runs once written, after the menu has closed.
    state.cardMayOpen = d_->pipeline_->runningLine() || d_->pipeline_->tabWaiting() || state.menuOpen ||
                        (d_->caretMenus_ && d_->caretMenus_->menus().nameToRun());
    state.selectionShortcut = selectionShortcut();
    if (auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly)) {
        state.markAtCaret = marks->marks().tipKeysWanted();
        state.litReturn = d_->holdWatcher_ && !frontmostIsSelf() && LitReturnKeys::lit(marks, *d_->holdWatcher_);
    }
    if (auto* list = findChild<NotesList*>(QStringLiteral("notesList"), Qt::FindDirectChildrenOnly))
        state.notesOpen = list->isOpen();
    if (showKey().kind == ShowKey::Kind::chord) state.showChord = showKey().chord;
    return standardClaims(state);
}

void AppModel::refreshClaimsSoon() {
    if (d_->claims_) d_->claims_->soon();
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
    case MoxelStatus::noScreen: return "Needs screen reading for your apps";
    case MoxelStatus::paused: return "Suggestions are off";
    }
    return {};
}

MoxelStatus AppModel::moxelStatus() const {
    // Only the inputs on the path taken are read.
    ReadinessInputs in;
    in.paused = paused();
    if (in.paused) return status(in);
    in.loading = d_->inference_->loading();
    in.ready = !in.loading && d_->inference_->ready();
    if (!in.loading && !in.ready) in.downloadingChosen = d_->inference_->builtInDownloads().downloadingChosen();
    if (in.ready) {
        in.accessibilityGranted = d_->permissions_->accessibilityGranted();
        in.keyboardReady = d_->permissions_->keyboardReady();
        in.keyboardStarting = d_->permissions_->keyboardStarting();
        in.screenRecording = d_->permissions_->screenRecording();
    }
    return status(in);
}

std::string AppModel::failedLine(const std::string& name, const std::string& problem, bool started) {
    std::string reason = problem;
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = char(reason[0] - 'A' + 'a');
    const std::string head = started ? name + " didn\u2019t finish downloading" : "Couldn\u2019t download " + name;
    return head + (reason.empty() ? "" : ": " + reason);
}

std::string AppModel::readiness() const {
    const MoxelStatus now = moxelStatus();
    const std::string& chosen = d_->inference_->builtInModelID();
    auto chosenName = [&] {
        for (const auto& model : d_->inference_->catalogue())
            if (model.id == chosen) return model.name;
        return std::string("On this computer");
    };
    const auto& downloads = d_->inference_->downloads();
    if (now == MoxelStatus::noModel && d_->inference_->source() == InferenceSource::builtIn) {
        if (downloads && !downloads->installed().count(chosen)) {
            if (auto problem = downloads->problems().find(chosen); problem != downloads->problems().end())
                return failedLine(chosenName(), problem->second, downloads->partial().count(chosen) > 0);
        }
    }
    // A download waiting to try again says so, and why.
    if (now == MoxelStatus::downloading && downloads && downloads->retry() && downloads->downloading() == chosen) {
        std::string sentence = downloads->retry()->sentence();
        if (!sentence.empty() && sentence[0] >= 'A' && sentence[0] <= 'Z') sentence[0] = char(sentence[0] - 'A' + 'a');
        return "Downloading " + chosenName() + ": " + sentence;
    }
    // A model that answers no more is not "ready": its sentence's first part names it.
    if (const auto& lost = d_->inference_->lostConnection();
        lost && now != MoxelStatus::paused && now != MoxelStatus::loading && now != MoxelStatus::downloading &&
        now != MoxelStatus::noModel)
        return lost->substr(0, lost->find(". "));
    return statusLine(now, d_->inference_->catalogue(), chosen);
}

bool AppModel::suggestionsOn() const { return (d_->inference_->ready() || d_->inference_->loading()) && !paused(); }

std::optional<std::string> AppModel::modelInUse() const {
    if (!d_->inference_->ready() && !d_->inference_->loading()) return std::nullopt;
    return d_->inference_->activeName();
}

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
