#pragma once
// The application's one observable model: the user's settings, the recorded keys, the window's
// routes and the working state that the windows and the inline pipeline share.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QStringList>

#include "AppIcon/AppIconPick.h"
#include "AppIcon/TileColour.h"
#include "Accessibility/FocusObserver.h"
#include "AppState/Destination.h"
#include "AppState/MoxelStatus.h"
#include "App/LibraryLink.h"
#include "App/SessionEvents.h"
#include "ExtensionStore/PhraseShelf.h"
#include "Keyboard/KeyboardTap.h"
#include "Keyboard/ShowKeyWords.h"
#include "Keys/AcceptKey.h"
#include "Notices/NoticeCenter.h"
#include "Platform/SystemTextSettings.h"
#include "Routes/MainTab.h"
#include "Templates/Template.h"

class QFont;

namespace moxel {

// What the model names; their own headers declare them.
class AccessibilityReader;
class Announcer;
class AppDesktop;
class AppIconChoice;
class AppMoxelState;
class AppRecords;
class AppSettings;
class AppUpdater;
class BlankFill;
class CaretMenus;
class Clock;
class DirectiveSources;
class ExtensionServices;
class FieldNotes;
class FileChooser;
class FileReveal;
class FixMarkRoad;
class GuessTip;
class HoldWatcher;
class InferenceCenter;
class LatencyRecorder;
class ModelBuildFeed;
class PanelHost;
class PanelInserter;
class PanelWorkspace;
class Permissions;
class PhrasebookCard;
class PracticeEditor;
class Preferences;
class SelectionMenu;
class SuggestionOverlay;
class SuggestionPipeline;
class TeamCounts;
class TemplateStore;
class TimeBackRecorder;
struct TypingRhythm;
class TypoChecks;
class TypoFixes;
class UpdateCycle;
class UpdateHost;
class WritingMoxel;
struct AppModelOptions;
struct AppModelSeams;
struct BuiltInModel;
struct EditEvidence;
struct ExtensionPackage;
struct FieldRead;
struct FieldSnapshot;
struct PromptDirective;
struct Rect;
struct RoadSettings;
struct SelectionAction;
struct SuggestionColor;
struct SuggestionRenderPlan;
struct SuggestionSize;
struct SuggestionStats;
struct TabHintKey;
struct TextContext;
enum class PanelInsertion;
enum class SuggestionContext;
enum class SuggestionPhrase;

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


struct InstallNotice {
    std::string id;
    std::string name;
    bool updated = false;
    std::optional<std::string> hint;
    LibraryLink::Shelf shelf = LibraryLink::Shelf::extensions;
    std::optional<int> picked;
    bool operator==(const InstallNotice&) const = default;
};

// The one-line notice beside the caret of the application's own views and in the menu bar.
struct ActionNotice {
    std::string text;
    bool busy = false;  // work runs: shown with a spinner
    bool operator==(const ActionNotice&) const = default;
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
    Q_PROPERTY(bool loginEnabled READ loginEnabled NOTIFY systemSwitchesChanged)
    Q_PROPERTY(QObject* settings READ settingsObject CONSTANT)
    // Moves on with every change of a setting: what reads a setting by its name binds to it.
    Q_PROPERTY(int settingsRevision READ settingsRevision NOTIFY settingsChanged)
    Q_PROPERTY(QObject* iconChoice READ iconChoiceObject CONSTANT)
    Q_PROPERTY(QObject* guessTip READ guessTipObject CONSTANT)
    Q_PROPERTY(QObject* writingMoxel READ writingMoxelObject CONSTANT)
    Q_PROPERTY(QObject* appMoxel READ appMoxelObject CONSTANT)
    Q_PROPERTY(QObject* permissions READ permissionsObject CONSTANT)
    Q_PROPERTY(QObject* announcer READ announcerObject CONSTANT)
    Q_PROPERTY(QString visibleSuggestion READ visibleSuggestionText NOTIFY visibleSuggestionChanged)
    Q_PROPERTY(QString moxelStatus READ moxelStatusName NOTIFY readinessChanged)
    Q_PROPERTY(QString readiness READ readinessText NOTIFY readinessChanged)
    Q_PROPERTY(bool suggestionsOn READ suggestionsOn NOTIFY readinessChanged)
    Q_PROPERTY(QString activeApp READ activeAppText NOTIFY activeAppChanged)
    Q_PROPERTY(QString actionNotice READ actionNoticeText NOTIFY actionNoticeChanged)
    Q_PROPERTY(QString noticeLine READ noticeLineText NOTIFY menuBarChanged)

public:
    explicit AppModel(AppModelOptions options, QObject* parent = nullptr);

