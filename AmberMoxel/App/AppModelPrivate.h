#pragma once
// The app model's services, timers and working state, which its header only names: for the
// model's own sources.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include <QFont>

#include "Accessibility/TextFieldAccess.h"
#include "App/AppModel.h"
#include "Design/TabHintKey.h"
#include "SelectionMenu/DesktopLeaves.h"

class QTimer;

namespace moxel {

class CanvasReader;
class CommandSelection;
class ExtensionOffers;
class FillRoad;
class FrontApplication;
class InferenceModelPort;
class KeyClaimsRefresh;
class MainQueue;
class NoticeShell;
class OverlayDisplay;
class PasswordFocus;
class TakeBackTyping;
class TemplateOfferSource;
struct RoadParts;
struct RoadPorts;
namespace WritingLanguage {
struct Guess;
}

struct AppModel::Private {
    // A model-build refresh: the flag it sets when done, and its thread.
    struct FeedWork {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    // A key cap sized for a key name in a font.
    struct HintKeys {
        std::string label;
        QFont font;
        std::optional<TabHintKey> key;
    };

    // What the model was given; the services are built afterwards by the model (buildServices).
    Private(AppModel& model, AppModelOptions& options);
    ~Private();

    int settingsRevision_ = 0;
    std::shared_ptr<Preferences> preferences_;
    std::unique_ptr<AppIconChoice> iconChoice_;
    std::unique_ptr<WritingMoxel> writingMoxel_;
    std::unique_ptr<AppMoxelState> appMoxel_;
    std::shared_ptr<AppDesktop> desktop_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Clock> continuous_;
    std::shared_ptr<MainQueue> mainQueue_;
    bool runningUnderTests_ = false;

    // Services, in the order they are built (destroyed in reverse).
    std::unique_ptr<NoticeCenter> notices_;
    std::unique_ptr<DirectiveSources> directives_;
    std::shared_ptr<NoticeShell> noticeShell_;
    std::unique_ptr<GuessTip> guessTip_;
    std::filesystem::path storageRoot_;
    std::shared_ptr<ModelBuildFeed> modelBuilds_;
    std::shared_ptr<ExtensionServices> extensions_;
    std::shared_ptr<ExtensionOffers> lineCommands_;  // the runner of line commands in own editors
    std::shared_ptr<TemplateOfferSource> templateOffers_;  // the templates offered while typing
    std::function<void(const RoadParts&)> composeRoad_;   // the composition root's wiring
    std::shared_ptr<InferenceCenter> inference_;
    std::shared_ptr<AppRecords> apps_;
    std::string appsSearch_;

    std::shared_ptr<TemplateStore> templates_;
    std::shared_ptr<TeamService> teamService_;
    std::shared_ptr<FileChooser> fileChooser_;
    std::shared_ptr<FileReveal> fileReveal_;
    std::shared_ptr<Announcer> announcer_;
    std::shared_ptr<TeamCounts> teamCounts_;
    std::shared_ptr<AccessibilityReader> reader_;
    std::unique_ptr<PanelInserter> panel_;
    std::shared_ptr<PanelWorkspace> panelWorkspace_;
    std::shared_ptr<FocusObserver::Source> focusSource_;
    std::function<ElementRef()> lastFocus_;
    std::unique_ptr<KeyboardTap> keyboard_;
    std::unique_ptr<FocusObserver> focus_;
    std::unique_ptr<Permissions> permissions_;
    std::shared_ptr<SessionEvents> sessionEvents_;
    std::shared_ptr<TypoFixes> typos_;
    std::unique_ptr<TypoChecks> typoChecks_;
    std::unique_ptr<FieldNotes> fieldNotes_;
    std::set<std::string> scratchpadIgnored_;  // for the session only
    std::shared_ptr<FixMarkRoad> fixMarks_;
    std::shared_ptr<TakeBackTyping> takeBack_;
    std::function<std::optional<pid_t>()> frontPID_;
    // Window activations the window manager tells, for the applications the accessibility bus
    // hears nothing of (made at start, gone at stop).
    std::function<std::unique_ptr<DesktopLeaves>(std::function<void()> changed)> desktopLeaves_;
    std::unique_ptr<DesktopLeaves> frontWindows_;
    std::shared_ptr<FrontApplication> front_;
    std::shared_ptr<KeyClaimsRefresh> claims_;
    std::unique_ptr<EditEvidence> editEvidence_;
    // The ports the pipeline runs on (kept to rebuild it with a new latency recorder).
    std::unique_ptr<RoadPorts> ports_;
    std::shared_ptr<OverlayDisplay> display_;
    std::shared_ptr<InferenceModelPort> model_;
    std::unique_ptr<SuggestionPipeline> pipeline_;
    std::shared_ptr<LatencyRecorder> latency_;

