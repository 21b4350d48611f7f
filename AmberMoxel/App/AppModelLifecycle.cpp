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
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethod>
#include <QWindow>
#include <QScreen>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FocusUnderOwnKeys.h"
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
    std::optional<std::string> organisation() const override { return model_.organisation(); }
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

// A source the company's policy does not allow gives way to the default built-in model, and the
// user is told; at start (before the saved choice is applied) and whenever the membership (and so
// the policy) changes while running, when the new choice is applied at once: the old source stops
// and the built-in model loads, or says it is still to be downloaded.
void giveWayToAllowedSource(InferenceCenter& inference, NoticeCenter& notices, bool running) {
    if (inference.sourceAllowed()) return;
    inference.setBuiltInModelID(BuiltInModel::defaultWritingID);
    inference.setSource(InferenceSource::builtIn);
    inference.setBrowserSource(InferenceSource::builtIn);
    if (running) inference.configure();
    std::string name = BuiltInModel::defaultWritingID;
    for (const auto& known : inference.knownModels())
        if (known.id == BuiltInModel::defaultWritingID) name = known.name;
    notices.say("Model changed", "Suggestions use " + name + " now.", "info.circle");
}

}  // namespace

std::shared_ptr<UpdateHost> updateHostOf(AppModel& model) { return std::make_shared<ModelUpdateHost>(model); }
std::shared_ptr<PanelHost> panelHostOf(AppModel& model) { return std::make_shared<ModelPanelHost>(model); }

