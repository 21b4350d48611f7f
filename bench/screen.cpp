// Reading a canvas host from the screen, against the 1.2 s a snapshot may spend on captures:
//   XtermKeyToCaret    a key typed into xterm (on $DISPLAY) until the caret shows in captures of
//                      its window: capture, compare, capture again
//   XtermKeyToText     the same, then the text before the caret recognised (Tesseract)
//   CaptureInView      one capture of a strip of xterm's window (shared memory)
//   CaptureCovered     the same strip with a second xterm over it (the window's own copy)
//   FaceMatch          one face match of a line pango-view rendered in DejaVu Sans 14
// Manual times, so the figures are wall-clock latencies; median and p95 in the aggregates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QGuiApplication>
#include <QImage>

#include "Screen/CanvasCaret.h"
#include "Screen/FaceMatcher.h"
#include "Screen/ScreenText.h"
#include "Screen/TextRecognition.h"
#include "Screen/WindowCapture.h"
#include "Typeface/Faces.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"

namespace {

using namespace moxel;
using Clock = std::chrono::steady_clock;

std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

struct Xterm {
    std::unique_ptr<test::SpawnedProgram> program;
    std::shared_ptr<WindowCapture> windows = makeX11WindowCapture();
    std::optional<Rect> window;
    std::string problem;

    Xterm() {
        if (!windows) {
            problem = "no X display";
            return;
        }
        if (output("command -v xterm").empty()) {
            problem = "xterm is not installed";
            return;
        }
        test::SpawnedProgram::Launch launch;
        launch.program = "/usr/bin/xterm";
        launch.arguments = {"-fa", "DejaVu Sans Mono", "-fs", "14", "-bg", "white", "-fg", "black", "-bc", "-geometry",
                            "60x8+40+40", "-e", "sh", "-c", "printf '\\033[5 q'; exec cat > /dev/null"};
        program = std::make_unique<test::SpawnedProgram>(launch);
        for (int i = 0; i < 300 && !window; ++i) {
            window = windows->window(program->pid(), std::nullopt, false);
            if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!window) {
            problem = "xterm showed no window";
            return;
        }
        std::string wid = output("xdotool search --pid " + std::to_string(program->pid()) + " | head -1");
        test::xdotool("windowfocus --sync " + wid);
        test::xdotool("type --delay 20 'Thanks for the'");
    }

    // Types one key and captures until the caret shows; the frame and reading it was found in.
    std::optional<std::pair<ScreenFrame, CanvasCaret::Reading>> keyToCaret(const std::string& key) {
        CanvasCaret caret;
        auto first = windows->capture(*window, program->pid());
        if (!first.frame) return std::nullopt;
        caret.next(*first.frame);
        test::xdotool("key " + key);
        auto start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(3)) {
            auto shot = windows->capture(*window, program->pid());
            if (!shot.frame) return std::nullopt;
            if (auto pair = caret.next(*shot.frame))
                if (auto found = CanvasCaret::compare(*pair)) return std::make_pair(*shot.frame, found->reading);
        }
        return std::nullopt;
    }
};

// The 95th percentile of the repetitions.
double p95(const std::vector<double>& v) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(std::ceil(0.95 * sorted.size())) - 1)];
}

Xterm& xterm() {
    static Xterm x;
    return x;
}

