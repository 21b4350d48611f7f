// The main window's routes, the first run, links and the scratchpad.
#include "App/AppModel.h"

namespace moxel {

void AppModel::setTab(MainTab value) {
    bool changed = tab_ != value;
    tab_ = value;
    if (changed) emit tabChanged();
    preferences_->set(PreferenceValue(rawValue(tab_)), "mainTab");
}

void AppModel::setOnboardingComplete(bool value) {
    if (onboardingComplete_ == value) return;
    onboardingComplete_ = value;
    emit onboardingCompleteChanged();
}

void AppModel::setOnboardingStep(int value) {
    bool changed = onboardingStep_ != value;
    onboardingStep_ = value;
    if (changed) emit onboardingStepChanged();
    preferences_->set(PreferenceValue(value), "onboardingStep");
}

void AppModel::setPracticeDraft(std::string value) {
    bool changed = practiceDraft_ != value;
    practiceDraft_ = std::move(value);
    if (changed) emit practiceDraftChanged();
    writingObserved_.emplace_back(practiceDraft_, "");
    emit writingLanguageChanged();
}

void AppModel::setErrorMessage(std::optional<std::string> value) {
    bool changed = errorMessage_ != value;
    errorMessage_ = std::move(value);
    if (changed) emit errorMessageChanged();
    if (errorMessage_) call(services_.noticeRefused);
}

void AppModel::show(const Destination& destination) {
    setTab(destination.tab);
    if (destination.settings) settingsSection = destination.settings;
    if (destination.addOns) addOnsSection = destination.addOns;
    if (destination.templates) templatesRoute = *destination.templates;
    emit routeChanged();
    call(services_.show, destination);
}

void AppModel::finishOnboarding() {
    stopRecordingShortcut();
    preferences_->set(PreferenceValue(true), "onboardingComplete");
    preferences_->set(PreferenceValue(services_.nowSince1970()), "setupFinishedAt");
    call(services_.setGuessTipInFirstWeek, true);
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
    call(services_.relaunchForKeyboard);
}

bool AppModel::openLinkedPage() {
    if (!libraryLink || libraryLink->shelf != LibraryLink::Shelf::extensions) return false;
    std::string id = libraryLink->id;
    libraryLink.reset();
    call(services_.showExtensionPage, id);
    return true;
}

void AppModel::tryCommand(const std::string& command) {
    if (command.empty()) return;
    tryingShortcut = command;
    show(Destination{MainTab::write, {}, {}, {}});
    call(services_.focusScratchpad);
}

}  // namespace moxel
