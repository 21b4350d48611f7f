// The suggestion overlay over a real text field of our Qt host program, with and without a
// compositor: the window is mapped at the caret, the host keeps the keyboard focus, the grey
// suggestion is on screen right after the caret, and hiding takes it away.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "HostProcess.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/SuggestionPanel.h"
#include "Overlay/SuggestionStyle.h"
#include "Overlay/TypingSession.h"
#include "Screen/ScreenSampler.h"
#include "Typeface/Faces.h"

#include <QFontMetricsF>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "support/SourceTree.h"

extern char** environ;

namespace moxel {
namespace {

using testing::HostProcess;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "test_overlay_desktop";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

// Runs the event loop until `check` holds, at most `tries` rounds of 20 ms.
template <typename Check>
bool eventually(Check check, int tries = 250) {
    for (int i = 0; i < tries; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

Rect rectOf(const nlohmann::json& j) {
    return {j.value("x", 0.0), j.value("y", 0.0), j.value("width", 0.0), j.value("height", 0.0)};
}

QImage screenArea(const Rect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, int(area.x), int(area.y), int(area.width), int(area.height))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels of a grey suggestion: even channels, between the text's black and the field's white.
int greyPixels(const Rect& area) {
    const QImage shot = screenArea(area);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            QColor c = shot.pixelColor(x, y);
            int hi = std::max({c.red(), c.green(), c.blue()}), lo = std::min({c.red(), c.green(), c.blue()});
            if (hi - lo <= 12 && lo >= 70 && hi <= 200) ++count;
        }
    return count;
}

// Pixels of an area darker than `grey`: letters drawn in that grey over a white field add
// none, whether smoothed against the field or cut out whole.
int darkerThan(const Rect& area, const QColor& grey) {
    const QImage shot = screenArea(area);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < qGray(grey.rgb()) - 3) ++count;
    return count;
}

struct MapState {
    bool viewable = false;
    Rect geometry;
};

MapState mapState(WId window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* d = x11 ? x11->display() : nullptr;
    MapState state;
    if (!d) return state;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, Window(window), &a)) return state;
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(d, Window(window), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    state.viewable = a.map_state == IsViewable;
    state.geometry = {double(x), double(y), double(a.width), double(a.height)};
    return state;
}

// The cut of a window as the server holds it, in screen coordinates.
QRegion serverShape(WId window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* d = x11 ? x11->display() : nullptr;
    QRegion shape;
    if (!d) return shape;
    const MapState state = mapState(window);
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(d, Window(window), ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i)
        shape += QRect(rects[i].x + int(state.geometry.x), rects[i].y + int(state.geometry.y), rects[i].width, rects[i].height);
    if (rects) XFree(rects);
    return shape;
}

class OverlayOverHost : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        host = std::make_unique<HostProcess>(MOXEL_QT_HOST);
        ASSERT_TRUE(host->waitReady()) << "the host did not start";
        ASSERT_TRUE(host->setText("single", "Hello there"));
        ASSERT_EQ(host->send("focus single"), "ok");
        ASSERT_EQ(host->send("caret single 11"), "ok");
        ASSERT_TRUE(eventually([&] { return host->sendJSON("report single").value("focused", false); }))
            << "the host's field never took the focus";
        caret = rectOf(host->sendJSON("caretrect single"));
        field = rectOf(host->sendJSON("geometry single"));
        auto font = host->sendJSON("font single");
        snapshot.caret = caret;
        snapshot.frame = field;
        snapshot.typeface = HostTypeface{std::nullopt, font.value("family", std::string()), font.value("size", 10.0)};
        ASSERT_GT(caret.height, 5);
    }
    void TearDown() override {
        if (host) host->stop();
    }

    void showAndHide() {
        auto style = SuggestionStyle::estimate(snapshot);
        ASSERT_TRUE(style);
        auto plan = style->plan(snapshot);
        // Nothing grey after the caret before the suggestion shows, and nothing dark: the field as
        // the host draws it. A compositor just started shows the screen black until it has drawn
        // it, so the look waits for the field.
        Rect after{caret.maxX() + 1, caret.minY(), 120, caret.height};
        ASSERT_TRUE(eventually([&] { return greyPixels(after) == 0 && darkerThan(after, plan.color) == 0; }))
            << "the field after the caret never showed blank: " << greyPixels(after) << " grey and "
            << darkerThan(after, plan.color) << " dark pixels";
        const int darkBefore = 0;

        SuggestionOverlay overlay;
        SuggestionHint hint{TabHintKey{"tab", 24, 13, 9, 6, -2, 4}, field, caret, false};
        ASSERT_TRUE(overlay.show("wonderful suggestion", plan, hint));
        auto* window = overlay.surface();
        ASSERT_TRUE(eventually([&] { return window->isExposed() && mapState(window->winId()).viewable; }))
            << "the overlay window was never mapped";
        MapState mapped = mapState(window->winId());
        EXPECT_NEAR(mapped.geometry.minX(), caret.minX(), 3);
        EXPECT_LE(mapped.geometry.minY(), plan.baseline);
        EXPECT_GE(mapped.geometry.maxY(), plan.baseline);
        EXPECT_EQ(overlay.shaped(), !SuggestionPanel::composited());

        EXPECT_TRUE(eventually([&] { return greyPixels(after) > 20; })) << "no grey suggestion after the caret";
        EXPECT_EQ(darkerThan(after, plan.color), darkBefore) << "the suggestion's letters are darker than its grey";
        // The host keeps the keyboard focus.
        EXPECT_TRUE(host->sendJSON("report single").value("focused", false));
        EXPECT_FALSE(QGuiApplication::focusWindow());

        overlay.hide();
        EXPECT_TRUE(eventually([&] { return !mapState(window->winId()).viewable && greyPixels(after) == 0; }))
            << "the suggestion stayed on screen after hiding";
        EXPECT_TRUE(host->sendJSON("report single").value("focused", false));
    }

    std::unique_ptr<HostProcess> host;
    FieldSnapshot snapshot;
    Rect caret, field;
};

