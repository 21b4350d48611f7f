// The fill card's window: it loads without a warning and passes qmllint, is 528 points wide,
// stays where it was first placed, reports clicks, and looks as reviewed (a template with a
// guess, a choice and a part that can be switched off).
#include <gtest/gtest.h>

#include <cmath>

#include <QDirIterator>
#include <QImage>
#include <QQuickItem>

#include "FillCard/FillCardText.h"
#include "FillCard/FillPanel.h"
#include "Kit/KitRegistration.h"
#include "Overlay/SuggestionPanel.h"
#include "Screen/Screens.h"
#include "support/QmlLint.h"
#include "support/QtTestApp.h"
#include "templates/TemplateTestSupport.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using moxel::test::sampleMoment;

QStringList* viewWarnings = nullptr;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (viewWarnings && type != QtDebugMsg && type != QtInfoMsg && message.contains(".qml")) *viewWarnings << message;
}

FillSession sample() {
    Template::Blank part;
    part.type = Template::Blank::Kind::optional;
    Template::Blank when;
    when.type = Template::Blank::Kind::date;
    when.hint = "when you will send it";
    FillOrigin origin("t", {}, {{3, part}, {4, when}}, std::nullopt);
    auto s = FillSession::make(Snippet::parse("Hi ${1:there}, thanks for **the call**. I'll send the ${2|notes,slides,draft|} "
                                              "by ${4:Friday}.${3: Talk soon, Ann}",
                                              {}, sampleMoment()),
                               {}, {}, true, origin);
    s->apply({{1, "Noemi"}}, {{1, FillSession::Source::note}}, {});
    return *s;
}

double differing(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size()) return 1;
    int64_t off = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), r = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(r)) > tolerance || std::abs(qGreen(p) - qGreen(r)) > tolerance ||
                std::abs(qBlue(p) - qBlue(r)) > tolerance)
                ++off;
        }
    }
    return double(off) / (a.width() * a.height());
}

