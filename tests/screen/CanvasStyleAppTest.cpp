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

#include "Pipeline/DisplayPort.h"
#include "Typeface/Faces.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"
#include "screen/PangoText.h"

namespace moxel {
namespace {

TEST(CanvasStyleThroughTheApp, GreyTextTakesTheFittedFace) {
    if (!testing::havePango()) GTEST_SKIP() << "pango-view is not installed";
    testing::DesktopFakes fakes;
    std::shared_ptr<DisplayPort> display;
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    options.desktop = std::make_shared<testing::RecordingDesktop>();
    fakes.fill(options, [&](RoadPorts& p) { display = p.display; });
    addDesktopServices(options);
    AppModel model(std::move(options));
    ASSERT_TRUE(display);

    // What a terminal drew: "the quick brown fox" in DejaVu Sans 14, the caret after it.
    const std::string text = "the quick brown fox";
    auto drawn = testing::pango("DejaVu Sans 14", text, {300, 400});
    ASSERT_TRUE(drawn) << "pango-view made no image";
    const auto frame = drawn->frame;
    const Rect tail = drawn->tail;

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
