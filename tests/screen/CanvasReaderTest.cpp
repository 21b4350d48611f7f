// The canvas reader with scripted captures: what typing keeps, how a snapshot is assembled from
// the caret found and the text read before the typing, and when the caret search gives up.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <QGuiApplication>
#include <QImage>

#include "Canvas/CanvasReader.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "support/QtTestApp.h"
#include "support/SourceTree.h"
#include "screen/PangoText.h"

namespace moxel {
namespace {

constexpr int frameWidth = 220, frameHeight = 60;
const Rect window{100, 200, frameWidth, frameHeight};

ScreenFrame canvas(bool caret, bool textAfter = false) {
    ScreenFrame f;
    f.width = frameWidth;
    f.height = frameHeight;
    f.origin = window.origin();
    f.pixels.assign(size_t(frameWidth) * frameHeight * 4, 255);
    auto fill = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) std::fill_n(&f.pixels[(size_t(y) * frameWidth + x) * 4], 3, 20);
    };
    for (int x = 40; x + 6 <= 90; x += 9) fill(x, 22, 6, 12);
    if (textAfter) fill(100, 22, 6, 12);
    if (caret) fill(95, 20, 1, 16);
    return f;
}

// `letters` letters of 6 × 12 pixels from x = 40, 9 pixels apart, and the caret one column
// right of the last.
ScreenFrame typedCanvas(int letters) {
    ScreenFrame f = canvas(false);
    std::fill(f.pixels.begin(), f.pixels.end(), 255);
    auto fill = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) std::fill_n(&f.pixels[(size_t(y) * frameWidth + x) * 4], 3, 20);
    };
    for (int i = 0; i < letters; ++i) fill(40 + 9 * i, 22, 6, 12);
    fill(38 + 9 * letters, 20, 1, 16);
    return f;
}

// A terminal window 300 pixels tall, its caret a bar that does not blink: `first` letters on its
// first line and `second` on the next (as above, the next line 24 pixels lower), the caret after
// the last letter of the second line when it has any, else of the first.
const Rect tallWindow{100, 200, frameWidth, 300};
ScreenFrame twoLines(int first, int second) {
    ScreenFrame f;
    f.width = frameWidth;
    f.height = int(tallWindow.height);
    f.origin = tallWindow.origin();
    f.pixels.assign(size_t(f.width) * f.height * 4, 255);
    auto fill = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) std::fill_n(&f.pixels[(size_t(y) * frameWidth + x) * 4], 3, 20);
    };
    for (int i = 0; i < first; ++i) fill(40 + 9 * i, 22, 6, 12);
    for (int i = 0; i < second; ++i) fill(40 + 9 * i, 46, 6, 12);
    if (second > 0) fill(38 + 9 * second, 44, 1, 16);
    else fill(38 + 9 * first, 20, 1, 16);
    return f;
}

// A captured window from the fixtures, placed at `origin`.
ScreenFrame capturedWindow(const std::string& name, Point origin) {
    QImage image(QString::fromStdString(test::sourceDir() + "/tests/screen/fixtures/" + name));
    image = image.convertToFormat(QImage::Format_RGBA8888);
    ScreenFrame f;
    f.width = image.width();
    f.height = image.height();
    f.origin = origin;
    for (int y = 0; y < image.height(); ++y)
        f.pixels.insert(f.pixels.end(), image.constScanLine(y), image.constScanLine(y) + size_t(image.width()) * 4);
    return f;
}

// Captures answer the scripted frames in turn, the last one again once they run out.
class ScriptedWindows final : public WindowCapture {
public:
    std::optional<Rect> window(pid_t, std::optional<Point>, bool) override { return shown; }
    ScreenSampler::Capture capture(const Rect& area, pid_t) override {
        std::lock_guard lock(mutex);
        ++captures;
        areas.push_back(area);
        if (onCapture) onCapture(captures);
        ScreenFrame f = frames.size() > 1 ? frames.front() : frames.back();
        if (frames.size() > 1) frames.pop_front();
        auto part = f.cropped(area);
        return part ? ScreenSampler::Capture::of(std::make_shared<ScreenFrame>(*part)) : ScreenSampler::Capture::none();
    }
    std::mutex mutex;
    std::deque<ScreenFrame> frames;
    Rect shown = moxel::window;
    std::vector<Rect> areas;  // of every capture
    int captures = 0;
    std::function<void(int)> onCapture;  // on the capturing thread, with the capture's number
};