TEST(FillCardView, LoadsPlacesOnceAndReportsClicks) {
    testing::qtApp();
    test::PinnedMoment pinned;
    Kit::registerTypes();
    QStringList warnings;
    viewWarnings = &warnings;
    QtMessageHandler previous = qInstallMessageHandler(collect);
    {
        FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
        FillPanel panel(&screens);
        QStringList errors;
        for (const auto& e : panel.window()->errors()) errors << e.toString();
        ASSERT_EQ(panel.window()->status(), QQuickView::Ready) << errors.join("\n").toStdString();
        std::vector<std::string> clicks;
        panel.onChoose = [&](int row) { clicks.push_back("row " + std::to_string(row)); };
        panel.onInsert = [&] { clicks.push_back("insert"); };
        FillSession s = sample();
        EXPECT_FALSE(panel.show(s, ";thx", std::string("Thanks"), {0, 0, 0, 0}));
        ASSERT_TRUE(panel.show(s, ";thx", std::string("Thanks"), {300, 400, 2, 18}));
        EXPECT_EQ(panel.window()->width(), 468 + 2 * 24);
        const QRect first = panel.window()->geometry();
        s.tab(true);
        ASSERT_TRUE(panel.show(s, ";thx", std::string("Thanks"), {700, 900, 2, 18}));
        EXPECT_EQ(panel.window()->geometry().topLeft(), first.topLeft());  // kept where first placed
        EXPECT_EQ(panel.prefix(), ";");
        EXPECT_EQ(panel.trigger(), "thx");
        EXPECT_EQ(panel.place(), "Blank 3 of 4");
        EXPECT_EQ(panel.rows().size(), FillSession::minimumRows);

        QObject* insert = panel.window()->rootObject()->findChild<QObject*>("fill-insert");
        ASSERT_TRUE(insert);
        QMetaObject::invokeMethod(&panel, "insert");
        QMetaObject::invokeMethod(&panel, "choose", Q_ARG(int, 1));
        EXPECT_EQ(clicks, (std::vector<std::string>{"insert", "row 1"}));
        panel.hide();
        EXPECT_FALSE(panel.window()->isVisible());
        EXPECT_FALSE(panel.placement.placed);
    }
    qInstallMessageHandler(previous);
    viewWarnings = nullptr;
    QStringList views;
    for (const QString& m : warnings)
        if (!m.startsWith("This plugin does not support")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

// Where no compositor blends (the offscreen platform has none), the card's window is cut to the
// card's rounded shape, as the grey text's is: the shadow margin and the rounded corners are out
// of it, so no black frame shows around the card; the card itself is in.
TEST(FillCardView, WithoutACompositorTheWindowIsCutToTheCard) {
    testing::qtApp();
    test::PinnedMoment pinned;
    Kit::registerTypes();
    ASSERT_FALSE(SuggestionPanel::composited());
    FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    FillPanel panel(&screens);
    FillSession s = sample();
    ASSERT_TRUE(panel.show(s, ";thx", std::string("Thanks"), {300, 400, 2, 18}));
    const QRegion mask = panel.window()->mask();
    ASSERT_FALSE(mask.isEmpty()) << "the window is not cut";
    const double m = FillPanel::surfaceMargin;
    const QSize window = panel.window()->size();
    struct Case {
        const char* where;
        QPoint point;
        bool inside;
    } cases[] = {
        {"the shadow margin", QPoint(int(m / 2), window.height() / 2), false},
        {"the card's top left corner", QPoint(int(m) + 1, int(m) + 1), false},
        {"the card's bottom right corner", QPoint(window.width() - int(m) - 2, window.height() - int(m) - 2), false},
        {"the card's middle", QPoint(window.width() / 2, window.height() / 2), true},
        {"the card's left edge halfway down", QPoint(int(m) + 1, window.height() / 2), true},
    };
    for (const Case& c : cases) EXPECT_EQ(mask.contains(c.point), c.inside) << c.where;
}

// The cut keeps the whole card on all four sides, wherever the caret stands: a caret at a
// fraction of a pixel must not move the cut off the card as the window draws it. Cut so, the
// card draws its own edge inside itself, on the card's own paper.
TEST(FillCardView, TheCutKeepsTheCardsEdgeOnEverySide) {
    testing::qtApp();
    test::PinnedMoment pinned;
    Kit::registerTypes();
    ASSERT_FALSE(SuggestionPanel::composited());
    FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    const Rect carets[] = {{300, 400, 2, 18}, {300.5, 400.5, 2, 18}, {300.25, 400.75, 2, 17.5}, {300.9, 400.1, 1.5, 18}};
    for (const Rect& caret : carets) {
        SCOPED_TRACE(std::to_string(caret.x) + ", " + std::to_string(caret.y));
        FillPanel panel(&screens);
        FillSession s = sample();
        ASSERT_TRUE(panel.show(s, ";thx", std::string("Thanks"), caret));
        const QRegion mask = panel.window()->mask();
        ASSERT_FALSE(mask.isEmpty());
        // The card as the window draws it.
        QQuickItem* body = panel.window()->rootObject()->findChild<QQuickItem*>("cardBody");
        ASSERT_NE(body, nullptr);
        const QRectF card = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
        const int left = int(std::ceil(card.left())), top = int(std::ceil(card.top()));
        const int right = int(std::floor(card.right())) - 1, bottom = int(std::floor(card.bottom())) - 1;
        const int midX = int(card.center().x()), midY = int(card.center().y());
        const struct {
            const char* side;
            QPoint point;
        } edges[] = {{"left", {left, midY}}, {"right", {right, midY}}, {"top", {midX, top}}, {"bottom", {midX, bottom}}};
        for (const auto& e : edges) EXPECT_TRUE(mask.contains(e.point)) << "the " << e.side << " edge is cut away";
        const QPoint outside[] = {{left - 1, midY}, {right + 1, midY}, {midX, top - 1}, {midX, bottom + 1}};
        for (const QPoint& p : outside) EXPECT_FALSE(mask.contains(p)) << "the shadow margin is in";
        // The edge the window cannot show outside the card is drawn inside it, opaque.
        QQuickItem* edge = panel.window()->rootObject()->findChild<QQuickItem*>("fill-edge");
        ASSERT_NE(edge, nullptr);
        EXPECT_TRUE(edge->isVisible());
        EXPECT_EQ(edge->mapRectToScene(QRectF(0, 0, edge->width(), edge->height())), card);
        const QColor line = edge->property("border").value<QObject*>()->property("color").value<QColor>();
        EXPECT_EQ(line.alpha(), 255);
        EXPECT_LT(line.lightness(), 250) << "the edge shows on white";
    }
}

TEST(FillCardView, ADateRowShowsTheDayItStandsFor) {
    testing::qtApp();
    test::PinnedMoment pinned;  // a Saturday, 17 October
    Kit::registerTypes();
    FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    auto rowsOf = [&](Template::Blank::Kind kind) {
        Template::Blank when;
        when.type = kind;
        FillOrigin origin("t", {}, {{1, when}}, std::nullopt);
        auto s = FillSession::make(Snippet::parse("Send it by ${1:tomorrow}.", {}, sampleMoment()), {}, {}, true, origin);
        std::vector<std::string> rows;
        FillPanel panel(&screens);
        if (!s || !panel.show(*s, ";by", std::nullopt, {300, 400, 2, 18})) return rows;
        for (const auto& row : panel.rows()) rows.push_back(row.toMap().value("text").toString().toStdString());
        return rows;
    };
    const auto dated = rowsOf(Template::Blank::Kind::date);
    EXPECT_NE(std::find(dated.begin(), dated.end(), "tomorrow  Sunday, 18 October"), dated.end())
        << ::testing::PrintToString(dated);
    for (const auto& row : rowsOf(Template::Blank::Kind::text))
        EXPECT_EQ(row.find("  "), std::string::npos) << row;
}

// Items of that name below `item`, visible ones only (delegates are found through the item tree).
void shownNamed(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible()) continue;
        if (child->objectName() == name) out.push_back(child);
        shownNamed(child, name, out);
    }
}

