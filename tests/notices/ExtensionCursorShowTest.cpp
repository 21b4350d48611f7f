// An extension's pointer shape at the pointer: which picture each name gets (the theme's cursor,
// the drawn wait pinwheel, a symbol's icon), half a second of steps on a hand-driven clock that
// follow the pointer, the pointer hidden once and shown again once; and the road from the notice
// center through the status item to the screen.
#include <gtest/gtest.h>

#include <QPainter>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Inference/InferenceCenter.h"
#include "Kit/KitAppearance.h"
#include "Notices/ExtensionCursorShow.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/SmallSeams.h"
#include "Shell/Composition/DesktopServices.h"
#include "StatusItem/StatusItem.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"
#include "support/QtTestApp.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

namespace fs = std::filesystem;
using Frame = ExtensionCursorShow::Frame;

QImage solid(int side, QColor colour) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The desktop: a cursor theme of a few names, a pointer the test moves, and every call noted.
struct PointerDesk final : ExtensionCursorShow::Screen {
    double pixels = 1;
    QPoint at{500, 400};
    std::map<std::string, Frame> theme;
    std::vector<std::string> asked;  // theme names looked up
    struct Placed {
        QImage image;
        QPoint origin;
    };
    std::vector<Placed> placed;
    int hides = 0, shows = 0, closes = 0;
    std::vector<int> shownOn;
    bool hidden = false, open = false;

    double scale() const override { return pixels; }
    std::optional<Frame> themeCursor(const std::vector<std::string>& names) override {
        for (const auto& name : names) {
            asked.push_back(name);
            if (auto found = theme.find(name); found != theme.end()) return found->second;
        }
        return std::nullopt;
    }
    std::optional<QPoint> pointer() override { return at; }
    std::vector<int> hidePointer() override {
        ++hides;
        hidden = true;
        return {0, 1};
    }
    void showPointer(const std::vector<int>& screens) override {
        ++shows;
        shownOn = screens;
        hidden = false;
    }
    void place(const Frame& frame, QPoint origin) override {
        placed.push_back({frame.image, origin});
        open = true;
    }
    void close() override {
        ++closes;
        open = false;
    }
};

// Symbols whose icon files the test writes.
struct SymbolFiles final : Cursors {
    std::map<std::string, fs::path> files;
    bool accepts(const std::string& name) const override { return files.contains(name); }
    std::optional<fs::path> symbolImage(const std::string& name) const override {
        if (auto found = files.find(name); found != files.end()) return found->second;
        return std::nullopt;
    }
};

// The main thread's timers, run by hand: each step's sleep is noted and run when told.
struct HandClock {
    std::deque<std::pair<double, std::function<void()>>> due;
    double slept = 0;
    ExtensionCursorShow::After after() {
        return [this](double seconds, std::function<void()> work) { due.emplace_back(seconds, std::move(work)); };
    }
    bool next() {
        if (due.empty()) return false;
        auto [seconds, work] = std::move(due.front());
        due.pop_front();
        slept += seconds;
        work();
        return true;
    }
    int runOut() {
        int n = 0;
        while (next()) ++n;
        return n;
    }
};

struct ShowRig {
    std::shared_ptr<PointerDesk> desk = std::make_shared<PointerDesk>();
    std::shared_ptr<SymbolFiles> symbols = std::make_shared<SymbolFiles>();
    HandClock clock;
    bool reduceMotion = false;
    fs::path folder;
    std::unique_ptr<ExtensionCursorShow> show;

