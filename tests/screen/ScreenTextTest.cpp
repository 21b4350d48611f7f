// Screen text: how recognised lines become the caret line and the lines above it, which part
// of a line was there before the typing, and our Tesseract wrapper against Tesseract's own
// command line on a line rendered by pango-view.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include <QImage>

#include "Screen/ScreenText.h"
#include "screen/PangoText.h"
#include "Screen/TextRecognition.h"

namespace moxel {
namespace {

using Line = TextRecognition::Line;

// A caret 20 points tall at (300, 400).
const Rect caret{300, 400, 0, 20};

// The caret is 20 points tall at x = 300 with its centre at y = 410, so the limits in the case
// names turn into points: 0.6 heights is 12, 0.9 is 18 and 1.4 is 28. Cases come in pairs round a
// limit where they can, so a changed factor shows up by name.
TEST(ScreenTextArrange, CaretLinePiecesAndLinesAbove) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::optional<std::string> line;
        std::vector<std::string> above = {};
    };
    // "Hello" from 100, 212 wide, ends at 312, exactly 12 right of the caret, and is taken; at
    // 312.5 it is not. The piece at 407.2 has its centre at 417.2, 7.2 points low. The 29-point
    // piece is centred at 409.5, so its height alone rules it out. "two" ends at 388, 12 above
    // "three", while "far" ends at 318, 52 above "two".
    const std::vector<Case> cases = {
        {"a piece ending 0.6 caret heights right of the caret", {{"Hello", {100, 400, 212, 20}}}, "Hello"},
        {"a piece ending further right", {{"Hello", {100, 400, 212.5, 20}}}, std::nullopt},
        {"a piece 0.36 heights below the caret's centre", {{"Hello", {100, 407.2, 190, 20}}}, std::nullopt},
        {"a piece taller than 1.4 heights", {{"Hello", {100, 395, 190, 29}}}, std::nullopt},
        {"pieces joined left to right", {{"world", {200, 400, 90, 20}}, {"Hello", {100, 400, 90, 20}}}, "Hello world"},
        {"lines above, nearest last",
         {{"one", {100, 340, 150, 18}}, {"two", {100, 370, 150, 18}}, {"three", {100, 400, 150, 20}}},
         "three",
         {"one", "two"}},
        {"a line above past a gap of more than 0.9 heights is passed over",
         {{"far", {100, 300, 150, 18}}, {"two", {100, 370, 150, 18}}, {"three", {100, 400, 150, 20}}},
         "three",
         {"two"}},
        {"a line above that ends left of the caret line",
         {{"aside", {10, 370, 80, 18}}, {"three", {100, 400, 150, 20}}},
         "three",
         {}},
    };
    for (const auto& c : cases) {
        auto r = ScreenText::arrange(c.lines, caret);
        // An assertion rather than an expectation: reading the line of an empty result below would
        // be undefined, so the test ends here on a mismatch.
        ASSERT_EQ(r.has_value(), c.line.has_value()) << c.name;
        if (!r) continue;
        EXPECT_EQ(r->line, *c.line) << c.name;
        EXPECT_EQ(r->above, c.above) << c.name;
        // The bounds are stretched or cut to end at the caret: a piece reaching 312 and one ending
        // at 250 both give 300.
        EXPECT_EQ(r->lineBounds.maxX(), 300) << c.name;
    }
}

TEST(ScreenTextArrange, AtMostTwelveLinesAbove) {
    std::vector<Line> lines;
    for (int i = 0; i < 20; ++i) lines.push_back({"line " + std::to_string(i), {100, 400 - 20.0 * (20 - i), 150, 18}});
    lines.push_back({"caret", {100, 400, 150, 20}});
    auto r = ScreenText::arrange(lines, caret);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->above.size(), 12u);
    EXPECT_EQ(r->above.front(), "line 8");
    EXPECT_EQ(r->above.back(), "line 19");
}

