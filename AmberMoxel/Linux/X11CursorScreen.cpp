/*
 * Shows a floating cursor picture on X11 while the real pointer is hidden, and finds such pictures
 * in the desktop's cursor themes. A lookup goes from the chosen theme and size through the search
 * folders to a cursor file, whose nearest-sized image becomes a frame. Placing a frame paints it
 * if it changed, moves the window and renews a time stamp; a watch thread brings the pointer back
 * once that stamp is too old. One mutex guards the connection and the state both threads touch.
 */
#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Notices/ExtensionCursorShow.h"

// X11 after Qt's headers and ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace moxel {

namespace {

namespace fs = std::filesystem;

// The desktop's choice of cursor theme and size, as X clients read it: the environment first,
// then the server's resources (Xcursor.theme, Xcursor.size, else a size from Xft.dpi).
std::string resource(Display* display, const std::string& key) {
    const char* all = XResourceManagerString(display);
    if (!all) return {};
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
        // The key must start the line and be followed at once by the colon, so a longer key with
        // the same beginning does not match. A line "Xcursor.size:", a tab and "32" yields "32".
        if (line.rfind(key + ":", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        const auto first = value.find_first_not_of(" \t");
        return first == std::string::npos ? std::string() : value.substr(first);
    }
    return {};
}

std::string cursorTheme(Display* display) {
    if (const char* env = std::getenv("XCURSOR_THEME"); env && *env) return env;
    if (auto named = resource(display, "Xcursor.theme"); !named.empty()) return named;
    return "default";
}

// Text that is no number reads as 0, so each source that is unset or unusable falls through to the
// next.
int cursorSize(Display* display) {
    auto number = [](const std::string& text) { return std::atoi(text.c_str()); };
    if (const char* env = std::getenv("XCURSOR_SIZE"); env && number(env) > 0) return number(env);
    if (int size = number(resource(display, "Xcursor.size")); size > 0) return size;
    // Integer arithmetic rounds down: 96 dpi gives 1536 / 72 = 21, and 192 dpi gives 42.
    if (int dpi = number(resource(display, "Xft.dpi")); dpi > 0) return dpi * 16 / 72;
    return 24;
}

// The folders cursor themes live in, in the order X clients search them.
std::vector<fs::path> cursorFolders() {
    std::string path;
    if (const char* env = std::getenv("XCURSOR_PATH"); env && *env) {
        path = env;
    } else {
        const char* home = std::getenv("HOME");
        const char* data = std::getenv("XDG_DATA_HOME");
        const std::string user = data && *data ? std::string(data) + "/icons"
                                               : (home ? std::string(home) + "/.local/share/icons" : std::string());
        // Without HOME some parts between the colons are empty; the loop below drops them.
        path = user + ":" + (home ? std::string(home) + "/.icons" : std::string()) + ":/usr/share/icons:/usr/share/pixmaps";
    }
    std::vector<fs::path> folders;
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, ':');) {
        // Cutting only the tilde keeps the slash, so "~/.icons" becomes HOME followed by
        // "/.icons".
        if (part.rfind("~/", 0) == 0)
            if (const char* home = std::getenv("HOME")) part = std::string(home) + part.substr(1);
        if (!part.empty()) folders.emplace_back(part);
    }
    return folders;
}