    // The Settings rows as declared with the settings: a row's texts by its name ({title, help,
    // offHelp, identifier, group, section}; empty for a name without a row), the Boolean settings
    // a group draws as switches, and such a setting's value by its name. `setFlag` goes through
    // the model's own property where it has one (with what its setter does), else the setting's
    // setter; false for a name that is no Boolean setting, or a change refused. `fixed` tells
    // whether the managed file forces the setting named (false for a name that is none);
    // `fixedNote` is empty unless it does, then the company's line for a switch's row, by the
    // state the row shows ("Your company has turned this on." while on).
    int settingsRevision() const;
    Q_INVOKABLE QVariantMap settingRow(const QString& name) const;
    Q_INVOKABLE QStringList groupSwitches(int section, const QString& group) const;
    Q_INVOKABLE bool flag(const QString& name) const;
    Q_INVOKABLE bool fixed(const QString& name) const;
    Q_INVOKABLE QString fixedNote(const QString& name, bool shownOn) const;
    // The suggestions switch's line while the company fixes the pause (empty while it does not).
    QString pauseFixedNote() const;
    Q_INVOKABLE bool setFlag(const QString& name, bool on);
    ~AppModel() override;

    bool runningUnderTests() const;
    Preferences& preferences() const;
    AppDesktop& desktop() const;

    // Starts the services: the key tap's owner and handlers, focus, sleep, lock and display
    // events, the key monitor of the application's own windows, the permission checks (which
    // start the tap), the inference center and the model-build feed. Once; main thread.
    void start();
    // Stops the services and removes everything `start()` installed.
    void stop();
    bool started() const;
    // Timing records of the suggestion pipeline; none by default.
    void setLatency(std::shared_ptr<LatencyRecorder> recorder);
    const std::shared_ptr<LatencyRecorder>& latency() const;

    // Readiness.
    static MoxelStatus status(const ReadinessInputs& inputs);
    // The state as one status line; `chosenID` names the downloading model in `catalogue`.
    static std::string statusLine(MoxelStatus status, const std::vector<BuiltInModel>& catalogue,
                                  const std::string& chosenID);
    // The line of a chosen built-in model whose last download failed: the model's name and the
    // failure's short text; `started` when part of the file came (it didn't finish), else it
    // couldn't be downloaded at all.
    static std::string failedLine(const std::string& name, const std::string& problem, bool started);
    MoxelStatus moxelStatus() const;
    // The status line; with no model ready and the chosen built-in model's last download
    // failed, that failure until the user starts another download or picks another source.
    std::string readiness() const;
    bool suggestionsOn() const;
    // The name of the model that writes the suggestions (it answers, or is getting ready), or
    // nothing while none does (none chosen, or the chosen one isn't here yet). Every view that
    // names the model in use, or says where text goes, asks this rather than the source's name.
    std::optional<std::string> modelInUse() const;
    QString readinessText() const { return QString::fromStdString(readiness()); }
    QString moxelStatusName() const;

    // The services the model owns.
    InferenceCenter& inference() const;
    Permissions& permissions() const;
    KeyboardTap& keyboard() const;
    FocusObserver& focus() const;
    SuggestionPipeline& pipeline() const;
    NoticeCenter& notices() const;
    GuessTip& guessTip() const;
    // Where features register: offers before a model request (pipeline().ports().offers), keys
    // (keyboard().handlers()), focus steps (pipeline().ports().focus), writing guidance (here)
    // and notices (notices()).
    DirectiveSources& directives();
    const std::shared_ptr<AccessibilityReader>& reader() const;
    // The grey text's window at other applications' carets, once something was shown.
    SuggestionOverlay* overlay() const;
    const std::filesystem::path& storageRoot() const;
    const std::shared_ptr<ModelBuildFeed>& modelBuilds() const;
    // The installed extensions and phrasebooks, and the online library.
    ExtensionServices& extensions() const;
    TypoFixes& typos() const;
    const TypoChecks& typoChecks() const;
    // The notes of the typo fixes made in the focused field of another application.
    FieldNotes& fieldNotes();
    // The findings the writer let stand in the scratchpad, by their kind and lower-cased words
    // (the kind's name, a NUL, the words): left out of other applications' fields as well.
    void setScratchpadIgnored(std::set<std::string> keys);
    const std::set<std::string>& scratchpadIgnored() const;
    // The mark under a typo fix just made (nothing until the road is built).
    FixMarkRoad* fixMarks() const;
    // What is known of the other applications, and where the user turned the assistant off.
    AppRecords& apps() const;
    // Proof that a field which does not claim to be editable takes typing.
    EditEvidence& editEvidence();