// A host's window drawn by the clock: `letters` letters as `typedCanvas` draws them and the caret
// after them, which the host hides at every key and shows again `hidden` seconds after the last
// one, then blinks `phase` seconds on and off.
class BlinkingWindows final : public WindowCapture {
public:
    BlinkingWindows(std::shared_ptr<ManualClock> clock, double hidden, double phase)
        : clock_(std::move(clock)), hidden_(hidden), phase_(phase) {}
    std::optional<Rect> window(pid_t, std::optional<Point>, bool) override { return moxel::window; }
    ScreenSampler::Capture capture(const Rect& area, pid_t) override {
        const double since = seconds(clock_->now()) - key.load();
        const bool on = since >= hidden_ && int(std::floor((since - hidden_) / phase_)) % 2 == 0;
        ScreenFrame f = typedCanvas(letters.load());
        if (!on) {
            const int x = 38 + 9 * letters.load();
            for (int y = 20; y < 36; ++y) std::fill_n(&f.pixels[(size_t(y) * frameWidth + x) * 4], 3, 255);
        }
        auto part = f.cropped(area);
        return part ? ScreenSampler::Capture::of(std::make_shared<ScreenFrame>(*part)) : ScreenSampler::Capture::none();
    }
    std::atomic<double> key = 0;  // clock seconds of the last key
    std::atomic<int> letters = 5;

private:
    std::shared_ptr<ManualClock> clock_;
    double hidden_, phase_;
};

// The recogniser sees the caret line "Hi there Hello" (or `line`) left of the caret.
class ScriptedRecognition final : public TextRecognition {
public:
    std::optional<std::vector<Line>> recognise(const ScreenFrame& image, std::stop_token stop) override {
        ++calls;
        if (hold) {
            // A slow recognition: it ends when asked to stop (or after a minute, failing the test).
            std::mutex m;
            std::unique_lock lock(m);
            std::condition_variable_any().wait_for(lock, stop, std::chrono::minutes(1), [] { return false; });
            stopped = stop.stop_requested();
            return std::nullopt;
        }
        const double w = image.width, h = image.height;
        return std::vector<Line>{{line, {40 / w, 21 / h, 54 / w, 14 / h}}};
    }
    std::string line = "Hi there Hello";  // set before the first key
    std::atomic<int> calls = 0;
    std::atomic<bool> hold = false, stopped = false;
};