void AppModel::buildServices(AppModelOptions& options) {
    auto& seams = options.seams;
    requireDesktop(seams);
    // A mirror of the model gateway from the settings, before the catalogue is first used.
    if (auto address = d_->preferences_ ? CoreSettings::modelGatewayAddress(*d_->preferences_) : std::nullopt)
        if (!ModelGateway::useAddress(*address)) Log::info("MODELS", "The model gateway address in the settings was set aside.");
    if (!d_->mainQueue_) d_->mainQueue_ = std::make_shared<AppMainQueue>();
    if (!d_->clock_) d_->clock_ = Clock::uptime();
    d_->continuous_ = options.continuousClock ? options.continuousClock : Clock::continuous();

    // The notice center and the guess tip, over the settings store.
    NoticeCenter::Dependencies noticeDependencies;
    noticeDependencies.preferences = d_->preferences_;
    noticeDependencies.mainQueue = d_->mainQueue_;
    noticeDependencies.continuous = d_->continuous_;
    noticeDependencies.wall = options.wallClock;
    d_->notices_ = std::make_unique<NoticeCenter>(std::move(noticeDependencies));
    d_->noticeShell_ = NoticeShell::attach(*d_->notices_, seams.notifications);
    d_->guessTip_ = std::make_unique<GuessTip>(d_->preferences_);

    d_->storageRoot_ = seams.storageRoot.empty() ? formStorageRoot(d_->runningUnderTests_) : seams.storageRoot;

    // The model-build feed: under tests its fetch fails at once and nothing leaves the machine.
    if (seams.modelBuilds) {
        d_->modelBuilds_ = seams.modelBuilds;
    } else {
        ModelBuildFeed::Fetch fetch;
        if (d_->runningUnderTests_) {
            std::weak_ptr<bool> alive = d_->alive_;
            auto queue = d_->mainQueue_;
            fetch = [alive, queue, this](const std::optional<std::string>&, double, std::stop_token) -> ModelList::Fetched {
                queue->post([alive, this] {
                    if (alive.lock() && *alive.lock()) d_->modelBuildsFailure_ = testFeedFailure;
                });
                throw ModelListError::invalid(testFeedFailure);
            };
        } else {
            fetch = ModelBuildFeed::libraryFetch();
        }
        auto libraryKey = seams.shelfKeys.find(ExtensionRegistry::Source::library);
        d_->modelBuilds_ = std::make_shared<ModelBuildFeed>(
            d_->preferences_, d_->storageRoot_ / ModelBuildFeed::fileName,
            libraryKey == seams.shelfKeys.end() ? std::nullopt : std::optional<P256PublicKey>(libraryKey->second),
            InferenceCenter::shortVersion(), fetch);
    }

    // Extensions, phrasebooks and the online library.
    d_->extensions_ = std::make_shared<ExtensionServices>(ExtensionServices::Dependencies{
        d_->preferences_, seams.shelfKeys, Platform::folders(), d_->storageRoot_, d_->mainQueue_,
        [this] { return ExtensionServices::appValues(tone(), WritingTone::all(customTones())); },
        [team = seams.teamService]() -> std::optional<CompanyPolicy> {
            auto membership = team ? team->membership() : std::nullopt;
            return membership ? membership->policy : std::nullopt;
        }});
    for (auto tones : {&AppModel::toneChanged, &AppModel::customTonesChanged})
        connect(this, tones, this, [this] { d_->extensions_->store().refreshSource(); });
    if (seams.askConsent) d_->extensions_->store().ask = seams.askConsent;
    // The company's policy may turn the library's community shelves off.
    d_->extensions_->catalog().allowCommunity(
        CompanyMembership::inForce(seams.teamService ? seams.teamService->membership() : std::nullopt).communityExtensions);

    // The inference center.
    if (seams.inference) {
        d_->inference_ = seams.inference;
    } else {
        CloudModelCatalog::Fetch cloudFetch = seams.cloudModelsFetch;
        if (!cloudFetch) {
            if (d_->runningUnderTests_)
                cloudFetch = [](std::stop_token) -> CloudModelList { throw CloudModelListError::unreachable(0); };
            else
                cloudFetch = CloudModelCatalog::published();
        }
        InferenceCenter::Dependencies d;
        d.preferences = d_->preferences_;
        d.mainQueue = d_->mainQueue_;
        d.clock = d_->continuous_;
        d.stamps = d_->storageRoot_ / "Verified";
        d.builtInRuntime = seams.builtInRuntime;
        d.instructionRuntime = seams.instructionRuntime;
        d.systemModel = seams.systemModel;
        d.cloudModels = std::make_shared<CloudModelCatalog>(d_->preferences_, CloudModelCatalog::file(d_->storageRoot_),
                                                            cloudFetch, d_->mainQueue_);
        d.catalogue = seams.catalogue ? *seams.catalogue : BuiltInModel::catalog();
        d.feed = d_->modelBuilds_;
        d.version = InferenceCenter::appVersion();
        d.cloudCompletion = seams.cloudCompletion;
        d.keyStore = seams.keyStore;
        d.environment = seams.environment;
        d.underTests = d_->runningUnderTests_;
        d.networkConditions = seams.networkConditions;
        d.policy = [team = seams.teamService] {
            return CompanyMembership::inForce(team ? team->membership() : std::nullopt);
        };
        d_->inference_ = std::make_shared<InferenceCenter>(std::move(d));
    }
    giveWayToAllowedSource(*d_->inference_, *d_->notices_, false);

    // An editor's accessibility is switched on in its own settings file.
    class EditorSwitch final : public AppRecords::Editors {
    public:
        bool enableAccessibility(const std::string& id) override { return EditorAccessibility::shared().enable(id); }
    };
    d_->apps_ = std::make_shared<AppRecords>(d_->preferences_, Platform::apps(), std::string("app.ambermoxel"),
                                         std::make_shared<EditorSwitch>());

    std::function<Date()> wallDate;
    if (auto wall = options.wallClock)
        wallDate = [wall] { return Date(std::chrono::duration_cast<Date::duration>(wall->now())); };
    d_->teamCounts_ = std::make_shared<TeamCounts>(d_->preferences_, wallDate);
    d_->teamService_ = seams.teamService;
    d_->templates_ = std::make_shared<TemplateStore>(TemplateStore::Dependencies{
        d_->preferences_, d_->storageRoot_, d_->mainQueue_, d_->continuous_, {}, seams.teamService, d_->teamCounts_,
        seams.contactCards, seams.folderWatch, {}});
    d_->templates_->onError = [this](const std::string& sentence) { setErrorMessage(sentence); };
    // A membership that comes, goes or changes while the program runs: the team's templates are
    // asked for (or put away) at once rather than at the next three-hourly round, and the library's
    // community shelves and the extensions that may run follow the policy now in force.
    if (seams.teamService)
        seams.teamService->followMembership([this, alive = std::weak_ptr<bool>(d_->alive_)] {
            auto live = alive.lock();
            if (!live || !*live) return;
            d_->extensions_->catalog().allowCommunity(
                CompanyMembership::inForce(d_->teamService_->membership()).communityExtensions);
            // Loaded again, so that what the policy now holds back stops and what it allows runs.
            d_->extensions_->store().load();
            d_->templates_->updateTeam();
            giveWayToAllowedSource(*d_->inference_, *d_->notices_, d_->started_);
        });
    // A template saved, removed or changed elsewhere: a suggestion or offer made of the old goes.
    d_->templates_->onEdit = [this, alive = std::weak_ptr<bool>(d_->alive_)] {
        auto live = alive.lock();
        if (live && *live && d_->pipeline_) invalidate(false);
    };

    d_->focusSource_ = seams.focusSource;
    d_->desktopLeaves_ = seams.desktopLeaves;
    d_->lastFocus_ = seams.lastFocus;
    d_->reader_ = seams.reader;

    buildPanel();

    if (seams.frontPID) {
        d_->frontPID_ = seams.frontPID;
    } else {
        std::weak_ptr<AccessibilityReader> reader = d_->reader_;
        d_->frontPID_ = [reader]() -> std::optional<pid_t> {
            auto r = reader.lock();
            return r ? r->frontPID() : std::nullopt;
        };
    }

    KeyboardTap::Dependencies keys;
    keys.mainQueue = d_->mainQueue_;
    keys.backend = seams.keyTapBackend;
    keys.clock = d_->clock_;
    keys.trust = seams.keyTrust ? seams.keyTrust : KeyTrust::granted();
    d_->keyboard_ = std::make_unique<KeyboardTap>(std::move(keys));
    d_->focus_ = std::make_unique<FocusObserver>(d_->focusSource_, d_->mainQueue_);
    Permissions::Services permissionServices = seams.permissions(*d_->keyboard_, *d_->focus_);
    if (!permissionServices.onboarding) permissionServices.onboarding = std::make_shared<SettingsOnboarding>(*d_->settings_, d_->alive_);
    if (!permissionServices.launch) permissionServices.launch = seams.launch;
    if (!permissionServices.wallClock) permissionServices.wallClock = options.wallClock;
    d_->permissions_ = std::make_unique<Permissions>(std::move(permissionServices));
    d_->sessionEvents_ = seams.sessionEvents;

    d_->wakeTimer_->setSingleShot(true);
    // The road's waits (the typing hold, re-reads) run without tolerance.
    d_->wakeTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(d_->wakeTimer_.get(), &QTimer::timeout, this, [this] { fireDue(); });
    d_->passwordTimer_->setInterval(1000);
    QObject::connect(d_->passwordTimer_.get(), &QTimer::timeout, this, [this] { checkPasswordFocus(); });

    d_->front_ = std::make_shared<FrontApplication>(d_->frontPID_, d_->desktop_);
    d_->claims_ = std::make_shared<KeyClaimsRefresh>(d_->mainQueue_, *d_->keyboard_, d_->alive_);
    // The typing rhythm, the take-back typing and typo fixing as the user types are built by the
    // composition root; the model keeps them and feeds them the key tap's inputs.
    TypingFeatures typing = seams.buildTyping(TypingServices{.model = *this,
                                                             .seams = seams,
                                                             .main = d_->mainQueue_,
                                                             .clock = d_->clock_,
                                                             .preferences = d_->preferences_,
                                                             .reader = d_->reader_,
                                                             .apps = d_->apps_,
                                                             .front = d_->front_,
                                                             .claims = d_->claims_,
                                                             .frontPID = d_->frontPID_,
                                                             .timeBack = [this] { return timeBack(); }});
    d_->rhythm_ = std::move(typing.rhythm);
    d_->takeBack_ = std::move(typing.takeBack);
    d_->typos_ = std::move(typing.typos);
    d_->typoChecks_ = std::move(typing.typoChecks);
    buildPipeline(seams);
}

