// Building the services, starting and stopping them, and the model's reactions to the desktop:
// focus, sleep and wake, locking, session switches and display changes.
#include "App/AppModel.h"
#include "Accessibility/EditorAccessibility.h"
#include "App/AppModelPrivate.h"
#include "App/LibraryPackCheck.h"
#include "App/PasswordFocus.h"
#include "App/PhrasebookDirectives.h"
#include "CaretMenu/CaretMenus.h"
#include "Mascot/AppMoxelState.h"
#include "Permissions/Permissions.h"
#include "Pipeline/DirectiveSources.h"
#include "SelectionMenu/SelectionMenu.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "MarkCanvas/NotesList.h"
#include "Canvas/CanvasReader.h"
#include "Screen/HostFonts.h"
#include "Screen/WebFonts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUuid>

#include <filesystem>
#include <unistd.h>

#include "Accessibility/AccessibilityReader.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Extensions/ExtensionOffers.h"
#include "Extensions/TemplateOfferSource.h"
#include "Extensions/WritingTone.h"
#include "App/AppMainQueue.h"
#include "App/FrontApplication.h"
#include "App/KeyClaimsRefresh.h"
#include "App/Ports/AppTapOwner.h"
#include "App/RoadParts.h"
#include "App/Ports/InferenceModelPort.h"
#include "App/Ports/OverlayDisplay.h"
#include "Keyboard/KeyboardTap.h"
#include "Panel/PanelHost.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/StandardFolders.h"
#include "Settings/AppSettings.h"
#include "Settings/CoreSettings.h"
#include "FillCard/FillRoad.h"
#include "TimeBack/TimeBackRecorder.h"
#include "Inference/BuiltInDownloads.h"
#include "Library/ModelBuildFeed.h"
#include "Models/ModelDownloads.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/TypingSession.h"
#include "Platform/Log.h"
#include "Typing/FieldNotes.h"
#include "Updater/UpdateCycle.h"
#include "Platform/Platform.h"
#include "Providers/CloudModelList.h"
#include "Templates/SlashEntry.h"

#include "TemplateStore/TemplateStore.h"
#include "Team/TeamCounts.h"
#include "Platform/ThreadName.h"
#include "App/AppModelOptions.h"
#include "App/AppModelSeamsTyping.h"
#include "AppRecords/AppRecords.h"
#include "MarkCanvas/FixMarkRoad.h"
#include "Notices/NoticeShell.h"
#include "Suggestion/GuessTip.h"
#include "Typing/TypoChecks.h"