class ManualTimer final : public CanvasTimer {
public:
    explicit ManualTimer(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    void after(double seconds, std::function<void()> work) override { waiting.push_back({seconds, std::move(work)}); }
    // Moves the clock to the soonest wait and runs it.
    bool fireOne() {
        if (waiting.empty()) return false;
        auto soonest = std::min_element(waiting.begin(), waiting.end(),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
        auto [wait, work] = std::move(*soonest);
        waiting.erase(soonest);
        for (auto& w : waiting) w.first -= wait;
        clock_->advance(duration(wait));
        work();
        return true;
    }
    std::vector<std::pair<double, std::function<void()>>> waiting;

private:
    std::shared_ptr<ManualClock> clock_;
};

class Fields final : public CanvasFields {
public:
    std::optional<pid_t> frontPID() override { return 42; }
    void read(std::function<void(FieldRead)> done) override {
        ++reads;
        if (ready) return done(FieldRead::ready(*ready));
        CanvasHost host;
        host.pid = 42;
        host.bundleID = "xterm";
        done(FieldRead::canvas(host));
    }
    bool granted() override { return true; }
    bool secure() override { return password; }
    bool styleKnown() override { return known; }
    void readable(const FieldSnapshot& s) override { readables.push_back(s); }
    int reads = 0;
    bool password = false;
    bool known = false;
    std::optional<FieldSnapshot> ready;  // the focused field turns out readable
    std::vector<FieldSnapshot> readables;
};

class CanvasReaderTest : public ::testing::Test {
protected:
    CanvasReaderTest() {
        testing::qtApp();  // the typed words are measured with Qt
        reader = std::make_shared<CanvasReader>(
            CanvasReader::Dependencies{queue, clock, timer, windows, recognition, fields, nullptr});
    }
    ~CanvasReaderTest() override { reader->stop(); }

    // Runs queued work and waits, letting worker threads answer, until `done` holds.
    bool until(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            if (queue->drain()) continue;
            // Time moves on only once no worker's answer is due.
            if (!reader->working()) {
                if (queue->drain()) continue;
                if (timer->fireOne()) continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    std::optional<FieldSnapshot> snapshot() {
        CanvasHost host;
        host.pid = 42;
        host.bundleID = "xterm";
        std::optional<std::optional<FieldSnapshot>> answer;
        reader->snapshot(host, [&](std::optional<FieldSnapshot> s) { answer = std::move(s); });
        EXPECT_TRUE(until([&] { return answer.has_value(); })) << "the snapshot never answered";
        return answer ? *answer : std::nullopt;
    }

    void typeAll(const std::string& text) {
        for (char c : text) reader->type(std::string(1, c));
    }

    // A snapshot of "Hello" whose lead reading has started and is held in the recogniser.
    bool leadReadingHeld() {
        for (int i = 0; i < 20; ++i) windows->frames.push_back(canvas(i % 2 == 1));
        recognition->hold = true;
        typeAll("Hello");
        CanvasHost host;
        host.pid = 42;
        host.bundleID = "xterm";
        reader->snapshot(host, [](std::optional<FieldSnapshot>) {});
        return until([&] { return recognition->calls.load() == 1; });
    }

    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimer> timer = std::make_shared<ManualTimer>(clock);
    std::shared_ptr<ScriptedWindows> windows = std::make_shared<ScriptedWindows>();
    std::shared_ptr<ScriptedRecognition> recognition = std::make_shared<ScriptedRecognition>();
    std::shared_ptr<Fields> fields = std::make_shared<Fields>();
    std::shared_ptr<CanvasReader> reader;
};

TEST_F(CanvasReaderTest, TypedTextFollowsKeysBackspacesAndAcceptedWords) {
    windows->frames = {canvas(false)};
    typeAll("ab");
    reader->type("\b");
    EXPECT_EQ(reader->typed(), "a");
    reader->type("\b");
    reader->type("\b");
    EXPECT_EQ(reader->typed(), "");
    reader->accepted(" lovely");
    EXPECT_EQ(reader->typed(), " lovely");
    reader->reset(true);
    fields->password = true;
    typeAll("secret");
    EXPECT_EQ(reader->typed(), "") << "keys typed into a password field are not kept";
    fields->password = false;
    reader->type(std::string(CanvasReader::typedLimit, 'x'));
    EXPECT_EQ(reader->typed().size(), CanvasReader::typedLimit);
    reader->type("y");
    EXPECT_EQ(reader->typed(), "") << "past the limit the typed text starts over";
}

TEST_F(CanvasReaderTest, SnapshotHasTheCaretAndTheTextBeforeIt) {
    // Captures alternate: the caret blinks.
    for (int i = 0; i < 20; ++i) windows->frames.push_back(canvas(i % 2 == 1));
    typeAll("Hello");
    EXPECT_EQ(fields->reads, 1) << "the first key discovers the canvas; later keys capture";
    // Five letters are too few to measure the host's style by: the snapshot waits for the lead.
    auto s = snapshot();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->canvas);
    EXPECT_EQ(s->caret, (Rect{195, 220, 0, 16}));
    EXPECT_EQ(reader->lead(), std::optional<std::string>("Hi there "));
    EXPECT_EQ(s->context.prefix, "Hi there Hello");
    const int captures = windows->captures;
    s = snapshot();
    ASSERT_TRUE(s);
    EXPECT_EQ(windows->captures, captures) << "the standing capture serves the same typed text";
    EXPECT_EQ(s->context.prefix, "Hi there Hello");
    EXPECT_EQ(s->selection.location, 14);
    EXPECT_EQ(s->documentLength, 14);
    EXPECT_EQ(recognition->calls.load(), 1) << "the lead is read once";
}

TEST_F(CanvasReaderTest, StoppingEndsARecognitionUnderWay) {
    ASSERT_TRUE(leadReadingHeld()) << "the lead was never read";
    reader->stop();
    EXPECT_TRUE(recognition->stopped.load()) << "the program's quit waited for the recognition to finish";
}

// Recognitions queue for one engine: a lead reading that a reset dropped must not hold the next.
TEST_F(CanvasReaderTest, AResetEndsTheLeadReadingItDropped) {
    ASSERT_TRUE(leadReadingHeld()) << "the lead was never read";
    reader->reset(false);
    EXPECT_TRUE(until([&] { return recognition->stopped.load(); })) << "the dropped reading went on";
}

TEST_F(CanvasReaderTest, KnownStyleLeavesTheTypedLineOut) {
    for (int i = 0; i < 20; ++i) windows->frames.push_back(canvas(i % 2 == 1));
    fields->known = true;
    typeAll("Hello");
    auto s = snapshot();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->line) << "the host's style is measured already";
    EXPECT_TRUE(s->awaitingText);
    EXPECT_FALSE(s->screen);
}

TEST_F(CanvasReaderTest, AFieldThatProvesReadableIsHandedOnOnce) {
    FieldSnapshot field;
    field.pid = 42;
    field.bundleID = "gedit";
    fields->ready = field;
    typeAll("Hello");
    ASSERT_EQ(fields->readables.size(), 1u);
    EXPECT_EQ(fields->readables.front().bundleID, "gedit");
    EXPECT_EQ(fields->reads, 1) << "the application is checked once";
    EXPECT_EQ(windows->captures, 0);
}

// A host that draws a key late (a terminal echoes it through its shell): the capture after the
// last key still shows the line without it, with the caret one letter back. The snapshot takes
// the caret once the screen has caught up, not that one.
TEST_F(CanvasReaderTest, ACaptureBehindTheLastKeyIsNotTakenForIt) {
    windows->frames = {typedCanvas(3), typedCanvas(4), typedCanvas(5)};
    fields->known = true;
    typeAll("Hello");
    auto s = snapshot();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->caret, (Rect{183, 220, 0, 16})) << "the caret after the fifth letter, not the fourth (x 174)";
    const int captures = windows->captures;
    s = snapshot();
    ASSERT_TRUE(s);
    EXPECT_EQ(windows->captures, captures) << "a confirmed capture serves the same typed text";
    EXPECT_EQ(s->caret, (Rect{183, 220, 0, 16}));
}

// A terminal that draws its echo before the key reaches the reader, its caret not blinking: the
// capture begun for "Hell" already shows "Hello" with the caret after it, while the "o" comes in.
// The captures for "Hello" then see nothing change; the caret found the capture before stands for
// it. (Before, no caret was ever found for "Hello" and the snapshot answered nothing.)
TEST_F(CanvasReaderTest, ACaretFoundByTheCaptureForTheTextBeforeTheLastKeyStandsForIt) {
    windows->frames = {typedCanvas(3), typedCanvas(5)};
    windows->onCapture = [this](int n) {
        if (n == 2) queue->post([this] { reader->type("o"); });
    };
    fields->known = true;
    typeAll("Hell");
    ASSERT_TRUE(until([&] { return reader->typed() == "Hello" && windows->captures >= 3 && !reader->capturing(); }));
    auto s = snapshot();
    ASSERT_TRUE(s) << "no caret for the last key";
    EXPECT_EQ(s->caret, (Rect{183, 220, 0, 16})) << "the caret after the fifth letter";
    EXPECT_EQ(s->context.prefix, "Hello");
}

// A line sent in a terminal whose caret does not blink, and the next one typed: on a loaded
// machine the first capture after the line break already shows every key of the new line, and
// nothing changes after it. Compared with the screen as it was before the break (a band around
// the old line), that capture shows the caret moved to the new line. (Before, the break dropped
// that screen, and no caret was found for the new line.)
TEST_F(CanvasReaderTest, ASteadyCaretIsFoundOnTheLineAfterABreakWhoseKeysWereAllDrawnAtOnce) {
    windows->shown = tallWindow;
    windows->frames = {twoLines(3, 0), twoLines(4, 0), twoLines(5, 0)};
    fields->known = true;
    typeAll("Hello");
    auto s = snapshot();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->caret, (Rect{183, 220, 0, 16}));
    ASSERT_LT(windows->areas.back().height, tallWindow.height) << "the first line's captures were of a band";

