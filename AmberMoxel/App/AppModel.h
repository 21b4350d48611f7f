#pragma once
// The application's one observable model: the user's settings, the recorded keys, the window's
// routes and the working state that the windows and the inline pipeline share.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QFont>
#include <QObject>
#include <QString>
#include <QTimer>

#include "Accessibility/FocusObserver.h"
#include "AppRecords/AppRecords.h"
#include "Completion/SuggestionSession.h"
#include "Inference/InferenceCenter.h"
#include "Keyboard/KeyTapBackend.h"
#include "Linux/SessionEvents.h"
#include "Permissions/Permissions.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Typing/TypoChecks.h"
#include "Keyboard/AcceptKey.h"
#include "Keyboard/ShowKey.h"
#include "Keyboard/ShowKeyWords.h"
#include "Keyboard/TypingRhythm.h"
#include "Platform/Preferences.h"
#include "Platform/SystemTextSettings.h"
#include "Suggestion/SuggestionDraft.h"

namespace moxel {

class AccessibilityReader;
class Clock;
class KeyboardTap;
class LatencyRecorder;
class MainQueue;
class ModelBuildFeed;
class ExtensionServices;
struct Consent;
class SuggestionOverlay;
class TakeBackTyping;
class TemplateStore;
class TypingSession;

// Whether suggestions can appear now, and if not, why not.
enum class MoxelStatus { ready, loading, downloading, noModel, checking, noAccess, noScreen, paused };
const char* rawValue(MoxelStatus status);

// What the readiness state is worked out from.
struct ReadinessInputs {
    bool paused = false;
    bool loading = false;             // the active model is being loaded or connected
    bool ready = false;               // a model answers
    bool downloadingChosen = false;   // the chosen built-in model is downloading
    bool accessibilityGranted = false;
    bool keyboardReady = false;
    bool keyboardStarting = false;
    bool screenRecording = false;
};

// The grey text's colour: sRGB components in 0...1, opacity 1.
struct SuggestionColor {
    double red = 0, green = 0, blue = 0;
    bool operator==(const SuggestionColor&) const = default;
};

enum class SuggestionPhrase { three = 3, four = 4, five = 5, six = 6, paragraph = 0 };
enum class SuggestionContext { one, two, three, five, page };
const char* rawValue(SuggestionContext context);

enum class MainTab { home, write, templates, addOns, settings };
const char* rawValue(MainTab tab);
std::optional<MainTab> mainTab(const std::string& raw);

enum class SettingsSection { status, company, suggestions, spelling, model, keyboard, apps, privacy, appIcon, general, about };
enum class AddOnsSection { model, extensions, phrasebooks };

struct TemplateScope {
    enum class Kind { all, uncategorised, library, me, unused, category, pack, team, free };
    Kind kind = Kind::all;
    std::string name;  // for category, pack, team and free
    bool operator==(const TemplateScope&) const = default;
};

struct TemplatesRoute {
    TemplateScope scope;
    std::optional<std::string> templateID;
    bool sharing = false;
    bool phone = false;
    std::optional<std::string> detail;
    bool operator==(const TemplatesRoute&) const = default;
};

// Where the main window goes.
struct Destination {
    MainTab tab = MainTab::write;
    std::optional<SettingsSection> settings;
    std::optional<AddOnsSection> addOns;
    std::optional<TemplatesRoute> templates;
    bool operator==(const Destination&) const = default;
};

struct LibraryLink {
    enum class Shelf { extensions, templatePacks, phrasebooks };
    Shelf shelf = Shelf::extensions;
    std::string id;
    std::optional<std::vector<std::string>> templates;
    bool operator==(const LibraryLink&) const = default;
};

struct InstallNotice {
    std::string id;
    std::string name;
    bool updated = false;
    std::optional<std::string> hint;
    LibraryLink::Shelf shelf = LibraryLink::Shelf::extensions;
    std::optional<int> picked;
    bool operator==(const InstallNotice&) const = default;
};

// A piece of pipeline work the model can cancel; the work itself runs elsewhere.
struct PipelineTask {
    std::function<void()> cancel;
};
using PipelineTaskHandle = std::shared_ptr<PipelineTask>;

struct QueuedAcceptance {
    bool all = false;
    double time = 0;
    bool operator==(const QueuedAcceptance&) const = default;
};

// Everything the model needs of services that live elsewhere (the overlay, the pipeline, the
// caret menus and cards, the window shell, the platform). Every member may be left empty: an
// empty hook does nothing and an empty question answers its stated default.
struct AppModelServices {
    // Platform.
    std::function<void()> beep;                            // the system beep
    std::function<std::optional<int>()> frontmostPID;      // none
    int ownPID = 0;
    std::function<void(bool wanted)> updateTypingActivity;
    std::function<bool()> accessibilityGranted;            // false
    std::function<bool()> keyboardReady;                   // false
    std::function<FnUsage()> readFnUsage;                  // FnUsages::read()
    std::function<bool()> loginItemEnabled;                // false
    // Registers (true) or unregisters the login item; answers the failure's description.
    std::function<std::optional<std::string>(bool on)> registerLoginItem;
    SystemSettingRead readSystemTyping;                    // SystemTyping::readGlobal
    SystemSettingWrite writeSystemTyping;                  // SystemTyping::writeGlobal
    SystemSettingRead readSystemSpelling;                  // SystemTyping::readGlobal
    SystemSettingWrite writeSystemSpelling;                // SystemSpelling::writeGlobal
    std::function<void(int appearance)> applyAppearance;   // only once the application object exists
    // Local key monitor on the application's own events: the handler answers true to swallow.
    std::function<int(std::function<bool(const KeyEvent&)>)> installKeyMonitor;
    std::function<void(int)> removeKeyMonitor;