    // Every template the user can expand: loaded off the main thread at start, stopped at stop.
    TemplateStore& templates() const;
    // The fill card: asks for a template's blanks before it is typed.
    BlankFill& blankFill() const;
    // This computer's team-template counts (kept by the template store's team updates).
    TeamCounts& teamCounts() const;

    // ---- The pipeline's helpers of the model
    // How fast the user types in other applications; every typed key is recorded.
    const TypingRhythm& rhythm() const;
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
    // The settings the pipeline reads, as one value.
    RoadSettings roadSettings() const;
    // The writing directive of the enabled phrasebooks and extensions for a text in an
    // application (none while no package gives one).
    std::optional<PromptDirective> promptDirective(const TextContext& text, const std::optional<std::string>& bundleID) const;

    // Seconds of awake time (the uptime clock); the pipeline's key times are on this scale.
    double readClock() const;
    // The application in front is this one.
    bool frontmostIsSelf() const;
    // The process of the application in front, when known.
    std::optional<pid_t> frontPID() const;
    // The keeper of the time the writer saved (none until the road is built).
    TimeBackRecorder* timeBack() const;
    // Reactions to the desktop (public so that the shell and tests can drive them).
    void focusChanged(FocusObserver::Change change);
    // The words an accept key took have landed in the field (focus notices a moment after are
    // theirs).
    void ownKeysLanded();
    // The card at the caret for a phrasebook switched on or off by a typed command, made on first
    // use (by the maker the composition root handed over) and kept for the model's life; false
    // when the caret cannot be placed against. With
    // `settle` it comes up where that tells (PhrasebookCard::Settle).
    bool showPhrasebookCard(const ExtensionPackage& book, bool on, const Rect& caret,
                            std::function<void(std::function<void(std::optional<Rect>)>)> settle = {});
    PhrasebookCard* phrasebookCard() const;
    // Hides the phrasebook card: at once, or only once it has been on screen for a moment.
    void hidePhrasebookCard(bool atOnce);
    // Follows whether a password field has the focus from a read's answer; while one has,
    // the key tap looks at no keys and nothing is suggested.
    void notePasswordFocus(const FieldRead& read);
    // Reads the focused field again to learn whether it is a password field.
    void checkPasswordFocus();
    bool passwordFocused() const;
    void sessionEvent(SessionEvents::Event event);
    void resumed(bool reloadingModel);
    void displaysChanged();
    void discoverActiveApp();
    void scheduleModelBuilds();
    // What the local key-down monitor does with a key of the application's own windows: true
    // consumes it.
    bool ownKeyDown(const KeyEvent& event);
    // An input of the key tap: the services that follow typing hear of it, then the pipeline.
    void keyInput(const KeyboardTap::Input& input, double time);
    // Runs the pipeline's waits that came due (the wake-up timer calls it).
    void fireDue();
    // Arms the wake-up timer for fireDue() in `seconds` (nothing: stops it).
    void armWake(std::optional<double> seconds);
    // The keys the tap grabs now: accept keys while a suggestion takes them, Escape while one
    // shows, Backspace while a typo fix can be taken back, and the hold-to-show chord.
    KeyClaims keyClaims() const;
    // The observer registrations `start()` made and `stop()` removes, by name.
    const std::vector<std::string>& lifecycleTokens() const;
    bool ownKeysInstalled() const;
    // The message of the model-build feed's last failed refresh, if any.
    const std::optional<std::string>& modelBuildsFailure() const;

