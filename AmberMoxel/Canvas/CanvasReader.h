#pragma once
// Reads the field of an application that draws its own text from the screen: keeps the text
// typed since the focus, captures the window around the caret shortly after each key, finds the
// blinking caret in successive captures, recognises the text before the typed text once, and
// answers a field snapshot as if the field had been read.
//
// Main thread only. Captures, caret search and recognition run on worker threads of the
// reader's own and answer through the main queue; waits run on the injected timer.
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <sys/types.h>

#include "Accessibility/FieldSnapshot.h"
#include "Canvas/CaretBlink.h"
#include "Library/BackgroundWork.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/FocusSteps.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Screen/CanvasCaret.h"
#include "Screen/ScreenText.h"
#include "Screen/TextRecognition.h"
#include "Screen/TypedPitch.h"
#include "Screen/WindowCapture.h"

namespace moxel {

class AppRecords;

// Waits on the main thread.
class CanvasTimer {
public:
    virtual ~CanvasTimer() = default;
    virtual void after(double seconds, std::function<void()> work) = 0;
};

// The application in front and reads of its focused field (the discovery of canvas hosts).
class CanvasFields {
public:
    virtual ~CanvasFields() = default;
    virtual std::optional<pid_t> frontPID() = 0;
    // Reads the front application's focused field; answers on the main thread.
    virtual void read(std::function<void(FieldRead)> done) = 0;
    // Captures of the screen can be made now.
    virtual bool granted() = 0;
    // The focused field is a password field: nothing typed is kept.
    virtual bool secure() = 0;
    // The host's text style in the current field is already measured: snapshots carry no typed
    // line to measure it from.
    virtual bool styleKnown() { return false; }
    // A field thought to be drawn on a canvas proved readable.
    virtual void readable(const FieldSnapshot&) {}
};

class CanvasReader final : public CanvasPort, public FocusListener {
public:
    struct Dependencies {
        std::shared_ptr<MainQueue> main;
        std::shared_ptr<Clock> uptime;
        std::shared_ptr<CanvasTimer> timer;
        std::shared_ptr<WindowCapture> windows;
        std::shared_ptr<TextRecognition> recognition;  // absent: no text is read from the screen
        std::shared_ptr<CanvasFields> fields;
        AppRecords* apps = nullptr;                     // absent: nothing is recorded
    };
    static constexpr size_t typedLimit = 4000;          // characters
    static constexpr double captureDelay = 0.035;
    static constexpr double snapshotPatience = 1.2;
    // A caret found for the text at the end of the search still gets the capture that confirms
    // it, begun within this long after the capture delay.
    static constexpr double confirmGrace = 0.15;
    static constexpr double captureRetry = 0.03;
    static constexpr int bandMissLimit = 3;
    static constexpr int searchMissLimit = 8;
    // The slowest usual caret blink, on and off (seconds): a blinking caret may stand still for
    // a whole phase of it, over many captures.
    static constexpr double blinkPeriod = 1.2;

    explicit CanvasReader(Dependencies deps);
    ~CanvasReader() override;
    void stop();

    // CanvasPort
    void type(const std::string& text) override;
    void accepted(const std::string& text) override;
    void reset(bool keepingCaret) override;
    bool reads(const CanvasHost& host) override;
    RoadCancel snapshot(const CanvasHost& host, std::function<void(std::optional<FieldSnapshot>)> done) override;
    // FocusListener: a new field (its application or element).
    void focusStep(FocusStep step) override;

    void windowMoved();
    void focusMoved();
    void elementMoved();

    const std::string& typed() const { return typed_; }
    std::optional<pid_t> gaveUp() const { return gaveUp_; }
    void clearGaveUp() { gaveUp_.reset(); }
    std::optional<std::string> lead() const { return lead_; }
    bool capturing() const { return capturing_; }
    // Work is under way on the reader's threads (captures, comparisons, recognition).
    bool working() const { return work_.running() > 0; }

private:
    struct Latest {
        std::string typed;
        CanvasCaret::Reading reading;
        std::shared_ptr<const ScreenFrame> frame;
        double at = 0;         // uptime when its capture began
        // A later capture, a capture delay on, showed the same caret or an unchanged caret
        // line: the host had drawn the typed text (a capture right after a key may still show
        // the screen from before it).
        bool settled = false;
    };
    struct Snapshot;

    void captureSoon();
    void scheduledCapture(CanvasHost host);
    void find(pid_t pid);
    // One capture with its caret search; answers on the main thread.
    void capture(const CanvasHost& host, std::function<void(std::optional<CanvasCaret::Reading>)> done);
    void readLead(std::shared_ptr<const ScreenFrame> frame, const CanvasCaret::Reading& reading, const std::string& typed);
    void snapshotLoop(std::shared_ptr<Snapshot> job);
    void finish(std::shared_ptr<Snapshot> job);
    bool suitable(const std::string& T) const;
    // Why the latest reading does not answer a snapshot for `T` (when `suitable` is false).
    std::string unsuitable(const std::string& T) const;
    void post(std::function<void()> work);

    Dependencies d_;
    BackgroundWork work_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::string typed_;
    std::optional<pid_t> gaveUp_;
    CanvasCaret caret_;
    // Whether the host draws its typed text in a face of one width, from the caret's moves.
    TypedPitch pitch_;
    // How long the host's caret stays hidden after a key, as seen.
    CaretBlink blink_;
    std::optional<CanvasHost> host_;
    std::optional<Latest> latest_;
    // A caret found by a capture begun for text that keys typed meanwhile have made older: the
    // frame may already show them (a terminal draws its echo before the key reaches us), and a
    // caret that does not blink shows no change again. Taken for the text typed when the capture
    // right after it finds its line unchanged.
    struct Seen {
        CanvasCaret::Reading reading;
        uint64_t generation = 0;
        uint64_t frame = 0;  // the finder's count of frames when it was found
    };
    std::optional<Seen> seen_;
    uint64_t frames_ = 0;  // frames handed to the caret finder
    std::optional<std::string> lead_;
    uint64_t leadReading_ = 0;  // the generation of the running lead reading (0: none)
    std::stop_source leadStop_;  // stops the running lead reading once a reset drops it
    uint64_t leadCounter_ = 0;
    uint64_t generation_ = 0;   // grows with every reset: late answers of older work are dropped
    int misses_ = 0;
    int searchMisses_ = 0;
    double searchSince_ = 0;  // uptime when the first of the search misses was captured
    bool found_ = false;
    bool capturing_ = false;
    bool captureAgain_ = false;
    bool finding_ = false;
    std::optional<pid_t> checked_;
    std::optional<Rect> band_;
};

}  // namespace moxel