    // Overlay (each a no-op while the overlay does not exist yet).
    std::function<void(std::optional<SuggestionColor>, double opacity)> setSuggestionLook;
    std::function<void(const std::string& word, const std::string& all)> setKeyHelp;
    std::function<void()> hideKeycaps;      // overlay hint and own text view's key cap
    std::function<void()> cancelTabHint;
    std::function<void()> hideGuess;        // grey text in the overlay and own text view
    std::function<void()> hideExternalMarks;

    // Pipeline.
    std::function<void()> endLatencyRecords;            // end every open request as cancelled
    std::function<void(int trace)> finishKeptTrace;     // finish the kept record as cancelled
    std::function<void()> forgetHeldCaret;
    std::function<void(bool loading)> setCaretLoading;
    // Gives a held-back accept key back to the application it was typed in.
    std::function<void(const AcceptKey&)> replayAcceptKey;
    std::function<void()> focusScratchpad;

    // Caret menus and cards.
    std::function<void()> closeSlashMenu;
    std::function<void()> clearSlashKeys;
    std::function<void()> closeEmojiMenu;
    std::function<void()> clearEmojiKeys;
    std::function<void()> closeSelectionMenu;
    std::function<void()> closeFillCard;

    // Window shell.
    std::function<void(const Destination&)> show;
    std::function<void()> relaunchForKeyboard;
    std::function<void(bool)> setGuessTipInFirstWeek;
    std::function<void()> noticeRefused;
    std::function<void(const std::string& id)> showExtensionPage;
    // Shows an extension question as an alert; answers whether the user allowed it (empty: the
    // store refuses without asking).
    std::function<void(const Consent&, std::function<void(bool)>)> askConsent;
    std::function<double()> nowSince1970;               // wall clock; system clock by default
    // Notice centre: title, message, symbol, action name.
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)> postNotice;

    // Writing tones and menu triggers, until their owners exist.
    std::function<std::vector<std::string>(const std::vector<std::string>& custom)> allTones;
    std::function<std::optional<std::string>(const std::string&)> emojiTrigger;
};

// The updater's switches and last-check date, as the app model sees them.
class AppUpdater {
public:
    virtual ~AppUpdater() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual std::optional<double> lastUpdateCheckDate() const = 0;  // seconds since 1970
};