TEST_F(OverlayOverHost, ShapedWithoutACompositor) {
    ASSERT_FALSE(SuggestionPanel::composited());
    showAndHide();
}

// The screen right after a change: the requests made so far reach the server, no event is
// handled in between, so nothing the window would draw later is on it yet.
QImage screenNow(const Rect& area) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) XFlush(x11->display());
    return screenArea(area);
}

// The screen once nothing changes any more: the same picture three rounds running.
QImage screenSettled(const Rect& area) {
    QImage last = screenArea(area);
    int same = 0;
    eventually([&] {
        QImage now = screenArea(area);
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 3;
    });
    return last;
}

// The pixels of `a` and `b` that differ inside `shape` (screen coordinates), `a` and `b` being
// shots of `area`.
int differingInside(const QImage& a, const QImage& b, const Rect& area, const QRegion& shape) {
    int count = 0;
    for (const QRect& r : shape)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                QPoint at(x - int(area.x), y - int(area.y));
                if (a.rect().contains(at) && a.pixel(at) != b.pixel(at)) ++count;
            }
    return count;
}

// Typing along a shown suggestion moves it a letter at a time. Without a compositor each
// state of the line on screen is whole: right after every move the window already shows the
// new line in its new cut as it settles, never the old picture in the new cut (black where it
// held nothing, letters twice). What the move uncovers is the host's to draw again.
TEST_F(OverlayOverHost, TypingAlongNeverShowsAHalfDrawnLine) {
    ASSERT_FALSE(SuggestionPanel::composited());
    auto style = SuggestionStyle::estimate(snapshot);
    ASSERT_TRUE(style);
    auto plan = style->plan(snapshot);
    SuggestionOverlay overlay;
    SuggestionHint hint{TabHintKey{"tab", 24, 13, 9, 6, -2, 4}, field, caret, false};
    std::string rest = "wonderful suggestion";
    ASSERT_TRUE(overlay.show(rest, plan, hint));
    ASSERT_TRUE(overlay.showHint());
    Rect area{caret.maxX() + 1, field.minY() + 1, field.maxX() - caret.maxX() - 3, field.height - 2};
    ASSERT_TRUE(eventually([&] { return greyPixels(area) > 20; })) << "no grey suggestion after the caret";
    screenSettled(area);
    const QFontMetricsF metrics(plan.font);
    for (int step = 0; step < 6; ++step) {
        plan.x += metrics.horizontalAdvance(QString::fromStdString(rest.substr(0, 1)));
        rest.erase(0, 1);
        ASSERT_TRUE(overlay.show(rest, plan, hint));
        const QImage now = screenNow(area);
        const QImage settled = screenSettled(area);
        const QRegion shape = serverShape(overlay.surface()->winId());
        ASSERT_FALSE(shape.isEmpty());
        EXPECT_EQ(differingInside(now, settled, area, shape), 0)
            << "a half-drawn line on screen after typing along " << step + 1 << " letters";
        EXPECT_GT(greyPixels(area), 20);
    }
    overlay.hide();
}

