// The main window's routes, the first run, links and the scratchpad.
#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "App/AppModelPrivate.h"
#include "AppState/ExtensionPages.h"
#include "Extensions/ExtensionOffers.h"
#include "Permissions/Permissions.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Selection/WritingLanguage.h"
#include "Settings/AppSettings.h"
#include "Suggestion/GuessTip.h"

namespace moxel {

namespace {

// What the model noted of the user's writing is there to be looked at (the latest texts the
// writing language was given), not a history: only the latest few are kept, however long the
// program runs.
constexpr std::size_t writingObservedKept = 16;

void keepLatestWriting(std::vector<std::pair<std::string, std::string>>& observed) {
    if (observed.size() > writingObservedKept)
        observed.erase(observed.begin(), observed.end() - std::ptrdiff_t(writingObservedKept));
}

}  // namespace

void AppModel::setTab(MainTab value) { d_->settings_->setTab(value); }

void AppModel::setOnboardingComplete(bool value) {
    if (onboardingComplete() != value) d_->settings_->setOnboardingComplete(value);
}

void AppModel::setOnboardingStep(int value) { d_->settings_->setOnboardingStep(value); }

void AppModel::setPracticeDraft(std::string value) {
    bool changed = d_->practiceDraft_ != value;
    d_->practiceDraft_ = std::move(value);
    if (changed) emit practiceDraftChanged();
    d_->writingObserved_.emplace_back(d_->practiceDraft_, "");
    keepLatestWriting(d_->writingObserved_);
    emit writingLanguageChanged();
}

void AppModel::setErrorMessage(std::optional<std::string> value) {
    bool changed = d_->errorMessage_ != value;
    d_->errorMessage_ = std::move(value);
    if (changed) emit errorMessageChanged();
    // Each message the window shows gets the mascot's refusal.
    if (d_->errorMessage_) d_->notices_->react(MoxelReaction::refused);
}

void AppModel::show(const Destination& destination) {
    // The section and the route are in place before the tab moves, so what observes the tab
    // builds the page asked for, never the tab's overview for a moment.
    if (destination.settings) settingsSection = destination.settings;
    if (destination.addOns) addOnsSection = destination.addOns;
    // A named section of the Add-ons tab closes any extension or phrasebook page.
    if (destination.tab == MainTab::addOns && destination.addOns) {
        ExtensionPages::of(*this).setPageShown(std::nullopt);
        ExtensionPages::of(*this).setPhrasePage(std::nullopt);
    }
    if (destination.templates) templatesRoute = *destination.templates;
    d_->destination_ = destination;
    setTab(destination.tab);
    emit routeChanged();
}

void AppModel::setTemplatesRoute(TemplatesRoute route) {
    if (templatesRoute == route) return;
    templatesRoute = std::move(route);
    emit routeChanged();
}

void AppModel::finishOnboarding() {
    stopRecordingShortcut();
    // The step's own setter leaves the store alone (StepFinished): the entry is written here.
    d_->preferences_->set(PreferenceValue(true), AppSettings::key(AppSettings::Id::onboardingComplete));
    AppSettings::setSetupFinishedAt(*d_->preferences_, d_->desktop_->now());
    d_->guessTip_->setInFirstWeek(true);
    setOnboardingComplete(true);
    Destination destination{MainTab::write, {}, {}, {}};
    if (libraryLink) {
        switch (libraryLink->shelf) {
        case LibraryLink::Shelf::extensions:
            destination = Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}};
            break;
        case LibraryLink::Shelf::phrasebooks:
            destination = Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}};
            break;
        case LibraryLink::Shelf::templatePacks: {
            TemplatesRoute route;
            route.scope.kind = TemplateScope::Kind::library;
            destination = Destination{MainTab::templates, {}, {}, route};
            break;
        }
        }
    }
    show(destination);
    d_->permissions_->relaunchForKeyboard();
}

bool AppModel::openLinkedPage() {
    if (!libraryLink || libraryLink->shelf != LibraryLink::Shelf::extensions) return false;
    std::string id = libraryLink->id;
    libraryLink.reset();
    emit extensionPageWanted(QString::fromStdString(id));
    return true;
}

// The road keeps the command until the scratchpad can take it; the Write tab comes forward.
void AppModel::tryCommand(const std::string& command) {
    if (command.empty()) return;
    d_->pipeline_->tryCommand(command);
    emit scratchpadWanted();
}

const std::string& AppModel::writingLanguage() const { return d_->writingLanguage_->code(); }

void AppModel::noteWriting(const std::string& before, const std::string& after) {
    d_->writingObserved_.emplace_back(before, after);
    keepLatestWriting(d_->writingObserved_);
    d_->writingLanguage_->observe(before, after);
    emit writingLanguageChanged();
}

void AppModel::performNoticeAction(NoticeCenter::Action action) {
    switch (action) {
    case NoticeCenter::Action::showUpdate: emit updateWanted(); break;
    case NoticeCenter::Action::openKeyboardSettings: emit keyboardSettingsWanted(); break;
    case NoticeCenter::Action::openModels:
        // The Model page: the Add-ons tab's model section.
        show(Destination{MainTab::addOns, {}, AddOnsSection::model, {}});
        break;
    }
}

bool AppModel::expandSlashCommand(const std::shared_ptr<PracticeEditor>& editor) {
    return d_->lineCommands_ && d_->lineCommands_->expandSlashCommand(editor);
}

}  // namespace moxel