    // Settings. Each setter writes the store on every call and notifies only on change; one the
    // administrator's file forces changes nothing. A setting without a getter here is read from
    // settings().
    AppSettings& settings() const;
    QObject* settingsObject() const;
    QObject* permissionsObject() const;
    // The file chooser and the announcements of the pages.
    FileChooser& fileChooser() const;
    FileReveal& fileReveal() const;
    Announcer& announcer() const;
    // The clock that runs on while the machine sleeps (debounces wait on it).
    std::shared_ptr<Clock> continuousClock() const;
    QObject* announcerObject() const;
    bool paused() const;
    void setPaused(bool value);
    bool separatePunctuation() const;
    void setSeparatePunctuation(bool value);
    const std::optional<SuggestionColor>& suggestionColor() const;
    void setSuggestionColor(std::optional<SuggestionColor> value);
    double suggestionOpacity() const;
    void setSuggestionOpacity(double value);
    int appearance() const;
    void setAppearance(int value);
    bool hideDockIcon() const;
    void setHideDockIcon(bool value);
    bool tabHint() const;
    void setTabHint(bool value);
    double tabHintDelay() const;
    bool holdsDisplay() const;
    SuggestionPhrase phrase() const;
    void setPhrase(SuggestionPhrase value);
    SuggestionContext contextSize() const;
    void setContextSize(SuggestionContext value);
    // The size every model request is asked for: the phrase and the context chosen.
    SuggestionSize suggestionSize() const;
    const std::vector<std::string>& customTones() const;
    void setCustomTones(std::vector<std::string> value);
    const std::string& tone() const;
    void setTone(std::string value);
    // The standard writing tones followed by the user's own, without repeats.
    static std::vector<std::string> allTones(const std::vector<std::string>& custom);
    bool emojiEnabled() const;
    void setEmojiEnabled(bool value);
    const std::string& emojiTrigger() const;
    void setEmojiTrigger(std::string value);
    const std::string& emojiSkin() const;
    void setEmojiSkin(std::string value);
    const std::string& templatePrefix() const;
    // The name of the company this computer belongs to, as its team service gives it; none
    // without a company or a name.
    std::optional<std::string> organisation() const;
    // The caret menus (slash and emoji) of every field.
    CaretMenus* caretMenus() const;
    // The action menu on selected text in other applications.
    SelectionMenu* selectionMenu() const;
    void setTemplatePrefix(std::string value);
    bool useClipboardContext() const;
    void setUseClipboardContext(bool value);
    bool useNearbyText() const;
    void setUseNearbyText(bool value);
    bool systemTypingDisabled() const;
    bool systemSpellingDisabled() const;
    const std::optional<SystemTyping::Prior>& systemTypingPrior() const;
    const std::optional<SystemSpelling::Prior>& systemSpellingPrior() const;
    bool loginEnabled() const;
    void setSystemTypingDisabled(bool on);
    void setSystemSpellingDisabled(bool on);
    void setLogin(bool on);
    bool globeSeen() const;
    void setGlobeSeen(bool value);

    std::string tabHintDetail() const;
    QString tabHintDetailText() const { return QString::fromStdString(tabHintDetail()); }
    void applySuggestionLook();
    // Tells the windows the appearance to draw in (appearanceApplied).
    void applyAppearance();
    void refreshActivity();
    void takeTabHintAway();

    // Recorded keys.
    const AcceptKey& wordAccept() const;
    void setWordAccept(AcceptKey value);
    const AcceptKey& allAccept() const;
    void setAllAccept(AcceptKey value);
    const KeyShortcut& selectionShortcut() const;
    void setSelectionShortcut(KeyShortcut value);
    const ShowKey& showKey() const;
    void setShowKey(ShowKey value);
    ShowDelay showDelay() const;
    void setShowDelay(ShowDelay value);
    std::optional<ShortcutCapture> recordingShortcut() const;
    const ShowKeyCapture& showCapture() const;
    FnUsage fnUsage() const;
    HoldWatcher& holdWatcher();

    std::optional<bool> acceptsAll(int64_t keyCode, uint64_t flags) const;
    bool takeAcceptKey(const AcceptKey& key, bool all);
    bool takenByAnotherKey(const KeyShortcut& shortcut) const;
    void recordShortcut(ShortcutCapture which);
    void stopRecordingShortcut();
    void applyKeyHelp();
    void refreshFnUsage();

    // The suggestion drawn at the caret now ("" when none), as the pipeline keeps it.
    const std::string& visibleSuggestion() const;
    QString visibleSuggestionText() const { return QString::fromStdString(visibleSuggestion()); }
    // Drops the shown suggestion and everything on its way to becoming one.
    void invalidate(bool keepSlashMenu);

    // Counters shown by the settings: the pipeline's statistics as last published.
    const SuggestionStats& stats() const;