// The typed text is taken off the end of the line even when the reading lags or differs. "Hello
// wo" shows just the start of "world", and the space before it goes too. "abc" matches nothing in
// "Hello there", so its 3 characters are cut from the 11, leaving "Hello th". A line shorter than
// the typing leaves nothing.
TEST(ScreenTextExisting, ThePartBeforeTheTyping) {
    struct Case {
        const char* line;
        const char* typed;
        const char* existing;
    };
    const Case cases[] = {
        {"Hello world", " world", "Hello"},
        {"Hello world", "world", "Hello "},
        {"Hello wo", "world", "Hello"},
        {"Hello world", "!!", "Hello world"},
        {"Hello world", "", "Hello world"},
        {"Hello there", "abc", "Hello th"},
        {"ab", "abcdef", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenText::existing(c.line, c.typed), c.existing) << c.line << " / " << c.typed;
}

TEST(ScreenTextBlank, PaintsOverTheCaretUnlessAtTheEdge) {
    ScreenFrame f;
    f.width = 10;
    f.height = 4;
    f.pixels.assign(10 * 4 * 4, 200);
    // Pixels are packed four bytes each with no row padding, so row y starts at y * 10 * 4. Just
    // the first channel of the stroke is zeroed, and that is the channel compared below.
    for (int y = 0; y < 4; ++y) f.pixels[(y * 10 + 5) * 4] = 0;  // the caret's stroke at x = 5
    auto painted = ScreenText::blanked(f, {5, 0, 0, 4});
    for (int y = 0; y < 4; ++y) EXPECT_EQ(painted.at(5, y)[0], 200);
    // The frame's last column is 9, so a caret at 8 leaves too little room to its right to take a
    // background from, and the frame must come back equal to the one passed in.
    EXPECT_EQ(ScreenText::blanked(f, {8, 0, 0, 4}), f) << "no column two right of the stripe";
}

using testing::output;

// Drops white space before readings are compared, so word gaps and the line end the command line
// prints cannot fail the test.
std::string squeezed(std::string s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

TEST(TesseractRecognition, ReadsWhatTheCommandLineReads) {
    if (output("command -v pango-view").empty() || output("command -v tesseract").empty())
        GTEST_SKIP() << "pango-view or tesseract is not installed";
    auto folder = std::filesystem::temp_directory_path() / ("moxel-screen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto png = folder / "line.png";
    const std::string text = "Thanks for the lovely flowers";
    output("pango-view -q --dpi=96 --margin=10 --font='DejaVu Sans 14' --text='" + text + "' -o " + png.string());
    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull()) << "pango-view made no image";
    // Four bytes a pixel is the layout the frame holds, and the copy below relies on it when it
    // takes width * 4 bytes from each row.
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    ScreenFrame frame;
    frame.width = image.width();
    frame.height = image.height();
    for (int y = 0; y < image.height(); ++y)
        frame.pixels.insert(frame.pixels.end(), image.constScanLine(y), image.constScanLine(y) + image.width() * 4);

    auto recognition = makeTesseractTextRecognition();
    auto lines = recognition->recognise(frame);
    ASSERT_TRUE(lines);
    // One line of text must give exactly one line back; this also guards the calls to front()
    // below.
    ASSERT_EQ(lines->size(), 1u);
    // The same image goes through the command line, so a wrong reading by Tesseract itself can be
    // told from a fault in the wrapper. The variable holds OpenMP to one thread.
    const std::string oracle = output("OMP_THREAD_LIMIT=1 tesseract " + png.string() + " stdout 2>/dev/null");
    EXPECT_EQ(squeezed(lines->front().text), squeezed(text));
    EXPECT_EQ(squeezed(oracle), squeezed(text)) << "the command line's reading";
    // The box is in fractions of the frame, not pixels. The 10-pixel margin keeps the text off
    // both sides, so its edges must fall strictly between 0 and 1.
    const Rect& box = lines->front().box;
    EXPECT_GT(box.minX(), 0);
    EXPECT_LT(box.maxX(), 1);
    EXPECT_GT(box.height, 0.2);
    std::filesystem::remove_all(folder);
}

// Tesseract, and Leptonica and the OpenMP runtime with it, is loaded by the first recognition:
// a program that reads no screen maps none of them.
TEST(TesseractRecognition, TheLibraryLoadsWithTheFirstRecognition) {
    // Linux lists each file mapped into the process in this file, so a loaded library shows as a
    // line with its path.
    auto mapped = [] {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find("/libtesseract.so") != std::string::npos) return true;
        return false;
    };
    // A library loaded by an earlier recognition in the same process would show here, so this test
    // needs a process in which none has run.
    EXPECT_FALSE(mapped()) << "loaded with the program";
    auto recognition = makeTesseractTextRecognition();
    EXPECT_FALSE(mapped()) << "loaded when made";
    ScreenFrame frame;
    frame.width = 64;
    frame.height = 32;
    // A blank white image is enough: the answer is ignored, since the attempt alone must load the
    // library.
    frame.pixels.assign(std::size_t(frame.width) * frame.height * 4, 255);
    recognition->recognise(frame);
    EXPECT_TRUE(mapped()) << "not loaded by the first recognition";
}

}  // namespace
}  // namespace moxel