void AppModel::wireServiceCallbacks() {
    std::weak_ptr<bool> alive = d_->alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };

    wireAppRecords();

    // Extensions, phrasebooks and the library: pages follow the model's signals; the phrasebooks
    // in use steer every prompt.
    // The services own the store's and the catalogue's single change callbacks and tell every
    // observer; either change may touch what both signals' pages show.
    d_->extensions_->observe([this, live] {
        if (!live()) return;
        emit extensionsChanged();
        emit libraryChanged();
    });
    d_->directives_->add(std::make_shared<PhrasebookDirectives>(d_->extensions_));
    // What the store could not do (read its folder, remove a package) is told in the window.
    d_->extensions_->store().onError = [this, live](const std::string& message) {
        Log::warning("EXTENSIONS", message);
        if (live()) setErrorMessage(message);
    };
    // A package added, removed, switched or set otherwise: what was suggested with it goes.
    d_->extensions_->store().onEdit = [this, live] {
        if (live()) invalidate(false);
    };
    // The tool models the installed extensions bring, in their installed order, are models the
    // inference center knows (to download, to count as installed, to run an action on); a model
    // the catalogue has already is the catalogue's.
    d_->inference_->setExtensionModels([this, live] {
        std::vector<BuiltInModel> models;
        if (!live()) return models;
        const auto known = [&](const std::string& id) {
            const auto has = [&](const BuiltInModel& m) { return m.id == id; };
            return std::any_of(d_->inference_->catalogue().begin(), d_->inference_->catalogue().end(), has) ||
                   std::any_of(models.begin(), models.end(), has);
        };
        for (const ExtensionPackage& package : d_->extensions_->store().installed())
            if (auto tool = package.toolModel(); tool && !known(tool->id)) models.push_back(std::move(*tool));
        return models;
    });
    // Once the packages are read, models they bring that are on disk already count as installed.
    d_->extensions_->store().onLoad = [this, live] {
        if (!live()) return;
        if (const auto& downloads = d_->inference_->downloads()) downloads->refresh(d_->inference_->knownModels());
    };

    // The notice center: a notice's action and the menu bar's redraw come here.
    d_->notices_->setOwner(std::make_shared<AppNoticeOwner>(*this, d_->alive_));

    // Permissions.
    d_->permissions_->onChange = [this, live] {
        if (!live()) return;
        invalidate(false);
        refreshActivity();
        emit readinessChanged();
    };
    d_->permissions_->onError = [this, live](const std::string& message) {
        if (live()) setErrorMessage(message);
    };
    QObject::connect(d_->permissions_.get(), &Permissions::changed, this, &AppModel::readinessChanged);

    // Inference center.
    d_->inference_->onReset = [this, live] {
        if (live()) invalidate(false);
    };
    d_->inference_->onReady = [this, live](InferenceSource source) {
        if (!live() || source != InferenceSource::builtIn) return;
        d_->pipeline_->warmFocusedField();
    };
    d_->inference_->onError = [this, live](const std::string& message) {
        if (live()) setErrorMessage(message);
    };
    d_->inference_->onLoading = [this, live](std::optional<std::string> text) {
        if (live()) showLoading(text);
    };
    QObject::connect(d_->inference_.get(), &InferenceCenter::loadingChanged, this, &AppModel::readinessChanged);
    QObject::connect(d_->inference_.get(), &InferenceCenter::readyChanged, this, &AppModel::readinessChanged);
    QObject::connect(d_->inference_.get(), &InferenceCenter::lostConnectionChanged, this, &AppModel::readinessChanged);
    QObject::connect(d_->inference_.get(), &InferenceCenter::builtInModelIDChanged, this, &AppModel::readinessChanged);
    QObject::connect(d_->inference_.get(), &InferenceCenter::catalogueChanged, this, &AppModel::readinessChanged);
    QObject::connect(this, &AppModel::pausedChanged, this, &AppModel::readinessChanged);
    // A download that starts, waits for the feed, ends or fails moves readiness at once.
    QObject::connect(d_->inference_.get(), &InferenceCenter::sourceChanged, this, &AppModel::readinessChanged);
    QObject::connect(&d_->inference_->builtInDownloads(), &BuiltInDownloads::preparingChanged, this,
                     &AppModel::readinessChanged);
    if (const auto& downloads = d_->inference_->downloads())
        d_->downloadsObserver_ = downloads->observe([this, live](ModelDownloads::Field field) {
            if (!live()) return;
            if (field == ModelDownloads::Field::downloading || field == ModelDownloads::Field::problems ||
                field == ModelDownloads::Field::installed || field == ModelDownloads::Field::retry)
                emit readinessChanged();
        });
    // New accept keys or a new show chord are grabbed from now on.
    QObject::connect(this, &AppModel::keysChanged, this, [this] { refreshClaimsSoon(); });
    // The first-week tip names the accept keys the user has.
    const auto tipKeys = [this] { d_->guessTip_->setKeys(wordAccept().label, allAccept().label); };
    tipKeys();
    QObject::connect(this, &AppModel::keysChanged, this, tipKeys);

    // The hold watcher.
    d_->holdWatcher_->onGlobe = [this, live] {
        if (live() && !globeSeen()) setGlobeSeen(true);
    };
    // Holding the show key lights what was fixed and marked in the field in front.
    d_->holdWatcher_->onShow = [this, live] {
        if (!live()) return;
        auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly);
        if (frontmostIsSelf()) {
            emit ownLightsHeld(true);  // the own editors light themselves
            // The focused editor lit something: that is what there is to see.
            QObject* focused = QGuiApplication::focusObject();
            for (QObject* o = focused; o; o = o->parent())
                if (o->metaObject()->indexOfProperty("lights") >= 0) {
                    if (o->property("lights").toInt() > 0) return;
                    break;
                }
            if (!marks) return;
            // Anywhere else in the own windows: a note says there is nothing here, beside the
            // focused item's cursor, or with its top at the pointer.
            const QPoint pointer = QCursor::pos();
            Rect caret{double(pointer.x()), double(pointer.y()), 1, 18};
            QWindow* window = QGuiApplication::focusWindow();
            const QRectF cursor = QGuiApplication::inputMethod()->cursorRectangle();
            if (window && focused && cursor.height() > 0) {
                const QPoint at = window->mapToGlobal(cursor.topLeft().toPoint());
                caret = Rect{double(at.x()), double(at.y()), std::max(1.0, cursor.width()), cursor.height()};
            }
            marks->marks().hide();
            marks->marks().light(true);
            marks->marks().showNothing(ExternalMarks::nothingText(ExternalMarks::Nothing::none, std::nullopt), caret);
            return;
        }
        if (!marks) return;
        marks->marks().light(true);
        marks->schedule(0, false, false);
    };
    d_->holdWatcher_->onHide = [this, live] {
        if (live()) emit ownLightsHeld(false);
        if (auto* marks = live() ? findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly) : nullptr)
            marks->marks().light(false);
    };
    d_->holdWatcher_->onGiveBack = [this, live](const HoldWatcher::HeldChord& held) {
        if (live()) d_->typoChecks_->giveBack(held);
    };

    // Typo fixes.
    d_->typos_->onRest = [this, live] {
        if (live()) d_->typoChecks_->restTypoCheck();
    };
    // The fix mark goes when the writer leaves the fixed word.
    d_->typos_->onLeave = [this, live] {
        if (live() && d_->fixMarks_) d_->fixMarks_->mark().hide();
    };
    // The word put back takes the fix's saving with it.
    d_->typos_->onPutBack = [this, live](const TypoFix& fix) {
        if (!live()) return;
        if (TimeBackRecorder* recorder = timeBack()) recorder->fixPutBack();
        d_->fieldNotes_->forgetPutBack(fix);
        // The field changed under the tracker's base; the word put back is marked as typed.
        if (d_->pipeline_) d_->pipeline_->forgetTracker();
        if (auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly))
            marks->schedule(FieldMarksReader::afterMove, false, false);
    };
    d_->typos_->onStandBack = [this, live](const std::string& app) {
        if (!live()) return;
        d_->notices_->react(MoxelReaction::refused);
        d_->notices_->deliver({ExtensionNotice{"Typo fixes stopped",
                                           app + " changed its text as Moxel typed. Typos are marked instead.",
                                           "exclamationmark.triangle", 0, std::nullopt, std::nullopt}},
                          d_->notices_->now(), true);
    };

    // The key tap: the model owns its questions; the key handlers take their keys first.
    d_->keyboard_->setOwner(std::make_shared<AppTapOwner>(*this, *d_->permissions_, d_->passwordFocus_, d_->alive_));
    wireRoad();
}