    // Return: the caret goes to the next line, where "Dear" is drawn before the first capture.
    reader->reset(false);
    const size_t before = windows->areas.size();
    windows->frames = {twoLines(5, 4)};
    typeAll("Dear");
    s = snapshot();
    ASSERT_TRUE(s) << "no caret on the new line";
    EXPECT_EQ(s->caret, (Rect{174, 244, 0, 16})) << "the caret after the fourth letter of the second line";
    ASSERT_GT(windows->areas.size(), before);
    EXPECT_EQ(windows->areas[before], tallWindow) << "the first capture after the break is of the whole window";
}

// A terminal as it starts with no options: a bitmap font of one-pixel strokes, black on white,
// and a steady black block the line's height after the text. The letters' descenders ("y", "q",
// "p") reach the block's last row. The frame is a capture of such a window. (Before, letters'
// ink on the block's last row ruled the block out, and no caret was ever found.)
TEST_F(CanvasReaderTest, ASteadyBlockAfterLettersWithDescendersIsFound) {
    const ScreenFrame captured = capturedWindow("xterm-steady-block.png", {300, 150});
    ASSERT_EQ(captured.width, 484) << "the fixture did not load";
    windows->shown = Rect{300, 150, double(captured.width), double(captured.height)};
    windows->frames = {captured};
    fields->known = true;
    typeAll("Thank you for the quick reply");
    auto s = snapshot();
    ASSERT_TRUE(s) << "no caret for the block";
    EXPECT_EQ(s->caret, (Rect{300 + 176, 150 + 2, 0, 13})) << "the block's left edge after \"reply\"";
    EXPECT_EQ(s->context.prefix, "Thank you for the quick reply");
}