namespace moxel {

namespace {

constexpr const char* testFeedFailure = "A test run never asks the host.";

// The keyboard relaunch asks the settings whether the first run is over (never once the model
// is going).
class SettingsOnboarding final : public Permissions::Onboarding {
public:
    SettingsOnboarding(AppSettings& settings, std::weak_ptr<bool> alive) : settings_(settings), alive_(std::move(alive)) {}
    bool complete() override {
        auto alive = alive_.lock();
        return alive && *alive && settings_.onboardingComplete();
    }

private:
    AppSettings& settings_;
    std::weak_ptr<bool> alive_;
};

std::filesystem::path formStorageRoot(bool underTests) {
    if (underTests) {
        auto uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        return std::filesystem::temp_directory_path() / ("AmberMoxel-tests-" + uuid);
    }
    return standard_folders::applicationSupport();
}

// The desktop's objects, and the wiring of the road's features, come from the composition root;
// the model makes none of them.
void requireDesktop(const AppModelSeams& seams) {
    const std::pair<bool, const char*> needed[] = {
        {bool(seams.keyTapBackend), "keyTapBackend"}, {bool(seams.focusSource), "focusSource"},
        {bool(seams.reader), "reader"},               {bool(seams.sessionEvents), "sessionEvents"},
        {bool(seams.contactCards), "contactCards"},   {bool(seams.folderWatch), "folderWatch"},
        {bool(seams.textRecognition), "textRecognition"},
        {bool(seams.systemEnding), "systemEnding"},   {bool(seams.replacementWaiting), "replacementWaiting"},
        {bool(seams.permissions), "permissions"},     {bool(seams.buildRoad), "buildRoad"},
        {bool(seams.composeRoad), "composeRoad"},     {bool(seams.buildTyping), "buildTyping"},
    };
    for (const auto& [given, name] : needed)
        if (!given) throw std::invalid_argument(std::string("AppModel: the seam \"") + name + "\" is required.");
}

class ModelUpdateHost final : public UpdateHost {
public:
    explicit ModelUpdateHost(AppModel& model) : model_(model) {}
    bool runningUnderTests() const override { return model_.runningUnderTests(); }
    std::filesystem::path storageRoot() const override { return model_.storageRoot(); }
    Preferences& preferences() const override { return model_.preferences(); }
    void updateCheckFinished() override { model_.updateCheckFinished(); }
    void updateFound(const std::string& version) override { model_.updateFound(version); }
    void updateReady(const std::string& version) override { model_.updateReady(version); }
    void updateAttended() override {
        if (model_.updateWaiting || model_.updateDownloaded) {
            model_.updateWaiting.reset();
            model_.updateDownloaded = false;
            emit model_.updateStateChanged();
        }
        model_.notices().withdraw(NoticeCenter::Action::showUpdate);
    }

private:
    AppModel& model_;
};

class ModelPanelHost final : public PanelHost {
public:
    explicit ModelPanelHost(AppModel& model) : model_(model) {}
    std::string readiness() const override { return model_.readiness(); }
    MoxelStatus moxelStatus() const override { return model_.moxelStatus(); }
    bool suggestionsOn() const override { return model_.suggestionsOn(); }
    bool paused() const override { return model_.paused(); }
    void setPaused(bool paused) override { model_.setPaused(paused); }
    std::string pauseFixedNote() const override { return model_.pauseFixedNote().toStdString(); }
    std::optional<std::string> updateWaiting() const override { return model_.updateWaiting; }
    void askForUpdate() override { emit model_.updateWanted(); }
    InferenceCenter& inference() const override { return model_.inference(); }
    Permissions& permissions() const override { return model_.permissions(); }
    QObject* moxel() const override { return &model_.appMoxel(); }
    TemplateStore& templates() const override { return model_.templates(); }
    PanelInserter& panel() const override { return model_.panel(); }
    std::string templatePrefix() const override { return model_.templatePrefix(); }
    void insertFromPanel(const std::string& trigger) override { model_.insertFromPanel(trigger); }
    void proposeTemplate(const Template& proposal, const Destination& destination) override {
        model_.templateProposal = proposal;
        model_.show(destination);
    }
    void openNewTemplate(const std::string& trigger) override { model_.openNewTemplate(trigger); }
    // The Model page is the Add-ons tab's model section (the tab's own page is its overview).
    void leaveAddOnsSection() override { model_.addOnsSection = AddOnsSection::model; }
    void watchStatus(QObject* context, std::function<void()> changed) override {
        for (auto signal : {&AppModel::readinessChanged, &AppModel::pausedChanged, &AppModel::updateStateChanged})
            QObject::connect(&model_, signal, context, changed);
    }
    void watchTemplatePrefix(QObject* context, std::function<void()> changed) override {
        QObject::connect(&model_, &AppModel::templatePrefixChanged, context, std::move(changed));
    }

private:
    AppModel& model_;
};

}  // namespace

std::shared_ptr<UpdateHost> updateHostOf(AppModel& model) { return std::make_shared<ModelUpdateHost>(model); }
std::shared_ptr<PanelHost> panelHostOf(AppModel& model) { return std::make_shared<ModelPanelHost>(model); }

void AppModel::buildServices(AppModelOptions& options) {
    auto& seams = options.seams;
    requireDesktop(seams);
    // A mirror of the model gateway from the settings, before the catalogue is first used.
    if (auto address = preferences_ ? CoreSettings::modelGatewayAddress(*preferences_) : std::nullopt)
        if (!ModelGateway::useAddress(*address)) Log::info("MODELS", "The model gateway address in the settings was set aside.");
    if (!mainQueue_) mainQueue_ = std::make_shared<AppMainQueue>();
    if (!clock_) clock_ = Clock::uptime();
    continuous_ = options.continuousClock ? options.continuousClock : Clock::continuous();

    // The notice center and the guess tip, over the settings store.
    NoticeCenter::Dependencies noticeDependencies;
    noticeDependencies.preferences = preferences_;
    noticeDependencies.mainQueue = mainQueue_;
    noticeDependencies.continuous = continuous_;
    noticeDependencies.wall = options.wallClock;
    notices_ = std::make_unique<NoticeCenter>(std::move(noticeDependencies));
    noticeShell_ = NoticeShell::attach(*notices_, seams.notifications);
    guessTip_ = std::make_unique<GuessTip>(preferences_);

    storageRoot_ = seams.storageRoot.empty() ? formStorageRoot(runningUnderTests_) : seams.storageRoot;

    // The model-build feed: under tests its fetch fails at once and nothing leaves the machine.
    if (seams.modelBuilds) {
        modelBuilds_ = seams.modelBuilds;
    } else {
        ModelBuildFeed::Fetch fetch;
        if (runningUnderTests_) {
            std::weak_ptr<bool> alive = alive_;
            auto queue = mainQueue_;
            fetch = [alive, queue, this](const std::optional<std::string>&, double, std::stop_token) -> ModelList::Fetched {
                queue->post([alive, this] {
                    if (alive.lock() && *alive.lock()) modelBuildsFailure_ = testFeedFailure;
                });
                throw ModelListError::invalid(testFeedFailure);
            };
        } else {
            fetch = ModelBuildFeed::libraryFetch();
        }
        auto libraryKey = seams.shelfKeys.find(ExtensionRegistry::Source::library);
        modelBuilds_ = std::make_shared<ModelBuildFeed>(
            preferences_, storageRoot_ / ModelBuildFeed::fileName,
            libraryKey == seams.shelfKeys.end() ? std::nullopt : std::optional<P256PublicKey>(libraryKey->second),
            InferenceCenter::shortVersion(), fetch);
    }

    // Extensions, phrasebooks and the online library.
    extensions_ = std::make_shared<ExtensionServices>(ExtensionServices::Dependencies{
        preferences_, seams.shelfKeys, Platform::folders(), storageRoot_, mainQueue_,
        [this] { return ExtensionServices::appValues(tone(), WritingTone::all(customTones())); },
        [team = seams.teamService]() -> std::optional<CompanyPolicy> {
            auto membership = team ? team->membership() : std::nullopt;
            return membership ? membership->policy : std::nullopt;
        }});
    for (auto tones : {&AppModel::toneChanged, &AppModel::customTonesChanged})
        connect(this, tones, this, [this] { extensions_->store().refreshSource(); });
    if (seams.askConsent) extensions_->store().ask = seams.askConsent;
    // The company's policy may turn the library's community shelves off.
    extensions_->catalog().allowCommunity(
        CompanyMembership::inForce(seams.teamService ? seams.teamService->membership() : std::nullopt).communityExtensions);

    // The inference center.
    if (seams.inference) {
        inference_ = seams.inference;
    } else {
        CloudModelCatalog::Fetch cloudFetch = seams.cloudModelsFetch;
        if (!cloudFetch) {
            if (runningUnderTests_)
                cloudFetch = [](std::stop_token) -> CloudModelList { throw CloudModelListError::unreachable(0); };
            else
                cloudFetch = CloudModelCatalog::published();
        }
        InferenceCenter::Dependencies d;
        d.preferences = preferences_;
        d.mainQueue = mainQueue_;
        d.clock = continuous_;
        d.stamps = storageRoot_ / "Verified";
        d.builtInRuntime = seams.builtInRuntime;
        d.instructionRuntime = seams.instructionRuntime;
        d.systemModel = seams.systemModel;
        d.cloudModels = std::make_shared<CloudModelCatalog>(preferences_, CloudModelCatalog::file(storageRoot_),
                                                            cloudFetch, mainQueue_);
        d.catalogue = seams.catalogue ? *seams.catalogue : BuiltInModel::catalog();
        d.feed = modelBuilds_;
        d.version = InferenceCenter::appVersion();
        d.cloudCompletion = seams.cloudCompletion;
        d.keyStore = seams.keyStore;
        d.environment = seams.environment;
        d.underTests = runningUnderTests_;
        d.networkConditions = seams.networkConditions;
        d.policy = [team = seams.teamService] {
            return CompanyMembership::inForce(team ? team->membership() : std::nullopt);
        };
        inference_ = std::make_shared<InferenceCenter>(std::move(d));
    }
    // A source the company's policy does not allow gives way to the default built-in model.
    if (!inference_->sourceAllowed()) {
        inference_->setBuiltInModelID(BuiltInModel::defaultWritingID);
        inference_->setSource(InferenceSource::builtIn);
        inference_->setBrowserSource(InferenceSource::builtIn);
        std::string name = BuiltInModel::defaultWritingID;
        for (const auto& known : inference_->knownModels())
            if (known.id == BuiltInModel::defaultWritingID) name = known.name;
        notices_->say("Model changed", "Suggestions use " + name + " now.", "info.circle");
    }

    // An editor's accessibility is switched on in its own settings file.
    class EditorSwitch final : public AppRecords::Editors {
    public:
        bool enableAccessibility(const std::string& id) override { return EditorAccessibility::shared().enable(id); }
    };
    apps_ = std::make_shared<AppRecords>(preferences_, Platform::apps(), std::string("app.ambermoxel"),
                                         std::make_shared<EditorSwitch>());

    std::function<Date()> wallDate;
    if (auto wall = options.wallClock)
        wallDate = [wall] { return Date(std::chrono::duration_cast<Date::duration>(wall->now())); };
    teamCounts_ = std::make_shared<TeamCounts>(preferences_, wallDate);
    templates_ = std::make_shared<TemplateStore>(TemplateStore::Dependencies{
        preferences_, storageRoot_, mainQueue_, continuous_, {}, seams.teamService, teamCounts_,
        seams.contactCards, seams.folderWatch, {}});
    templates_->onError = [this](const std::string& sentence) { setErrorMessage(sentence); };

    focusSource_ = seams.focusSource;
    lastFocus_ = seams.lastFocus;
    reader_ = seams.reader;

    buildPanel();

    if (seams.frontPID) {
        frontPID_ = seams.frontPID;
    } else {
        std::weak_ptr<AccessibilityReader> reader = reader_;
        frontPID_ = [reader]() -> std::optional<pid_t> {
            auto r = reader.lock();
            return r ? r->frontPID() : std::nullopt;
        };
    }

    KeyboardTap::Dependencies keys;
    keys.mainQueue = mainQueue_;
    keys.backend = seams.keyTapBackend;
    keys.clock = clock_;
    keys.trust = seams.keyTrust ? seams.keyTrust : KeyTrust::granted();
    keyboard_ = std::make_unique<KeyboardTap>(std::move(keys));
    focus_ = std::make_unique<FocusObserver>(focusSource_, mainQueue_);
    Permissions::Services permissionServices = seams.permissions(*keyboard_, *focus_);
    if (!permissionServices.onboarding) permissionServices.onboarding = std::make_shared<SettingsOnboarding>(*settings_, alive_);
    if (!permissionServices.launch) permissionServices.launch = seams.launch;
    if (!permissionServices.wallClock) permissionServices.wallClock = options.wallClock;
    permissions_ = std::make_unique<Permissions>(std::move(permissionServices));
    sessionEvents_ = seams.sessionEvents;

    wakeTimer_->setSingleShot(true);
    // The road's waits (the typing hold, re-reads) run without tolerance.
    wakeTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(wakeTimer_.get(), &QTimer::timeout, this, [this] { fireDue(); });
    passwordTimer_->setInterval(1000);
    QObject::connect(passwordTimer_.get(), &QTimer::timeout, this, [this] { checkPasswordFocus(); });

    front_ = std::make_shared<FrontApplication>(frontPID_, desktop_);
    claims_ = std::make_shared<KeyClaimsRefresh>(mainQueue_, *keyboard_, alive_);
    // The typing rhythm, the take-back typing and typo fixing as the user types are built by the
    // composition root; the model keeps them and feeds them the key tap's inputs.
    TypingFeatures typing = seams.buildTyping(TypingServices{.model = *this,
                                                             .seams = seams,
                                                             .main = mainQueue_,
                                                             .clock = clock_,
                                                             .preferences = preferences_,
                                                             .reader = reader_,
                                                             .apps = apps_,
                                                             .front = front_,
                                                             .claims = claims_,
                                                             .frontPID = frontPID_,
                                                             .timeBack = [this] { return timeBack(); }});
    rhythm_ = std::move(typing.rhythm);
    takeBack_ = std::move(typing.takeBack);
    typos_ = std::move(typing.typos);
    typoChecks_ = std::move(typing.typoChecks);
    buildPipeline(seams);
}

void AppModel::wireServiceCallbacks() {
    std::weak_ptr<bool> alive = alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };

    wireAppRecords();

    // Extensions, phrasebooks and the library: pages follow the model's signals; the phrasebooks
    // in use steer every prompt.
    // The services own the store's and the catalogue's single change callbacks and tell every
    // observer; either change may touch what both signals' pages show.
    extensions_->observe([this, live] {
        if (!live()) return;
        emit extensionsChanged();
        emit libraryChanged();
    });
    directives_->add(std::make_shared<PhrasebookDirectives>(extensions_));

    // The notice center: a notice's action and the menu bar's redraw come here.
    notices_->setOwner(std::make_shared<AppNoticeOwner>(*this, alive_));

    // Permissions.
    permissions_->onChange = [this, live] {
        if (!live()) return;
        invalidate(false);
        refreshActivity();
        emit readinessChanged();
    };
    permissions_->onError = [this, live](const std::string& message) {
        if (live()) setErrorMessage(message);
    };
    QObject::connect(permissions_.get(), &Permissions::changed, this, &AppModel::readinessChanged);

    // Inference center.
    inference_->onReset = [this, live] {
        if (live()) invalidate(false);
    };
    inference_->onReady = [this, live](InferenceSource source) {
        if (!live() || source != InferenceSource::builtIn) return;
        pipeline_->warmFocusedField();
    };
    inference_->onError = [this, live](const std::string& message) {
        if (live()) setErrorMessage(message);
    };
    QObject::connect(inference_.get(), &InferenceCenter::loadingChanged, this, &AppModel::readinessChanged);
    QObject::connect(inference_.get(), &InferenceCenter::readyChanged, this, &AppModel::readinessChanged);
    QObject::connect(inference_.get(), &InferenceCenter::lostConnectionChanged, this, &AppModel::readinessChanged);
    QObject::connect(inference_.get(), &InferenceCenter::builtInModelIDChanged, this, &AppModel::readinessChanged);
    QObject::connect(inference_.get(), &InferenceCenter::catalogueChanged, this, &AppModel::readinessChanged);
    QObject::connect(this, &AppModel::pausedChanged, this, &AppModel::readinessChanged);
    // A download that starts, waits for the feed, ends or fails moves readiness at once.
    QObject::connect(inference_.get(), &InferenceCenter::sourceChanged, this, &AppModel::readinessChanged);
    QObject::connect(&inference_->builtInDownloads(), &BuiltInDownloads::preparingChanged, this,
                     &AppModel::readinessChanged);
    if (const auto& downloads = inference_->downloads())
        downloadsObserver_ = downloads->observe([this, live](ModelDownloads::Field field) {
            if (!live()) return;
            if (field == ModelDownloads::Field::downloading || field == ModelDownloads::Field::problems ||
                field == ModelDownloads::Field::installed || field == ModelDownloads::Field::retry)
                emit readinessChanged();
        });
    // New accept keys or a new show chord are grabbed from now on.
    QObject::connect(this, &AppModel::keysChanged, this, [this] { refreshClaimsSoon(); });