// The composition root registers the offer sources, focus steps and key handlers, each at its
// place, from the features it built and what the model made.
void AppModel::wireRoad() {
    auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly);
    auto* notes = findChild<NotesList*>(QStringLiteral("notesList"), Qt::FindDirectChildrenOnly);
    d_->composeRoad_(RoadParts{.model = *this,
                           .ports = *d_->ports_,
                           .keys = d_->keyboard_->handlers(),
                           .alive = d_->alive_,
                           .main = d_->mainQueue_,
                           .front = d_->front_,
                           .claims = d_->claims_,
                           .typos = d_->typos_,
                           .takeBack = d_->takeBack_,
                           .holdWatcher = *d_->holdWatcher_,
                           .marks = marks,
                           .notes = notes,
                           .templateOffers = d_->templateOffers_,
                           .extensionOffers = d_->lineCommands_,
                           .display = d_->display_,
                           .fillRoadSteps = d_->fillRoad_,
                           .canvas = d_->canvas_,
                           .fillRoadKeys = d_->fillRoad_,
                           .actionMenu = d_->selectionMenu_,
                           .caretMenus = d_->caretMenus_});
}

// ---- Start and stop

void AppModel::start() {
    if (d_->started_) return;
    d_->started_ = true;
    std::weak_ptr<bool> alive = d_->alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };

    d_->focus_->changed = [this, live](FocusObserver::Change change) {
        if (live() && !d_->stopped_) focusChanged(change);
    };
    d_->focus_->start();
    // The window in front as the window manager tells it: an application off the accessibility
    // bus (a terminal, a page drawn on a canvas) coming up or closing is heard of too, and grey
    // text never stays where its window went.
    if (d_->desktopLeaves_)
        d_->frontWindows_ = d_->desktopLeaves_([this, live] {
            if (live() && !d_->stopped_ && d_->frontPID_) d_->focus_->frontMoved(d_->frontPID_());
        });

    d_->ownKeys_ = d_->desktop_->installKeyMonitor(
        [this, live](const KeyEvent& event) { return live() && !d_->stopped_ && ownKeyDown(event); });

    d_->permissions_->start();
    // Web font families downloaded in earlier runs.
    WebFonts::registerCached();
    // The installed faces a canvas's face matching compares, listed before the first key.
    d_->facesWarm_ = std::jthread([warm = d_->warmFaces_] {
        nameThisThread("face pool");
        warm();
    });

    // Sleep, wake, locking and session switches.
    auto queue = d_->mainQueue_;
    d_->sessionEvents_->subscribe([this, alive, queue](SessionEvents::Event event) {
        queue->post([this, alive, event] {
            auto a = alive.lock();
            if (a && *a && !d_->stopped_) sessionEvent(event);
        });
    });
    for (const char* name : {"willSleep", "screensDidSleep", "sessionResignedActive", "didWake",
                             "sessionBecameActive", "screensDidWake", "screenUnlocked", "screenLocked"})
        d_->lifecycleTokens_.push_back(name);

    // Display changes.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        auto changed = [this] { displaysChanged(); };
        auto watchScreen = [this, changed](QScreen* screen) {
            d_->displayConnections_.push_back(QObject::connect(screen, &QScreen::geometryChanged, this, changed));
        };
        for (auto* screen : QGuiApplication::screens()) watchScreen(screen);
        d_->displayConnections_.push_back(QObject::connect(gui, &QGuiApplication::screenAdded, this,
                                                       [this, changed, watchScreen](QScreen* s) {
                                                           watchScreen(s);
                                                           changed();
                                                       }));
        d_->displayConnections_.push_back(QObject::connect(gui, &QGuiApplication::screenRemoved, this, changed));
    }
    d_->lifecycleTokens_.push_back("displaysChanged");

    discoverActiveApp();
    refreshActivity();
    // Shell start-up files are read for a provider's key only where the cloud source is used.
    if (d_->inference_->source() == InferenceSource::cloud) d_->inference_->rescanEnvironmentKeys();
    d_->inference_->configure();
    d_->inference_->resumeDownload();
    if (auto updates = d_->inference_->updates()) updates->check();
    scheduleModelBuilds();
    d_->extensions_->start();

    d_->templates_->start();
    // The weekly library check, a child named "libraryPackCheck": the template packs, then the
    // extensions and phrasebooks learned from the library are brought up to their newest
    // versions. An index or a newer package that could not be read leaves the check unfinished.
    auto* packCheck = findChild<LibraryPackCheck*>(QStringLiteral("libraryPackCheck"), Qt::FindDirectChildrenOnly);
    if (!packCheck) {
        packCheck = new LibraryPackCheck(
            d_->preferences_, [this] { return automaticUpdates(); },
            [this](std::function<void(bool)> done) {
                d_->templates_->updateLibraryPacks(d_->extensions_->catalog(), [this, done](TemplateStore::LibraryUpdate packs) {
                    d_->extensions_->store().updateLibraryPackages(
                        d_->extensions_->catalog(), [done, templatesFailed = packs.failed](std::vector<std::string>, bool failed) {
                            done(!templatesFailed && !failed);
                        });
                });
            },
            this);
        packCheck->setObjectName(QStringLiteral("libraryPackCheck"));
    }
    packCheck->schedule();
    emit readinessChanged();

    d_->updates_->start();
}