// The platform seams and outside dependencies of the services the model builds. An empty
// member means the desktop's own implementation.
struct AppModelSeams {
    std::shared_ptr<KeyTapBackend> keyTapBackend;          // the X11 key tap
    std::function<bool()> keysTrusted;                     // keys can be watched and posted here
    std::shared_ptr<FocusObserver::Source> focusSource;    // AT-SPI focus events
    std::shared_ptr<SessionEvents> sessionEvents;          // logind and the screen saver
    std::shared_ptr<AccessibilityReader> reader;           // the AT-SPI field reader
    // The permission checks around the tap and the focus observer.
    std::function<Permissions::Services(KeyboardTap&, FocusObserver&)> permissions;

    // The inference center: the given one, else one built over these.
    std::shared_ptr<InferenceCenter> inference;
    std::shared_ptr<SecretStore> keyStore;
    std::map<std::string, std::string> environment;
    std::shared_ptr<LocalInferenceRuntime> builtInRuntime;
    std::shared_ptr<LocalInferenceRuntime> instructionRuntime;
    std::shared_ptr<SystemModel> systemModel;
    InferenceCenter::CloudCompletion cloudCompletion;
    std::optional<std::vector<BuiltInModel>> catalogue;    // BuiltInModel::catalog() when absent
    std::shared_ptr<ModelBuildFeed> modelBuilds;
    ExtensionRegistry::Keys shelfKeys;                     // the library's public keys by source
    CloudModelCatalog::Fetch cloudModelsFetch;             // the published list when empty
    std::filesystem::path storageRoot;                     // formed by the model when empty

    // The clipboard text the pipeline may use as context.
    std::function<std::optional<ClipboardContents>()> readClipboard;
    // The process of the application in front (the reader's when empty).
    std::function<std::optional<pid_t>()> frontPID;
    // Lets a caller replace pieces of the pipeline's services after the model filled them.
    std::function<void(SuggestionPipeline::Services&)> adjustPipeline;
};

struct AppModelOptions {
    std::shared_ptr<Preferences> preferences;   // Platform::preferences() when empty
    AppModelServices services;
    AppModelSeams seams;
    std::shared_ptr<Clock> clock;               // uptime: stops while the machine sleeps
    std::shared_ptr<Clock> continuousClock;     // runs on in sleep
    std::shared_ptr<MainQueue> mainQueue;       // the event loop's queue when empty
    bool runningUnderTests = false;
};

