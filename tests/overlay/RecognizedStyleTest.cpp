// The look of a canvas field that names its font: the named face matched against the caret's
// line as text recognition reads it from the captured strip.
#include <gtest/gtest.h>

#include "Overlay/SuggestionStyle.h"
#include "Screen/TextRecognition.h"
#include "ScriptedMatcher.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

using testing::ScriptedMatcher;

// Answers one recognised line, boxed in the frame's own normalised coordinates.
class OneLineRecognition final : public TextRecognition {
public:
    // The line to answer. The tests set it after the recogniser is installed, which works because
    // both sides share one object.
    std::string text;
    // Counts the calls, so a test can tell that the screen was read just once.
    int asked = 0;
    std::optional<std::vector<Line>> recognise(const ScreenFrame& image, std::stop_token) override {
        ++asked;
        // The line runs from x 110 to 198 and y 100 to 118 on a frame whose origin is (100, 93).
        double W = image.width / image.scale, H = image.height / image.scale;
        // Dividing the frame's pixels by its scale gives its size in points, and the box is stated
        // in fractions of that. At scale 1 the 120 × 32 strip gives x (110 − 100) / 120, about
        // 0.083, and y (100 − 93) / 32, about 0.22.
        return std::vector<Line>{{text, {(110 - image.origin.x) / W, (100 - image.origin.y) / H, 88 / W, 18 / H}}};
    }
};

// Installs the scripted recogniser for all of SuggestionStyle. The end of the scope leaves none
// installed, rather than bringing back an earlier one.
struct RecognitionScope {
    std::shared_ptr<OneLineRecognition> recognition = std::make_shared<OneLineRecognition>();
    RecognitionScope() { SuggestionStyle::setTextRecognition(recognition); }
    ~RecognitionScope() { SuggestionStyle::setTextRecognition(nullptr); }
};

// A canvas field whose caret starts at x 200, 2 points after the recognised line ends, and shares
// its top of 100. No typed line is set, so the text can come only from recognition.
FieldSnapshot canvasField(std::optional<HostTypeface> typeface) {
    FieldSnapshot s;
    s.pid = 42;
    s.bundleID = "org.example.Slides";
    s.canvas = true;
    s.caret = {200, 100, 1, 18};
    s.frame = Rect{0, 90, 600, 40};
    s.typeface = std::move(typeface);
    return s;
}

// Plain white without any text: the words come from the scripted recogniser and the score from the
// scripted matcher.
std::shared_ptr<const ScreenFrame> strip() {
    auto f = std::make_shared<ScreenFrame>();
    f->width = 120;
    f->height = 32;
    f->origin = {100, 93};
    f->pixels.assign(size_t(f->width) * f->height * 4, 255);
    return f;
}

TEST(RecognizedStyle, CanvasLineReadFromTheScreen) {
    testing::qtApp();
    const std::string sans = "DejaVu Sans";
    struct Case {
        const char* what;
        bool canvas;
        std::optional<HostTypeface> typeface;
        std::string line;
        double score;
        bool recogniser;
        bool styled;
    };
    // A score of exactly 0.5 is enough. Length is counted in characters, not bytes: "Hé!" takes 4
    // bytes in UTF-8 but is refused as three characters.
    const std::vector<Case> cases = {
        {"named installed font, good match", true, HostTypeface{{}, sans, 13}, "Hello there", 0.5, true, true},
        {"match below 0.5", true, HostTypeface{{}, sans, 13}, "Hello there", 0.49, true, false},
        {"recognised line of three characters", true, HostTypeface{{}, sans, 13}, "Hé!", 0.9, true, false},
        {"four characters are enough", true, HostTypeface{{}, sans, 13}, "Héé!", 0.9, true, true},
        {"not a canvas", false, HostTypeface{{}, sans, 13}, "Hello there", 0.9, true, false},
        {"font not installed", true, HostTypeface{{}, "Zzyzx Grotesk", 13}, "Hello there", 0.9, true, false},
        {"no typeface", true, std::nullopt, "Hello there", 0.9, true, false},
        {"no recogniser", true, HostTypeface{{}, sans, 13}, "Hello there", 0.9, false, false},
    };
    for (const auto& c : cases) {
        testing::MatcherScope matcher;
        RecognitionScope recognition;
        // This has to come after the scope, whose constructor has just installed the recogniser.
        if (!c.recogniser) SuggestionStyle::setTextRecognition(nullptr);
        recognition.recognition->text = c.line;
        FaceMatch m = ScriptedMatcher::scored(sans, c.score, 112, 0.2);
        // The ink's baseline differs from the 112 given above to show which one is used: 115 − 100
        // gives the offset 15, where 112 would give 12.
        m.inkBaseline = 115;
        // A pen shift in the match must not reach the style, whose xShift stays 0.
        m.penShift = 3;
        matcher.matcher->answers = {{sans, m}};
        auto s = canvasField(c.typeface);
        s.canvas = c.canvas;
        auto style = SuggestionStyle::recognizedStyle(s, strip());
        ASSERT_EQ(style.has_value(), c.styled) << c.what;
        if (!style) continue;
        EXPECT_EQ(Faces::name(style->font), sans) << c.what;
        EXPECT_DOUBLE_EQ(style->baselineOffset, 15) << c.what;  // the ink's baseline − the caret's top
        EXPECT_TRUE(style->measured);
        EXPECT_DOUBLE_EQ(style->xShift, 0);
        EXPECT_EQ(style->color, SuggestionStyle::measuredGrey(0.2));
        // The named face is asked about once, and no other face is tried.
        ASSERT_EQ(matcher.matcher->queries.size(), 1u);
        const FaceQuery& q = matcher.matcher->queries[0];
        EXPECT_EQ(q.tail, c.line);
        EXPECT_TRUE(q.inkLeft);
        EXPECT_FALSE(q.unknown);
        EXPECT_FALSE(q.clip);
        // The typeface's 13 points are not passed on as a reported size.
        EXPECT_FALSE(q.reportedSize);
        EXPECT_TRUE(q.evidence.empty());
        EXPECT_DOUBLE_EQ(q.penSearch, 0);
        // The box is back in screen points: the fraction times the strip's width, plus its origin
        // of 100, gives 110 again. The caret's x is the field's own 200, not the line's end at
        // 198.
        EXPECT_DOUBLE_EQ(q.tailBounds.minX(), 110);
        EXPECT_DOUBLE_EQ(q.caretX, 200);
    }
}

TEST(RecognizedStyle, MeasureFallsBackToTheRecognisedLine) {
    testing::qtApp();
    // Without a typed line the tail cannot be matched; the line on the screen still can.
    testing::MatcherScope matcher;
    RecognitionScope recognition;
    recognition.recognition->text = "Quarterly plan";
    matcher.matcher->answers = {{"DejaVu Sans", ScriptedMatcher::scored("DejaVu Sans", 0.7, 116)}};
    auto s = canvasField(HostTypeface{{}, "DejaVu Sans", 13});
    // measure takes the same route as recognizedStyle once the tail gives nothing. The 0.7 score
    // passes the 0.5 limit, and 116 less the caret's top of 100 gives the offset 16.
    auto style = SuggestionStyle::measure(s, strip(), HostHints::none());
    ASSERT_TRUE(style);
    EXPECT_DOUBLE_EQ(style->baselineOffset, 16);
    EXPECT_EQ(recognition.recognition->asked, 1);
}

}  // namespace
}  // namespace moxel
