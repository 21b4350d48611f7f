/*
 * Builds the application's model, hands out the services it owns, passes setting changes on as
 * signals and takes everything down again. Working state lives in one `Private` object, so the
 * accessors here are thin reads of it. Construction runs in a fixed order: ports and stores first,
 * then the services, then the mascots and callbacks that use them, and last the updater. A changed
 * setting comes in from `AppSettings`, raises the revision and leaves as a general signal followed
 * by the setting's own. The destructor stops the services while they all still exist, and only
 * then do the members go.
 */
#include "App/AppModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <QTimer>
#include <unistd.h>

#include <QPointer>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/EditEvidence.h"
#include "App/AppDesktop.h"
#include "App/AppModelOptions.h"
#include "App/AppModelPrivate.h"
#include "App/PasswordFocus.h"
#include "App/Ports/InferenceModelPort.h"
#include "App/Ports/OverlayDisplay.h"
#include "Pipeline/DirectiveSources.h"
#include "Pipeline/RoadPorts.h"
#include "Pipeline/SuggestionPipeline.h"
#include "App/Ports/StandardDesktop.h"
#include "AppIcon/AppIconChoice.h"
#include "AppState/ExtensionPages.h"
#include "Design/KeyCombo.h"
#include "Dialogs/Announcer.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "Dialogs/FileReveal.h"
#include "Inference/InferenceCenter.h"
#include "Keyboard/HoldWatcher.h"
#include "Keyboard/KeyboardTap.h"
#include "Library/ModelBuildFeed.h"
#include "Mascot/AppMoxelState.h"
#include "Mascot/WritingMoxel.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/TypingSession.h"
#include "Panel/PanelInserter.h"
#include "PhraseCard/PhrasebookCard.h"
#include "Platform/Platform.h"
#include "Screen/FaceMatcher.h"
#include "Selection/WritingLanguage.h"
#include "Settings/AppSettings.h"
#include "Suggestion/GuessTip.h"
#include "Typing/FieldNotes.h"
#include "Typing/TypoChecks.h"
#include "Updater/UpdateCycle.h"
#include "Scheduling/DelayedWork.h"
#include "Notices/NoticeShell.h"