    // The one-line notice beside the caret and in the menu bar; none hides it.
    const std::optional<ActionNotice>& actionNotice() const;
    void setActionNotice(std::optional<ActionNotice> value);
    QString actionNoticeText() const;
    // Shows a failure as the action notice for 8 seconds (unless replaced meanwhile).
    void showActionFailure(const std::string& message);
    // A model starts loading (its line) or has loaded (nothing): while an action runs, the loading
    // line stands in for the action's notice, which comes back when the load ends.
    void showLoading(const std::optional<std::string>& text);
    // Runs a selection action on a text with the action notice showing it; a failure shows as the
    // action notice and the mascot refuses. `done` is called once, on the main thread.
    void runSelectionAction(const SelectionAction& action, std::optional<std::string> argument,
                            std::optional<std::string> note, std::string text, double remaining,
                            std::function<void(std::optional<std::string> text, std::exception_ptr error)> done);
    // The status line of the menu bar: the notice card the notice center holds ("title: message"),
    // else the action notice, else nothing.
    std::string noticeLine() const;
    QString noticeLineText() const { return QString::fromStdString(noticeLine()); }

    // Routes and transient state.
    MainTab tab() const;
    void setTab(MainTab value);
    std::optional<SettingsSection> settingsSection;
    // The Apps section's search text (the finders fill it with an application's name); not saved.
    const std::string& appsSearch() const;
    void setAppsSearch(std::string text);
    std::optional<AddOnsSection> addOnsSection;
    TemplatesRoute templatesRoute;
    // Moves the Templates tab within itself (the tab stays as it is); says routeChanged on a change.
    void setTemplatesRoute(TemplatesRoute route);
    bool onboardingComplete() const;
    void setOnboardingComplete(bool value);
    int onboardingStep() const;
    void setOnboardingStep(int value);
    std::optional<LibraryLink> libraryLink;
    std::optional<std::string> libraryLinkFrom;
    const std::string& practiceDraft() const;
    void setPracticeDraft(std::string value);
    const std::vector<std::pair<std::string, std::string>>& writingObserved() const;
    // The text around an own editor's caret, for the writing language.
    void noteWriting(const std::string& before, const std::string& after);
    // The language the user writes in, as last guessed ("en" until a guess).
    const std::string& writingLanguage() const;
    const std::optional<std::string>& errorMessage() const;
    void setErrorMessage(std::optional<std::string> value);
    std::optional<InstallNotice> installNotice;
    std::set<std::string> installing;
    // Add-ons from the library and from a file. Each ends through `done` (main thread); a
    // failure goes to the error line. A second install of an id under way starts nothing.
    void installFromLibrary(const ExtensionRegistry::Entry& entry, bool announce, std::function<void()> done = {});
    // Asks for an extension or phrasebook file and installs it.
    void installExtension();
    // Puts a phrasebook in use (installing it from the library first when only listed there) or
    // takes it out of use; asking for the present state changes nothing.
    void setUse(const PhraseShelf::Item& item, bool on, bool announce, std::function<void()> done = {});
    std::set<std::string> learningPacks;
    std::string activeApp = "Detecting active app";
    QString activeAppText() const { return QString::fromStdString(activeApp); }
    // The destination the window shows now (the last `show`).
    const Destination& destination() const;

    // The icon the user dressed the program in, and the pick and tile last applied: set
    // `appIconChanged` and call `updateAppIcon` once at start; each change of the choice applies
    // again, and only a change of the shown pick or tile calls `appIconChanged`.
    AppIconChoice& iconChoice() const;
    QObject* iconChoiceObject() const;
    QObject* guessTipObject() const;
    std::optional<AppIconPick> appIcon;
    std::optional<TileColour> appIconTile;
    std::function<void(const AppIconPick&)> appIconChanged;
    // Brings the main window forward, opened again when it was closed (the shell sets it; nothing
    // happens without one).
    std::function<void()> openMainWindow;
    void updateAppIcon();
    // The practice editor's mascot: its editor calls `typed`, its acceptance path `took`.
    WritingMoxel& writingMoxel() const;
    QObject* writingMoxelObject() const;
    // The tray panel's mascot: the mood of the suggestions and the models, the notices' reactions.
    AppMoxelState& appMoxel() const;
    QObject* appMoxelObject() const;