// A host that draws a key a while after it (a terminal drawing on a timer of its own): the first
// captures after the fifth key still show four letters with the caret after them, then the fifth
// letter is drawn (a short one, the caret hidden at that moment of its blink), and the line
// stands still. The caret read is the one after the fifth letter: the line standing still after
// the letter was drawn confirms no caret found before it.
TEST_F(CanvasReaderTest, AKeyDrawnAfterTheCaretWasReadIsWaitedFor) {
    auto drawn = [](int letters, bool caret) {
        ScreenFrame f = typedCanvas(4);
        auto fill = [&](int x0, int y0, int w, int h, uint8_t v) {
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x) std::fill_n(&f.pixels[(size_t(y) * frameWidth + x) * 4], 3, v);
        };
        fill(74, 20, 1, 16, 255);
        if (letters == 5) fill(77, 26, 5, 8, 20);
        if (caret) fill(38 + 9 * letters, 20, 1, 16, 20);
        return f;
    };
    // The window captured whole, or (a window taller than the band kept around a caret found)
    // whole until the caret is found and then only a band of it.
    for (bool tall : {false, true}) {
        SCOPED_TRACE(tall ? "a band of a tall window" : "a window captured whole");
        reader->stop();
        reader = std::make_shared<CanvasReader>(
            CanvasReader::Dependencies{queue, clock, timer, windows, recognition, fields, nullptr});
        windows->shown = tall ? tallWindow : window;
        windows->frames.clear();
        for (auto [letters, caret] : {std::pair{4, false}, {4, true}, {5, false}, {5, false}, {5, true}, {5, true}}) {
            ScreenFrame f = drawn(letters, caret);
            if (tall) f.height = int(tallWindow.height), f.pixels.resize(size_t(frameWidth) * f.height * 4, 255);
            windows->frames.push_back(f);
        }
        fields->known = true;
        typeAll("Hello");
        auto s = snapshot();
        ASSERT_TRUE(s) << "no caret for the letters";
        EXPECT_EQ(s->caret.minX(), window.minX() + 38 + 9 * 5) << "the caret before the last letter was taken";
    }
}