    ShowRig() {
        testing::qtApp();
        folder = fs::temp_directory_path() / ("cursor-show-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // A green square on a transparent ground, so that the inset shows.
        std::ofstream(folder / "starred.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' fill='#00ff00'/></svg>";
        symbols->files["starred"] = folder / "starred.svg";
        QImage png = solid(12, Qt::blue);
        png.save(QString::fromStdString((folder / "pencil.png").string()));
        symbols->files["pencil"] = folder / "pencil.png";
        std::ofstream(folder / "broken.svg") << "not an image";
        symbols->files["broken"] = folder / "broken.svg";
        desk->theme["left_ptr"] = Frame{solid(24, Qt::black), QPoint(4, 4)};
        desk->theme["progress"] = Frame{solid(24, Qt::red), QPoint(2, 3)};
        show = std::make_unique<ExtensionCursorShow>(ExtensionCursorShow::Dependencies{
            desk, symbols, [this] { return reduceMotion; }, clock.after()});
    }
    ~ShowRig() {
        show.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

bool samePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) == b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What each name shows: a standard shape is the theme's cursor of the first of its names the
// theme holds; "wait" is the drawn pinwheel, or the theme's busy pointer when motion is reduced;
// a symbol is its icon on a canvas of 28 points, inset by 4, hot spot at its centre; a name
// with no picture shows nothing.
TEST(ExtensionCursorShow, EachNameGetsItsPicture) {
    struct Case {
        const char* name;
        double pixels;
        bool reduceMotion;
        std::optional<int> frames;  // nothing: no picture
        int side;
        QPoint hot;
    } cases[] = {
        {"arrow", 1, false, 1, 24, {4, 4}},
        {"wait", 1, false, 8, 32, {3, 5}},   // the theme's arrow, 18/24 of its size, 2 points down
        {"wait", 2, false, 8, 64, {6, 10}},
        {"wait", 1, true, 1, 24, {2, 3}},    // the theme's busy pointer, still
        {"starred", 1, false, 1, 28, {14, 14}},
        {"starred", 2, false, 1, 56, {28, 28}},
        {"pencil", 1, false, 1, 28, {14, 14}},
        {"pointingHand", 1, false, std::nullopt, 0, {}},  // the theme has none of its names
        {"broken", 1, false, std::nullopt, 0, {}},        // an icon file that does not read
        {"trash", 1, false, std::nullopt, 0, {}},         // no such symbol
        {"Arrow", 1, false, std::nullopt, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.pixels) + (c.reduceMotion ? ", reduced" : ""));
        ShowRig rig;
        rig.desk->pixels = c.pixels;
        rig.reduceMotion = c.reduceMotion;
        auto frames = rig.show->framesOf(c.name);
        ASSERT_EQ(frames.has_value(), c.frames.has_value());
        if (!frames) continue;
        ASSERT_EQ(int(frames->size()), *c.frames);
        for (const auto& frame : *frames) {
            EXPECT_EQ(frame.image.size(), QSize(c.side, c.side));
            EXPECT_EQ(frame.hot, c.hot);
        }
    }

    ShowRig rig;
    // The names are asked best first.
    rig.show->framesOf("arrow");
    EXPECT_EQ(rig.desk->asked, (std::vector<std::string>{"default", "left_ptr"}));
    EXPECT_TRUE(samePixels(rig.show->framesOf("arrow")->front().image, rig.desk->theme["left_ptr"].image));
    // A symbol fills the canvas inside its 4-point inset, in its own colours.
    const QImage star = rig.show->framesOf("starred")->front().image;
    EXPECT_EQ(star.pixelColor(14, 14), QColor(0, 255, 0));
    EXPECT_EQ(star.pixelColor(4, 4), QColor(0, 255, 0));
    EXPECT_EQ(star.pixelColor(3, 3).alpha(), 0);
    EXPECT_EQ(star.pixelColor(24, 24).alpha(), 0);
    // Without a theme arrow the pinwheel has an arrow of its own, its tip on (4, 6).
    rig.desk->theme.clear();
    rig.desk->theme["progress"] = Frame{solid(24, Qt::red), QPoint(2, 3)};
    auto drawn = rig.show->framesOf("wait");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->front().hot, QPoint(4, 6));
    // A theme arrow drawn inside a larger clear square: the arrow itself fills the 18-point box,
    // its hot spot moving with it.
    QImage framed(24, 24, QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    QPainter(&framed).fillRect(QRect(2, 2, 12, 16), Qt::black);
    rig.desk->theme["left_ptr"] = Frame{framed, QPoint(4, 4)};
    drawn = rig.show->framesOf("wait");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->front().hot, QPoint(2, 4));
    EXPECT_EQ(drawn->front().image.pixelColor(1, 19).alpha(), 255) << "the arrow does not reach the box's foot";
}

// The pinwheel: four quarters of radius 9 around (21, 21), red, yellow, green and blue from the
// right counter-clockwise, turned 45 degrees a frame.
TEST(ExtensionCursorShow, TheWaitPinwheelTurnsAnEighthAFrame) {
    testing::qtApp();
    const auto frames = ExtensionCursorShow::waitFrames(std::nullopt, 1);
    ASSERT_EQ(frames.size(), 8u);
    auto hue = [](const QImage& image, double degrees) {
        const double a = degrees * M_PI / 180;
        const QColor c = image.pixelColor(int(std::lround(21 + 6 * std::cos(a))), int(std::lround(21 - 6 * std::sin(a))));
        if (c.red() > 200 && c.green() > 150) return 'y';
        if (c.red() > 200) return 'r';
        if (c.green() > 150) return 'g';
        if (c.blue() > 200) return 'b';
        return '?';
    };
    struct Case {
        int frame;
        double at;
        char colour;
    } cases[] = {
        {0, 45, 'r'},  {0, 135, 'y'}, {0, 225, 'g'}, {0, 315, 'b'},
        {1, 30, 'b'},  {1, 90, 'r'},  {1, 180, 'y'}, {1, 270, 'g'},
        {2, 45, 'b'},  {2, 135, 'r'}, {4, 45, 'g'},  {6, 45, 'y'},  {7, 0, 'r'},  {7, 90, 'y'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hue(frames[std::size_t(c.frame)].image, c.at), c.colour) << "frame " << c.frame << " at " << c.at;
    // Outside the wheel and the arrow nothing is drawn.
    EXPECT_EQ(frames[0].image.pixelColor(31, 0).alpha(), 0);
    EXPECT_EQ(frames[0].image.pixelColor(0, 31).alpha(), 0);

    // The eight frames at twice the size, side by side on a light ground, as reviewed.
    const auto sharp = ExtensionCursorShow::waitFrames(std::nullopt, 2);
    QImage strip(64 * 8, 64, QImage::Format_ARGB32_Premultiplied);
    strip.fill(QColor(0xEC, 0xEC, 0xEC));
    {
        QPainter p(&strip);
        for (int i = 0; i < 8; ++i) p.drawImage(64 * i, 0, sharp[std::size_t(i)].image);
    }
    EXPECT_TRUE(testing::looksAsReviewed(strip, QString::fromStdString(test::sourceDir()) + "/tests/notices/reference/wait-pinwheel.png"));
}

// Fifteen steps of 1/30 s, each putting the picture's hot spot on the pointer where it is then,
// frame by frame; then the window goes and the pointer comes back, on the screens it was hidden
// on.
TEST(ExtensionCursorShow, FollowsThePointerForHalfASecondThenGivesItBack) {
    ShowRig rig;
    rig.desk->theme.erase("left_ptr");
    const auto wait = ExtensionCursorShow::waitFrames(std::nullopt, 1);
    rig.show->showCursor("wait");
    EXPECT_EQ(rig.desk->hides, 1);
    EXPECT_TRUE(rig.show->pointerHidden());
    ASSERT_EQ(rig.desk->placed.size(), 1u) << "the picture shows at once";
    for (int i = 1; i < ExtensionCursorShow::steps; ++i) {
        rig.desk->at += QPoint(3, -2);
        ASSERT_TRUE(rig.clock.next());
        ASSERT_EQ(int(rig.desk->placed.size()), i + 1);
        EXPECT_EQ(rig.desk->placed.back().origin, rig.desk->at - QPoint(4, 6)) << "step " << i;
        EXPECT_TRUE(samePixels(rig.desk->placed.back().image, wait[std::size_t(i % 8)].image)) << "step " << i;
        EXPECT_TRUE(rig.desk->open && rig.desk->hidden);
    }
    EXPECT_EQ(rig.desk->closes, 0);
    ASSERT_TRUE(rig.clock.next());
    EXPECT_EQ(rig.desk->placed.size(), std::size_t(ExtensionCursorShow::steps));
    EXPECT_DOUBLE_EQ(rig.clock.slept, 0.5);
    EXPECT_EQ(rig.desk->closes, 1);
    EXPECT_EQ(rig.desk->shows, 1);
    EXPECT_EQ(rig.desk->shownOn, (std::vector<int>{0, 1}));
    EXPECT_FALSE(rig.show->pointerHidden());
    EXPECT_FALSE(rig.clock.next()) << "nothing runs after the end";
}

// A newer request takes over with its own picture and the whole half second again; the pointer
// is hidden once and shown once. A name without a picture does nothing, during a show or not.
TEST(ExtensionCursorShow, ANewerRequestTakesOverAndTheUnknownDoesNothing) {
    ShowRig rig;
    rig.show->showCursor("trash");
    rig.show->showCursor("Arrow");
    EXPECT_EQ(rig.desk->hides, 0);
    EXPECT_TRUE(rig.desk->placed.empty());
    EXPECT_FALSE(rig.clock.next());

    rig.show->showCursor("arrow");
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(rig.clock.next());
    ASSERT_EQ(rig.desk->placed.size(), 7u);
    rig.show->showCursor("trash");
    EXPECT_EQ(rig.desk->placed.size(), 7u);
    rig.show->showCursor("starred");
    EXPECT_EQ(rig.desk->placed.size(), 8u);
    EXPECT_EQ(rig.desk->placed.back().origin, rig.desk->at - QPoint(14, 14));
    rig.clock.runOut();
    EXPECT_EQ(rig.desk->hides, 1);
    EXPECT_EQ(rig.desk->shows, 1);
    EXPECT_EQ(rig.desk->closes, 1);
    EXPECT_EQ(rig.desk->placed.size(), 7u + ExtensionCursorShow::steps);
    for (std::size_t i = 7; i < rig.desk->placed.size(); ++i)
        EXPECT_EQ(rig.desk->placed[i].image.size(), QSize(28, 28)) << "the older show placed again at " << i;
}

// Stopped, or gone, while a shape shows: the window goes and the pointer comes back at once.
TEST(ExtensionCursorShow, AStopOrItsEndGivesThePointerBack) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        ShowRig rig;
        rig.show->showCursor("arrow");
        rig.clock.next();
        if (destroy) rig.show.reset();
        else rig.show->stop();
        EXPECT_EQ(rig.desk->shows, 1);
        EXPECT_EQ(rig.desk->closes, 1);
        EXPECT_FALSE(rig.desk->hidden);
        const auto placed = rig.desk->placed.size();
        rig.clock.runOut();
        EXPECT_EQ(rig.desk->placed.size(), placed);
        EXPECT_EQ(rig.desk->shows, 1);
    }
}

