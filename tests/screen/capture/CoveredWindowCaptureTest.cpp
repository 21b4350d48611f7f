// Captures of X11 windows on a desktop of their own: windows whose background the server draws as
// red and green stripes, partly covered by another window or reaching past the screen's edge.
// The capture must answer the window's own pixels in every case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Linux/XCompositeWindows.h"
#include "Linux/XshmImage.h"
#include "Screen/WindowCapture.h"

// X11 after ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace moxel {
namespace {

// Paints windows with a pattern known in advance on a live X server, reads them back through the
// capture code, and compares pixel by pixel. Desktop owns the connection, the tile and the
// windows; stripesFault works out the colour each pixel should have from the frame's origin, so a
// frame needs a correct origin before it is checked. The first test goes through the whole window
// capture, while the other two drive the image reader and the redirection directly on Desktop's
// connection. The colours serve both as X pixel values and as red-green-blue numbers, which relies
// on a visual laid out as 0xRRGGBB.
constexpr unsigned long red = 0xff0000, green = 0x00ff00, blue = 0x0000ff;

// A connection of the test's own and the windows it made.
class Desktop {
public:
    // Without a display the tile stays 0 and nothing is drawn, so each test asserts display()
    // before it calls make.
    Desktop() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        Window root = DefaultRootWindow(display_);
        // The tile takes the root's depth because the windows copy theirs from the root; X refuses
        // a background pixmap of another depth.
        tile_ = XCreatePixmap(display_, root, 16, 16, unsigned(DefaultDepth(display_, DefaultScreen(display_))));
        GC gc = XCreateGC(display_, tile_, 0, nullptr);
        XSetForeground(display_, gc, red);
        XFillRectangle(display_, tile_, gc, 0, 0, 8, 16);
        XSetForeground(display_, gc, green);
        XFillRectangle(display_, tile_, gc, 8, 0, 8, 16);
        XFreeGC(display_, gc);
    }
    ~Desktop() {
        if (!display_) return;
        // Windows and tile are given back while the connection is still open.
        for (Window w : windows_) XDestroyWindow(display_, w);
        XFreePixmap(display_, tile_);
        XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

    // A mapped window: striped and marked as this process's, or plain blue and nobody's.
    Window make(int x, int y, unsigned width, unsigned height, bool striped) {
        XSetWindowAttributes a{};
        // Keeps a window manager from moving or framing the window, so the coordinates asked for
        // are the ones the tests can count on.
        a.override_redirect = True;
        unsigned long mask = CWOverrideRedirect;
        if (striped) {
            a.background_pixmap = tile_;
            mask |= CWBackPixmap;
        } else {
            a.background_pixel = blue;
            mask |= CWBackPixel;
        }
        Window w = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, mask, &a);
        if (striped) {
            // Xlib reads format 32 property data as an array of longs, even where a long has 64
            // bits, so a plain pid_t would be too small here.
            unsigned long pid = unsigned(::getpid());
            XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        }
        // Raising puts each new window over the earlier ones. The sync makes the server handle the
        // requests before another connection looks for the window.
        XMapRaised(display_, w);
        XSync(display_, False);
        windows_.push_back(w);
        return w;
    }

private:
    Display* display_;
    Pixmap tile_ = 0;
    std::vector<Window> windows_;
};

// The first pixel of the frame that is not the stripe of a window whose left edge is at `left`.
std::string stripesFault(const ScreenFrame& f, double left) {
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // The server lays the tile from the window's top left corner, so colour depends on the
            // window column alone. With left 1000 and origin 1150, x = 0 is column 150, 150 % 16 =
            // 6, red; x = 2 is column 152, remainder 8, green. The frame must not start left of
            // the window, as a negative remainder would count as red.
            const int column = int(f.origin.x - left) + x;
            const unsigned long want = (column % 16) < 8 ? red : green;
            const uint8_t* p = f.at(x, y);
            const unsigned long got = (static_cast<unsigned long>(p[0]) << 16) | (static_cast<unsigned long>(p[1]) << 8) | p[2];
            if (got != want)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(got) +
                       ", not " + std::to_string(want);
        }
    // Empty means no mismatch, which a frame without pixels also gives; size needs its own check.
    return {};
}