// Puts the word together byte by byte, whatever the machine's own byte order. Beyond the end it
// gives 0, so a truncated file fails the later tests: a missing first word is not the magic, and a
// missing width is refused as zero.
uint32_t littleWord(const std::string& bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// One image of a cursor file (the Xcursor format: a table of chunks, each image premultiplied
// ARGB words with its hot spot), the one whose nominal size is nearest `size`.
std::optional<ExtensionCursorShow::Frame> readCursorFile(const fs::path& file, int size) {
    std::error_code error;
    // With an error code given, a failed file_size returns the largest value, so the 4 MiB limit
    // refuses that case as well.
    if (!fs::is_regular_file(file, error) || fs::file_size(file, error) > (4u << 20)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr uint32_t magic = 0x72756358;  // "Xcur"
    constexpr uint32_t imageType = 0xfffd0002;
    if (littleWord(bytes, 0) != magic) return std::nullopt;
    // The header states its own length, which is where the table starts. The cap bounds the loop
    // whatever count the file claims.
    const uint32_t header = littleWord(bytes, 4), entries = std::min(littleWord(bytes, 12), 1024u);
    std::optional<uint32_t> best;
    uint32_t bestSize = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        // Each table entry takes 12 bytes: type, nominal size and the chunk's position in the
        // file.
        const std::size_t at = std::size_t(header) + std::size_t(i) * 12;
        if (littleWord(bytes, at) != imageType) continue;
        const uint32_t nominal = littleWord(bytes, at + 4);
        // Widened to signed 64 bits, since an unsigned difference would wrap for sizes below the
        // wanted one.
        const auto distance = [&](uint32_t n) { return std::abs(int64_t(n) - size); };
        // Only a strictly nearer size replaces the choice, so the first entry wins a tie: for size
        // 30, entries of 24 and 36 are both 6 away and the earlier one stays. Of several animation
        // frames of one size, the first is taken.
        if (!best || distance(nominal) < distance(bestSize)) best = littleWord(bytes, at + 8), bestSize = nominal;
    }
    if (!best) return std::nullopt;
    const std::size_t chunk = *best;
    const uint32_t width = littleWord(bytes, chunk + 16), height = littleWord(bytes, chunk + 20);
    const uint32_t xhot = littleWord(bytes, chunk + 24), yhot = littleWord(bytes, chunk + 28);
    // The chunk begins with the length of its own header, and the pixels follow that header.
    const std::size_t pixels = chunk + littleWord(bytes, chunk);
    if (width == 0 || height == 0 || width > 1024 || height > 1024 || xhot > width || yhot > height) return std::nullopt;
    if (pixels + std::size_t(width) * height * 4 > bytes.size()) return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    for (uint32_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        // The words already have the layout of Qt's premultiplied format, so they are stored
        // without conversion.
        for (uint32_t x = 0; x < width; ++x) line[x] = littleWord(bytes, pixels + (std::size_t(y) * width + x) * 4);
    }
    return ExtensionCursorShow::Frame{image, QPoint(int(xhot), int(yhot))};
}

// The cursor of that name in a theme or the themes it inherits from (at most a few deep).
std::optional<ExtensionCursorShow::Frame> themeFile(const std::string& theme, const std::string& name, int size,
                                                    int depth = 0) {
    // Both names become path components, so a slash is refused. The depth limit ends a circle of
    // themes that inherit from each other: levels 0 to 4 are searched, deeper ones yield nothing.
    if (depth > 4 || theme.empty() || theme.find('/') != std::string::npos || name.find('/') != std::string::npos)
        return std::nullopt;
    const auto folders = cursorFolders();
    // The theme itself is tried in every folder before any parent, so a parent in an earlier
    // folder cannot win over the theme's own cursor in a later one.
    for (const auto& folder : folders)
        if (auto frame = readCursorFile(folder / theme / "cursors" / name, size)) return frame;
    for (const auto& folder : folders) {
        std::ifstream index(folder / theme / "index.theme");
        for (std::string line; std::getline(index, line);) {
            if (line.rfind("Inherits", 0) != 0) continue;
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            std::string list = line.substr(equals + 1);
            std::replace(list.begin(), list.end(), ';', ',');
            std::istringstream parents(list);
            for (std::string parent; std::getline(parents, parent, ',');) {
                // A blank part ends up empty: the first erase gets npos and removes everything,
                // and in the second npos + 1 is 0. The recursive call then turns the empty name
                // down.
                parent.erase(0, parent.find_first_not_of(" \t"));
                parent.erase(parent.find_last_not_of(" \t\r") + 1);
                if (parent != theme)
                    if (auto frame = themeFile(parent, name, size, depth + 1)) return frame;
            }
        }
    }
    return std::nullopt;
}

// The floating pointer on a connection of its own: an override-redirect window that takes no
// input (an empty input shape), its picture the window's background, so the server draws it
// without any help of ours; with a compositor in an ARGB visual, else cut to the picture's
// opaque pixels. The real pointer is hidden with XFixes, whose hiding the server undoes when
// this connection closes, so a program that ends in any way leaves the pointer shown. And if
// the main thread stops placing the picture (it hangs), a watch of its own shows the pointer
// again and takes the window away.
class X11CursorScreen final : public ExtensionCursorShow::Screen {
public:
    // How long the pointer stays hidden without a sign of life from the show.
    static constexpr auto guard = std::chrono::milliseconds(1500);

    explicit X11CursorScreen(Display* display) : display_(display) {
        int event = 0, error = 0;
        if (XFixesQueryExtension(display_, &event, &error)) {
            int major = 4, minor = 0;
            // Hiding the cursor came with version 4 of XFixes. With an older server fixes_ stays
            // false and hidePointer() hides nothing.
            fixes_ = XFixesQueryVersion(display_, &major, &minor) && major >= 4;
        }
        int shapeEvent = 0, shapeError = 0;
        shape_ = XShapeQueryExtension(display_, &shapeEvent, &shapeError);
        // Started in the body rather than the initialiser list, because members declared after
        // watch_, such as hidden_ and alive_, must be initialised before the thread reads them.
        watch_ = std::thread([this] { watch(); });
    }

    ~X11CursorScreen() override {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock, so the watch thread cannot miss it between its test and its
            // wait. The lock must be released before the join, as the thread needs it to wake, and
            // the connection is closed only after the thread has ended.
            ending_ = true;
            restore();
            if (window_) XDestroyWindow(display_, window_);
            if (colormap_) XFreeColormap(display_, colormap_);
            XSync(display_, False);
        }
        wake_.notify_all();
        watch_.join();
        XCloseDisplay(display_);
    }

    double scale() const override {
        const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        return screen ? screen->devicePixelRatio() : 1;
    }

    std::optional<ExtensionCursorShow::Frame> themeCursor(const std::vector<std::string>& names) override {
        std::string theme;
        int size = 0;
        {
            // Held only while the connection is read; the file search below does not keep place()
            // or the watch thread waiting.
            std::lock_guard lock(mutex_);
            theme = cursorTheme(display_);
            size = cursorSize(display_);
        }
        // The names are tried in order through the whole inheritance chain, so the first name
        // found in a parent theme beats the second name in the theme itself.
        for (const auto& name : names)
            if (auto frame = themeFile(theme, name, size)) return frame;
        return std::nullopt;
    }

    std::optional<QPoint> pointer() override {
        std::lock_guard lock(mutex_);
        ::Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        // False means that the pointer is on another screen than this root window.
        if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask))
            return std::nullopt;
        return QPoint(x, y);
    }

    // Returns just the screens hidden by this call, for handing to showPointer() later. A repeated
    // call returns an empty list but still renews the time stamp.
    std::vector<int> hidePointer() override {
        std::vector<int> screens;
        {
            std::lock_guard lock(mutex_);
            if (!fixes_) return {};
            for (int s = 0; s < ScreenCount(display_); ++s) {
                // The server counts hides, so a second one for the same screen would need a second
                // show.
                if (hidden_.size() > std::size_t(s) && hidden_[std::size_t(s)]) continue;
                XFixesHideCursor(display_, RootWindow(display_, s));
                screens.push_back(s);
            }
            hidden_.assign(std::size_t(ScreenCount(display_)), true);
            XFlush(display_);
            alive_ = std::chrono::steady_clock::now();
        }
        // With nothing hidden the watch thread sleeps without a time limit; this makes it begin
        // timing.
        wake_.notify_all();
        return screens;
    }

    void showPointer(const std::vector<int>& screens) override {
        std::lock_guard lock(mutex_);
        // Screens the watch thread has already restored are skipped here.
        for (int s : screens) showOn(s);
        XFlush(display_);
    }

    void place(const ExtensionCursorShow::Frame& frame, QPoint origin) override {
        std::lock_guard lock(mutex_);
        // Renewed before the tests below, so a call with a null image is a sign of life too.
        alive_ = std::chrono::steady_clock::now();
        if (frame.image.isNull()) return;
        if (!window_ && !makeWindow()) return;
        // The cache key identifies the image's contents, so a picture that merely moves is not
        // uploaded again.
        if (frame.image.cacheKey() != pictureKey_ || frame.image.size() != size_) paint(frame.image);
        XMoveWindow(display_, window_, origin.x(), origin.y());
        // Mapping comes after painting and moving, so the window first appears with its picture in
        // the right place. Later calls raise it above windows that have come on top since.
        if (!mapped_) XMapRaised(display_, window_);
        else XRaiseWindow(display_, window_);
        mapped_ = true;
        XFlush(display_);
    }

    // Keeps the window and its picture for the next place(), and leaves the real pointer hidden
    // until showPointer().
    void close() override {
        std::lock_guard lock(mutex_);
        if (window_ && mapped_) XUnmapWindow(display_, window_);
        mapped_ = false;
        XFlush(display_);
    }

