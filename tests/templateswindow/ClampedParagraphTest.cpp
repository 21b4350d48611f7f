// Words flowed into lines of one height and clamped with an ellipsis after the last word that
// leaves room for it; a card's preview laid out that way in the real Templates tab.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <functional>
#include <limits>
#include <random>

#include "TemplatesWindow/ClampedParagraph.h"
#include "TemplatesWindow/TemplatesTypes.h"
#include "TemplatesWindow/TemplatesView.h"
#include "kit/KitScene.h"

using namespace moxel;

namespace {

using ParagraphItem = ClampedParagraph::Item;
const ClampedParagraph::Line lineBox{23, 17};

// Words of the given widths, 20 high with the baseline 15 down, then an ellipsis 10 wide.
std::vector<ParagraphItem> wordItems(std::initializer_list<double> widths) {
    std::vector<ParagraphItem> items;
    for (double w : widths) items.push_back({QSizeF(w, 20), 15});
    items.push_back({QSizeF(10, 20), 15});
    return items;
}

// The x of each item's frame, -1 for none.
std::vector<double> xs(const ClampedParagraph::Arranged& a) {
    std::vector<double> out;
    for (const auto& f : a.frames) out.push_back(f ? f->x() : -1);
    return out;
}

}  // namespace

TEST(ClampedParagraph, FlowsClampsAndPlacesTheEllipsis) {
    const double none = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<ParagraphItem> items;
        double width;
        int lines;
        std::vector<double> xs;
        QSizeF size;
    } cases[] = {
        {"everything fits: no ellipsis, the used width", wordItems({30, 40}), 200, 2, {0, 35, -1}, QSizeF(75, 23)},
        {"no limit", wordItems({60, 60, 60}), 100, 0, {0, 0, 0, -1}, QSizeF(60, 69)},
        // Rows: [60] [60] [60]; clamped to two, the ellipsis follows the second row's word.
        {"a third row cut, the ellipsis after row 2", wordItems({60, 60, 60}), 100, 2, {0, 0, -1, 60}, QSizeF(100, 46)},
        // Row 2 holds 40 and 45: 40 + 5 + 45 + 10 > 95 drops the 45; the ellipsis after the 40.
        {"the last word making no room goes", wordItems({90, 40, 45, 30}), 95, 2, {0, 0, -1, -1, 40}, QSizeF(95, 46)},
        // Row 2's only word leaves no room: the row shows the ellipsis alone at 0.
        {"even the first word of the last row goes", wordItems({90, 90, 30}), 95, 2, {0, -1, -1, 0}, QSizeF(95, 46)},
        {"a word wider than the width stands alone and overflows", wordItems({20, 150, 20}), 100, 0, {0, 0, 0, -1},
         QSizeF(100, 69)},
        {"no width offered: one row", wordItems({300, 300, 300}), none, 1, {0, 305, 610, -1}, QSizeF(910, 23)},
        {"no words: the ellipsis alone, nothing shown", wordItems({}), 100, 2, {-1}, QSizeF(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arranged = ClampedParagraph::arrange(c.items, c.width, 5, lineBox, c.lines);
        EXPECT_EQ(xs(arranged), c.xs);
        EXPECT_EQ(arranged.size, c.size);
    }
    // Every word sits on its line's baseline: the frame's top is the baseline less its own.
    const auto arranged = ClampedParagraph::arrange({{QSizeF(30, 18), 13}, {QSizeF(30, 22), 16}, {QSizeF(10, 20), 15}},
                                                    35, 5, lineBox, 0);
    ASSERT_TRUE(arranged.frames[0] && arranged.frames[1]);
    EXPECT_EQ(arranged.frames[0]->y(), 17 - 13);
    EXPECT_EQ(arranged.frames[1]->y(), 17 + 23 - 16);
    EXPECT_TRUE(ClampedParagraph::arrange({}, 100, 5, lineBox, 2).frames.empty());
}

// The words enough for the clamped lines show exactly as all the words do: the same words in the
// same places and the ellipsis in its place; and past a card's room they are far fewer.
TEST(ClampedParagraph, EnoughWordsShowAsAllTheWordsDo) {
    std::mt19937 random(7);
    struct Shape {
        double width;
        int lines;
    } shapes[] = {{208, 3}, {100, 1}, {300, 2}, {60, 4}};
    for (const Shape& shape : shapes)
        for (int count : {0, 1, 5, 40, 400}) {
            SCOPED_TRACE(std::to_string(count) + " words in " + std::to_string(shape.lines) + " lines of " +
                         std::to_string(int(shape.width)));
            std::vector<double> widths;
            for (int i = 0; i < count; ++i) widths.push_back(double(4 + random() % 90));
            const std::size_t enough = ClampedParagraph::enoughWords(widths, shape.width, 5, shape.lines);
            ASSERT_LE(enough, widths.size());
            auto itemsOf = [&](std::size_t n) {
                std::vector<ParagraphItem> items;
                for (std::size_t i = 0; i < n; ++i) items.push_back({QSizeF(widths[i], 20), 15});
                items.push_back({QSizeF(10, 20), 15});
                return items;
            };
            const auto all = ClampedParagraph::arrange(itemsOf(widths.size()), shape.width, 5, lineBox, shape.lines);
            const auto cut = ClampedParagraph::arrange(itemsOf(enough), shape.width, 5, lineBox, shape.lines);
            for (std::size_t i = 0; i < widths.size(); ++i)
                EXPECT_EQ(all.frames[i], i < enough ? cut.frames[i] : std::nullopt) << "word " << i;
            EXPECT_EQ(all.frames.back(), cut.frames.back()) << "the ellipsis";
            EXPECT_EQ(all.size, cut.size);
            if (count == 400) EXPECT_LT(enough, 100u);
        }
    EXPECT_EQ(ClampedParagraph::enoughWords({50, 50, 50}, 100, 5, 0), 3u) << "no limit";
}

// A card's preview of a long template makes items only for the words its three lines can show
// (and one past them), and still ends with the ellipsis after the last word shown.
TEST(ClampedParagraph, ALongPreviewMakesNoItemForWordsNeverDrawn) {
    kittest::kitApp();
    registerTemplatesWindowTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/TemplatesWindow/qml/TemplatePreview.qml"));
    std::unique_ptr<QObject> made(component.create());
    auto* preview = qobject_cast<QQuickItem*>(made.get());
    ASSERT_TRUE(preview) << component.errorString().toStdString();
    QQuickWindow window;
    preview->setParentItem(window.contentItem());
    preview->setWidth(208);
    preview->setProperty("lines", 3);
    QVariantList words;
    for (int i = 0; i < 500; ++i)
        words << QVariantMap{{"styled", i % 7 == 3 ? QString("<b>word%1</b>").arg(i) : QString("word%1").arg(i)},
                             {"pieces", QVariantList()}};
    preview->setProperty("words", words);
    window.resize(240, 100);
    window.show();
    kittest::settle();
    int madeWords = 0, shownWords = 0;
    QQuickItem* ellipsis = nullptr;
    QQuickItem* lastShown = nullptr;
    for (QQuickItem* child : preview->childItems()) {
        if (child->inherits("QQuickRepeater")) continue;
        if (child->objectName() == "ellipsis") {
            ellipsis = child;
            continue;
        }
        ++madeWords;
        if (child->x() > -1000) {
            ++shownWords;
            if (!lastShown || child->y() > lastShown->y() || (child->y() == lastShown->y() && child->x() > lastShown->x()))
                lastShown = child;
        }
    }
    EXPECT_GT(shownWords, 5);
    EXPECT_LT(madeWords, 80) << "items for words that are never drawn";
    EXPECT_GT(madeWords, shownWords) << "one past the shown words, so that the ellipsis follows";
    ASSERT_TRUE(ellipsis && lastShown);
    EXPECT_GT(ellipsis->x(), -1000);
    EXPECT_EQ(ellipsis->x(), lastShown->x() + lastShown->width()) << "the ellipsis follows the last word shown";
}

// A card's preview sets each word in the serif as its marks say: bold words semibold, italic ones
// slanted, plain ones regular.
TEST(ClampedParagraph, APreviewSetsMarkedWordsInTheirWeightAndSlant) {
    kittest::kitApp();
    registerTemplatesWindowTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/TemplatesWindow/qml/TemplatePreview.qml"));
    std::unique_ptr<QObject> made(component.create());
    auto* preview = qobject_cast<QQuickItem*>(made.get());
    ASSERT_TRUE(preview) << component.errorString().toStdString();
    QQuickWindow window;
    preview->setParentItem(window.contentItem());
    preview->setWidth(400);
    preview->setProperty("lines", 3);
    preview->setProperty("words", TemplatesView::previewWords("Say **thanks** and *mean* it"));
    window.resize(420, 100);
    window.show();
    kittest::settle();
    std::function<QQuickItem*(QQuickItem*, const QString&)> drawing = [&](QQuickItem* item, const QString& text) -> QQuickItem* {
        if (item->isVisible() && item->property("text").toString() == text && item->property("font").isValid()) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = drawing(child, text)) return found;
        return nullptr;
    };
    struct Case {
        const char* word;
        QFont::Weight weight;
        bool italic;
    } cases[] = {{"Say", QFont::Normal, false}, {"thanks", QFont::DemiBold, false}};
    for (const Case& c : cases) {
        QQuickItem* word = drawing(preview, c.word);
        ASSERT_TRUE(word) << c.word;
        const QFont font = word->property("font").value<QFont>();
        EXPECT_EQ(font.weight(), c.weight) << c.word;
        EXPECT_EQ(font.italic(), c.italic) << c.word;
    }
    EXPECT_TRUE(drawing(preview, "<i>mean</i>")) << "an italic word is one styled text";
}
