// The face matcher against text we draw ourselves into a capture: it finds the face, its size
// and its baseline, and scores a wrong face lower.
#include <gtest/gtest.h>

#include <cstring>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "Screen/FaceMatcher.h"
#include "Typeface/Faces.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// The capture with the truth about its text. The tail box and the baseline are in screen points,
// not in pixels of the image.
struct Drawn {
    std::shared_ptr<ScreenFrame> frame;
    Rect tail;
    double baseline;
};

// "tail" drawn at (20, 30) baseline inside a 300 × 50 capture whose top left is (100, 200).
Drawn draw(const QFont& font, const std::string& tail, QColor ink = Qt::black, QColor paper = Qt::white) {
    QImage image(300, 50, QImage::Format_RGBA8888_Premultiplied);
    image.fill(paper);
    {
        // The inner block ends the painter before the image's rows are read.
        QPainter p(&image);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QPointF(20, 30), QString::fromStdString(tail));
    }
    auto frame = std::make_shared<ScreenFrame>();
    frame->width = 300;
    frame->height = 50;
    frame->origin = {100, 200};
    // At scale 1 a pixel is a point, so a place in the image becomes a screen place by adding the
    // origin alone.
    frame->scale = 1;
    frame->pixels.resize(300 * 50 * 4);
    // The frame's rows are packed at 300 × 4 bytes. Going through constScanLine leaves the image's
    // own row stride to Qt.
    for (int y = 0; y < 50; ++y) std::memcpy(&frame->pixels[size_t(y * 300 * 4)], image.constScanLine(y), 300 * 4);
    QFontMetricsF m(font);
    // The drawing point (20, 30) plus the origin (100, 200) gives x 120 and baseline 230. The box
    // starts one ascent above that baseline, because drawText takes the baseline and not the top.
    return {frame, Rect{120, 230 - m.ascent(), m.horizontalAdvance(QString::fromStdString(tail)), m.height()}, 230};
}

TEST(FaceMatcherInk, FindsTheFaceSizeAndBaseline) {
    testing::qtApp();
    struct Case {
        const char* face;
        double size;
        QColor ink, paper;
        // Expected lightness of the paper from 0 to 1. The dark paper is 30 / 255, about 0.12,
        // well within the 0.07 allowed around 0.125.
        double luma;
    };
    const std::vector<Case> cases = {
        {"DejaVu Serif", 14, Qt::black, Qt::white, 1.0},
        {"DejaVu Sans Mono", 12, Qt::black, Qt::white, 1.0},
        {"DejaVu Sans", 16, Qt::white, QColor(30, 30, 30), 0.125},
    };
    auto matcher = FaceMatcher::makeRendering();
    for (const auto& c : cases) {
        QFont font = *Faces::named(c.face, c.size);
        auto drawn = draw(font, "the quick fox", c.ink, c.paper);
        FaceQuery q;
        q.frame = drawn.frame;
        q.tail = "the quick fox";
        q.tailBounds = drawn.tail;
        // The caret stands 1 point right of the text, so its own column does not overlap the
        // tail's box.
        q.caretX = drawn.tail.maxX() + 1;
        // The query names no font, so face and size have to come from the ink.
        q.unknown = true;
        auto m = matcher->match(q);
        ASSERT_TRUE(m) << c.face;
        EXPECT_EQ(Faces::familyName(m->font), c.face);
        EXPECT_NEAR(m->font.pointSizeF(), c.size, 1.0) << c.face;
        // Both baselines are expected in screen points, near 230, not near the 30 used inside the
        // image.
        EXPECT_NEAR(m->baseline, drawn.baseline, 1.0) << c.face;
        EXPECT_NEAR(m->inkBaseline, drawn.baseline, 1.0) << c.face;
        EXPECT_GT(m->score, 0.7) << c.face;
        EXPECT_NEAR(m->backgroundLuma, c.luma, 0.07) << c.face;

        // Asked to try a wrong face alone, it answers it with a lower score.
        q.only = *Faces::named(std::string(c.face) == "DejaVu Serif" ? "DejaVu Sans" : "DejaVu Serif", 12);
        // The rest of the query is unchanged, so the two scores differ only through the face
        // tried. Restricting the search still gives an answer, which means a caller has to judge
        // it by its score.
        auto wrong = matcher->match(q);
        ASSERT_TRUE(wrong) << c.face;
        EXPECT_LT(wrong->score, m->score) << c.face;
    }
}

