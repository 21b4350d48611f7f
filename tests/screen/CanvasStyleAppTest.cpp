// Through the real app model: a field read from the screen carries its capture and typed line,
// and the grey text takes the face and size fitted to the host's ink.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <QImage>

#include "appmodel/AppModelFakes.h"
#include "Screen/Faces.h"

namespace moxel {
namespace {

std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

TEST(CanvasStyleThroughTheApp, GreyTextTakesTheFittedFace) {
    if (output("command -v pango-view").empty()) GTEST_SKIP() << "pango-view is not installed";
    testing::DesktopFakes fakes;
    std::shared_ptr<DisplayPort> display;
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    options.desktop = std::make_shared<testing::RecordingDesktop>();
    fakes.fill(options, [&](SuggestionPipeline::Ports& p) { display = p.display; });
    AppModel model(std::move(options));
    ASSERT_TRUE(display);

    // What a terminal drew: "the quick brown fox" in DejaVu Sans 14, the caret after it.
    const std::string text = "the quick brown fox";
    const auto png = std::filesystem::temp_directory_path() / ("moxel-canvas-style-" + std::to_string(::getpid()) + ".png");
    output("pango-view -q --dpi=96 --margin=10 --font='DejaVu Sans 14' --text='" + text + "' -o " + png.string());
    QImage image(QString::fromStdString(png.string()));
    std::filesystem::remove(png);
    ASSERT_FALSE(image.isNull());
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    auto frame = std::make_shared<ScreenFrame>();
    frame->width = image.width();
    frame->height = image.height();
    frame->origin = {300, 400};
    for (int y = 0; y < image.height(); ++y)
        frame->pixels.insert(frame->pixels.end(), image.constScanLine(y), image.constScanLine(y) + image.width() * 4);
    const Rect tail{310, 410, double(image.width() - 20), double(image.height() - 20)};

    FieldSnapshot field;
    field.pid = 999999;  // no such process: nothing loaded to go by
    field.bundleID = "xterm";
    field.canvas = field.editable = field.estimatedGeometry = true;
    field.selection = {19, 0};
    field.documentLength = 19;
    field.context = TextContext(text, "", "", "");
    field.caret = {tail.maxX(), tail.minY(), 0, tail.height};
    field.line = TypedLine{text, tail, false, false};
    field.screen = frame;

    std::optional<SuggestionRenderPlan> plan;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        fakes.queue->drain();
        plan = display->plan(field);
        if (plan && plan->backgroundLuma) break;  // measured on screen, not estimated
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(plan && plan->backgroundLuma) << "the host's look was never measured";
    EXPECT_EQ(Faces::name(plan->font), "DejaVu Sans");
    EXPECT_NEAR(plan->font.pointSizeF(), 14, 0.35);
    EXPECT_NEAR(*plan->backgroundLuma, 1.0, 0.02);
    model.stop();
}

}  // namespace
}  // namespace moxel