// The sentence's lines are 26 points high whatever the fonts of their pieces (an empty paragraph
// too); capsules are 21 points high, the active one with a 1.5-point copper border, one still to
// fill with a 1-point border and a filled one with none; a chosen row shows the checkmark.
TEST(FillCardView, TheSentenceAndRowsKeepTheirMeasures) {
    testing::qtApp();
    test::PinnedMoment pinned;
    Kit::registerTypes();
    FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    FillPanel panel(&screens);
    auto lines = FillSession::make(Snippet::parse("Hi ${1:there}, **see** `you`.\n\nBye", {}, test::sampleMoment()),
                                   {}, {}, true, std::nullopt);
    ASSERT_TRUE(lines);
    ASSERT_TRUE(panel.show(*lines, ";hi", std::nullopt, {300, 400, 2, 18}));
    QQuickItem* sentence = panel.window()->rootObject()->findChild<QQuickItem*>("fill-sentence");
    ASSERT_TRUE(sentence);
    EXPECT_DOUBLE_EQ(sentence->height(), 6 + 3 * 26 + 12);  // three paragraphs, the middle one empty

    // Borders by look (the active one as "active") of the capsules on the card now.
    std::map<std::string, std::pair<double, QColor>> borders;
    auto lookAtCapsules = [&] {
        std::vector<QQuickItem*> capsules;
        shownNamed(sentence, "capsule", capsules);
        for (QQuickItem* capsule : capsules) {
            EXPECT_DOUBLE_EQ(capsule->height(), 21);
            const QObject* border = capsule->property("border").value<QObject*>();
            ASSERT_TRUE(border);
            const std::string look =
                capsule->property("active").toBool() ? "active" : capsule->property("look").toString().toStdString();
            borders[look] = {border->property("width").toDouble(), border->property("color").value<QColor>()};
        }
    };
    auto checks = [&] {
        std::vector<QQuickItem*> shown;
        shownNamed(panel.window()->rootObject(), "fill-row-check", shown);
        return shown.size();
    };
    FillSession s = sample();
    ASSERT_TRUE(panel.show(s, ";thx", std::string("Thanks"), {300, 400, 2, 18}));
    EXPECT_EQ(checks(), 1u);  // the guessed "notes"
    for (int step = 0; step < 4 && !borders.count("active"); ++step) {
        lookAtCapsules();
        s.tab(true);
        ASSERT_TRUE(panel.show(s, ";thx", std::string("Thanks"), {300, 400, 2, 18}));
    }
    lookAtCapsules();
    ASSERT_TRUE(borders.count("active")) << borders.size();
    EXPECT_DOUBLE_EQ(borders["active"].first, 1.5);
    EXPECT_EQ(borders["active"].second.name(), QColor(0xB4, 0x56, 0x2B).name());
    ASSERT_TRUE(borders.count("todo"));
    EXPECT_DOUBLE_EQ(borders["todo"].first, 1);
    ASSERT_TRUE(borders.count("done"));
    EXPECT_DOUBLE_EQ(borders["done"].first, 0);
}