void AppModel::stop() {
    if (!d_->started_ || d_->stopped_) return;
    d_->stopped_ = true;

    d_->updates_->stop();
    d_->permissions_->stop();
    d_->inference_->stop();
    d_->extensions_->stop();
    invalidate(false);
    d_->sessionEvents_->unsubscribe();
    for (auto& connection : d_->displayConnections_) QObject::disconnect(connection);
    d_->displayConnections_.clear();
    d_->lifecycleTokens_.clear();
    if (d_->ownKeys_) {
        d_->desktop_->removeKeyMonitor(*d_->ownKeys_);
        d_->ownKeys_.reset();
    }
    d_->frontWindows_.reset();
    d_->focus_->stop();
    d_->focus_->changed = nullptr;
    d_->keyboard_->stop();
    d_->notices_->stop();
    d_->model_->stop();
    d_->wakeTimer_->stop();
    d_->passwordTimer_->stop();
    d_->modelBuildsTimer_->stop();

    if (d_->canvas_) d_->canvas_->stop();
    // What waits to be judged is judged now with what it kept.
    if (d_->fillRoad_) d_->fillRoad_->stop();
    d_->templates_->stop();
    if (d_->facesWarm_.joinable()) d_->facesWarm_.join();
}

// ---- Reactions

bool AppModel::passwordFocused() const { return d_->passwordFocus_->focused(); }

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
    if (secure == d_->passwordFocus_->focused()) return;
    d_->passwordFocus_->setFocused(secure);
    // While it holds, the focus is checked again now and then: a focus event may never come.
    if (secure) d_->passwordTimer_->start();
    else d_->passwordTimer_->stop();
    if (d_->keyboard_) d_->keyboard_->refreshClaims();
    // Focus events can come well after the keys typed into the field that took the focus from
    // the password field: keys typed since, held back as secure, are asked about now (timed from
    // now: the keys may be a second old).
    auto heldBack = d_->passwordFocus_->takeHeldBack();
    if (!secure && heldBack && d_->pipeline_ && !paused()) {
        Log::debug("PIPELINE", "keys typed after the password field had the focus: asking");
        d_->pipeline_->requestExternal(readClock(), 0, std::nullopt, "typed");
    }
}

