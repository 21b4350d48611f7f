#pragma once
// What an app model is built from: the platform seams and outside dependencies of the services it
// makes, and the stores and clocks it runs on. Only what builds a model includes this.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Accessibility/FocusObserver.h"
#include "Inference/InferenceCenter.h"
#include "Library/ExtensionRegistry.h"
#include "Permissions/Permissions.h"
#include "Typing/TypoFixes.h"

namespace moxel {

class AccessibilityReader;
class Announcer;
class AppDesktop;
class Clock;
class DesktopLeaves;
class FileChooser;
class FileReveal;
class KeyTapBackend;
class KeyboardTap;
class MainQueue;
class ModelBuildFeed;
class Preferences;
class SessionEvents;
class SystemNotifications;
class TeamService;
class WindowCapture;
class WindowMoves;
struct Consent;
struct RoadFeatures;
struct RoadParts;
struct RoadPorts;
struct RoadServices;
struct TypingFeatures;
struct TypingServices;
struct UpdateWorld;
class ContactCards;
class FolderWatch;
class KeyTrust;
class SelectionSource;
class SystemEnding;
class TextRecognition;
class UpdateConditions;

// The platform seams and outside dependencies of the services the model builds. The desktop's
// own objects (required, marked so below) come from the composition root
// (Shell/Composition/DesktopServices.h); tests give fakes or take the same builder's.
struct AppModelSeams {
    std::shared_ptr<KeyTapBackend> keyTapBackend;          // required: the key tap
    std::shared_ptr<KeyTrust> keyTrust;                    // keys can be watched and posted (granted when empty)
    std::shared_ptr<FocusObserver::Source> focusSource;    // required: focus events
    std::function<ElementRef()> lastFocus;                 // the element focus events last named
    std::shared_ptr<SessionEvents> sessionEvents;          // required: sleep, wake, lock
    std::shared_ptr<AccessibilityReader> reader;           // required: the field reader
    std::shared_ptr<ContactCards> contactCards;            // required: the templates' contact cards
    std::shared_ptr<FolderWatch> folderWatch;              // required: the template folder's watch
    // Required: the permission checks around the tap and the focus observer.
    std::function<Permissions::Services(KeyboardTap&, FocusObserver&)> permissions;
    // How this copy was started, for a relaunch (a foreground start when empty).
    std::shared_ptr<Permissions::Launch> launch;
    // Types typo fixes back (buildTyping's own, through the reader's take-back typing, when empty).
    std::shared_ptr<TypoFixes::Writer> typoWriter;
    // The selected text the action menu reads and replaces (the reader's when empty).
    std::shared_ptr<SelectionSource> selection;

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
    // Puts an extension's question to the user and answers whether they allowed it (empty: the
    // store refuses without asking).
    std::function<void(const Consent&, std::function<void(bool)>)> askConsent;
    CloudModelCatalog::Fetch cloudModelsFetch;             // the published list when empty
    std::filesystem::path storageRoot;                     // formed by the model when empty

    // The desktop's notifications for notices on the system channel; without them every notice
    // shows as a card.
    std::shared_ptr<SystemNotifications> notifications;

    // The process of the application in front (the reader's when empty).
    std::function<std::optional<pid_t>()> frontPID;
    // Word of another window activated or the desktop switched, which closes the selection's
    // action menu when its application was left (the platform's when empty).
    std::function<std::unique_ptr<DesktopLeaves>(std::function<void()> changed)> desktopLeaves;
    // Word of a move of the window an open caret menu's field is in (none when empty).
    std::function<std::unique_ptr<WindowMoves>(pid_t pid, std::function<void()> moved)> windowMoves;
    // Required: builds the road's features from the model's state and services, sets the ports
    // they serve and hands back what the model reads of them (Shell/Composition/RoadFeatures.h).
    std::function<RoadFeatures(const RoadServices&)> buildRoad;
    // Required: registers the road's features, and the ones made from the model's services, each
    // at its place (Shell/Composition/RoadComposition.h).
    std::function<void(const RoadParts&)> composeRoad;
    // Required: builds the typing services (the typing rhythm, the take-back typing, typo fixing
    // and its checks) from the model's state and services, before the road's features; the model
    // keeps them (App/AppModelSeamsTyping.h, Shell/Composition/TypingFeatures.h).
    std::function<TypingFeatures(const TypingServices&)> buildTyping;
    // Lets a test stand a fake in for a port after the model made its own (the model's own are
    // in the ports given; a replacement may forward to them).
    std::function<void(RoadPorts&)> adjustPorts;

    // The updater's machine (feed transport, install folder, timers, quit); the desktop's when empty.
    std::shared_ptr<UpdateWorld> updateWorld;
    // Required: what ends this copy without an update (the updater's, unless its world gives one),
    // and whether a newer copy waits for process `pid` to end.
    std::shared_ptr<SystemEnding> systemEnding;
    std::function<bool(int pid)> replacementWaiting;
    // The canvas reader's captures of other applications' windows (none where the display
    // cannot be opened) and, required, the recognition of their text.
    std::shared_ptr<WindowCapture> windows;
    std::shared_ptr<TextRecognition> textRecognition;
    // The network's state that holds model updates back (metered, constrained); none holds them.
    std::shared_ptr<UpdateConditions> networkConditions;
    // Where pages ask the user for a file (every request cancelled when empty), and the live
    // label's announcements for screen readers (kept for the views alone when empty).
    std::shared_ptr<FileChooser> fileChooser;
    std::shared_ptr<Announcer> announcer;
    // Shows a saved file in the user's file manager (only recorded when empty).
    std::shared_ptr<FileReveal> fileReveal;
    // The company's team service; none: this computer belongs to no company.
    std::shared_ptr<TeamService> teamService;
    // Run once at start on a thread of its own, so that the first suggestion in a canvas finds
    // the installed faces listed (the face matcher's candidates when empty).
    std::function<void()> warmFaces;
};

struct AppModelOptions {
    std::shared_ptr<Preferences> preferences;   // Platform::preferences() when empty
    std::shared_ptr<AppDesktop> desktop;        // a StandardDesktop without the desktop's look when empty
    AppModelSeams seams;
    std::shared_ptr<Clock> clock;               // uptime: stops while the machine sleeps
    std::shared_ptr<Clock> continuousClock;     // runs on in sleep
    std::shared_ptr<Clock> wallClock;           // dates (since 1970); the system's real-time clock when empty
    std::shared_ptr<MainQueue> mainQueue;       // the event loop's queue when empty
    bool runningUnderTests = false;
};

}  // namespace moxel
