// Nearby text read from the screen: when the host's accessibility tree shows little prose
// around the field, its window is captured and recognised, and the longer of the two texts
// is the nearby text.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/MainQueue.h"
#include "Screen/NearbyScreen.h"
#include "accessibility/FakeAccess.h"

namespace moxel {
namespace {

using testing::FakeAccess;

// The host's windows: one frame of the whole window, or a failed capture.
class ShotWindows final : public WindowCapture {
public:
    std::optional<Rect> window(pid_t, std::optional<Point>, bool) override { return std::nullopt; }
    ScreenSampler::Capture capture(const Rect& area, pid_t pid) override {
        asked.push_back({area, pid});
        if (fails) return ScreenSampler::Capture::failure();
        auto frame = std::make_shared<ScreenFrame>();
        frame->width = int(area.width * 2);
        frame->height = int(area.height * 2);
        frame->pixels.resize(size_t(frame->width) * size_t(frame->height) * 4);
        frame->origin = area.origin();
        frame->scale = 2;
        return ScreenSampler::Capture::of(frame);
    }
    std::vector<std::pair<Rect, pid_t>> asked;
    bool fails = false;
};

class ScriptedRecognition final : public TextRecognition {
public:
    std::optional<std::vector<Line>> recognise(const ScreenFrame&, std::stop_token) override { return lines; }
    std::vector<Line> lines;
};

// A window of 800 × 600 points holding a field 250 points wide, a short label above it, a
// second field below it (typed into a form: no prose) and, optionally, a paragraph below.
struct NearbyWindow {
    FakeAccess access;
    ElementRef window = access.element("window");
    ElementRef field = access.element("field");
    NearbyWindow(const std::string& prose, Rect fieldFrame = {100, 100, 250, 24}) {
        access.set(window, AX::role, std::string("AXWindow"));
        access.set(window, AX::title, std::string("Picnic plans"));
        access.set(window, AX::position, Point{0, 0});
        access.set(window, AX::size, Size{800, 600});
        add("label", AX::staticTextRole, "To: Dana", {100, 70, 100, 20});
        access.link(window, field);
        access.set(field, AX::role, std::string(AX::textFieldRole));
        access.set(field, AX::position, fieldFrame.origin());
        access.set(field, AX::size, fieldFrame.size());
        add("city", AX::textFieldRole, "Lisbon", {100, 140, 250, 24});
        if (!prose.empty()) add("prose", AX::staticTextRole, prose, {100, 180, 250, 60});
        frame = fieldFrame;
    }
    void add(const std::string& id, const std::string& role, const std::string& value, Rect at) {
        auto e = access.element(id);
        access.link(window, e);
        access.set(e, AX::role, role);
        access.set(e, AX::value, value);
        access.set(e, AX::position, at.origin());
        access.set(e, AX::size, at.size());
    }
    FieldSnapshot snapshot() const {
        FieldSnapshot s;
        s.element = field;
        s.pid = 77;
        s.appName = "Chat";
        s.frame = frame;
        s.caret = Rect{frame.x + 90, frame.y + 2, 0, 18};
        s.context.prefix = "See you";
        return s;
    }
    Rect frame;
};

const std::string kScreenLine = "Dana wrote: are you coming to the picnic on Saturday?";

TEST(NearbyScreen, AWindowWithLittleProseIsReadFromTheScreen) {
    const std::string longProse(90, 'w');
    struct Case {
        const char* name;
        std::string prose;         // prose of the tree below the field
        bool granted;              // captures of the screen work
        Rect field;
        bool captureFails;
        std::string recognised;    // the line recognised above the field
        bool captured;             // the window was captured
        std::string body;          // the nearby text after the title line
    };
    const Rect small{100, 100, 250, 24};
    const Rect big{0, 0, 800, 500};
    const Case cases[] = {
        {"little prose: the screen's longer text wins", "", true, small, false, kScreenLine, true,
         kScreenLine + "\nTo: Dana"},
        {"captures do not work", "", false, small, false, kScreenLine, false, "To: Dana\nLisbon"},
        {"the field covers most of its window", "", true, big, false, kScreenLine, false, ""},
        {"the tree shows prose enough", longProse, true, small, false, kScreenLine, false, "To: Dana\nLisbon\n" + longProse},
        {"the screen's text is no longer", "", true, small, false, "Hi", true, "To: Dana\nLisbon"},
        {"the capture fails", "", true, small, true, kScreenLine, true, "To: Dana\nLisbon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NearbyWindow host(c.prose, c.field);
        auto windows = std::make_shared<ShotWindows>();
        windows->fails = c.captureFails;
        auto recognition = std::make_shared<ScriptedRecognition>();
        // The line recognised above the field, and the label: boxes are shares of the window.
        recognition->lines = {{c.recognised, Rect{100.0 / 800, 40.0 / 600, 300.0 / 800, 20.0 / 600}},
                              {"To: Dana", Rect{100.0 / 800, 70.0 / 600, 100.0 / 800, 20.0 / 600}}};
        NearbyScreen screen(windows, recognition, std::make_shared<ManualMainQueue>());
        ManualClock clock;
        auto walk = NearbyText::walk(host.snapshot(), host.access, clock, c.granted);
        std::string text = NearbyText::finish(walk, screen.read(walk));
        EXPECT_EQ(!windows->asked.empty(), c.captured);
        if (c.captured) {
            // The whole window of the field's process.
            EXPECT_EQ(windows->asked.front().first, (Rect{0, 0, 800, 600}));
            EXPECT_EQ(windows->asked.front().second, 77);
        }
        EXPECT_EQ(text, c.body.empty() ? std::string("Picnic plans") : "Picnic plans\n\n" + c.body);
    }
}

TEST(NearbyScreen, RecognisedLinesArePlacedOnScreenInPoints) {
    ScreenFrame frame;
    frame.width = 400;
    frame.height = 200;
    frame.origin = {50, 30};
    frame.scale = 2;  // 200 × 100 points
    auto pieces = NearbyScreen::pieces({{" Hello there ", Rect{0.5, 0.25, 0.25, 0.1}}, {"", Rect{0, 0, 1, 1}}}, frame);
    ASSERT_EQ(pieces.size(), 1u);  // a line without text is passed over
    EXPECT_EQ(pieces[0].text, " Hello there ");
    EXPECT_EQ(pieces[0].frame, (Rect{150, 55, 50, 10}));
    EXPECT_FALSE(pieces[0].form);
}

TEST(NearbyScreen, AReadLaterAnswersOnTheMainQueueUnlessStopped) {
    NearbyWindow host("");
    auto windows = std::make_shared<ShotWindows>();
    auto recognition = std::make_shared<ScriptedRecognition>();
    recognition->lines = {{kScreenLine, Rect{100.0 / 800, 40.0 / 600, 300.0 / 800, 20.0 / 600}}};
    auto main = std::make_shared<ManualMainQueue>();
    NearbyScreen screen(windows, recognition, main);
    ManualClock clock;
    auto walk = NearbyText::walk(host.snapshot(), host.access, clock, true);

    std::optional<std::string> answer;
    std::stop_source wanted, dropped;
    bool droppedAnswered = false;
    screen.readLater(walk, dropped.get_token(), [&](std::string) { droppedAnswered = true; });
    dropped.request_stop();
    screen.readLater(walk, wanted.get_token(), [&](std::string text) { answer = std::move(text); });
    for (int i = 0; i < 2000 && !answer; ++i) {
        if (!main->runOne()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "Picnic plans\n\n" + kScreenLine);
    main->drain();
    EXPECT_FALSE(droppedAnswered);
}

}  // namespace
}  // namespace moxel
