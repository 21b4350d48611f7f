#pragma once
// The desktop side of the accessibility reader on X11 and AT-SPI: the application in front
// (the owner of the X input focus, else the application of the last focus event), applications'
// windows, the mouse pointer, and focus notifications.
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FocusObserver.h"
#include "Accessibility/FocusRepeats.h"
#include "Linux/AtspiFieldAccess.h"

struct _AtspiAccessible;

namespace moxel {

// AT-SPI focus, window activation and window geometry events of every application.
class AtspiFocusEvents final : public FocusObserver::Source, public std::enable_shared_from_this<AtspiFocusEvents> {
public:
    // Listens from the start; when the thread does not take that up within `listenLimit`, it
    // listens once the thread is free.
    explicit AtspiFocusEvents(std::shared_ptr<AtspiThread> thread = AtspiThread::shared(),
                              std::chrono::milliseconds listenLimit = std::chrono::seconds(5));
    ~AtspiFocusEvents() override;

    void subscribe(std::function<void(FocusObserver::Event)> deliver) override;
    void unsubscribe() override;
    std::optional<pid_t> frontPID() override;

    // The process of the last object that gained focus or whose window was activated.
    std::optional<pid_t> lastFocusedPID() const;

    // The element of `pid` that last gained focus, if any.
    ElementRef lastFocusedElement(pid_t pid) const;
    // The objects above a recently focused object of `pid` (see ReaderPlatform::focusedAncestry).
    std::optional<ReaderPlatform::FocusedAncestry> focusedAncestry(pid_t pid, const std::string& identity) const;

    // Called on the AT-SPI thread.
    ElementRef wrapSource(void* source);
    void received(const FocusObserver::Event& event, ElementRef element = nullptr);
    // Whether the event only brings focus back to where it was (see FocusRepeats); a window
    // that stopped being active is told with `deactivated`. A new subscriber hears the next
    // event whatever it repeats.
    bool repeats(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity);
    void deactivated(pid_t pid, const std::string& identity);
    // An event to tell subscribers about, unless it is part of a window's round trip through
    // deactivation (see FocusChurn) or only repeats the focus (see FocusRepeats).
    // `container`: a focus event that names a document or window rather than a field (see
    // FocusPassage).
    void route(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity, ElementRef element,
               bool container = false);
    bool boundsChanged(const std::string& identity, int x, int y, int width, int height);

    // Caret notices (see ReaderPlatform::fieldChanges): `movedCaret` is called on the AT-SPI
    // thread for each one, by the identity of the object it is about.
    void movedCaret(const std::string& identity);
    uint64_t changeCount() const { return changes_.load(); }
    std::function<void()> awaitChange(const std::string& identity, uint64_t since, std::function<void()> changed);

    // One event as it came from the bus. Events are handled in the order they came, one at a
    // time: a focused object is asked back whether it is real (calls during which the bus can
    // deliver further events).
    struct Incoming {
        bool deactivation = false;  // a window stopped being active (`kind` unused)
        FocusObserver::Event::Kind kind = FocusObserver::Event::Kind::focused;
        pid_t pid = 0;
        std::string identity;
        ElementRef element;
        bool container = false;
        void* source = nullptr;  // AtspiAccessible* of a focus event, a reference held
    };
    void arrived(Incoming incoming);
    // Why a focused object is no field for the focus to move to (transient or hidden: no extent
    // on screen, inside a container that is not showing, outside the application's active
    // window), or nothing when it is one. An object with text is not judged by its extent (a
    // field may be laid out after its focus event). What cannot be told in time counts as real.
    static std::optional<std::string> unreal(void* source);

private:
    // The identity of an object's parent ("" when not told).
    static std::string parentIdentity(_AtspiAccessible* object);
    // Whether a focused object is the field focused before made anew in its place: under the
    // same parent, the object before gone, the new one with text.
    bool remakes(pid_t pid, _AtspiAccessible* object, const std::string& parent);
    void noteAncestry(pid_t pid, const std::string& identity, _AtspiAccessible* object, const std::string& parent);
    // Notes where the windows of a focused object's application lie, those whose place is not
    // known yet.
    void placeWindows(_AtspiAccessible* object);
    void listen();
    void pass(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity, ElementRef element,
              bool container);
    void tell(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity, ElementRef element);
    void release();
    void settled();
    void passageSettled();

    struct Held {
        FocusObserver::Event::Kind kind;
        pid_t pid;
        std::string identity;
        ElementRef element;
        bool container = false;
    };

