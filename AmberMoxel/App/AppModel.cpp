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

AppModel::AppModel(AppModelOptions options, QObject* parent)
    : QObject(parent),
      preferences_(options.preferences ? options.preferences : Platform::preferences()),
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
      holdWatcher_(std::make_unique<HoldWatcher>(nullptr, nullptr, [this]() -> std::optional<int> {
          auto pid = frontPID();
          return pid ? std::optional<int>(int(*pid)) : std::nullopt;
      })),
      writingLanguage_(std::make_unique<WritingLanguage::Guess>()) {
    fileChooser_ = options.seams.fileChooser ? options.seams.fileChooser : std::make_shared<AnsweringFileChooser>();
    announcer_ = options.seams.announcer ? options.seams.announcer : std::make_shared<Announcer>();
    fileReveal_ = options.seams.fileReveal ? options.seams.fileReveal : std::make_shared<RecordingFileReveal>();
    fnUsage_ = desktop_->fnUsage();
    loginEnabled_ = desktop_->loginItemEnabled();
    settings_ = std::make_unique<AppSettings>(preferences_);
    iconChoice_ = std::make_unique<AppIconChoice>(preferences_);
    iconChoice_->changed = [this] { updateAppIcon(); };
    connect(settings_.get(), &AppSettings::changed, this, [this](AppSettings::Id id) { relaySetting(static_cast<int>(id)); });
    connect(this, &AppModel::extensionPageWanted, &ExtensionPages::of(*this), &ExtensionPages::openPage);
    buildServices(options);
    // The first-week tip's mascot wears the picked icon.
    guessTip_->setProperty("iconChoice", QVariant::fromValue<QObject*>(iconChoice_.get()));
    writingMoxel_ = std::make_unique<WritingMoxel>(DelayedWork::qt(), continuous_);
    appMoxel_ = std::make_unique<AppMoxelState>(
        AppMoxelState::Readings{[this] { return paused(); }, [this] { return inference_->loading(); },
                                [this] { return inference_->ready(); }},
        iconChoice_.get(), DelayedWork::qt(), continuous_);
    connect(this, &AppModel::pausedChanged, appMoxel_.get(), &AppMoxelState::update);
    connect(inference_.get(), &InferenceCenter::loadingChanged, appMoxel_.get(), &AppMoxelState::update);
    noticeShell_->reacted = [moxel = QPointer<AppMoxelState>(appMoxel_.get())](MoxelReaction kind) {
        if (moxel) moxel->reacted(kind);
    };
    restoreSystemSwitches();
    holdWatcher_->configure(showKey(), showDelay());
    wireServiceCallbacks();

    updates_ = std::make_shared<UpdateCycle>(updateHostOf(*this), options.seams.updateWorld, mainQueue_,
                                             UpdateDesktop{options.seams.systemEnding, options.seams.replacementWaiting});
    // The notice's "Update…" button.
    connect(this, &AppModel::updateWanted, updates_.get(), &UpdateCycle::checkForUpdates);
    setUpdater(updates_);
}

AppModel::~AppModel() {
    stop();
    *alive_ = false;
    if (shortcutMonitor_) desktop_->removeKeyMonitor(*shortcutMonitor_);
    if (downloadsObserver_ && inference_ && inference_->downloads()) inference_->downloads()->unobserve(downloadsObserver_);
    if (keyboard_) keyboard_->stop();
    if (notices_) notices_->stop();
    if (model_) model_->stop();
}

QObject* AppModel::announcerObject() const { return announcer_.get(); }

void AppModel::updateAppIcon() {
    const AppIconPick& pick = iconChoice_->wearing();
    const TileColour colour = iconChoice_->tileShown();
    if (appIcon == pick && appIconTile == colour) return;
    appIcon = pick;
    appIconTile = colour;
    if (appIconChanged) appIconChanged(pick);
    emit appIconApplied();
}

void AppModel::restoreSystemSwitches() {
    // Only the model's values change: nothing is written back to the store here.
    if (systemTypingDisabled())
        settings_->holdSystemTypingPrior(SystemTyping::apply(
            true, systemTypingPrior(), [this](const std::string& key) { return desktop_->readSystemTyping(key); },
            [this](const std::string& key, std::optional<bool> value) { desktop_->writeSystemTyping(key, value); }));
    if (systemSpellingDisabled())
        settings_->holdSystemSpellingPrior(SystemSpelling::apply(
            true, systemSpellingPrior(), [this](const std::string& key) { return desktop_->readSystemSpelling(key); },
            [this](const std::string& key, std::optional<bool> value) { desktop_->writeSystemSpelling(key, value); }));
}

// Every change moves `settingsRevision` on; a setting the views bind as a property of the model
// also raises the signal its line in MOXEL_SETTINGS names. One whose line names `noSignal` is read
// by its name (`flag`) or where it is used.
void AppModel::relaySetting(int id) {
    ++settingsRevision_;
    emit settingsChanged();
    // Found before the model's members: the lines that name it emit nothing.
    [[maybe_unused]] const auto noSignal = [] {};
    switch (static_cast<AppSettings::Id>(id)) {
#define MOXEL_SETTING_RELAY(name, Name, Type, key, fallback, Codec, forcing, signal, row) \
    case AppSettings::Id::name: emit signal(); break;
        MOXEL_SETTINGS(MOXEL_SETTING_RELAY)
#undef MOXEL_SETTING_RELAY
    }
}

}  // namespace moxel