// A word of the template wider than the line (a long link) is narrowed to the line, its text cut
// at the end, instead of running past the card's edge; the words around it keep their widths.
TEST(FillCardView, AWordWiderThanTheLineIsNarrowedToIt) {
    testing::qtApp();
    test::PinnedMoment pinned;
    Kit::registerTypes();
    FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    FillPanel panel(&screens);
    const std::string link = "https://example.com/" + std::string(120, 'a') + "/end";
    auto s = FillSession::make(Snippet::parse("Book at " + link + " or ${1:call}", {}, test::sampleMoment()), {}, {},
                               false, std::nullopt);
    ASSERT_TRUE(s);
    ASSERT_TRUE(panel.show(*s, ";bk", std::nullopt, {300, 400, 2, 18}));
    QQuickItem* sentence = panel.window()->rootObject()->findChild<QQuickItem*>("fill-sentence");
    ASSERT_TRUE(sentence);
    std::vector<QQuickItem*> texts;
    shownNamed(sentence, "sentence-text", texts);
    ASSERT_FALSE(texts.empty());
    const double right = sentence->width() - sentence->property("rightPadding").toDouble();
    bool sawLink = false, sawBook = false;
    for (QQuickItem* text : texts) {
        const QString words = text->property("text").toString();
        const double end = text->mapToItem(sentence, QPointF(text->width(), 0)).x();
        EXPECT_LE(end, right + 0.5) << words.toStdString();
        if (words.startsWith("https://")) {
            sawLink = true;
            EXPECT_TRUE(text->property("truncated").toBool());
        }
        if (words == "Book") {
            sawBook = true;
            EXPECT_DOUBLE_EQ(text->width(), text->implicitWidth());
        }
    }
    EXPECT_TRUE(sawLink);
    EXPECT_TRUE(sawBook);
}

// The status beside the list heading: a turning ring while the model reads the note, the words
// once it has answered, nothing for a card the model is not asked for.
TEST(FillCardView, TheStatusSaysWhatTheModelDoes) {
    testing::qtApp();
    test::PinnedMoment pinned;
    Kit::registerTypes();
    FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    struct Case {
        const char* name;
        bool reading;
        std::optional<FillInference::Guesses> answer;  // none: no answer yet
        std::string words;
        bool spinner;
    } cases[] = {
        {"reading", true, std::nullopt, "Reading the note\u2026", true},
        {"answered", true, FillInference::Guesses{{1, "Ann"}}, "Filled from the note", false},
        {"nothing found", true, FillInference::Guesses{}, "Nothing to read in the note", false},
        {"not asked", false, std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        FillPanel panel(&screens);
        auto s = FillSession::make(Snippet::parse("Hi ${1:there}", {}, test::sampleMoment()), {}, {}, c.reading,
                                   std::nullopt);
        ASSERT_TRUE(s) << c.name;
        if (c.answer) s->apply(*c.answer, {}, {});
        ASSERT_TRUE(panel.show(*s, ";hi", std::nullopt, {300, 400, 2, 18})) << c.name;
        QQuickItem* root = panel.window()->rootObject();
        std::vector<QQuickItem*> words, spinners;
        shownNamed(root, "fill-status", words);
        shownNamed(root, "fill-spinner", spinners);
        EXPECT_EQ(words.empty() ? std::string() : words[0]->property("text").toString().toStdString(), c.words)
            << c.name;
        EXPECT_EQ(!spinners.empty(), c.spinner) << c.name;
    }
}

TEST(FillCardView, QmlLintFindsNothing) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"FillCard/qml/FillCard.qml", "FillCard/qml/SentenceItem.qml"})),
              "");
}

// MOXEL_UPDATE_REFERENCES=1 writes the picture afresh, to be looked at before it is kept.
TEST(FillCardView, LooksAsReviewed) {
    testing::qtApp();
    test::PinnedMoment pinned;
    Kit::registerTypes();
    FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    FillPanel panel(&screens);
    FillSession s = sample();
    ASSERT_TRUE(panel.show(s, ";thx", std::string("Thanks"), {300, 400, 2, 18}));
    QImage shot = panel.window()->grabWindow().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    const QString path = QString(MOXEL_FILL_REFERENCES) + "/fill-card.png";
    if (qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1) {
        ASSERT_TRUE(shot.save(path));
        return;
    }
    QImage reference(path);
    ASSERT_FALSE(reference.isNull()) << "no reference image " << path.toStdString();
    double share = differing(shot, reference.convertToFormat(QImage::Format_RGB32), 24);
    if (share > 0.01) shot.save(QString(::testing::TempDir().c_str()) + "/fill-card.png");
    EXPECT_LE(share, 0.01) << share * 100 << "% of the pixels differ; this run's picture is in " << ::testing::TempDir();
}

}  // namespace
}  // namespace moxel