    // Update state, mirrored from the updater.
    AppUpdater* updater() const;
    void setUpdater(std::shared_ptr<AppUpdater> updater);
    std::optional<double> lastUpdateCheck;
    bool automaticUpdates() const;
    void setAutomaticUpdates(bool value);
    bool installsUpdatesAutomatically() const;
    void setInstallsUpdatesAutomatically(bool value);
    std::optional<std::string> updateWaiting;
    bool updateDownloaded = false;
    void updateCheckFinished();
    void updateFound(const std::string& version);
    void updateReady(const std::string& version);
    // What a notice's action button does (the notice center's onAction).
    void performNoticeAction(NoticeCenter::Action action);

    // The status panel: where a template chosen there goes (the application in front when it
    // opened), and a new template its finder proposes.
    PanelInserter& panel() const;
    void setPanelWorkspace(std::shared_ptr<PanelWorkspace> workspace);
    std::shared_ptr<PanelWorkspace> panelWorkspace();
    void panelOpening();
    void insertFromPanel(const std::string& trigger, std::function<void(PanelInsertion)> done = nullptr);
    void openNewTemplate(const std::string& trigger);
    std::optional<Template> templateProposal;

    // Runs the command typed before the caret of one of the program's own editors (the
    // scratchpad); true when the key that asked for it was used.
    bool expandSlashCommand(const std::shared_ptr<PracticeEditor>& editor);

    // The updater: checks, reminders, the update window and the install on quit.
    UpdateCycle& updates() const;

    void finishOnboarding();
    bool openLinkedPage();
    void tryCommand(const std::string& command);
    void show(const Destination& destination);

signals:
    // The icon was applied again (after `appIconChanged`).
    void settingsChanged();
    void appIconApplied();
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
    void statsChanged();
    void tabChanged();
    void routeChanged();
    void onboardingCompleteChanged();
    void onboardingStepChanged();
    void practiceDraftChanged();
    void writingLanguageChanged();
    void errorMessageChanged();
    void extensionsChanged();  // the extension store: packages, phrasebooks, turned-off set, origins
    void libraryChanged();     // the library catalogue's shelves and read packages
    void installingChanged();
    void updateStateChanged();
    void systemSwitchesChanged();
    void readinessChanged();
    void activeAppChanged();
    void actionNoticeChanged();
    // The menu-bar icon and its status line must be drawn again.
    void menuBarChanged();
    // The windows draw in this appearance: 0 the system's, 1 light, 2 dark.
    void appearanceApplied(int appearance);
    // The extension page of this package is wanted.
    void extensionPageWanted(const QString& id);
    void appsSearchChanged();
    // The scratchpad should take the keyboard (a command or template is being tried).
    void scratchpadWanted();
    // The show key went down (true) or up while one of the program's own windows is in front.
    void ownLightsHeld(bool held);
    // Show the update the updater found (the notice's button).
    void updateWanted();
    // The desktop's keyboard settings (the Globe key hint's button).
    void keyboardSettingsWanted();

private:
    // The element a focus event names is the one the latest field read already found focused.
    bool focusAlreadyRead() const;
    // A focus notice of the suggestion's application while the words of an accept are on their
    // way into its field (or have just landed); the host is asked what it named, and only a real
    // move goes on to `focusTaken`.
    bool focusUnderOwnKeys() const;
    void judgeFocusUnderOwnKeys();
    // What a focus change drops and schedules.
    void focusTaken(FocusObserver::Change change);
    void buildServices(AppModelOptions& options);
    void buildPipeline(const AppModelSeams& seams);
    void wireServiceCallbacks();
    void wireAppRecords();
    void buildPanel();
    // Hands what the model made to the composition root, which registers the road's features.
    void wireRoad();
    // The desktop's typing and spelling aids switched off again when the user had them off.
    void restoreSystemSwitches();
    // Hands the claims to the tap once the current main-queue work is over.
    void refreshClaimsSoon();
    // Emits the app model's change signal of a setting: an AppSettings::Id, passed as its number
    // so that this header needs no settings' table.
    void relaySetting(int id);
    bool handleRecordingEvent(ShortcutCapture which, const KeyEvent& event);
    bool live() const;

    // The model's services, timers and working state (App/AppModelPrivate.h, read only by the
    // model's own sources), built in their order and destroyed in reverse with the model.
    struct Private;
    std::unique_ptr<Private> d_;
};

// The model as the updater and the status panel see it.
std::shared_ptr<UpdateHost> updateHostOf(AppModel& model);
std::shared_ptr<PanelHost> panelHostOf(AppModel& model);

}  // namespace moxel