void AppModel::checkPasswordFocus() {
    std::weak_ptr<bool> alive = d_->alive_;
    d_->reader_->read(std::nullopt, d_->apps_->excluded(), nullptr, [this, alive](FieldRead read) {
        auto a = alive.lock();
        if (a && *a && !d_->stopped_) notePasswordFocus(read);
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
        ((d_->selectionMenu_ && d_->selectionMenu_->isOpen()) || (d_->blankFill_ && d_->blankFill_->isOpen()))) {
        Log::debug("PIPELINE", "focus notice while a card at the caret is open: the card stays");
        return;
    }
    // The application of the field the fill card fills came to the front: a notice heard after
    // the keys, no move away; the card stays (as the caret menus below).
    if (change == FocusObserver::Change::app && d_->blankFill_ && d_->blankFill_->isOpen() &&
        !d_->blankFill_->active()->target.own) {
        const std::optional<pid_t> front = d_->ports_->field ? d_->ports_->field->frontPID() : std::nullopt;
        if (front && *front == d_->blankFill_->active()->target.field.pid) {
            Log::debug("PIPELINE", "the fill card's own application came to the front: the card stays");
            discoverActiveApp();
            return;
        }
    }
    // The application whose selection the open action menu works on came to the front: a notice
    // heard after the shortcut's keys, no move away; the menu stays (as the caret menus below).
    if (change == FocusObserver::Change::app && d_->selectionMenu_ && d_->selectionMenu_->isOpen() &&
        !d_->selectionMenu_->isOpenInThisApp()) {
        const auto front = d_->focus_->attached();
        if (front && *front == d_->selectionMenu_->state()->pid) {
            Log::debug("PIPELINE", "the action menu's own application came to the front: the menu stays");
            discoverActiveApp();
            return;
        }
    }
    // The application of the field an open caret menu works in came to the front: the program had
    // not heard of it yet (its first notice can come after the keys typed into it), so this is no
    // move away and the menu goes on.
    if (change == FocusObserver::Change::app && d_->caretMenus_ && d_->caretMenus_->open()) {
        const auto front = d_->focus_->attached();
        const auto& field = d_->caretMenus_->menus().field();
        if (front && field && field->pid == *front) {
            Log::debug("PIPELINE", "the caret menu's own application came to the front: the menu stays");
            discoverActiveApp();
            return;
        }
    }
    // The same for the application the suggestion stands in: on a loaded desktop its first notice
    // can come after the grey text was drawn, or after the accept key that took a word of it.
    if (change == FocusObserver::Change::app && d_->pipeline_->takesAcceptKey() && d_->pipeline_->externalField()) {
        const auto front = d_->focus_->attached();
        if (front && d_->pipeline_->externalField()->pid == *front) {
            Log::debug("PIPELINE", "the suggestion's own application came to the front: the suggestion stays");
            discoverActiveApp();
            return;
        }
    }
    // A notice of the application the suggestion stands in while the words an accept took are
    // on their way into its field: the host is asked what the notice named before anything goes.
    if (change == FocusObserver::Change::element && focusUnderOwnKeys()) {
        judgeFocusUnderOwnKeys();
        return;
    }
    focusTaken(change);
}

void AppModel::focusTaken(FocusObserver::Change change) {
    if (change != FocusObserver::Change::window) {
        // The notes follow one field: another one in focus drops them.
        ElementRef element = d_->lastFocus_ ? d_->lastFocus_() : nullptr;
        if (!element || !sameElement(element, d_->fieldNotes_->element())) d_->fieldNotes_->leave();
        if (auto* notes = findChild<NotesList*>(QStringLiteral("notesList"), Qt::FindDirectChildrenOnly)) notes->close();
        // The marks of the field now in front, in a moment.
        if (auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly))
            marks->schedule(FieldMarksReader::afterFocus, false, true);
    } else if (auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly)) {
        // The same field in a window that moved: its marks are placed again after a short pause.
        marks->schedule(FieldMarksReader::afterMove, false, false);
    }
    switch (change) {
    case FocusObserver::Change::app:
        d_->pipeline_->focusMoved();
        return;
    case FocusObserver::Change::window:
        // A caret menu open in the moved window stands at the caret again.
        if (d_->caretMenus_ && d_->caretMenus_->open()) {
            invalidate(true);
            d_->caretMenus_->menus().fieldMoved();
        } else {
            invalidate(false);
        }
        if (d_->canvas_) d_->canvas_->windowMoved();
        return;
    case FocusObserver::Change::element:
        d_->pipeline_->focusShifted();
        return;
    }
}

