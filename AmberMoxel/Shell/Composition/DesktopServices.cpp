#include "Shell/Composition/DesktopServices.h"

#include "Accessibility/DesktopFocus.h"
#include "App/AppMainQueue.h"
#include "App/AppModelOptions.h"
#include "App/Ports/DesktopLook.h"
#include "Shell/Composition/RoadComposition.h"
#include "App/Ports/StandardDesktop.h"
#include "App/SessionEvents.h"
#include "Extensions/NetworkFetch.h"
#include "Inference/ModelUpdates.h"
#include "Keyboard/KeyTapBackend.h"
#include "Keyboard/KeyboardTap.h"
#include "Dialogs/Announcer.h"
#include "Dialogs/QuickFileChooser.h"
#include "Linux/FileManagerReveal.h"
#include "Linux/CurlPinnedTransport.h"
#include "Overlay/InputShape.h"
#include "Overlay/SuggestionPanel.h"
#include "Platform/Platform.h"
#include "Screen/TextRecognition.h"
#include "Shell/Composition/DesktopPermissions.h"
#include "Shell/Composition/TypingFeatures.h"
#include "Screen/WindowCapture.h"
#include "CaretMenu/WindowMoves.h"
#include "SelectionMenu/DesktopLeaves.h"
#include "TemplateStore/CardFill.h"
#include "TemplateStore/FolderWatch.h"
#include "Updater/SystemEnding.h"

namespace moxel {

namespace {

// Keys can be watched and posted where the display has the input and test extensions; a new
// process would find the same display.
class DesktopKeyTrust final : public KeyTrust {
public:
    bool processTrusted() override { return keyTapAvailable(); }
    bool freshProcessTrusted() override { return keyTapAvailable(); }
};

}  // namespace

void installDesktopServices() {
    if (!KeyboardTap::replayer()) KeyboardTap::setReplayer(makeKeyReplayer());
    if (!NetworkFetch::transport()) NetworkFetch::setTransport(std::make_shared<CurlPinnedTransport>());
    if (!SuggestionPanel::inputShape()) SuggestionPanel::setInputShape(makeInputShape());
}

std::function<std::unique_ptr<DesktopLookPreference>()> desktopLook() {
    return [] { return makeDesktopLook(); };
}

void addDesktopServices(AppModelOptions& options) {
    installDesktopServices();
    if (!options.preferences) options.preferences = Platform::preferences();
    if (!options.mainQueue) options.mainQueue = std::make_shared<AppMainQueue>();
    if (!options.desktop) options.desktop = std::make_shared<StandardDesktop>(desktopLook());

    AppModelSeams& seams = options.seams;
    addRoadComposition(seams);
    addTypingComposition(seams);
    if (!seams.keyTapBackend) {
        seams.keyTapBackend = makeKeyTapBackend(options.mainQueue);
        if (!seams.keyTrust) seams.keyTrust = std::make_shared<DesktopKeyTrust>();
    }
    // Field access and focus share one source of AT-SPI events.
    std::shared_ptr<FocusObserver::Source> events;
    if (!seams.focusSource) seams.focusSource = events = makeDesktopFocusEvents();
    if (!seams.reader) seams.reader = makeDesktopReader(options.mainQueue, events);
    if (!seams.lastFocus)
        seams.lastFocus = [source = std::weak_ptr<FocusObserver::Source>(seams.focusSource)] {
            return lastDesktopFocus(source.lock());
        };
    if (!seams.sessionEvents) seams.sessionEvents = makeSessionEvents();
    if (!seams.contactCards) seams.contactCards = makeContactCards(options.preferences);
    if (!seams.folderWatch) seams.folderWatch = makeFolderWatch();
    if (!seams.fileChooser) seams.fileChooser = std::make_shared<QuickFileChooser>();
    if (!seams.announcer) seams.announcer = std::make_shared<Announcer>();
    if (!seams.fileReveal) seams.fileReveal = std::make_shared<FileManagerReveal>();
    if (!seams.windows) seams.windows = makeX11WindowCapture();
    if (!seams.textRecognition) seams.textRecognition = makeTesseractTextRecognition();
    if (!seams.networkConditions && !options.runningUnderTests) seams.networkConditions = makeNetworkConditions();
    if (!seams.systemEnding) seams.systemEnding = makeSystemEnding();
    if (!seams.desktopLeaves)
        seams.desktopLeaves = [](std::function<void()> changed) { return DesktopLeaves::watch(std::move(changed)); };
    if (!seams.windowMoves)
        seams.windowMoves = [](pid_t pid, std::function<void()> moved) { return WindowMoves::watch(pid, std::move(moved)); };
    if (!seams.replacementWaiting) seams.replacementWaiting = [](int pid) { return replacementWaiting(pid); };
    if (!seams.permissions)
        seams.permissions = [preferences = options.preferences, queue = options.mainQueue](KeyboardTap& tap,
                                                                                           FocusObserver& focus) {
            return desktopPermissionServices(preferences, tap, focus, queue, "app.ambermoxel");
        };
}

}  // namespace moxel