    // Fields of applications that draw their own text, read from the screen.
    std::shared_ptr<CanvasReader> canvas_;
    std::shared_ptr<BlankFill> blankFill_;
    std::shared_ptr<FillRoad> fillRoad_;
    std::shared_ptr<CaretMenus> caretMenus_;  // the slash and emoji menus at the caret
    std::shared_ptr<CommandSelection> selectionRuns_;  // runs the actions on selected text
    std::shared_ptr<SelectionMenu> selectionMenu_;
    std::unique_ptr<PhrasebookCard> phrasebookCard_;
    std::function<std::unique_ptr<PhrasebookCard>()> phrasebookCardMaker_;  // the composition root's
    std::unique_ptr<QTimer> wakeTimer_;
    std::unique_ptr<QTimer> passwordTimer_;  // re-checks while a password field has the focus
    // Whether a password field has the focus, and a key that went unseen meanwhile (shared with
    // the key tap's owner and the canvas fields).
    std::shared_ptr<PasswordFocus> passwordFocus_;
    std::unique_ptr<QTimer> modelBuildsTimer_;
    bool started_ = false;
    bool stopped_ = false;
    std::vector<std::string> lifecycleTokens_;
    std::optional<int> ownKeys_;
    // When an accept key was last pressed or its words last landed (uptime seconds).
    std::optional<double> ownKeysAt_;
    std::vector<QMetaObject::Connection> displayConnections_;
    std::optional<std::string> modelBuildsFailure_;
    // Model-build refreshes, each with a flag it sets when done (finished ones are dropped before
    // the next starts); joined first when the model goes (App/AppModelPrivate.h).
    std::vector<FeedWork> feedWork_;
    // The installed faces listed off the main thread at start; joined at stop.
    std::function<void()> warmFaces_;
    std::jthread facesWarm_;

    // The user's settings (AppSettings: declared in Settings/SettingsTable.h).
    std::unique_ptr<AppSettings> settings_;
    bool loginEnabled_ = false;

    std::optional<ShortcutCapture> recordingShortcut_;
    std::optional<int> shortcutMonitor_;
    // The inference center's downloads as readiness hears them; 0 when not observed.
    size_t downloadsObserver_ = 0;
    ShowKeyCapture showCapture_;
    FnUsage fnUsage_ = FnUsage::unknown;
    std::unique_ptr<HoldWatcher> holdWatcher_;
    std::shared_ptr<TypingRhythm> rhythm_;
    std::unique_ptr<HintKeys> hintKeys_;  // the last key cap sized, for its name and font
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::optional<ActionNotice> actionNotice_;
    // The running action's notice while a model's loading line stands in for it.
    std::optional<ActionNotice> noticeBeforeLoading_;
    Destination destination_;
    std::string practiceDraft_;
    std::vector<std::pair<std::string, std::string>> writingObserved_;
    std::unique_ptr<WritingLanguage::Guess> writingLanguage_;
    std::optional<std::string> errorMessage_;
    std::shared_ptr<AppUpdater> updater_;
    bool automaticUpdates_ = false;
    bool installsUpdatesAutomatically_ = false;

    std::shared_ptr<UpdateCycle> updates_;
};

}  // namespace moxel