    // The hold watcher.
    holdWatcher_->onGlobe = [this, live] {
        if (live() && !globeSeen()) setGlobeSeen(true);
    };
    // Holding the show key lights what was fixed and marked in the field in front.
    holdWatcher_->onShow = [this, live] {
        if (live() && frontmostIsSelf()) emit ownLightsHeld(true);  // the own editors light themselves
        auto* marks = live() ? findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly) : nullptr;
        if (!marks || frontmostIsSelf()) return;
        marks->marks().light(true);
        marks->schedule(0, false, false);
    };
    holdWatcher_->onHide = [this, live] {
        if (live()) emit ownLightsHeld(false);
        if (auto* marks = live() ? findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly) : nullptr)
            marks->marks().light(false);
    };
    holdWatcher_->onGiveBack = [this, live](const HoldWatcher::HeldChord& held) {
        if (live()) typoChecks_->giveBack(held);
    };

    // Typo fixes.
    typos_->onRest = [this, live] {
        if (live()) typoChecks_->restTypoCheck();
    };
    // The fix mark goes when the writer leaves the fixed word.
    typos_->onLeave = [this, live] {
        if (live() && fixMarks_) fixMarks_->mark().hide();
    };
    // The word put back takes the fix's saving with it.
    typos_->onPutBack = [this, live](const TypoFix& fix) {
        if (!live()) return;
        if (TimeBackRecorder* recorder = timeBack()) recorder->fixPutBack();
        fieldNotes_->forgetPutBack(fix);
    };
    typos_->onStandBack = [this, live](const std::string& app) {
        if (!live()) return;
        notices_->react(MoxelReaction::refused);
        notices_->deliver({ExtensionNotice{"Typo fixes stopped",
                                           app + " changed its text as Moxel typed. Typos are marked instead.",
                                           "exclamationmark.triangle", 0, std::nullopt, std::nullopt}},
                          notices_->now(), true);
    };

    // The key tap: the model owns its questions; the key handlers take their keys first.
    keyboard_->setOwner(std::make_shared<AppTapOwner>(*this, *permissions_, passwordFocus_, alive_));
    wireRoad();
}