// A terminal whose caret is a blinking bar, its line "Thanks for the" from x = 40: one character
// a cell of 10 pixels (a letter 6 pixels wide two pixels into its cell), or in a face of varying
// widths (narrow spaces and narrow letters), the caret after the last letter.
ScreenFrame barAfterLine(bool caret, bool grid) {
    ScreenFrame f = canvas(false);
    std::fill(f.pixels.begin(), f.pixels.end(), 255);
    auto fill = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) std::fill_n(&f.pixels[(size_t(y) * frameWidth + x) * 4], 3, 20);
    };
    const std::string line = "Thanks for the";
    const int widths[] = {9, 10, 9, 10, 9, 8, 4, 5, 10, 6, 4, 5, 10, 9};
    int x = 40;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const int w = grid ? 10 : widths[i];
        if (line[i] != ' ') fill(x + (grid ? 2 : 1), 22, grid ? 6 : w - 2, 12);
        x += w;
    }
    if (caret) fill(x, 20, 1, 16);
    return f;
}

// The cells of a terminal's grid, told by the typed line's ink where the caret is a bar: the
// grey text after a taken word is moved by them and drawn in a face of one width.
TEST_F(CanvasReaderTest, ABarAfterALineOnAGridOfCellsTellsTheCells) {
    for (bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "one character a cell" : "varying widths");
        // A fresh reader and screen for each.
        reader->stop();
        windows->frames.clear();
        reader = std::make_shared<CanvasReader>(
            CanvasReader::Dependencies{queue, clock, timer, windows, recognition, fields, nullptr});
        for (int i = 0; i < 20; ++i) windows->frames.push_back(barAfterLine(i % 2 == 1, grid));
        fields->known = true;
        typeAll("Thanks for the");
        auto s = snapshot();
        ASSERT_TRUE(s) << "no caret for the bar";
        EXPECT_EQ(s->context.prefix.substr(s->context.prefix.size() - 14), "Thanks for the");
        if (grid) {
            ASSERT_TRUE(s->cell);
            EXPECT_NEAR(*s->cell, 10, 0.3);
            EXPECT_EQ(s->monospaced, std::optional<bool>(true));
        } else {
            EXPECT_FALSE(s->cell) << *s->cell;
            EXPECT_NE(s->monospaced, std::optional<bool>(true));
        }
    }
}

// The caret's line as read from the screen holds one character more than was typed on it (a
// capture already showing a key not yet counted, or a misread): the lead then ends in a stray
// character, and the line read does not stand one a cell. The typed text still tells the cells,
// in the read after the lead came as in the one before it.
TEST_F(CanvasReaderTest, AStrayCharacterReadBeforeTheTypedTextLeavesTheCellsTold) {
    recognition->line = "Thanks for thel";
    for (int i = 0; i < 40; ++i) windows->frames.push_back(barAfterLine(i % 2 == 1, true));
    fields->known = true;
    typeAll("Thanks for the");
    ASSERT_TRUE(snapshot());
    ASSERT_TRUE(until([&] { return reader->lead().has_value(); })) << "the lead was never read";
    ASSERT_EQ(reader->lead(), std::optional<std::string>("T"));
    auto s = snapshot();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->cell) << "no cells told after the lead came";
    EXPECT_NEAR(*s->cell, 10, 0.3);
    EXPECT_EQ(s->monospaced, std::optional<bool>(true));
}

// Keys typed as a burst into a terminal whose caret does not blink: the first capture after the
// focus already shows every key with the caret after them, and nothing changes after it. The
// caret is found by its shape. (Before, a caret was found only from a change on screen, none came,
// and the snapshot answered nothing.)
TEST_F(CanvasReaderTest, ASteadyCaretAlreadyDrawnWhenTheReadBeginsIsFoundByItsShape) {
    windows->frames = {typedCanvas(5)};
    fields->known = true;
    typeAll("Hello");
    auto s = snapshot();
    ASSERT_TRUE(s) << "no caret for the burst";
    EXPECT_EQ(s->caret, (Rect{183, 220, 0, 16})) << "the caret after the fifth letter";
    EXPECT_EQ(s->context.prefix, "Hello");

    // Another field, its caret standing on its second line: the screen of the last one is not
    // compared with it, and the caret on the lower line is the one typed at.
    reader->focusMoved();
    windows->shown = tallWindow;
    windows->frames = {twoLines(6, 4)};
    typeAll("Dear");
    s = snapshot();
    ASSERT_TRUE(s) << "no caret in the next field";
    EXPECT_EQ(s->caret, (Rect{174, 244, 0, 16})) << "the caret after the fourth letter of the second line";
    EXPECT_EQ(s->context.prefix, "Dear");
}