class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool separatePunctuation READ separatePunctuation WRITE setSeparatePunctuation NOTIFY separatePunctuationChanged)
    Q_PROPERTY(double suggestionOpacity READ suggestionOpacity WRITE setSuggestionOpacity NOTIFY suggestionOpacityChanged)
    Q_PROPERTY(int appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(bool hideDockIcon READ hideDockIcon WRITE setHideDockIcon NOTIFY hideDockIconChanged)
    Q_PROPERTY(bool tabHint READ tabHint WRITE setTabHint NOTIFY tabHintChanged)
    Q_PROPERTY(QString tabHintDetail READ tabHintDetailText NOTIFY keysChanged)
    Q_PROPERTY(bool emojiEnabled READ emojiEnabled WRITE setEmojiEnabled NOTIFY emojiEnabledChanged)
    Q_PROPERTY(bool useClipboardContext READ useClipboardContext WRITE setUseClipboardContext NOTIFY useClipboardContextChanged)
    Q_PROPERTY(bool useNearbyText READ useNearbyText WRITE setUseNearbyText NOTIFY useNearbyTextChanged)
    Q_PROPERTY(bool globeSeen READ globeSeen WRITE setGlobeSeen NOTIFY globeSeenChanged)
    Q_PROPERTY(bool onboardingComplete READ onboardingComplete WRITE setOnboardingComplete NOTIFY onboardingCompleteChanged)
    Q_PROPERTY(int onboardingStep READ onboardingStep WRITE setOnboardingStep NOTIFY onboardingStepChanged)
    Q_PROPERTY(QString visibleSuggestion READ visibleSuggestionText NOTIFY visibleSuggestionChanged)
    Q_PROPERTY(QString moxelStatus READ moxelStatusName NOTIFY readinessChanged)
    Q_PROPERTY(QString readiness READ readinessText NOTIFY readinessChanged)
    Q_PROPERTY(bool suggestionsOn READ suggestionsOn NOTIFY readinessChanged)
    Q_PROPERTY(QString activeApp READ activeAppText NOTIFY activeAppChanged)

public:
    explicit AppModel(AppModelOptions options, QObject* parent = nullptr);
    ~AppModel() override;

    bool runningUnderTests() const { return runningUnderTests_; }
    Preferences& preferences() const { return *preferences_; }

    // Starts the services: the key tap's hooks, focus, sleep, lock and display events, the key
    // monitor of the application's own windows, the permission checks (which start the tap),
    // the inference center and the model-build feed. Once; main thread.
    void start();
    // Stops the services and removes everything `start()` installed.
    void stop();
    bool started() const { return started_; }
    // Timing records of the suggestion pipeline; none by default.
    void setLatency(std::shared_ptr<LatencyRecorder> recorder);
    const std::shared_ptr<LatencyRecorder>& latency() const { return latency_; }

    // Readiness.
    static MoxelStatus status(const ReadinessInputs& inputs);
    // The state as one status line; `chosenID` names the downloading model in `catalogue`.
    static std::string statusLine(MoxelStatus status, const std::vector<BuiltInModel>& catalogue,
                                  const std::string& chosenID);
    MoxelStatus moxelStatus() const;
    std::string readiness() const;
    bool suggestionsOn() const;
    QString readinessText() const { return QString::fromStdString(readiness()); }
    QString moxelStatusName() const;

    // The services the model owns.
    InferenceCenter& inference() const { return *inference_; }
    Permissions& permissions() const { return *permissions_; }
    KeyboardTap& keyboard() const { return *keyboard_; }
    FocusObserver& focus() const { return *focus_; }
    SuggestionPipeline& pipeline() const { return *pipeline_; }
    const std::shared_ptr<AccessibilityReader>& reader() const { return reader_; }
    SuggestionOverlay* overlay() const { return overlay_.get(); }
    const std::filesystem::path& storageRoot() const { return storageRoot_; }
    const std::shared_ptr<ModelBuildFeed>& modelBuilds() const { return modelBuilds_; }
    // The installed extensions and phrasebooks, and the online library.
    ExtensionServices& extensions() const { return *extensions_; }
    TypoFixes& typos() const { return *typos_; }
    // What is known of the other applications, and where the user turned the assistant off.
    AppRecords& apps() const { return *apps_; }

    // Every template the user can expand: loaded off the main thread at start, stopped at stop.
    TemplateStore& templates() const { return *templates_; }

    // ---- The pipeline's helpers of the model
    // How fast the user types in other applications; every typed key is recorded.
    const TypingRhythm& rhythm() const { return rhythm_; }
    // The uptime before which the suggestion of a request started at `started` is not drawn: a
    // typed key that is the last of a fast run waits for the rhythm's hold.
    std::optional<double> displayNotBefore(double started, const std::string& cause) const;
    // The key cap for a key name in a font, sized once per name and font.
    std::optional<TabHintKey> hintKey(const std::string& label, const QFont& font);
    // The word-accept key cap the text must leave room for in a field, when a hint may be drawn
    // there and the cap fits inside the field.
    std::optional<TabHintKey> hintKeyToLeaveRoomFor(const FieldSnapshot& field, const SuggestionRenderPlan& plan);
    // Whether `key`, placed after the start of the plan's text on a grid of `scale` pixels a
    // point, lies inside the field's frame (all in top-left screen points).
    static bool hintFits(const TabHintKey& key, const FieldSnapshot& field, const SuggestionRenderPlan& plan,
                         double scale);

    // Seconds of awake time (the uptime clock); the pipeline's key times are on this scale.
    double readClock() const;
    // The application in front is this one.
    bool frontmostIsSelf() const;
    // Reactions to the desktop (public so that the shell and tests can drive them).
    void focusChanged(FocusObserver::Change change);
    // Follows whether a password field has the focus from a read's answer; while one has,
    // the key tap looks at no keys and nothing is suggested.
    void notePasswordFocus(const FieldRead& read);
    // Reads the focused field again to learn whether it is a password field.
    void checkPasswordFocus();
    bool passwordFocused() const { return passwordFocused_; }
    void sessionEvent(SessionEvents::Event event);
    void resumed(bool reloadingModel);
    void displaysChanged();
    void discoverActiveApp();
    void scheduleModelBuilds();
    // What the local key-down monitor does with a key of the application's own windows: true
    // consumes it.
    bool ownKeyDown(const KeyEvent& event);
    // Runs the pipeline's waits that came due (the wake-up timer calls it).
    void fireDue();
    // The observer registrations `start()` made and `stop()` removes, by name.
    const std::vector<std::string>& lifecycleTokens() const { return lifecycleTokens_; }
    bool ownKeysInstalled() const { return ownKeys_.has_value(); }
    // The message of the model-build feed's last failed refresh, if any.
    const std::optional<std::string>& modelBuildsFailure() const { return modelBuildsFailure_; }

    // Settings. Each setter writes the store on every call and notifies only on change.
    bool paused() const { return paused_; }
    void setPaused(bool value);
    bool separatePunctuation() const { return separatePunctuation_; }
    void setSeparatePunctuation(bool value);
    const std::optional<SuggestionColor>& suggestionColor() const { return suggestionColor_; }
    void setSuggestionColor(std::optional<SuggestionColor> value);
    double suggestionOpacity() const { return suggestionOpacity_; }
    void setSuggestionOpacity(double value);
    int appearance() const { return appearance_; }
    void setAppearance(int value);
    bool hideDockIcon() const { return hideDockIcon_; }
    void setHideDockIcon(bool value);
    bool tabHint() const { return tabHint_; }
    void setTabHint(bool value);
    double tabHintDelay() const;   // read from the store on every use
    bool holdsDisplay() const;     // read from the store on every use
    SuggestionPhrase phrase() const { return phrase_; }
    void setPhrase(SuggestionPhrase value);
    SuggestionContext contextSize() const { return contextSize_; }
    void setContextSize(SuggestionContext value);
    const std::vector<std::string>& customTones() const { return customTones_; }
    void setCustomTones(std::vector<std::string> value);
    const std::string& tone() const { return tone_; }
    void setTone(std::string value);
    bool emojiEnabled() const { return emojiEnabled_; }
    void setEmojiEnabled(bool value);
    const std::string& emojiTrigger() const { return emojiTrigger_; }
    void setEmojiTrigger(std::string value);
    const std::string& emojiSkin() const { return emojiSkin_; }
    void setEmojiSkin(std::string value);
    const std::string& templatePrefix() const { return templatePrefix_; }
    void setTemplatePrefix(std::string value);
    bool useClipboardContext() const { return useClipboardContext_; }
    void setUseClipboardContext(bool value);
    bool useNearbyText() const { return useNearbyText_; }
    void setUseNearbyText(bool value);
    bool systemTypingDisabled() const { return systemTypingDisabled_; }
    bool systemSpellingDisabled() const { return systemSpellingDisabled_; }
    const std::optional<SystemTyping::Prior>& systemTypingPrior() const { return systemTypingPrior_; }
    const std::optional<SystemSpelling::Prior>& systemSpellingPrior() const { return systemSpellingPrior_; }
    bool loginEnabled() const { return loginEnabled_; }
    void setSystemTypingDisabled(bool on);
    void setSystemSpellingDisabled(bool on);
    void setLogin(bool on);
    bool globeSeen() const { return globeSeen_; }
    void setGlobeSeen(bool value);

    std::string tabHintDetail() const;
    QString tabHintDetailText() const { return QString::fromStdString(tabHintDetail()); }
    void applySuggestionLook();
    void applyAppearance();
    void refreshActivity();
    void takeTabHintAway();

    // Recorded keys.
    const AcceptKey& wordAccept() const { return wordAccept_; }
    void setWordAccept(AcceptKey value);
    const AcceptKey& allAccept() const { return allAccept_; }
    void setAllAccept(AcceptKey value);
    const KeyShortcut& selectionShortcut() const { return selectionShortcut_; }
    void setSelectionShortcut(KeyShortcut value);
    const ShowKey& showKey() const { return showKey_; }
    void setShowKey(ShowKey value);
    ShowDelay showDelay() const { return showDelay_; }
    void setShowDelay(ShowDelay value);
    AcceptKey pendingReplay;
    std::optional<ShortcutCapture> recordingShortcut() const { return recordingShortcut_; }
    const ShowKeyCapture& showCapture() const { return showCapture_; }
    FnUsage fnUsage() const { return fnUsage_; }
    HoldWatcher& holdWatcher() { return *holdWatcher_; }

    std::optional<bool> acceptsAll(int64_t keyCode, uint64_t flags) const;
    bool takeAcceptKey(const AcceptKey& key, bool all);
    bool takenByAnotherKey(const KeyShortcut& shortcut) const;
    void recordShortcut(ShortcutCapture which);
    void stopRecordingShortcut();
    void applyKeyHelp();
    void refreshFnUsage();

    // Suggestion working state, reset by `invalidate`.
    bool manualSuggestionPending = false;
    PipelineTaskHandle confirmTask;
    bool throughActive = false;          // typing through a suggestion
    PipelineTaskHandle speculationTask;
    bool speculationActive = false;
    std::optional<int> keptTrace;
    SuggestionSession session;
    PipelineTaskHandle generation, deadlineTask, continuationTask, topUpTask, slashTask;
    PipelineTaskHandle warmTask, nearbyTask;  // left running by `invalidate`
    bool topUpOpen = false;
    std::atomic<uint64_t> caretLoads{0};
    bool caretLoadingOpen = false;
    int expansionReplaceUTF16 = 0;
    bool pendingSnippet = false;
    bool pendingOffer = false;
    bool pendingLine = false;
    bool tabWaiting = false;             // an accept key was held back while a field read ran
    bool heldLine = false;
    bool acceptanceInFlight = false;
    std::vector<QueuedAcceptance> queuedAcceptances;
    bool externalField = false;
    bool practiceView = false;
    std::optional<std::string> practiceText;
    std::optional<std::pair<int, int>> practiceSelection;
    bool nearbyCached = false;
    bool latencyOpen = false;            // the latency recorder exists

    const std::string& visibleSuggestion() const { return visibleSuggestion_; }
    void setVisibleSuggestion(std::string value);
    QString visibleSuggestionText() const { return QString::fromStdString(visibleSuggestion_); }

    // Drops the shown suggestion and everything on its way to becoming one.
    void invalidate(bool keepSlashMenu);

    // Counters shown by the settings; `counting` is the pipeline's working copy.
    const SuggestionStats& stats() const { return stats_; }
    void setStats(SuggestionStats value);
    SuggestionStats counting;
    void publishCounting();

    // Routes and transient state.
    MainTab tab() const { return tab_; }
    void setTab(MainTab value);
    std::optional<SettingsSection> settingsSection;
    std::optional<AddOnsSection> addOnsSection;
    TemplatesRoute templatesRoute;
    bool onboardingComplete() const { return onboardingComplete_; }
    void setOnboardingComplete(bool value);
    int onboardingStep() const { return onboardingStep_; }
    void setOnboardingStep(int value);
    std::optional<LibraryLink> libraryLink;
    std::optional<std::string> libraryLinkFrom;
    std::optional<std::string> tryingShortcut;
    std::function<void()> onMenuBarChange;
    const std::string& practiceDraft() const { return practiceDraft_; }
    void setPracticeDraft(std::string value);
    const std::vector<std::pair<std::string, std::string>>& writingObserved() const { return writingObserved_; }
    bool isApplyingPracticeAcceptance = false;
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<std::string> value);
    std::optional<InstallNotice> installNotice;
    std::set<std::string> installing;
    std::set<std::string> learningPacks;
    std::string activeApp = "Detecting active app";
    QString activeAppText() const { return QString::fromStdString(activeApp); }
    // Whether a Backspace in another application is taken to put back a typo fix; the typo
    // fixer's answer unless replaced.
    std::function<bool()> takeBackspace;
    // Restarts the active local model when the pipeline asks (after wake, a session's return
    // or an unlock, at most once in 20 s); the inference center's reload by default.
    std::function<void()> reloadModel;

    // Update state, mirrored from the updater.
    AppUpdater* updater() const { return updater_.get(); }
    void setUpdater(std::shared_ptr<AppUpdater> updater);
    std::optional<double> lastUpdateCheck;
    bool automaticUpdates() const { return automaticUpdates_; }
    void setAutomaticUpdates(bool value);
    bool installsUpdatesAutomatically() const { return installsUpdatesAutomatically_; }
    void setInstallsUpdatesAutomatically(bool value);
    std::optional<std::string> updateWaiting;
    bool updateDownloaded = false;
    void updateCheckFinished();
    void updateFound(const std::string& version);
    void updateReady(const std::string& version);

    void finishOnboarding();
    bool openLinkedPage();
    void tryCommand(const std::string& command);
    void show(const Destination& destination);