// The composition root registers the offer sources, focus steps and key handlers, each at its
// place, from the features it built and what the model made.
void AppModel::wireRoad() {
    auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly);
    auto* notes = findChild<NotesList*>(QStringLiteral("notesList"), Qt::FindDirectChildrenOnly);
    composeRoad_(RoadParts{.model = *this,
                           .ports = *ports_,
                           .keys = keyboard_->handlers(),
                           .alive = alive_,
                           .main = mainQueue_,
                           .front = front_,
                           .claims = claims_,
                           .typos = typos_,
                           .takeBack = takeBack_,
                           .holdWatcher = *holdWatcher_,
                           .marks = marks,
                           .notes = notes,
                           .templateOffers = templateOffers_,
                           .extensionOffers = lineCommands_,
                           .display = display_,
                           .fillRoadSteps = fillRoad_,
                           .canvas = canvas_,
                           .fillRoadKeys = fillRoad_,
                           .actionMenu = selectionMenu_,
                           .caretMenus = caretMenus_});
}

// ---- Start and stop

void AppModel::start() {
    if (started_) return;
    started_ = true;
    std::weak_ptr<bool> alive = alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };

    focus_->changed = [this, live](FocusObserver::Change change) {
        if (live() && !stopped_) focusChanged(change);
    };
    focus_->start();

    ownKeys_ = desktop_->installKeyMonitor(
        [this, live](const KeyEvent& event) { return live() && !stopped_ && ownKeyDown(event); });

    permissions_->start();
    // Web font families downloaded in earlier runs.
    WebFonts::registerCached();

    // Sleep, wake, locking and session switches.
    auto queue = mainQueue_;
    sessionEvents_->subscribe([this, alive, queue](SessionEvents::Event event) {
        queue->post([this, alive, event] {
            auto a = alive.lock();
            if (a && *a && !stopped_) sessionEvent(event);
        });
    });
    for (const char* name : {"willSleep", "screensDidSleep", "sessionResignedActive", "didWake",
                             "sessionBecameActive", "screensDidWake", "screenUnlocked", "screenLocked"})
        lifecycleTokens_.push_back(name);

    // Display changes.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        auto changed = [this] { displaysChanged(); };
        auto watchScreen = [this, changed](QScreen* screen) {
            displayConnections_.push_back(QObject::connect(screen, &QScreen::geometryChanged, this, changed));
        };
        for (auto* screen : QGuiApplication::screens()) watchScreen(screen);
        displayConnections_.push_back(QObject::connect(gui, &QGuiApplication::screenAdded, this,
                                                       [this, changed, watchScreen](QScreen* s) {
                                                           watchScreen(s);
                                                           changed();
                                                       }));
        displayConnections_.push_back(QObject::connect(gui, &QGuiApplication::screenRemoved, this, changed));
    }
    lifecycleTokens_.push_back("displaysChanged");

    discoverActiveApp();
    refreshActivity();
    // Shell start-up files are read for a provider's key only where the cloud source is used.
    if (inference_->source() == InferenceSource::cloud) inference_->rescanEnvironmentKeys();
    inference_->configure();
    inference_->resumeDownload();
    if (auto updates = inference_->updates()) updates->check();
    scheduleModelBuilds();
    extensions_->start();

    templates_->start();
    // The weekly library check, a child named "libraryPackCheck": the template packs, then the
    // extensions and phrasebooks learned from the library are brought up to their newest
    // versions. An index or a newer package that could not be read leaves the check unfinished.
    auto* packCheck = findChild<LibraryPackCheck*>(QStringLiteral("libraryPackCheck"), Qt::FindDirectChildrenOnly);
    if (!packCheck) {
        packCheck = new LibraryPackCheck(
            preferences_, [this] { return automaticUpdates(); },
            [this](std::function<void(bool)> done) {
                templates_->updateLibraryPacks(extensions_->catalog(), [this, done](TemplateStore::LibraryUpdate packs) {
                    extensions_->store().updateLibraryPackages(
                        extensions_->catalog(), [done, templatesFailed = packs.failed](std::vector<std::string>, bool failed) {
                            done(!templatesFailed && !failed);
                        });
                });
            },
            this);
        packCheck->setObjectName(QStringLiteral("libraryPackCheck"));
    }
    packCheck->schedule();
    emit readinessChanged();

    updates_->start();
}