// A spreadsheet's column headers, captured with the cell being typed into still empty (the keys
// not drawn yet): between the headers' letters stand dividers the header row's height, in the grid's
// grey, paler than the letters. None of them is a caret, however long they stand.
TEST_F(CanvasReaderTest, ASheetsColumnDividersAreNoSteadyCaret) {
    const ScreenFrame captured = capturedWindow("sheet-column-headers.png", {0, 132});
    ASSERT_EQ(captured.width, 440) << "the fixture did not load";
    windows->shown = Rect{0, 132, double(captured.width), double(captured.height)};
    windows->frames = {captured};
    fields->known = true;
    typeAll("Th");
    auto s = snapshot();
    EXPECT_FALSE(s) << "a caret at " << (s ? s->caret.x : 0) << "," << (s ? s->caret.y : 0);
    EXPECT_GE(windows->captures, 3) << "the screen was not looked at again";
}

// Typing on: a caret seen once for the text but never confirmed is not answered.
TEST_F(CanvasReaderTest, ACaretSeenOnceWhileTheLineKeepsChangingAnswersNothing) {
    for (int i = 0; i < 80; ++i) windows->frames.push_back(typedCanvas(3 + i % 2));
    fields->known = true;
    typeAll("Hello");
    EXPECT_FALSE(snapshot());
}

TEST_F(CanvasReaderTest, CaretInTheMiddleOfItsLineAnswersNothing) {
    for (int i = 0; i < 60; ++i) windows->frames.push_back(canvas(i % 2 == 1, true));
    typeAll("Hello");
    EXPECT_FALSE(snapshot());
}

TEST_F(CanvasReaderTest, GivesUpAfterEightWholeWindowCapturesOverABlinkWithoutACaret) {
    windows->frames = {canvas(false)};
    CanvasHost host;
    host.pid = 42;
    typeAll("Hello");
    // Keys a typist's pace apart: the eight captures span more than a blink.
    for (int key = 0; key < 12 && !reader->gaveUp(); ++key) {
        reader->type("x");
        until([&] { return !reader->capturing(); });
        clock->advance(duration(0.2));
    }
    EXPECT_EQ(reader->gaveUp(), std::optional<pid_t>(42));
    EXPECT_FALSE(reader->reads(host));
    reader->reset(false);
    EXPECT_TRUE(reader->reads(host)) << "a caret move gives the search a fresh chance";
}

// An application where no caret was found yet, its caret blinking with phases longer than eight
// captures take: the search goes on through the phase, finds the caret when it blinks and keeps
// reading the application. (Before, it gave up on the application at the eighth capture, in the
// middle of the phase, and the keys after it were never read from the screen.)
TEST_F(CanvasReaderTest, ABlinkPhaseLongerThanEightCapturesIsNotGivenUpOn) {
    // Captures 30 ms apart: the caret shows for 0.45 s, then hides for 0.3 s.
    for (int blink = 0; blink < 4; ++blink) {
        for (int i = 0; i < 15; ++i) windows->frames.push_back(canvas(true));
        for (int i = 0; i < 10; ++i) windows->frames.push_back(canvas(false));
    }
    typeAll("Hello");
    EXPECT_TRUE(snapshot()) << "the caret was not found when it blinked";
    EXPECT_FALSE(reader->gaveUp());
    CanvasHost host;
    host.pid = 42;
    host.bundleID = "xterm";
    EXPECT_TRUE(reader->reads(host)) << "the application was given up on while its caret stood still";
}