TEST_F(OverlayOverHost, TranslucentUnderACompositor) {
    pid_t compositor = -1;
    char program[] = "xcompmgr";
    char* argv[] = {program, nullptr};
    ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0) << "xcompmgr did not start";
    bool composited = eventually([] { return SuggestionPanel::composited(); });
    if (composited) showAndHide();
    ::kill(compositor, SIGTERM);
    ::waitpid(compositor, nullptr, 0);
    ASSERT_TRUE(composited) << "the compositor never took its selection";
}

// The session measures the host's look from the screen around the words just typed, and the
// measured baseline and face agree with what the host reports.
TEST_F(OverlayOverHost, MeasuredFromTheScreen) {
    ASSERT_TRUE(ScreenSampler::grantedRecently());
    auto family = *snapshot.typeface->family;
    QFont hostFont(QString::fromStdString(family));
    hostFont.setPointSizeF(snapshot.typeface->size);
    double advance = QFontMetricsF(hostFont).horizontalAdvance("Hello there");
    snapshot.element = std::make_shared<AccessElement>("host:/single");
    snapshot.pid = host->pid();
    snapshot.bundleID = "moxel_qt_host";
    snapshot.context.prefix = "Hello there";
    snapshot.selection = {11, 0};
    snapshot.line = TypedLine{"Hello there", Rect{caret.minX() - advance, caret.minY(), advance, caret.height}, false, false};

    auto queue = std::make_shared<ManualMainQueue>();
    TypingSession session(snapshot, queue);
    session.prepare(
        snapshot, [](const FieldSnapshot&, std::stop_token) { return HostHints::none(); },
        [](const Rect& strip) { return ScreenSampler::capture(strip); });
    std::optional<std::optional<SuggestionStyle>> answer;
    session.resolveStyle(snapshot, true, [&](std::optional<SuggestionStyle> style) { answer = style; });
    ASSERT_TRUE(eventually([&] {
        queue->drain();
        return answer.has_value();
    }));
    ASSERT_TRUE(*answer) << "no style for the host's field";
    const SuggestionStyle& style = **answer;
    EXPECT_FALSE(session.unseen());
    auto estimate = SuggestionStyle::estimate(snapshot);
    ASSERT_TRUE(estimate);
    if (style.measured) {
        EXPECT_EQ(Faces::familyName(style.font), Faces::familyName(hostFont));
        EXPECT_NEAR(style.baselineOffset, estimate->baselineOffset, 2.0);
        EXPECT_NEAR(style.font.pointSizeF(), snapshot.typeface->size, 1.0);
    }
    // Shown with it, the suggestion lands on screen after the caret.
    SuggestionOverlay overlay;
    ASSERT_TRUE(overlay.show("wonderful suggestion", style.plan(snapshot), std::nullopt));
    Rect after{caret.maxX() + 1, caret.minY(), 120, caret.height};
    EXPECT_TRUE(eventually([&] { return greyPixels(after) > 20; }));
    overlay.hide();
}

}  // namespace
}  // namespace moxel