// Hosts answer the words an accept key types with passing objects of their own (a list of word
// cells that comes up and is gone at once, a pane that has the focus for a moment, the field
// made anew) and tell of their focus while the keys are on their way or just after they landed.
// Those notices are no move of the writer's: only one that names another text field that stays,
// or anything in another window, moves the focus. A notice once the keys have settled is judged
// as any other.
bool AppModel::focusUnderOwnKeys() const {
    const auto& field = d_->pipeline_->externalField();
    if (!field || !d_->reader_) return false;
    const auto front = d_->focus_->attached();
    if (!front || *front != field->pid) return false;
    if (d_->pipeline_->acceptanceInFlight() || d_->pipeline_->queuedAcceptances() > 0) return true;
    return d_->ownKeysAt_ && readClock() - *d_->ownKeysAt_ <= FocusUnderOwnKeys::settle;
}

void AppModel::judgeFocusUnderOwnKeys() {
    ElementRef told = d_->lastFocus_ ? d_->lastFocus_() : nullptr;
    const FieldSnapshot& field = *d_->pipeline_->externalField();
    std::weak_ptr<bool> alive = d_->alive_;
    // A notice that named no object known is judged by what the application has focused now.
    std::optional<RunningApplication> front = told ? std::nullopt : d_->reader_->frontApplication();
    d_->reader_->onQueue<FocusUnderOwnKeys::Landing>(
        [access = d_->reader_->sharedAccess(), platform = d_->reader_->platform(), front, told,
         element = field.element, caret = field.caret] {
            ElementRef application = front && platform ? platform->applicationElement(*front) : nullptr;
            return FocusUnderOwnKeys::judge(*access, told, element, caret, application);
        },
        [this, alive](FocusUnderOwnKeys::Landing landing) {
            auto a = alive.lock();
            if (!a || !*a || d_->stopped_) return;
            if (FocusUnderOwnKeys::keeps(landing)) {
                Log::debug("PIPELINE", std::string("focus notice under the program's own keys (") +
                                           FocusUnderOwnKeys::name(landing) + "): the suggestion stays");
                return;
            }
            Log::debug("PIPELINE", std::string("focus notice under the program's own keys (") +
                                       FocusUnderOwnKeys::name(landing) + "): the focus moved");
            focusTaken(FocusObserver::Change::element);
        });
}