// Hosts whose caret blinks at a desktop's usual rates, some of them hiding it at every key and
// showing it again only a whole blink after the last one: the search for the caret after the
// keys looks through that blink, and through a longer one once the host's caret was seen to
// stay hidden longer. Each row types "Hello" on `lines` lines, one after the other (with
// `taking`, words of a suggestion are then typed for the user and confirmed), and tells whether
// the last snapshot finds the caret. (Before, the search lasted 1.2 s from the
// snapshot's start whatever the host did: a caret shown 1.22 s after the key was found too late
// to be confirmed, and one hidden for a slower blink never.)
TEST_F(CanvasReaderTest, TheCaretIsLookedForThroughTheHostsBlinkAfterTheKeys) {
    struct Row {
        const char* host;
        double hidden, phase;  // seconds
        int lines;
        bool taking;
        bool found;
    };
    const Row rows[] = {
        {"shown at once at a key, blinking at the slowest usual rate", 0, 0.6, 1, false, true},
        {"hidden a whole blink after the key at a GTK desktop's default (0.6 s a phase)", 1.22, 0.61, 1, false, true},
        {"hidden a whole blink after words typed for the user", 1.22, 0.61, 1, true, true},
        {"hidden a slower desktop blink (0.8 s a phase): not on the first line", 1.6, 0.8, 1, false, false},
        {"the slower blink, seen to hide the caret longer, on the next line", 1.6, 0.8, 2, false, true},
        {"never shown", 100, 0.6, 2, false, false},
    };
    // Words taken move the caret on a line of other text: the reader measures them with Qt.
    if (!QGuiApplication::instance()) testing::qtApp();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        reader->stop();
        auto blinking = std::make_shared<BlinkingWindows>(clock, row.hidden, row.phase);
        reader = std::make_shared<CanvasReader>(
            CanvasReader::Dependencies{queue, clock, timer, blinking, recognition, fields, nullptr});
        fields->known = true;
        std::optional<FieldSnapshot> s;
        for (int line = 0; line < row.lines; ++line) {
            // Return, then the line's keys; the caret comes back a while after them.
            if (line > 0) reader->reset(false);
            clock->advance(duration(2.0));
            blinking->key = seconds(clock->now());
            typeAll("Hello");
            s = snapshot();
        }
        if (row.taking) {
            EXPECT_TRUE(s) << "no caret before the words taken";
            if (!s) continue;
            clock->advance(duration(2.0));
            blinking->key = seconds(clock->now());
            blinking->letters = 11;
            reader->accepted(" there");
            s = snapshot();
        }
        EXPECT_EQ(s.has_value(), row.found);
        // After the fifth letter, or the eleventh with the words taken.
        if (s && row.found) EXPECT_EQ(s->caret, (Rect{row.taking ? 237.0 : 183.0, 220, 0, 16}));
    }
}

TEST_F(CanvasReaderTest, BlankTypingCapturesNothing) {
    windows->frames = {canvas(false)};
    typeAll(" \t ");
    until([&] { return !reader->capturing(); });
    EXPECT_EQ(windows->captures, 0);
}

// A page's line in the faces a word processor draws a new document in, at the zooms a small
// window gives its page: the typed words' ink is found left of the caret, however close the face
// sets its words.
TEST_F(CanvasReaderTest, TheTypedLineIsFoundInAPagesInkAtSmallZooms) {
    if (!testing::havePango()) GTEST_SKIP() << "pango-view is not installed";
    const char* const fonts[] = {"Liberation Serif 8.25", "Liberation Serif 9", "DejaVu Serif 8",
                                 "Liberation Serif 12", "Liberation Sans 8.25"};
    const std::string text = "The quiet river bends past the old mill";
    for (const char* font : fonts) {
        SCOPED_TRACE(font);
        auto drawn = testing::pango(font, text, {100, 200});
        ASSERT_TRUE(drawn) << "pango-view made no image";
        ScreenFrame shown = *drawn->frame;
        const int cx = int(std::lround(drawn->tail.maxX() - shown.origin.x)) + 1;
        for (int y = int(drawn->tail.minY() - shown.origin.y); y < int(drawn->tail.maxY() - shown.origin.y); ++y)
            std::fill_n(&shown.pixels[(size_t(y) * size_t(shown.width) + size_t(cx)) * 4], 3, 0);
        reader->reset(false);
        windows->frames.clear();
        for (int i = 0; i < 20; ++i) windows->frames.push_back(i % 2 == 1 ? shown : *drawn->frame);
        windows->shown = Rect{shown.origin.x, shown.origin.y, double(shown.width), double(shown.height)};
        typeAll(text);
        auto s = snapshot();
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->line) << "no typed line came for the page";
        EXPECT_TRUE(text.ends_with(s->line->tail)) << s->line->tail;
        EXPECT_GE(s->line->tail.size(), 8u) << s->line->tail;
        EXPECT_NEAR(s->line->bounds.maxX(), shown.origin.x + cx, 1.01);
    }
}

}  // namespace
}  // namespace moxel
