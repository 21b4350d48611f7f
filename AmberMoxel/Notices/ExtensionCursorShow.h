#pragma once
// A pointer shape an extension script asked for, shown for half a second: the real pointer is
// hidden and a small window that takes no input follows it, showing the shape's picture with its
// hot spot on the pointer (15 steps, 30 a second). "wait" turns a drawn pinwheel beside an arrow
// (eight frames) unless motion is reduced, when it is the cursor theme's busy pointer, still. A
// newer request takes over and gets the whole half second again; the pointer is hidden once and
// shown again once, at the end, when the show is stopped, or when this goes. A name without a
// picture does nothing and leaves the pointer alone. Main thread.
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ExtensionCursorMake.h"

namespace moxel {

class Cursors;

class ExtensionCursorShow {
public:
    // One picture at the pointer: its image in device pixels and the hot spot, measured in device
    // pixels from the image's top left.
    struct Frame {
        QImage image;
        QPoint hot;
    };

    // The desktop the shape shows on.
    class Screen {
    public:
        virtual ~Screen() = default;
        // Device pixels per point.
        virtual double scale() const { return 1; }
        // The cursor theme's picture of the first of the names it holds, or nothing.
        virtual std::optional<Frame> themeCursor(const std::vector<std::string>& names) = 0;
        // Where the pointer is, in device pixels (nothing: not known now).
        virtual std::optional<QPoint> pointer() = 0;
        // Hides the pointer on every screen; answers the screens it is hidden on.
        virtual std::vector<int> hidePointer() = 0;
        // Shows the pointer again on those screens.
        virtual void showPointer(const std::vector<int>& screens) = 0;
        // Shows the window with the frame, its top left at `origin` (device pixels), on top.
        virtual void place(const Frame& frame, QPoint origin) = 0;
        // Takes the window away.
        virtual void close() = 0;
    };

    // Runs `work` after `seconds` on the main thread.
    using After = std::function<void(double seconds, std::function<void()> work)>;

    struct Dependencies {
        std::shared_ptr<Screen> screen;    // none: nothing is ever shown
        std::shared_ptr<Cursors> cursors;  // which symbols there are (none: the platform's)
        std::function<bool()> reduceMotion;
        After after;                       // a precise Qt timer when empty
    };

    static constexpr int steps = 15;
    static constexpr double duration = 0.5;  // seconds, over the steps
    static constexpr int waitFrameCount = 8;
    static constexpr int waitSide = 32;      // points
    static constexpr int waitHotX = 4;
    static constexpr int waitHotY = 6;

    explicit ExtensionCursorShow(Dependencies dependencies);
    ~ExtensionCursorShow();
    ExtensionCursorShow(const ExtensionCursorShow&) = delete;
    ExtensionCursorShow& operator=(const ExtensionCursorShow&) = delete;

    // Shows the shape of that name for half a second (nothing when it has no picture).
    void showCursor(const std::string& name);
    // Ends a show now: the window goes and the pointer comes back (nothing when none shows).
    void stop();

    // The pictures of a shape as it would show now, or nothing.
    std::optional<std::vector<Frame>> framesOf(const std::string& name) const;
    bool pointerHidden() const { return !hiddenScreens_.empty(); }
    uint64_t generation() const { return generation_; }

    // The eight frames of the drawn wait pointer, `waitSide` points square with the hot spot at
    // (`waitHotX`, `waitHotY`): a pinwheel of four coloured quarters turned by 45 degrees a frame,
    // under the arrow (the theme's, placed so its own hot spot lies there; a drawn one without).
    static std::vector<Frame> waitFrames(const std::optional<Frame>& arrow, double scale);
    // A symbol's icon drawn as `made` says (canvas, inset, hot spot), or nothing when the file
    // cannot be read.
    static std::optional<Frame> symbolFrame(const ExtensionCursor::Made& made, double scale);

private:
    void step(uint64_t generation, int index);
    void placeCursor(const Frame& frame);
    void hidePointer();
    void endCursor();

    Dependencies dependencies_;
    std::vector<Frame> frames_;
    std::vector<int> hiddenScreens_;
    bool placed_ = false;
    uint64_t generation_ = 0;
    std::shared_ptr<ExtensionCursorShow*> self_;
};

// The X11 desktop's screen for extension pointer shapes (Linux/X11CursorScreen.cpp), on the
// display of that name (empty: $DISPLAY's); nothing when no X server answers.
std::shared_ptr<ExtensionCursorShow::Screen> makeCursorScreen(const std::string& display = {});

}  // namespace moxel