// The road: a shape the notice center is asked to show reaches the status item's screen, with
// the desktop's Reduce Motion.
TEST(ExtensionCursorShow, TheNoticeCenterShowsTheShapeThroughTheStatusItem) {
    kittest::kitApp();
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        const DesktopLook before = KitAppearance::shared().desktop();
        DesktopLook look = before;
        look.reduceMotion = reduced;
        KitAppearance::shared().setDesktop(look);
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        addDesktopServices(options);
        auto model = std::make_unique<AppModel>(std::move(options));
        auto desk = std::make_shared<PointerDesk>();
        desk->theme["progress"] = Frame{solid(24, Qt::red), QPoint(2, 3)};
        struct Host final : StatusItem::Host {
            std::shared_ptr<PointerDesk> desk;
            void openMainWindow() override {}
            void quit() override {}
            std::optional<bool> trayAvailable() override { return false; }
            std::shared_ptr<ExtensionCursorShow::Screen> cursorScreen() override { return desk; }
        };
        auto host = std::make_shared<Host>();
        host->desk = desk;
        auto item = std::make_unique<StatusItem>(*model, host);
        item->start();
        model->notices().showCursor(std::string("wait"));
        EXPECT_EQ(desk->hides, 1);
        ASSERT_EQ(desk->placed.size(), 1u);
        EXPECT_EQ(desk->placed.front().image.size(), reduced ? QSize(24, 24) : QSize(32, 32));
        // The status item going gives the pointer back.
        item.reset();
        EXPECT_EQ(desk->shows, 1);
        EXPECT_FALSE(desk->open);
        model->inference().stop();
        KitAppearance::shared().setDesktop(before);
    }
}

}  // namespace
}  // namespace moxel