void AppModel::stop() {
    if (!started_ || stopped_) return;
    stopped_ = true;

    updates_->stop();
    permissions_->stop();
    inference_->stop();
    extensions_->stop();
    invalidate(false);
    sessionEvents_->unsubscribe();
    for (auto& connection : displayConnections_) QObject::disconnect(connection);
    displayConnections_.clear();
    lifecycleTokens_.clear();
    if (ownKeys_) {
        desktop_->removeKeyMonitor(*ownKeys_);
        ownKeys_.reset();
    }
    focus_->stop();
    focus_->changed = nullptr;
    keyboard_->stop();
    notices_->stop();
    model_->stop();
    wakeTimer_->stop();
    passwordTimer_->stop();
    modelBuildsTimer_->stop();

    if (canvas_) canvas_->stop();
    // What waits to be judged is judged now with what it kept.
    if (fillRoad_) fillRoad_->stop();
    templates_->stop();
}

// ---- Reactions

bool AppModel::passwordFocused() const { return passwordFocus_->focused(); }

void AppModel::notePasswordFocus(const FieldRead& read) {
    bool secure;
    if (auto* reason = read.blockedReason()) {
        // An empty field was read past the password check: it is no password field. (Typing
        // into a field just focused after a password field starts from empty.)
        if (*reason == AccessibilityReader::emptyBeforeCaretReason) secure = false;
        else if (*reason != AccessibilityReader::secureInputReason) return;  // says nothing about the field
        else secure = true;
    } else {
        secure = false;
    }
    if (secure == passwordFocus_->focused()) return;
    passwordFocus_->setFocused(secure);
    // While it holds, the focus is checked again now and then: a focus event may never come.
    if (secure) passwordTimer_->start();
    else passwordTimer_->stop();
    if (keyboard_) keyboard_->refreshClaims();
    // Focus events can come well after the keys typed into the field that took the focus from
    // the password field: keys typed since, held back as secure, are asked about now (timed from
    // now: the keys may be a second old).
    auto heldBack = passwordFocus_->takeHeldBack();
    if (!secure && heldBack && pipeline_ && !paused()) {
        Log::debug("PIPELINE", "keys typed after the password field had the focus: asking");
        pipeline_->requestExternal(readClock(), 0, std::nullopt, "typed");
    }
}

