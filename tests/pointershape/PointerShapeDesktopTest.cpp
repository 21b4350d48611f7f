// An extension's pointer shape on an X server of the test's own, whose framebuffer the test reads
// with the server's pointer drawn in: the real pointer goes, the picture shows with its hot spot
// on the pointer and follows it, and at the end the picture goes and the pointer is back; a show
// whose steps stop coming (a main thread that hangs) gives the pointer back by itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Notices/ExtensionCursorShow.h"
#include "Platform/SmallSeams.h"
#include "support/QtTestApp.h"

// X11 after Qt's headers and ours.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace moxel {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t ground = 0x808080;
constexpr uint32_t magenta = 0xff00ff;

// An Xvfb with its screen in a file, the root grey.
class FramebufferServer {
public:
    FramebufferServer() {
        folder_ = fs::temp_directory_path() / ("pointer-shape-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // The server ends with the test, however the test ends, and holds none of its output.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            const std::string dir = folder_.string();
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
                     "-noreset", "-retro", "-fbdir", dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        if (!display_) return;
        ::Window root = DefaultRootWindow(display_);
        XSetWindowBackground(display_, root, ground);
        XClearWindow(display_, root);
        XSync(display_, False);
    }
    ~FramebufferServer() {
        if (display_) XCloseDisplay(display_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    bool up() const { return display_ != nullptr; }
    const std::string& name() const { return name_; }

    // Moves the pointer as a device would (the server draws it where it goes).
    void movePointer(QPoint to) {
        XTestFakeMotionEvent(display_, 0, to.x(), to.y(), 0);
        XSync(display_, False);
    }

    // The screen as the framebuffer holds it now (an XWD image: a header of big-endian words).
    QImage screen() const {
        std::ifstream in(folder_ / "Xvfb_screen0", std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto word = [&](int i) {
            const std::size_t at = std::size_t(i) * 4;
            if (at + 4 > bytes.size()) return 0u;
            return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        };
        const uint32_t headerSize = word(0), width = word(4), height = word(5), bitsPerPixel = word(11),
                       bytesPerLine = word(12), colours = word(19);
        const std::size_t start = headerSize + std::size_t(colours) * 12;
        if (bitsPerPixel != 32 || start + std::size_t(bytesPerLine) * height > bytes.size()) return {};
        QImage image(int(width), int(height), QImage::Format_RGB32);
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(image.scanLine(int(y)), bytes.data() + start + std::size_t(y) * bytesPerLine, width * 4);
        return image;
    }

private:
    fs::path folder_;
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

uint32_t rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

// Pixels of the square of side 2 × `half` + 1 around `at` that are of (or not of) a colour.
int count(const QImage& image, QPoint at, int half, const std::function<bool(uint32_t)>& test) {
    int n = 0;
    for (int y = at.y() - half; y <= at.y() + half; ++y)
        for (int x = at.x() - half; x <= at.x() + half; ++x)
            if (image.valid(x, y) && test(rgb(image, x, y))) ++n;
    return n;
}

bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 15000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(10000);
    }
    return true;
}

// The server's pointer (the classic cross, black and white) shows around `at`.
bool pointerShows(const FramebufferServer& server, QPoint at) {
    const QImage s = server.screen();
    return !s.isNull() && count(s, at, 10, [](uint32_t c) { return c != ground && c != magenta; }) > 20;
}

// The picture (a magenta square of 20 pixels, the symbol's area on its canvas) covers the
// pointer's spot whole: nothing of the pointer shows through.
bool pictureCovers(const FramebufferServer& server, QPoint at) {
    const QImage s = server.screen();
    return !s.isNull() && count(s, at, 9, [](uint32_t c) { return c != magenta; }) == 0;
}

bool pictureGone(const FramebufferServer& server) {
    const QImage s = server.screen();
    return !s.isNull() && count(s, QPoint(160, 120), 160, [](uint32_t c) { return c == magenta; }) == 0;
}

struct MagentaSymbol final : Cursors {
    fs::path file;
    bool accepts(const std::string& name) const override { return name == "square"; }
    std::optional<fs::path> symbolImage(const std::string& name) const override {
        return name == "square" ? std::optional<fs::path>(file) : std::nullopt;
    }
};

std::shared_ptr<MagentaSymbol> magentaSymbol() {
    auto symbol = std::make_shared<MagentaSymbol>();
    symbol->file = fs::temp_directory_path() / ("pointer-square-" + std::to_string(::getpid()) + ".svg");
    std::ofstream(symbol->file) << "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
                                   "<rect width='20' height='20' fill='#ff00ff'/></svg>";
    return symbol;
}

TEST(PointerShapeDesktop, ThePictureFollowsThePointerAndThePointerComesBack) {
    testing::qtApp();
    FramebufferServer server;
    ASSERT_TRUE(server.up());
    const QPoint start(150, 120), moved(90, 80);
    server.movePointer(start);
    ASSERT_TRUE(pumpUntil([&] { return pointerShows(server, start); })) << "the server's pointer never showed";

    auto screen = makeCursorScreen(server.name());
    ASSERT_TRUE(screen);
    auto symbol = magentaSymbol();
    ExtensionCursorShow show({screen, symbol, [] { return false; }, {}});
    show.showCursor("square");
    ASSERT_TRUE(show.pointerHidden());
    EXPECT_TRUE(pumpUntil([&] { return pictureCovers(server, start); })) << "no picture over the pointer";
    // The canvas around the picture is cut away: the ground shows there.
    EXPECT_EQ(rgb(server.screen(), start.x() + 12, start.y()), ground);

    // A new request keeps it going while the pointer moves: the picture follows.
    show.showCursor("square");
    server.movePointer(moved);
    EXPECT_TRUE(pumpUntil([&] { return pictureCovers(server, moved); })) << "the picture did not follow";

    EXPECT_TRUE(pumpUntil([&] { return !show.pointerHidden(); }));
    EXPECT_TRUE(pumpUntil([&] { return pictureGone(server) && pointerShows(server, moved); }))
        << "after the show the picture stayed or the pointer did not come back";

    // A name with no picture leaves the pointer alone.
    show.showCursor("round");
    EXPECT_FALSE(show.pointerHidden());
    EXPECT_TRUE(pointerShows(server, moved));
    std::error_code ignored;
    fs::remove(symbol->file, ignored);
}

// The steps stop coming (as when the main thread hangs): the screen gives the pointer back and
// takes the picture away by itself.
TEST(PointerShapeDesktop, APointerHiddenWithoutFurtherStepsComesBack) {
    testing::qtApp();
    FramebufferServer server;
    ASSERT_TRUE(server.up());
    const QPoint at(200, 150);
    server.movePointer(at);
    ASSERT_TRUE(pumpUntil([&] { return pointerShows(server, at); }));

    auto screen = makeCursorScreen(server.name());
    ASSERT_TRUE(screen);
    auto symbol = magentaSymbol();
    auto frame = ExtensionCursorShow::symbolFrame(ExtensionCursor::Made{{}, symbol->file, 28, 4, 14, 14}, 1);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(screen->hidePointer().empty());
    screen->place(*frame, at - frame->hot);
    EXPECT_TRUE(pumpUntil([&] { return pictureCovers(server, at); }));
    EXPECT_TRUE(pumpUntil([&] { return pictureGone(server) && pointerShows(server, at); }))
        << "the pointer stayed hidden";
    // The show's own end after that shows nothing twice (the server would refuse it).
    screen->showPointer({0});
    screen->close();
    screen.reset();
    EXPECT_TRUE(pointerShows(server, at));
    std::error_code ignored;
    fs::remove(symbol->file, ignored);
}

// A cursor file in the Xcursor format: images of the given nominal sizes, each `side` pixels
// square of one colour with its hot spot.
struct CursorImage {
    uint32_t nominal, side, xhot, yhot, argb;
};
void writeCursorFile(const fs::path& file, const std::vector<CursorImage>& images) {
    std::string out;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
    };
    word(0x72756358), word(16), word(0x10000), word(uint32_t(images.size()));
    uint32_t at = 16 + 12 * uint32_t(images.size());
    for (const auto& image : images) {
        word(0xfffd0002), word(image.nominal), word(at);
        at += 36 + image.side * image.side * 4;
    }
    for (const auto& image : images) {
        word(36), word(0xfffd0002), word(image.nominal), word(1), word(image.side), word(image.side), word(image.xhot),
            word(image.yhot), word(0);
        for (uint32_t i = 0; i < image.side * image.side; ++i) word(image.argb);
    }
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << out;
}

// The standard shapes come from the desktop's cursor theme: the first of the names it holds,
// also through the themes it inherits from, the image nearest the wanted size.
TEST(PointerShapeDesktop, StandardShapesAreTheCursorThemesOwn) {
    testing::qtApp();
    FramebufferServer server;
    ASSERT_TRUE(server.up());
    const fs::path icons = fs::temp_directory_path() / ("pointer-themes-" + std::to_string(::getpid()));
    writeCursorFile(icons / "Base" / "cursors" / "progress",
                    {{24, 24, 3, 4, 0xffff0000}, {48, 48, 6, 8, 0xff00ff00}, {32, 32, 4, 5, 0xff0000ff}});
    writeCursorFile(icons / "Base" / "cursors" / "broken", {});
    std::ofstream(icons / "Base" / "cursors" / "text") << "not a cursor";
    fs::create_directories(icons / "Mine");
    std::ofstream(icons / "Mine" / "index.theme") << "[Icon Theme]\nName=Mine\nInherits=Missing,Base\n";
    ::setenv("XCURSOR_PATH", icons.c_str(), 1);
    ::setenv("XCURSOR_THEME", "Mine", 1);
    struct Case {
        const char* size;
        std::vector<std::string> names;
        std::optional<QSize> picture;
        QPoint hot;
        QRgb colour;
    } cases[] = {
        {"24", {"wait-none", "progress"}, QSize(24, 24), {3, 4}, 0xffff0000},
        {"40", {"progress"}, QSize(48, 48), {6, 8}, 0xff00ff00},
        {"30", {"progress"}, QSize(32, 32), {4, 5}, 0xff0000ff},
        {"24", {"text", "broken"}, std::nullopt, {}, 0},
        {"24", {"../Base/cursors/progress"}, std::nullopt, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.names.back());
        ::setenv("XCURSOR_SIZE", c.size, 1);
        auto screen = makeCursorScreen(server.name());
        ASSERT_TRUE(screen);
        auto frame = screen->themeCursor(c.names);
        ASSERT_EQ(frame.has_value(), c.picture.has_value());
        if (!frame) continue;
        EXPECT_EQ(frame->image.size(), *c.picture);
        EXPECT_EQ(frame->hot, c.hot);
        EXPECT_EQ(frame->image.pixel(1, 1), c.colour);
    }
    ::unsetenv("XCURSOR_PATH");
    ::unsetenv("XCURSOR_THEME");
    ::unsetenv("XCURSOR_SIZE");
    std::error_code ignored;
    fs::remove_all(icons, ignored);
}

}  // namespace
}  // namespace moxel