TEST(CoveredWindowCapture, AnswersTheWindowsOwnPixels) {
    Desktop desktop;
    ASSERT_TRUE(desktop.display()) << "no X display";
    const int screenWidth = DisplayWidth(desktop.display(), DefaultScreen(desktop.display()));
    // A striped window reaching 120 points past the right edge, a blue one over part of it.
    const int left = screenWidth - 280;
    desktop.make(left, 100, 400, 300, true);
    // Covers columns and rows 40 to 139 of the striped window.
    desktop.make(left + 40, 140, 100, 100, false);
    auto capture = makeX11WindowCapture();
    ASSERT_TRUE(capture);

    struct Case {
        const char* name;
        Rect area;
    };
    // The half-covered area spans window columns 100 to 179, of which blue hides 100 to 139. The
    // one at the edge has 30 columns on screen and 50 beyond. The last repeats the first, to show
    // that the captures between left nothing behind.
    const Case cases[] = {
        {"in view", {double(left + 150), 300, 60, 40}},
        {"under another window", {double(left + 50), 150, 60, 40}},
        {"half under another window", {double(left + 100), 200, 80, 30}},
        {"past the screen's edge", {double(screenWidth - 30), 300, 80, 40}},
        {"in view again", {double(left + 150), 300, 60, 40}},
    };
    for (const Case& c : cases) {
        auto shot = capture->capture(c.area, ::getpid());
        ASSERT_EQ(shot.kind, ScreenSampler::Capture::Kind::frame) << c.name;
        EXPECT_EQ(shot.frame->width, int(c.area.width)) << c.name;
        EXPECT_EQ(shot.frame->height, int(c.area.height)) << c.name;
        EXPECT_EQ(shot.frame->origin, c.area.origin()) << c.name;
        EXPECT_EQ(stripesFault(*shot.frame, left), "") << c.name;
    }
    capture->forgetWindows();
    // This area lies wholly beneath the blue window, so stripes here cannot have come from the
    // visible screen.
    auto after = capture->capture(cases[1].area, ::getpid());
    ASSERT_EQ(after.kind, ScreenSampler::Capture::Kind::frame);
    EXPECT_EQ(stripesFault(*after.frame, left), "") << "redirected again after the windows were forgotten";
}

TEST(CoveredWindowCapture, SharedMemoryReadsAgreeWithPlainOnes) {
    Desktop desktop;
    ASSERT_TRUE(desktop.display()) << "no X display";
    Window w = desktop.make(20, 20, 700, 500, true);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(desktop.display(), w, &a));
    // Borrows the connection, so it is declared after Desktop and destroyed before it.
    XImageReader reader(desktop.display());
    EXPECT_TRUE(reader.sharedMemory()) << "a local server offers shared memory";
    // Odd sizes, and one that needs a larger segment than the first (1 MiB).
    for (auto [width, height] : {std::pair{37u, 11u}, {690u, 490u}, {129u, 57u}}) {
        // At four bytes a pixel the second size takes 690 * 490 * 4 = 1,352,400 bytes; the third
        // is small again, read after the larger one.
        auto shared = reader.read(w, a.visual, a.depth, 3, 5, width, height);
        ASSERT_TRUE(shared) << width;
        XImage* plain = XGetImage(desktop.display(), w, 3, 5, width, height, AllPlanes, ZPixmap);
        ASSERT_TRUE(plain);
        ScreenFrame expected = frameOf(*plain);
        XDestroyImage(plain);
        EXPECT_EQ(shared->pixels, expected.pixels) << width;
        EXPECT_EQ(shared->width, int(width));
    }
    EXPECT_TRUE(reader.sharedMemory());
    // 650 + 100 passes the width of 700, and 450 + 100 the height of 500.
    EXPECT_FALSE(reader.read(w, a.visual, a.depth, 650, 450, 100, 100)) << "past the window: refused, no crash";
}

TEST(CoveredWindowCapture, KeepsAFewWindowsRedirectedAndGivesThemBack) {
    Desktop desktop;
    ASSERT_TRUE(desktop.display()) << "no X display";
    XImageReader reader(desktop.display());
    XCompositeWindows composite(desktop.display());
    ASSERT_TRUE(composite.available());
    std::vector<Window> made;
    // Two more than are kept, so windows 0 and 1 must have been dropped by the end.
    for (size_t i = 0; i < XCompositeWindows::kept + 2; ++i) {
        Window w = desktop.make(int(10 + 20 * i), int(10 + 10 * i), 64, 48, true);
        made.push_back(w);
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(desktop.display(), w, &a));
        auto frame = composite.read(w, a.visual, a.depth, a.border_width, 0, 0, 64, 48, reader);
        ASSERT_TRUE(frame) << i;
        // Origin and left edge are made equal, so pixel x is checked as window column x.
        frame->origin = {double(10 + 20 * i), 0};
        EXPECT_EQ(stripesFault(*frame, double(10 + 20 * i)), "") << i;
    }
    // Asserted rather than expected, since front() and back() below need a list that is not empty.
    ASSERT_EQ(composite.redirected().size(), XCompositeWindows::kept);
    EXPECT_EQ(composite.redirected().front(), made[2]) << "the oldest given back first";
    EXPECT_EQ(composite.redirected().back(), made.back());
    composite.forget();
    EXPECT_TRUE(composite.redirected().empty());
}

}  // namespace
}  // namespace moxel