void AppModel::checkPasswordFocus() {
    std::weak_ptr<bool> alive = alive_;
    reader_->read(std::nullopt, apps_->excluded(), nullptr, [this, alive](FieldRead read) {
        auto a = alive.lock();
        if (a && *a && !stopped_) notePasswordFocus(read);
    });
}

void AppModel::focusChanged(FocusObserver::Change change) {
    Log::debug("PIPELINE", std::string("focus changed: ") +
                               (change == FocusObserver::Change::app      ? "application"
                                : change == FocusObserver::Change::window ? "window"
                                                                          : "element"));
    hidePhrasebookCard(change == FocusObserver::Change::app);
    checkPasswordFocus();
    if (change != FocusObserver::Change::window && focusAlreadyRead()) return;
    // Another element of the same application while a card at the caret is open (the card's own
    // field named by another of its objects, or the card's panel): the card goes on.
    if (change == FocusObserver::Change::element &&
        ((selectionMenu_ && selectionMenu_->isOpen()) || (blankFill_ && blankFill_->isOpen()))) {
        Log::debug("PIPELINE", "focus notice while a card at the caret is open: the card stays");
        return;
    }
    // The application of the field the fill card fills came to the front: a notice heard after
    // the keys, no move away; the card stays (as the caret menus below).
    if (change == FocusObserver::Change::app && blankFill_ && blankFill_->isOpen() &&
        !blankFill_->active()->target.own) {
        const std::optional<pid_t> front = ports_->field ? ports_->field->frontPID() : std::nullopt;
        if (front && *front == blankFill_->active()->target.field.pid) {
            Log::debug("PIPELINE", "the fill card's own application came to the front: the card stays");
            discoverActiveApp();
            return;
        }
    }
    // The application whose selection the open action menu works on came to the front: a notice
    // heard after the shortcut's keys, no move away; the menu stays (as the caret menus below).
    if (change == FocusObserver::Change::app && selectionMenu_ && selectionMenu_->isOpen() &&
        !selectionMenu_->isOpenInThisApp()) {
        const auto front = focus_->attached();
        if (front && *front == selectionMenu_->state()->pid) {
            Log::debug("PIPELINE", "the action menu's own application came to the front: the menu stays");
            discoverActiveApp();
            return;
        }
    }
    // The application of the field an open caret menu works in came to the front: the program had
    // not heard of it yet (its first notice can come after the keys typed into it), so this is no
    // move away and the menu goes on.
    if (change == FocusObserver::Change::app && caretMenus_ && caretMenus_->open()) {
        const auto front = focus_->attached();
        const auto& field = caretMenus_->menus().field();
        if (front && field && field->pid == *front) {
            Log::debug("PIPELINE", "the caret menu's own application came to the front: the menu stays");
            discoverActiveApp();
            return;
        }
    }
    // The same for the application the suggestion stands in: on a loaded desktop its first notice
    // can come after the grey text was drawn, or after the accept key that took a word of it.
    if (change == FocusObserver::Change::app && pipeline_->takesAcceptKey() && pipeline_->externalField()) {
        const auto front = focus_->attached();
        if (front && pipeline_->externalField()->pid == *front) {
            Log::debug("PIPELINE", "the suggestion's own application came to the front: the suggestion stays");
            discoverActiveApp();
            return;
        }
    }
    if (change != FocusObserver::Change::window) {
        // The notes follow one field: another one in focus drops them.
        ElementRef element = lastFocus_ ? lastFocus_() : nullptr;
        if (!element || !sameElement(element, fieldNotes_->element())) fieldNotes_->leave();
        if (auto* notes = findChild<NotesList*>(QStringLiteral("notesList"), Qt::FindDirectChildrenOnly)) notes->close();
        // The marks of the field now in front, in a moment.
        if (auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly))
            marks->schedule(FieldMarksReader::afterFocus, false, true);
    }
    switch (change) {
    case FocusObserver::Change::app:
        pipeline_->focusMoved();
        return;
    case FocusObserver::Change::window:
        // A caret menu open in the moved window stands at the caret again.
        if (caretMenus_ && caretMenus_->open()) {
            invalidate(true);
            caretMenus_->menus().fieldMoved();
        } else {
            invalidate(false);
        }
        if (canvas_) canvas_->windowMoved();
        return;
    case FocusObserver::Change::element:
        pipeline_->focusShifted();
        return;
    }
}

// Focus events come over the accessibility bus and can reach us after the keys typed into the
// newly focused field (those come straight from the display server). When the latest field read
// already found the element the event names in focus, or found the field inside it (a cell
// editor's panel that tells of its focus after the read), the event is old news: the work under
// way is for that field, and dropping it would lose the suggestion for the keys just typed.
bool AppModel::focusAlreadyRead() const {
    if (!reader_) return false;
    ElementRef element = lastFocus_ ? lastFocus_() : nullptr;
    if (!element || !reader_->lastReadReached(element->identity())) return false;
    Log::debug("PIPELINE", "focus notice of what the last read reached: the field stays");
    return true;
}