signals:
    void pausedChanged();
    void separatePunctuationChanged();
    void suggestionColorChanged();
    void suggestionOpacityChanged();
    void appearanceChanged();
    void hideDockIconChanged();
    void tabHintChanged();
    void phraseChanged();
    void contextSizeChanged();
    void customTonesChanged();
    void toneChanged();
    void emojiEnabledChanged();
    void emojiTriggerChanged();
    void emojiSkinChanged();
    void templatePrefixChanged();
    void useClipboardContextChanged();
    void useNearbyTextChanged();
    void globeSeenChanged();
    void keysChanged();  // an accept key, the selection shortcut, the show key or its delay
    void recordingChanged();
    void fnUsageChanged();
    void visibleSuggestionChanged();
    void sessionChanged();
    void statsChanged();
    void tabChanged();
    void routeChanged();
    void onboardingCompleteChanged();
    void onboardingStepChanged();
    void practiceDraftChanged();
    void writingLanguageChanged();
    void errorMessageChanged();
    void updateStateChanged();
    void systemSwitchesChanged();
    void readinessChanged();
    void activeAppChanged();

private:
    // The element a focus event names is the one the latest field read already found focused.
    bool focusAlreadyRead() const;
    void buildServices(AppModelOptions& options);
    void wireServiceCallbacks();
    void fillPipelineServices(SuggestionPipeline::Services& s, const AppModelSeams& seams);
    // The records of other applications, the typing rhythm, the key cap, nearby text and the
    // warm-up of the built-in model.
    void fillFieldServices(SuggestionPipeline::Services& s);
    void wireAppRecords();
    // Sends a prompt to the built-in model server on a thread of its own; a newer one stops it.
    void warmBuiltIn(const TextContext& text);
    void setTapHooks();
    // The keys the tap grabs now: accept keys while a suggestion takes them, Escape while one
    // shows, Backspace while a typo fix can be taken back, and the hold-to-show chord.
    KeyClaims keyClaims() const;
    // Hands the claims to the tap once the current main-queue work is over.
    void refreshClaimsSoon();
    void armWake(std::optional<double> seconds);
    SuggestionOverlay& ensureOverlay();
    void readSettings();
    void writeJSON(const std::string& key, const std::optional<std::string>& encoded);
    bool handleRecordingEvent(ShortcutCapture which, const KeyEvent& event);
    void beep();
    template <class F, class... A> void call(const std::function<F>& f, A&&... a) const {
        if (f) f(std::forward<A>(a)...);
    }

    std::shared_ptr<Preferences> preferences_;
    AppModelServices services_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Clock> continuous_;
    std::shared_ptr<MainQueue> mainQueue_;
    bool runningUnderTests_ = false;

    // Services, in the order they are built (destroyed in reverse).
    std::filesystem::path storageRoot_;
    std::shared_ptr<ModelBuildFeed> modelBuilds_;
    std::shared_ptr<ExtensionServices> extensions_;
    std::shared_ptr<InferenceCenter> inference_;
    std::shared_ptr<AppRecords> apps_;

    std::shared_ptr<TemplateStore> templates_;
    std::shared_ptr<AccessibilityReader> reader_;
    std::shared_ptr<FocusObserver::Source> focusSource_;
    std::unique_ptr<KeyboardTap> keyboard_;
    std::unique_ptr<FocusObserver> focus_;
    std::unique_ptr<Permissions> permissions_;
    std::shared_ptr<SessionEvents> sessionEvents_;
    std::unique_ptr<SuggestionOverlay> overlay_;
    std::unique_ptr<TypingSession> typingSession_;
    std::unique_ptr<TypingSession> lastSession_;
    std::shared_ptr<TypoFixes> typos_;
    std::unique_ptr<TypoChecks> typoChecks_;
    std::shared_ptr<TakeBackTyping> takeBack_;
    SuggestionPipeline::Services pipelineServices_;
    std::unique_ptr<SuggestionPipeline> pipeline_;
    std::shared_ptr<LatencyRecorder> latency_;
    std::function<std::optional<pid_t>()> frontPID_;
    QTimer wakeTimer_;
    QTimer passwordTimer_;  // re-checks while a password field has the focus
    bool passwordFocused_ = false;
    QTimer modelBuildsTimer_;
    bool started_ = false;
    bool stopped_ = false;
    std::vector<std::string> lifecycleTokens_;
    std::optional<int> ownKeys_;
    std::vector<QMetaObject::Connection> displayConnections_;
    std::optional<std::string> modelBuildsFailure_;
    // Model-build refreshes, each with a flag it sets when done (finished ones are dropped before
    // the next starts); joined first when the model goes.
    struct FeedWork {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    std::vector<FeedWork> feedWork_;
    struct Warming {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Warming> warming_;  // prompts sent ahead to the built-in model; joined first

    bool paused_ = false;
    bool separatePunctuation_ = true;
    std::optional<SuggestionColor> suggestionColor_;
    double suggestionOpacity_ = 1.0;
    int appearance_ = 0;
    bool hideDockIcon_ = true;
    bool tabHint_ = true;
    SuggestionPhrase phrase_ = SuggestionPhrase::four;
    SuggestionContext contextSize_ = SuggestionContext::page;
    std::vector<std::string> customTones_;
    std::string tone_ = "Friendly";
    bool emojiEnabled_ = true;
    std::string emojiTrigger_ = "::";
    std::string emojiSkin_ = "\xF0\x9F\x91\x8D";
    std::string templatePrefix_ = ";";
    bool useClipboardContext_ = false;
    bool useNearbyText_ = false;
    bool systemTypingDisabled_ = false;
    std::optional<SystemTyping::Prior> systemTypingPrior_;
    bool systemSpellingDisabled_ = false;
    std::optional<SystemSpelling::Prior> systemSpellingPrior_;
    bool loginEnabled_ = false;
    bool globeSeen_ = false;

    AcceptKey wordAccept_;
    AcceptKey allAccept_;
    KeyShortcut selectionShortcut_;
    ShowKey showKey_ = ShowKey::standard();
    ShowDelay showDelay_ = ShowDelay::half;
    std::optional<ShortcutCapture> recordingShortcut_;
    std::optional<int> shortcutMonitor_;
    ShowKeyCapture showCapture_;
    FnUsage fnUsage_ = FnUsage::unknown;
    std::unique_ptr<HoldWatcher> holdWatcher_;
    TypingRhythm rhythm_;
    struct HintKeys {
        std::string label;
        QFont font;
        std::optional<TabHintKey> key;
    };
    std::optional<HintKeys> hintKeys_;  // the last key cap sized, for its name and font
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::string visibleSuggestion_;
    SuggestionStats stats_;

    MainTab tab_ = MainTab::write;
    bool onboardingComplete_ = false;
    int onboardingStep_ = 0;
    std::string practiceDraft_;
    std::vector<std::pair<std::string, std::string>> writingObserved_;
    std::optional<std::string> errorMessage_;
    std::shared_ptr<AppUpdater> updater_;
    bool automaticUpdates_ = false;
    bool installsUpdatesAutomatically_ = false;
};

// The default accept keys and selection shortcut.
AcceptKey defaultWordAccept();
AcceptKey defaultAllAccept();
KeyShortcut defaultSelectionShortcut();

}  // namespace moxel