namespace moxel {

std::vector<std::string> AppModel::allTones(const std::vector<std::string>& custom) { return writingTones(custom); }

MainTab defaultMainTab() { return MainTab::write; }

// Preferences and desktop are copied from the options, with a default for an empty one, while the
// clock and the main queue are moved out. The same `options` object goes on to `buildServices`, so
// from here on those two are to be read from the members. `model` is still under construction and
// its `d_` is not set yet: its address may be stored here, but none of its methods may be called.
AppModel::Private::Private(AppModel& model, AppModelOptions& options)
    : preferences_(options.preferences ? options.preferences : Platform::preferences()),
      desktop_(options.desktop ? options.desktop : std::make_shared<StandardDesktop>()),
      clock_(std::move(options.clock)),
      mainQueue_(std::move(options.mainQueue)),
      runningUnderTests_(options.runningUnderTests),
      directives_(std::make_unique<DirectiveSources>()),
      fieldNotes_(std::make_unique<FieldNotes>()),
      editEvidence_(std::make_unique<EditEvidence>()),
      ports_(std::make_unique<RoadPorts>()),
      wakeTimer_(std::make_unique<QTimer>()),
      passwordTimer_(std::make_unique<QTimer>()),
      passwordFocus_(std::make_shared<PasswordFocus>()),
      modelBuildsTimer_(std::make_unique<QTimer>()),
      // A chord held back goes back only to the application it was typed into.
      holdWatcher_(std::make_unique<HoldWatcher>(nullptr, nullptr, [model = &model]() -> std::optional<int> {
          // Runs only when the hold watcher asks, so it names the application in front at that
          // moment. An unknown front process stays `nullopt` and does not become a number such as
          // 0.
          auto pid = model->frontPID();
          return pid ? std::optional<int>(int(*pid)) : std::nullopt;
      })),
      writingLanguage_(std::make_unique<WritingLanguage::Guess>()) {}

// Defined here because destroying the `unique_ptr` members needs their complete types, which this
// source includes.
AppModel::Private::~Private() = default;

AppModel::AppModel(AppModelOptions options, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>(*this, options)) {
    d_->fileChooser_ = options.seams.fileChooser ? options.seams.fileChooser : std::make_shared<AnsweringFileChooser>();
    d_->announcer_ = options.seams.announcer ? options.seams.announcer : std::make_shared<Announcer>();
    d_->fileReveal_ = options.seams.fileReveal ? options.seams.fileReveal : std::make_shared<RecordingFileReveal>();
    // Only stored at this point; the default looks up the faces when it is called, not during
    // construction.
    d_->warmFaces_ = options.seams.warmFaces ? options.seams.warmFaces : [] { FaceMatcher::faces(); };
    // The Globe key's usage and the login item are read once and kept: `fnUsage()` and
    // `loginEnabled()` answer from these copies and do not ask the desktop.
    d_->fnUsage_ = d_->desktop_->fnUsage();
    d_->loginEnabled_ = d_->desktop_->loginItemEnabled();
    // The settings must exist before anything below that reads one, such as
    // `restoreSystemSwitches()` and the hold watcher's `showKey()`. The icon choice shares the
    // same preferences store.
    d_->settings_ = std::make_unique<AppSettings>(d_->preferences_);
    d_->iconChoice_ = std::make_unique<AppIconChoice>(d_->preferences_);
    d_->iconChoice_->changed = [this] { updateAppIcon(); };
    connect(d_->settings_.get(), &AppSettings::changed, this, [this](AppSettings::Id id) { relaySetting(static_cast<int>(id)); });
    connect(this, &AppModel::extensionPageWanted, &ExtensionPages::of(*this), &ExtensionPages::openPage);
    // Must come before the rest of the constructor: the guess tip, the inference center and the
    // notice shell are dereferenced below without a null check.
    buildServices(options);
    // The first-week tip's mascot wears the picked icon.
    d_->guessTip_->setProperty("iconChoice", QVariant::fromValue<QObject*>(d_->iconChoice_.get()));
    d_->writingMoxel_ = std::make_unique<WritingMoxel>(DelayedWork::qt(), d_->continuous_);
    // The mascot gets functions, not values, so each reading reflects the model at the time of the
    // call. The two connections below tell it when to read again.
    d_->appMoxel_ = std::make_unique<AppMoxelState>(
        AppMoxelState::Readings{[this] { return paused(); }, [this] { return d_->inference_->loading(); },
                                [this] { return d_->inference_->ready(); }},
        d_->iconChoice_.get(), DelayedWork::qt(), d_->continuous_);
    connect(this, &AppModel::pausedChanged, d_->appMoxel_.get(), &AppMoxelState::update);
    connect(d_->inference_.get(), &InferenceCenter::loadingChanged, d_->appMoxel_.get(), &AppMoxelState::update);
    // The notice shell keeps this callback, so it holds the mascot through a `QPointer`, which
    // turns null when the mascot is destroyed; a reaction arriving later is then dropped.
    d_->noticeShell_->reacted = [moxel = QPointer<AppMoxelState>(d_->appMoxel_.get())](MoxelReaction kind) {
        if (moxel) moxel->reacted(kind);
    };
    restoreSystemSwitches();
    // The watcher was created before the settings were there, so it receives the stored show key
    // and delay only now.
    d_->holdWatcher_->configure(showKey(), showDelay());
    wireServiceCallbacks();

    d_->updates_ = std::make_shared<UpdateCycle>(updateHostOf(*this), options.seams.updateWorld, d_->mainQueue_,
                                             UpdateDesktop{options.seams.systemEnding, options.seams.replacementWaiting});
    // The notice's "Update…" button.
    connect(this, &AppModel::updateWanted, d_->updates_.get(), &UpdateCycle::checkForUpdates);
    // The update cycle is held twice, as `updates_` and as the model's `AppUpdater`; both are the
    // same object.
    setUpdater(d_->updates_);
}

AppModel::~AppModel() {
    // Runs first, while every service still exists and `live()` still answers true. It is called
    // whether or not `start()` ever ran, so `stop()` has to cope with a model that was never
    // started.
    stop();
    *d_->alive_ = false;
    if (d_->shortcutMonitor_) d_->desktop_->removeKeyMonitor(*d_->shortcutMonitor_);
    // Unregistered while the inference center is still there to be asked; the members themselves
    // are destroyed only after this body ends.
    if (d_->downloadsObserver_ && d_->inference_ && d_->inference_->downloads()) d_->inference_->downloads()->unobserve(d_->downloadsObserver_);
    if (d_->keyboard_) d_->keyboard_->stop();
    if (d_->notices_) d_->notices_->stop();
    if (d_->model_) d_->model_->stop();
}

QObject* AppModel::announcerObject() const { return d_->announcer_.get(); }

void AppModel::updateAppIcon() {
    const AppIconPick& pick = d_->iconChoice_->wearing();
    const TileColour colour = d_->iconChoice_->tileShown();
    // `appIcon` and `appIconTile` start empty, and an empty optional equals no value, so the first
    // call always applies. Later both must match to skip: the same pick on a new tile colour still
    // goes through, and `appIconChanged` then receives an unchanged pick.
    if (appIcon == pick && appIconTile == colour) return;
    appIcon = pick;
    appIconTile = colour;
    if (appIconChanged) appIconChanged(pick);
    emit appIconApplied();
}

// Each switch that is on is applied anew through the desktop's read and write functions. The prior
// values that `apply` returns are held in the settings, for use when the user turns the switch
// off.
void AppModel::restoreSystemSwitches() {
    // Only the model's values change: nothing is written back to the store here.
    if (systemTypingDisabled())
        d_->settings_->holdSystemTypingPrior(SystemTyping::apply(
            true, systemTypingPrior(), [this](const std::string& key) { return d_->desktop_->readSystemTyping(key); },
            [this](const std::string& key, std::optional<bool> value) { d_->desktop_->writeSystemTyping(key, value); }));
    if (systemSpellingDisabled())
        d_->settings_->holdSystemSpellingPrior(SystemSpelling::apply(
            true, systemSpellingPrior(), [this](const std::string& key) { return d_->desktop_->readSystemSpelling(key); },
            [this](const std::string& key, std::optional<bool> value) { d_->desktop_->writeSystemSpelling(key, value); }));
}

// Every change moves `settingsRevision` on; a setting the views bind as a property of the model
// also raises the signal its line in MOXEL_SETTINGS names. One whose line names `noSignal` is read
// by its name (`flag`) or where it is used.
void AppModel::relaySetting(int id) {
    // Raised before the signals go out, so a binding that reads `settingsRevision` in response
    // already sees the new number.
    ++d_->settingsRevision_;
    emit settingsChanged();
    // Found before the model's members: the lines that name it emit nothing.
    [[maybe_unused]] const auto noSignal = [] {};
    // The macro table expands to one case per setting. For a line naming `noSignal`, `emit
    // noSignal()` calls the empty lambda above, since `emit` itself expands to nothing.
    switch (static_cast<AppSettings::Id>(id)) {
#define MOXEL_SETTING_RELAY(name, Name, Type, key, fallback, Codec, forcing, signal, row) \
    case AppSettings::Id::name: emit signal(); break;
        MOXEL_SETTINGS(MOXEL_SETTING_RELAY)
#undef MOXEL_SETTING_RELAY
    }
}

// The services and state the model keeps.
int AppModel::settingsRevision() const { return d_->settingsRevision_; }
bool AppModel::runningUnderTests() const { return d_->runningUnderTests_; }
Preferences& AppModel::preferences() const { return *d_->preferences_; }
AppDesktop& AppModel::desktop() const { return *d_->desktop_; }
bool AppModel::started() const { return d_->started_; }
const std::shared_ptr<LatencyRecorder>& AppModel::latency() const { return d_->latency_; }
// Accessors returning a reference dereference their pointer unchecked and are valid only while the
// model lives; those returning a pointer, such as `fixMarks()`, can answer null and need a check
// by the caller.
InferenceCenter& AppModel::inference() const { return *d_->inference_; }
Permissions& AppModel::permissions() const { return *d_->permissions_; }
KeyboardTap& AppModel::keyboard() const { return *d_->keyboard_; }
FocusObserver& AppModel::focus() const { return *d_->focus_; }
SuggestionPipeline& AppModel::pipeline() const { return *d_->pipeline_; }
NoticeCenter& AppModel::notices() const { return *d_->notices_; }
GuessTip& AppModel::guessTip() const { return *d_->guessTip_; }
DirectiveSources& AppModel::directives() { return *d_->directives_; }
const std::shared_ptr<AccessibilityReader>& AppModel::reader() const { return d_->reader_; }
const std::filesystem::path& AppModel::storageRoot() const { return d_->storageRoot_; }
const std::shared_ptr<ModelBuildFeed>& AppModel::modelBuilds() const { return d_->modelBuilds_; }
ExtensionServices& AppModel::extensions() const { return *d_->extensions_; }
TypoFixes& AppModel::typos() const { return *d_->typos_; }
const TypoChecks& AppModel::typoChecks() const { return *d_->typoChecks_; }
FieldNotes& AppModel::fieldNotes() { return *d_->fieldNotes_; }
// Replaces the whole set and emits nothing, so the caller passes the complete list each time, not
// just additions.
void AppModel::setScratchpadIgnored(std::set<std::string> keys) { d_->scratchpadIgnored_ = std::move(keys); }
const std::set<std::string>& AppModel::scratchpadIgnored() const { return d_->scratchpadIgnored_; }
FixMarkRoad* AppModel::fixMarks() const { return d_->fixMarks_.get(); }
AppRecords& AppModel::apps() const { return *d_->apps_; }
EditEvidence& AppModel::editEvidence() { return *d_->editEvidence_; }
TemplateStore& AppModel::templates() const { return *d_->templates_; }
BlankFill& AppModel::blankFill() const { return *d_->blankFill_; }
TeamCounts& AppModel::teamCounts() const { return *d_->teamCounts_; }
const TypingRhythm& AppModel::rhythm() const { return *d_->rhythm_; }
PhrasebookCard* AppModel::phrasebookCard() const { return d_->phrasebookCard_.get(); }
const std::vector<std::string>& AppModel::lifecycleTokens() const { return d_->lifecycleTokens_; }
bool AppModel::ownKeysInstalled() const { return d_->ownKeys_.has_value(); }
const std::optional<std::string>& AppModel::modelBuildsFailure() const { return d_->modelBuildsFailure_; }
AppSettings& AppModel::settings() const { return *d_->settings_; }
FileChooser& AppModel::fileChooser() const { return *d_->fileChooser_; }
FileReveal& AppModel::fileReveal() const { return *d_->fileReveal_; }
Announcer& AppModel::announcer() const { return *d_->announcer_; }
std::shared_ptr<Clock> AppModel::continuousClock() const { return d_->continuous_; }
CaretMenus* AppModel::caretMenus() const { return d_->caretMenus_.get(); }
SelectionMenu* AppModel::selectionMenu() const { return d_->selectionMenu_.get(); }
bool AppModel::loginEnabled() const { return d_->loginEnabled_; }
std::optional<ShortcutCapture> AppModel::recordingShortcut() const { return d_->recordingShortcut_; }
const ShowKeyCapture& AppModel::showCapture() const { return d_->showCapture_; }
FnUsage AppModel::fnUsage() const { return d_->fnUsage_; }
HoldWatcher& AppModel::holdWatcher() { return *d_->holdWatcher_; }
const std::optional<ActionNotice>& AppModel::actionNotice() const { return d_->actionNotice_; }
// Without a notice the text is an empty string, which is what the `actionNotice` property then
// shows.
QString AppModel::actionNoticeText() const { return d_->actionNotice_ ? QString::fromStdString(d_->actionNotice_->text) : QString(); }
const std::string& AppModel::appsSearch() const { return d_->appsSearch_; }
const std::string& AppModel::practiceDraft() const { return d_->practiceDraft_; }
const std::vector<std::pair<std::string, std::string>>& AppModel::writingObserved() const { return d_->writingObserved_; }
const std::optional<std::string>& AppModel::errorMessage() const { return d_->errorMessage_; }
const Destination& AppModel::destination() const { return d_->destination_; }
AppIconChoice& AppModel::iconChoice() const { return *d_->iconChoice_; }
WritingMoxel& AppModel::writingMoxel() const { return *d_->writingMoxel_; }
AppMoxelState& AppModel::appMoxel() const { return *d_->appMoxel_; }
AppUpdater* AppModel::updater() const { return d_->updater_.get(); }
bool AppModel::automaticUpdates() const { return d_->automaticUpdates_; }
bool AppModel::installsUpdatesAutomatically() const { return d_->installsUpdatesAutomatically_; }
PanelInserter& AppModel::panel() const { return *d_->panel_; }
void AppModel::setPanelWorkspace(std::shared_ptr<PanelWorkspace> workspace) { d_->panelWorkspace_ = std::move(workspace); }
UpdateCycle& AppModel::updates() const { return *d_->updates_; }
// The destructor clears this flag after `stop()` and before it removes the remaining observers.
bool AppModel::live() const { return *d_->alive_; }
void AppModel::setAppsSearch(std::string text) {
    // Setting the same text again is silent, so a search field bound both ways does not loop:
    // "mail" set twice gives one signal. The text is stored before the signal, so listeners read
    // the new value.
    if (text == d_->appsSearch_) return;
    d_->appsSearch_ = std::move(text);
    emit appsSearchChanged();
}

}  // namespace moxel