void AppModel::sessionEvent(SessionEvents::Event event) {
    using E = SessionEvents::Event;
    switch (event) {
    case E::willSleep:
    case E::screensDidSleep:
    case E::sessionResignedActive:
    case E::screenLocked:
        invalidate(false);
        return;
    case E::didWake:
    case E::sessionBecameActive:
    case E::screenUnlocked:
        resumed(true);
        return;
    case E::screensDidWake:
        resumed(false);
        return;
    }
}

void AppModel::resumed(bool reloadingModel) {
    focus_->attach();
    pipeline_->focusMoved();
    if (reader_) reader_->reset();
    // Window lists, capture failures and redirected windows are stale after sleep or a lock.
    if (canvas_) canvas_->windowMoved();
    permissions_->refresh();
    // The pipeline reloads at most once in 20 s, and only a model that is ready.
    if (reloadingModel) pipeline_->reloadModel();
}

void AppModel::displaysChanged() {
    display_->forgetSessions();
    invalidate(false);
    if (canvas_) canvas_->windowMoved();
}

void AppModel::discoverActiveApp() {
    auto front = reader_ ? reader_->frontApplication() : std::nullopt;
    if (!front || front->bundleID.empty() || int(front->pid) == desktop_->ownPID()) return;
    std::string name = front->name.empty() ? front->bundleID : front->name;
    apps_->met(front->bundleID, name);
    // The fonts the application ships are looked for before its first suggestion.
    const auto& excluded = apps_->excluded();
    if (!paused() && std::find(excluded.begin(), excluded.end(), front->bundleID) == excluded.end())
        HostFonts::warm(front->pid, standard_folders::applicationSupport());
    if (name != activeApp) {
        activeApp = name;
        emit activeAppChanged();
    }
}

void AppModel::scheduleModelBuilds() {
    modelBuildsTimer_->stop();
    modelBuildsTimer_->setInterval(int(ModelBuildFeed::checkInterval * 1000));
    modelBuildsTimer_->disconnect();
    std::weak_ptr<ModelBuildFeed> weakFeed = modelBuilds_;
    auto refresh = [this, weakFeed](bool due) {
        // The feed's reads wait on the network: they run on a thread of their own, joined when
        // the model goes.
        std::erase_if(feedWork_, [](const FeedWork& work) { return work.done->load(); });
        auto done = std::make_shared<std::atomic<bool>>(false);
        feedWork_.push_back({done, std::jthread([weakFeed, due, done] {
                                 nameThisThread("model feed");
                                 if (auto feed = weakFeed.lock()) {
                                     try {
                                         if (due) feed->refreshIfDue(std::chrono::system_clock::now());
                                         else feed->refresh(ModelBuildFeed::dueTimeout);
                                     } catch (const std::exception& error) {
                                         Log::info("APP", std::string("model builds: ") + error.what());
                                     }
                                 }
                                 done->store(true);
                             })});
    };
    QObject::connect(modelBuildsTimer_.get(), &QTimer::timeout, this, [refresh] { refresh(true); });
    modelBuildsTimer_->start();
    refresh(false);
}

bool AppModel::ownKeyDown(const KeyEvent& event) {
    if (recordingShortcut_ || !selectionMenu_) return false;
    // In the program's own windows the selection shortcut opens the action menu on the focused
    // text view's selection (or closes it), and the open menu takes the keys typed without
    // Control, Option or Command; every other key goes on to the window.
    const KeyShortcut& shortcut = selectionShortcut();
    if (event.keyCode == shortcut.keyCode && KeyFlag::set(event.flags) == shortcut.modifiers) {
        if (selectionMenu_->isOpen()) selectionMenu_->close();
        else selectionMenu_->openOwn(focusedOwnTextView());
        return true;
    }
    if (!selectionMenu_->isOpenInThisApp() || (event.flags & KeyFlag::controlOptionOrCommand) != 0) return false;
    selectionMenu_->handleKey(event.keyCode, event.text);
    return true;
}

// ---- Wake-ups of the pipeline

void AppModel::armWake(std::optional<double> seconds) {
    if (!seconds) {
        wakeTimer_->stop();
        return;
    }
    wakeTimer_->start(std::max(0, int(std::ceil(*seconds * 1000))));
}

void AppModel::fireDue() {
    if (pipeline_) pipeline_->fireDue();
}


void AppModel::setLatency(std::shared_ptr<LatencyRecorder> recorder) {
    // The pipeline takes its recorder when it is made: a fresh one, with nothing in flight.
    latency_ = std::move(recorder);
    pipeline_->invalidate(false);
    wakeTimer_->stop();
    ports_->latency = latency_;
    pipeline_ = std::make_unique<SuggestionPipeline>(*ports_);
}

}  // namespace moxel