    std::shared_ptr<AtspiThread> thread_;
    mutable std::mutex mutex_;
    std::function<void(FocusObserver::Event)> deliver_;
    void* listener_ = nullptr;  // AtspiEventListener*, touched on the AT-SPI thread
    // Until the destructor: a late start of listening checks it on the AT-SPI thread.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::atomic<pid_t> lastPID_{0};
    pid_t focusedPID_ = 0;     // guarded by mutex_
    ElementRef focusedElement_;
    FocusRepeats repeats_;     // guarded by mutex_
    // The ancestry of the latest focused objects, newest last; guarded by mutex_.
    struct Ancestry {
        pid_t pid = 0;
        std::string identity;
        ReaderPlatform::FocusedAncestry ancestry;
    };
    std::deque<Ancestry> ancestries_;
    static constexpr std::size_t keptAncestries = 16;
    static constexpr std::size_t keptLevels = 32;  // of each one's way up
    FocusChurn churn_;         // AT-SPI thread only
    std::vector<Held> held_;   // AT-SPI thread only
    FocusPassage passage_;     // AT-SPI thread only
    std::optional<Held> passageHeld_;  // AT-SPI thread only
    std::deque<Incoming> incoming_;    // AT-SPI thread only
    bool draining_ = false;            // AT-SPI thread only
    // The object of the last focus event passed on, its process and parent. AT-SPI thread only.
    struct LastFocus {
        pid_t pid = 0;
        std::string parent;
        void* object = nullptr;  // AtspiAccessible*, a reference held
    };
    LastFocus lastFocus_;

    // The latest caret notices (count, identity) and the waits for one.
    struct ChangeWait {
        std::string identity;
        std::function<void()> changed;
    };
    static constexpr std::size_t keptChanges = 64;
    std::atomic<uint64_t> changes_{0};
    mutable std::mutex changesMutex_;
    std::deque<std::pair<uint64_t, std::string>> recentChanges_;  // guarded by changesMutex_
    std::map<uint64_t, ChangeWait> changeWaits_;                   // guarded by changesMutex_
    uint64_t nextWait_ = 0;                                        // guarded by changesMutex_
};

class AtspiReaderPlatform final : public ReaderPlatform {
public:
    AtspiReaderPlatform(std::shared_ptr<AtspiFieldAccess> access, std::shared_ptr<AtspiFocusEvents> events,
                        std::shared_ptr<TypefaceMetrics> metrics);
    ~AtspiReaderPlatform() override;

    std::optional<RunningApplication> frontApplication() override;
    bool secureInput() override;
    ElementRef applicationElement(const RunningApplication& app) override;
    bool windowContains(pid_t pid, Point point) override;
    std::set<std::string> installedFamilies() override;
    void focus(const ElementRef& element) override;
    ElementRef lastFocused(pid_t pid) override;
    std::optional<FocusedAncestry> focusedAncestry(pid_t pid, const std::string& identity) override;
    std::optional<Point> pointer() override;
    // A batch waits at most this long for the AT-SPI thread to take it up (the road's own
    // deadline for a suggestion); once under way it runs to its end.
    static constexpr std::chrono::milliseconds performStartLimit{2000};
    bool perform(const std::function<void()>& work) override;
    void interruptSearches() override;
    uint64_t fieldChanges() override;
    std::function<void()> awaitFieldChange(const std::string& identity, uint64_t since,
                                           std::function<void()> changed) override;

    // The application of a process from its program file and its name on the accessibility bus.
    static std::optional<RunningApplication> describe(pid_t pid);
    // The process that owns the X input focus, if any.
    std::optional<pid_t> focusedWindowPID();

private:
    void* display();  // Display*, opened on first use; guarded by mutex_

    std::shared_ptr<AtspiFieldAccess> access_;
    std::shared_ptr<AtspiFocusEvents> events_;
    std::shared_ptr<TypefaceMetrics> metrics_;
    std::mutex mutex_;
    void* display_ = nullptr;
    bool displayTried_ = false;
    std::mutex applicationsMutex_;
    // Each process's application and when it last answered to its process id.
    struct KnownApplication {
        ElementRef element;
        std::chrono::steady_clock::time_point checked;
    };
    std::map<pid_t, KnownApplication> applications_;
};

// The reader the application uses: AT-SPI access with its watch, the desktop above, Qt's
// font metrics, and answers on `mainQueue`; typing, selection moves and in-place replacement
// post through XTest. The selected-text and styled-paste writers are the application's to add
// (`setWriters`), since they need its clipboard.
// `events` is shared with the focus observer (made here when none is given).
std::shared_ptr<AccessibilityReader> makeDesktopAccessibilityReader(std::shared_ptr<MainQueue> mainQueue,
                                                                    std::function<bool()> inputMethodActive = {},
                                                                    std::shared_ptr<AtspiFocusEvents> events = nullptr);

}  // namespace moxel
