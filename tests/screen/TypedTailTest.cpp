// The typed tail on a canvas: the ink of the last words left of the caret, on lines pango-view
// renders in Debian's fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>

#include "Screen/CanvasCaret.h"

namespace moxel {
namespace {

// Makes the one Qt application the process may have, without a display. One that already exists is
// left as it is, so the tests can call this in any order.
void ensureApplication() {
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // must outlast the call.
    static int argc = 1;
    static char name[] = "test_screen";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never deleted: it stays in place for later tests until the process ends.
    new QGuiApplication(argc, argv);
}

struct Rendered {
    ScreenFrame frame;
    Rect ink;  // the text's ink, in points (one pixel a point)
};

// Draws the text with pango-view and measures its ink from the pixels, which gives positions that
// owe nothing to the code under test. Answers nothing when the tool is absent, fails or leaves no
// readable image. Text and font go into single quotes in a shell command, so neither may contain
// one.
std::optional<Rendered> render(const std::string& text, const std::string& font) {
    if (std::system("command -v pango-view > /dev/null") != 0) return std::nullopt;
    auto png = std::filesystem::temp_directory_path() / ("moxel-tail-" + std::to_string(::getpid()) + ".png");
    std::string command = "pango-view -q --dpi=96 --margin=12 --font='" + font + "' --text='" + text + "' -o " +
                          png.string();
    if (std::system(command.c_str()) != 0) return std::nullopt;
    QImage image(QString::fromStdString(png.string()));
    // The pixels are already in memory, so the file can go now, before the early return below
    // could leave it behind.
    std::filesystem::remove(png);
    if (image.isNull()) return std::nullopt;
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Rendered r;
    r.frame.width = image.width();
    r.frame.height = image.height();
    // The extremes start reversed so that the first dark pixel sets all four. Text without ink,
    // such as the three spaces, leaves them so, and the width comes out negative.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        r.frame.pixels.insert(r.frame.pixels.end(), row, row + image.width() * 4);
        for (int x = 0; x < image.width(); ++x)
            if (row[x * 4] < 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    // Left and right are both columns with ink, hence the 1: ink from column 12 to 20 is 9 wide.
    r.ink = {double(left), double(top), double(right - left + 1), double(bottom - top + 1)};
    return r;
}

TEST(TypedTail, FindsTheInkOfTheLastWords) {
    ensureApplication();
    struct Case {
        const char* text;
        const char* font;
        std::optional<int> minimum;
        std::optional<std::string> tail;  // nothing: no line
    };
    // The tail grows by whole words from the caret until it has enough letters. "the lovely" has
    // 9, and "for the lovely" reaches 12, so "Thanks" stays out. With a minimum of 6, "world" has
    // 5 and falls short, so "Hello" is taken in as well.
    const Case cases[] = {
        {"Thanks for the lovely", "DejaVu Sans 14", std::nullopt, "for the lovely"},
        {"Thanks for the lovely", "Liberation Serif 16", std::nullopt, "for the lovely"},
        {"Hello world", "DejaVu Sans 14", std::nullopt, std::nullopt},  // 10 letters of 12
        {"Hello world", "DejaVu Sans 14", 6, "Hello world"},
        {"   ", "DejaVu Sans 14", 1, std::nullopt},
        // Narrow and medium spaces part words too: four words at most.
        {"Thanks\u205Ffor\u205Fthe\u205Flovely", "DejaVu Sans 14", std::nullopt, "for\u205Fthe\u205Flovely"},
        {"Thanks\u202Ffor\u202Fthe\u202Flovely", "DejaVu Sans 14", std::nullopt, "for\u202Fthe\u202Flovely"},
    };
    for (const auto& c : cases) {
        auto r = render(c.text, c.font);
        // Skipping returns from the whole test, so the remaining cases are not tried either.
        if (!r) GTEST_SKIP() << "pango-view cannot render here";
        // A caret two points right of the ink, a little taller than it.
        Rect caret{r->ink.maxX() + 2, r->ink.minY() - 3, 0, r->ink.height + 6};
        auto line = CanvasCaret::tail(c.text, r->frame, caret, true, c.minimum);
        ASSERT_EQ(line.has_value(), c.tail.has_value()) << c.text << " in " << c.font;
        if (!line) continue;
        EXPECT_EQ(line->tail, *c.tail) << c.font;
        EXPECT_TRUE(line->recognized) << "passed through";
        EXPECT_TRUE(line->inkLeft);
        // The bounds run up to the caret, not to the last ink, which ends 2 points before it.
        EXPECT_EQ(line->bounds.maxX(), caret.minX());
        // Here the tail is the entire text, so its left edge can be held against the measured ink.
        // In the other cases the tail starts inside the line, where no edge was measured.
        if (std::string(c.text) == "Hello world") EXPECT_NEAR(line->bounds.minX(), r->ink.minX(), 1.0);
    }
}

TEST(TypedTail, RefusesCaretsItCannotMeasureBy) {
    ensureApplication();
    auto r = render("Thanks for the lovely", "DejaVu Sans 14");
    if (!r) GTEST_SKIP() << "pango-view cannot render here";
    const Rect good{r->ink.maxX() + 2, r->ink.minY() - 3, 0, r->ink.height + 6};
    // The unchanged caret must be accepted first; without that, the refusals below could come from
    // the text or the frame.
    EXPECT_TRUE(CanvasCaret::tail("Thanks for the lovely", r->frame, good, false, std::nullopt));
    const Rect atColumnZero{0, good.y, 0, good.height};
    const Rect tooShort{good.x, good.y, 0, 5};
    // It starts as far down as the good caret but is as tall as the frame, so it ends below the
    // last row by its own y.
    const Rect pastTheBottom{good.x, good.y, 0, double(r->frame.height)};
    // With a caret 24 points tall this one stands 74 points right of the ink: the usual 2 and
    // three heights more.
    const Rect farFromTheInk{good.x + 3 * good.height, good.y, 0, good.height};
    for (const Rect& caret : {atColumnZero, tooShort, pastTheBottom, farFromTheInk})
        EXPECT_FALSE(CanvasCaret::tail("Thanks for the lovely", r->frame, caret, false, std::nullopt))
            << caret.x << "," << caret.y << " h" << caret.height;
}

}  // namespace
}  // namespace moxel