void AppModel::ownKeysLanded() { d_->ownKeysAt_ = readClock(); }

// Focus events come over the accessibility bus and can reach us after the keys typed into the
// newly focused field (those come straight from the display server). When the latest field read
// already found the element the event names in focus, or found the field inside it (a cell
// editor's panel that tells of its focus after the read), the event is old news: the work under
// way is for that field, and dropping it would lose the suggestion for the keys just typed.
bool AppModel::focusAlreadyRead() const {
    if (!d_->reader_) return false;
    ElementRef element = d_->lastFocus_ ? d_->lastFocus_() : nullptr;
    if (!element || !d_->reader_->lastReadReached(element->identity())) return false;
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
    d_->focus_->attach();
    d_->pipeline_->focusMoved();
    if (d_->reader_) d_->reader_->reset();
    // Window lists, capture failures and redirected windows are stale after sleep or a lock.
    if (d_->canvas_) d_->canvas_->windowMoved();
    d_->permissions_->refresh();
    // The pipeline reloads at most once in 20 s, and only a model that is ready.
    if (reloadingModel) d_->pipeline_->reloadModel();
}

void AppModel::displaysChanged() {
    d_->display_->forgetSessions();
    invalidate(false);
    if (d_->canvas_) d_->canvas_->windowMoved();
}

void AppModel::discoverActiveApp() {
    auto front = d_->reader_ ? d_->reader_->frontApplication() : std::nullopt;
    if (!front || front->bundleID.empty() || int(front->pid) == d_->desktop_->ownPID()) return;
    std::string name = front->name.empty() ? front->bundleID : front->name;
    d_->apps_->met(front->bundleID, name);
    // The fonts the application ships are looked for before its first suggestion.
    const auto& excluded = d_->apps_->excluded();
    if (!paused() && std::find(excluded.begin(), excluded.end(), front->bundleID) == excluded.end())
        HostFonts::warm(front->pid, standard_folders::applicationSupport());
    if (name != activeApp) {
        activeApp = name;
        emit activeAppChanged();
    }
}

void AppModel::scheduleModelBuilds() {
    d_->modelBuildsTimer_->stop();
    d_->modelBuildsTimer_->setInterval(int(ModelBuildFeed::checkInterval * 1000));
    d_->modelBuildsTimer_->disconnect();
    std::weak_ptr<ModelBuildFeed> weakFeed = d_->modelBuilds_;
    auto refresh = [this, weakFeed](bool due) {
        // The feed's reads wait on the network: they run on a thread of their own, joined when
        // the model goes.
        std::erase_if(d_->feedWork_, [](const Private::FeedWork& work) { return work.done->load(); });
        auto done = std::make_shared<std::atomic<bool>>(false);
        d_->feedWork_.push_back({done, std::jthread([weakFeed, due, done] {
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
    QObject::connect(d_->modelBuildsTimer_.get(), &QTimer::timeout, this, [refresh] { refresh(true); });
    d_->modelBuildsTimer_->start();
    refresh(false);
}

bool AppModel::ownKeyDown(const KeyEvent& event) {
    if (d_->recordingShortcut_ || !d_->selectionMenu_) return false;
    // In the program's own windows the selection shortcut opens the action menu on the focused
    // text view's selection (or closes it), and the open menu takes the keys typed without
    // Control, Option or Command; every other key goes on to the window.
    const KeyShortcut& shortcut = selectionShortcut();
    if (event.keyCode == shortcut.keyCode && KeyFlag::set(event.flags) == shortcut.modifiers) {
        if (d_->selectionMenu_->isOpen()) d_->selectionMenu_->close();
        else d_->selectionMenu_->openOwn(focusedOwnTextView());
        return true;
    }
    if (!d_->selectionMenu_->isOpenInThisApp() || (event.flags & KeyFlag::controlOptionOrCommand) != 0) return false;
    d_->selectionMenu_->handleKey(event.keyCode, event.text);
    return true;
}

// ---- Wake-ups of the pipeline

void AppModel::armWake(std::optional<double> seconds) {
    if (!seconds) {
        d_->wakeTimer_->stop();
        return;
    }
    d_->wakeTimer_->start(std::max(0, int(std::ceil(*seconds * 1000))));
}

void AppModel::fireDue() {
    if (d_->pipeline_) d_->pipeline_->fireDue();
}


void AppModel::setLatency(std::shared_ptr<LatencyRecorder> recorder) {
    // The pipeline takes its recorder when it is made: a fresh one, with nothing in flight.
    d_->latency_ = std::move(recorder);
    d_->pipeline_->invalidate(false);
    d_->wakeTimer_->stop();
    d_->ports_->latency = d_->latency_;
    d_->pipeline_ = std::make_unique<SuggestionPipeline>(*d_->ports_);
    // As when the road was made: a settled field is read for its marks.
    d_->pipeline_->fieldSettled = [this] {
        if (auto* marks = findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly))
            marks->schedule(0, false, false);
    };
}

}  // namespace moxel