// No match is an empty result, not a low score: for paper without ink, for a null frame, and for a
// tail box outside the capture.
TEST(FaceMatcherInk, NothingWithoutInkOrFrame) {
    testing::qtApp();
    auto matcher = FaceMatcher::makeRendering();
    auto blank = draw(*Faces::named("DejaVu Sans", 12), "");
    FaceQuery q;
    q.frame = blank.frame;
    q.tail = "words";
    // This box lies inside the capture, which spans x 100 to 400 and y 200 to 250, so the first
    // refusal comes from the blank paper and not from the place.
    q.tailBounds = {120, 215, 60, 18};
    q.caretX = 181;
    EXPECT_FALSE(matcher->match(q));
    q.frame = nullptr;
    EXPECT_FALSE(matcher->match(q));
    q.frame = blank.frame;
    q.tailBounds = {1000, 1000, 60, 18};  // outside the capture
    q.caretX = 1061;
    EXPECT_FALSE(matcher->match(q));
}

// The kind of face typed ink is set in, told from ink we draw: book faces at a word
// processor's sizes are serif, text faces without serifs are not; and the kinds by name.
TEST(FaceMatcherInk, ToldSerifInkFromSansSerifInk) {
    testing::qtApp();
    struct Case {
        const char* face;
        double size;
        bool serif;
    };
    const std::vector<Case> cases = {
        {"Liberation Serif", 9.4, true}, {"Liberation Serif", 12, true}, {"DejaVu Serif", 10, true},
        {"Nimbus Roman", 14, true},      {"DejaVu Sans", 10, false},     {"Liberation Sans", 12, false},
    };
    const std::string tail = "We walked along the river";
    for (const auto& c : cases) {
        auto font = Faces::named(c.face, c.size);
        if (!font) continue;  // not installed here
        auto drawn = draw(*font, tail);
        FaceQuery q;
        q.frame = drawn.frame;
        q.tail = tail;
        q.tailBounds = drawn.tail;
        q.caretX = drawn.tail.maxX() + 1;
        // The kind is told from the query alone, through a static call that needs no matcher.
        auto kind = FaceMatcher::inkKind(q);
        ASSERT_TRUE(kind) << c.face << " " << c.size;
        EXPECT_EQ(kind->serif, c.serif) << c.face << " " << c.size;
        // The face returned with the kind must itself be classed the same way, so the flag and the
        // face cannot disagree.
        EXPECT_EQ(FaceMatcher::isSerif(kind->face), c.serif) << c.face << " " << c.size;
    }
    // Blank paper gives no kind at all, rather than counting as sans serif.
    FaceQuery blank;
    blank.frame = draw(*Faces::named("DejaVu Sans", 12), "").frame;
    blank.tail = tail;
    blank.tailBounds = {120, 215, 120, 18};
    blank.caretX = 241;
    EXPECT_FALSE(FaceMatcher::inkKind(blank));

    // Fixed-width faces without serifs count as sans serif here. A face that is not installed is
    // passed over.
    const std::vector<std::pair<const char*, bool>> names = {
        {"DejaVu Serif", true},  {"Liberation Serif", true},  {"Nimbus Roman", true},   {"DejaVu Sans", false},
        {"Liberation Sans", false}, {"DejaVu Sans Mono", false}, {"Liberation Mono", false},
    };
    for (auto [name, serif] : names)
        if (auto f = Faces::named(name, 12)) EXPECT_EQ(FaceMatcher::isSerif(*f), serif) << name;
}

}  // namespace
}  // namespace moxel