private:
    // Only screens this connection hid are shown again: the server refuses a show without a hide.
    void showOn(int s) {
        if (s < 0 || std::size_t(s) >= hidden_.size() || !hidden_[std::size_t(s)]) return;
        XFixesShowCursor(display_, RootWindow(display_, s));
        hidden_[std::size_t(s)] = false;
    }

    // The caller holds the mutex. Calling it again sends no further show, since showOn() clears
    // each flag.
    void restore() {
        for (int s = 0; s < int(hidden_.size()); ++s) showOn(s);
        if (window_ && mapped_) XUnmapWindow(display_, window_);
        mapped_ = false;
        XFlush(display_);
    }

    bool anyHidden() const {
        for (bool h : hidden_)
            if (h) return true;
        return false;
    }

    void watch() {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            if (!anyHidden()) {
                // Waiting releases the mutex, so the other methods can go on.
                wake_.wait(lock);
                continue;
            }
            const auto due = alive_ + guard;
            if (std::chrono::steady_clock::now() < due) {
                // place() moves the stamp without waking this thread, which finds the new deadline
                // by itself. With stamps at 0 and 1000 ms it wakes at 1500, sees that 2500 is due
                // and sleeps on.
                wake_.wait_until(lock, due);
                continue;
            }
            // This clears the hidden flags, so the next turn goes to the wait without a time
            // limit.
            restore();
        }
    }

    bool composited() {
        // By convention a compositor owns a selection named after its screen, "_NET_WM_CM_S0" for
        // screen 0.
        const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
        return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != 0;
    }

    bool makeWindow() {
        const int screen = DefaultScreen(display_);
        ::Window root = RootWindow(display_, screen);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.save_under = True;
        // A window deeper than its parent cannot copy the parent's border or colormap. Without a
        // border pixel here and the colormap below, the server would refuse a 32-bit window on a
        // 24-bit root.
        attributes.border_pixel = 0;
        attributes.background_pixel = 0;
        unsigned long mask = CWOverrideRedirect | CWSaveUnder | CWBorderPixel | CWBackPixel;
        XVisualInfo info{};
        // Decided once, when the window is made; paint() follows this choice for as long as the
        // window exists.
        argb_ = composited() && XMatchVisualInfo(display_, screen, 32, TrueColor, &info);
        Visual* visual = argb_ ? info.visual : DefaultVisual(display_, screen);
        depth_ = argb_ ? 32 : DefaultDepth(display_, screen);
        // paint() supplies 32-bit pixels, which suit these depths. No window exists yet at this
        // point, so the next place() tries again.
        if (depth_ != 24 && depth_ != 32) return false;
        if (argb_) {
            colormap_ = XCreateColormap(display_, root, visual, AllocNone);
            attributes.colormap = colormap_;
            mask |= CWColormap;
        }
        visual_ = visual;
        // The size is provisional: paint() sets the real one before the window is first mapped.
        window_ = XCreateWindow(display_, root, 0, 0, 1, 1, 0, depth_, InputOutput, visual, mask, &attributes);
        if (!window_) return false;
        // Pointer events go to whatever lies under it.
        if (shape_) XShapeCombineRectangles(display_, window_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
        Atom dnd = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DND", False);
        // Xlib takes properties of format 32 as an array of longs, which is the size of an Atom.
        XChangeProperty(display_, window_, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dnd), 1);
        XStoreName(display_, window_, "Amber Moxel pointer");
        return true;
    }

    void paint(const QImage& picture) {
        const int width = picture.width(), height = picture.height();
        QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!argb_) {
            // No compositor: the window shows only the opaque half of the pixels, in full colour.
            pixels = pixels.convertToFormat(QImage::Format_ARGB32);
            // One bit for each pixel, with rows padded to whole bytes: a width of 20 takes 27 / 8
            // = 3 bytes.
            std::vector<unsigned char> bits(std::size_t((width + 7) / 8) * std::size_t(height), 0);
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(pixels.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    // The lowest bit is the leftmost pixel, as the bitmap call expects: x = 10
                    // sets bit 2 of byte 1.
                    if ((line[x] >> 24) >= 128) bits[std::size_t(y) * std::size_t((width + 7) / 8) + std::size_t(x / 8)] |= uint8_t(1u << (x % 8));
                    // The colours must no longer be premultiplied here: half-transparent white is
                    // stored as mid grey in that form and would stay grey once made opaque.
                    line[x] |= 0xff000000u;
                }
            }
            if (shape_) {
                Pixmap mask = XCreateBitmapFromData(display_, window_, reinterpret_cast<const char*>(bits.data()),
                                                    unsigned(width), unsigned(height));
                XShapeCombineMask(display_, window_, ShapeBounding, 0, 0, mask, ShapeSet);
                XFreePixmap(display_, mask);
            }
        }
        XResizeWindow(display_, window_, unsigned(width), unsigned(height));
        Pixmap pixmap = XCreatePixmap(display_, window_, unsigned(width), unsigned(height), unsigned(depth_));
        GC gc = XCreateGC(display_, pixmap, 0, nullptr);
        XImage* image = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.bits()), unsigned(width), unsigned(height), 32,
                                     int(pixels.bytesPerLine()));
        if (image) {
            XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
            // Otherwise XDestroyImage would free a buffer that belongs to `pixels`.
            image->data = nullptr;  // Qt's
            XDestroyImage(image);
        }
        XFreeGC(display_, gc);
        // The server keeps the background for the window, so the pixmap can be freed at once.
        // Setting it does not redraw anything; XClearWindow does.
        XSetWindowBackgroundPixmap(display_, window_, pixmap);
        XFreePixmap(display_, pixmap);
        XClearWindow(display_, window_);
        // The key of the picture as passed in, not of the converted copy, because place() compares
        // against that one.
        pictureKey_ = picture.cacheKey();
        size_ = picture.size();
    }

    Display* display_;
    bool fixes_ = false;
    bool shape_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watch_;
    bool ending_ = false;
    // Indexed by screen number, and empty until the first hide.
    std::vector<bool> hidden_;
    std::chrono::steady_clock::time_point alive_{};
    ::Window window_ = 0;
    Colormap colormap_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    bool argb_ = false;
    bool mapped_ = false;
    qint64 pictureKey_ = 0;
    QSize size_;
};

}  // namespace

std::shared_ptr<ExtensionCursorShow::Screen> makeCursorScreen(const std::string& display) {
    // A null name makes Xlib use the DISPLAY environment variable.
    Display* connection = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!connection) return nullptr;
    // The object owns the connection from here on and closes it in its destructor.
    return std::make_shared<X11CursorScreen>(connection);
}

}  // namespace moxel