void XtermKeyToCaret(benchmark::State& state) {
    auto& x = xterm();
    if (!x.problem.empty()) return state.SkipWithError(x.problem.c_str());
    int n = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto found = x.keyToCaret(++n % 2 ? "a" : "BackSpace");
        if (!found) return state.SkipWithError("the caret was not found");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(XtermKeyToCaret)->UseManualTime()->Iterations(1)->Repetitions(20)->ComputeStatistics("p95", p95)->Unit(benchmark::kMillisecond);

void XtermKeyToText(benchmark::State& state) {
    auto& x = xterm();
    if (!x.problem.empty()) return state.SkipWithError(x.problem.c_str());
    auto recognition = makeTesseractTextRecognition();
    int n = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto found = x.keyToCaret(++n % 2 ? "a" : "BackSpace");
        if (!found) return state.SkipWithError("the caret was not found");
        auto read = ScreenText::read(*recognition, found->first, found->second.caret, found->second.lineStart);
        if (!read) return state.SkipWithError("no text was read before the caret");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(XtermKeyToText)->UseManualTime()->Iterations(1)->Repetitions(20)->ComputeStatistics("p95", p95)->Unit(benchmark::kMillisecond);

// One capture of a strip the size a snapshot asks for around the caret.
void timeCaptures(benchmark::State& state, Xterm& x) {
    const Rect strip{x.window->x + 10, x.window->y + 10, 300, 40};
    for (auto _ : state) {
        auto start = Clock::now();
        auto shot = x.windows->capture(strip, x.program->pid());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!shot.frame) return state.SkipWithError("nothing was captured");
    }
}

void CaptureInView(benchmark::State& state) {
    auto& x = xterm();
    if (!x.problem.empty()) return state.SkipWithError(x.problem.c_str());
    timeCaptures(state, x);
}
BENCHMARK(CaptureInView)->UseManualTime()->Iterations(1)->Repetitions(50)->ComputeStatistics("p95", p95)->Unit(benchmark::kMillisecond);

void CaptureCovered(benchmark::State& state) {
    auto& x = xterm();
    if (!x.problem.empty()) return state.SkipWithError(x.problem.c_str());
    // A second terminal mapped over the first.
    static std::unique_ptr<test::SpawnedProgram> cover = [] {
        test::SpawnedProgram::Launch launch;
        launch.program = "/usr/bin/xterm";
        launch.arguments = {"-bg", "black", "-geometry", "40x6+60+50", "-e", "sh", "-c", "exec cat > /dev/null"};
        return std::make_unique<test::SpawnedProgram>(launch);
    }();
    static std::shared_ptr<WindowCapture> probe = makeX11WindowCapture();
    for (int i = 0; i < 100 && !probe->window(cover->pid(), std::nullopt, false); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    timeCaptures(state, x);
}
BENCHMARK(CaptureCovered)->UseManualTime()->Iterations(1)->Repetitions(50)->ComputeStatistics("p95", p95)->Unit(benchmark::kMillisecond);

void FaceMatch(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_screen";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QGuiApplication(argc, argv);
    }
    auto png = std::filesystem::temp_directory_path() / "moxel-bench-face.png";
    output("pango-view -q --dpi=96 --margin=10 --font='DejaVu Sans 14' --text='Thanks for the' -o " + png.string());
    QImage image(QString::fromStdString(png.string()));
    if (image.isNull()) return state.SkipWithError("pango-view made no image");
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    auto frame = std::make_shared<ScreenFrame>();
    frame->width = image.width();
    frame->height = image.height();
    for (int y = 0; y < image.height(); ++y)
        frame->pixels.insert(frame->pixels.end(), image.constScanLine(y), image.constScanLine(y) + image.width() * 4);
    // The tail's logical extent: the pen at the margin, the caret at the end of its advance.
    FaceQuery query;
    query.frame = frame;
    query.tail = "Thanks for the";
    query.tailBounds = {10, 10, double(image.width() - 20), double(image.height() - 20)};
    query.caretX = query.tailBounds.maxX();
    query.unknown = true;
    auto matcher = FaceMatcher::makeRendering();
    for (auto _ : state) {
        auto start = Clock::now();
        auto match = matcher->match(query);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (match) state.SetLabel(Faces::name(match->font) + " " + std::to_string(match->font.pointSizeF()));
    }
}
BENCHMARK(FaceMatch)->UseManualTime()->Iterations(1)->Repetitions(20)->ComputeStatistics("p95", p95)->Unit(benchmark::kMillisecond);

}  // namespace
