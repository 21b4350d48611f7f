// The notes list: arrow keys choose a row and wrap round, Return or a click runs the chosen row
// after the list has closed, Escape closes, a second open closes the first; its card shows the
// rows and the key bar's first word follows the chosen row's action. The key tap's handler takes
// only the list's keys and closes it on any other.
#include <gtest/gtest.h>

#include <utility>

#include <QQuickItem>

#include "Keys/KeyCodes.h"
#include "MarkCanvas/NotesList.h"
#include "Overlay/SuggestionPanel.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"
#include "support/SourceTree.h"

using namespace moxel;

namespace {

using ListRow = NotesList::NoteRow;
using NoteRowKind = ListRow::Kind;

const Rect listCaret{200, 150, 2, 18};

std::vector<ListRow> rowsOf(int n) {
    std::vector<ListRow> rows;
    for (int i = 0; i < n; ++i) rows.push_back({"r" + std::to_string(i), NoteRowKind::spelling, "w" + std::to_string(i), "Fix"});
    return rows;
}

// What the list told, in order: "choose r1", "choose none", "run r0".
struct Told {
    std::vector<std::string> said;
    explicit Told(NotesList& list) {
        list.onChoose = [this](const std::optional<ListRow>& row) { said.push_back("choose " + (row ? row->id : "none")); };
        list.onRun = [this](const ListRow& row) { said.push_back("run " + row.id); };
    }
    std::vector<std::string> take() { return std::exchange(said, {}); }
};

std::string returnLabel(NotesList& list) {
    QQuickItem* root = list.window()->rootObject();
    auto* label = root ? root->findChild<QQuickItem*>("returnLabel") : nullptr;
    return label ? label->property("text").toString().toStdString() : "(none)";
}

}  // namespace

TEST(NotesList, ArrowsWrapRoundAndTellTheChosenRow) {
    kittest::kitApp();
    struct Case {
        int rows;
        std::vector<uint16_t> keys;
        int index;
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {1, {KeyCode::down, KeyCode::up}, 0, {"choose r0", "choose r0"}},
        {4, {KeyCode::down, KeyCode::down, KeyCode::down, KeyCode::down}, 0,
         {"choose r1", "choose r2", "choose r3", "choose r0"}},
        {4, {KeyCode::up}, 3, {"choose r3"}},
    };
    for (const auto& c : cases) {
        NotesList list;
        Told told(list);
        ASSERT_TRUE(list.open(rowsOf(c.rows), listCaret));
        EXPECT_EQ(told.take(), std::vector<std::string>{"choose r0"});
        for (uint16_t key : c.keys) EXPECT_TRUE(list.handleKey(key));
        EXPECT_EQ(list.index(), c.index);
        EXPECT_EQ(told.take(), c.told);
        EXPECT_TRUE(list.isOpen());
    }
}

TEST(NotesList, RunningClosesFirstAndOpeningAgainClosesTheOldList) {
    kittest::kitApp();
    NotesList list;
    Told told(list);
    EXPECT_FALSE(list.open({}, listCaret)) << "no rows";
    EXPECT_FALSE(list.isOpen());
    list.close();
    EXPECT_TRUE(told.take().empty()) << "closing a closed list tells nothing";

    ASSERT_TRUE(list.open(rowsOf(3), listCaret));
    ASSERT_TRUE(list.window()->isVisible());
    list.handleKey(KeyCode::down);
    told.take();
    EXPECT_TRUE(list.handleKey(KeyCode::returnKey));
    EXPECT_EQ(told.take(), (std::vector<std::string>{"choose none", "run r1"}));
    EXPECT_FALSE(list.isOpen());
    EXPECT_FALSE(list.window()->isVisible());
    EXPECT_FALSE(list.handleKey(KeyCode::returnKey)) << "keys are not taken while closed";

    ASSERT_TRUE(list.open(rowsOf(2), listCaret));
    ASSERT_TRUE(list.open(rowsOf(3), listCaret));
    EXPECT_EQ(told.take(), (std::vector<std::string>{"choose r0", "choose none", "choose r0"}));
    list.handleKey(KeyCode::keypadEnter);
    EXPECT_EQ(told.take(), (std::vector<std::string>{"choose none", "run r0"}));

    ASSERT_TRUE(list.open(rowsOf(2), listCaret));
    list.handleKey(KeyCode::escape);
    EXPECT_EQ(told.take(), (std::vector<std::string>{"choose r0", "choose none"}));

    // A click on a row runs it; an index outside the rows does nothing.
    ASSERT_TRUE(list.open(rowsOf(2), listCaret));
    told.take();
    list.select(5);
    EXPECT_TRUE(list.isOpen());
    QQuickItem* root = list.window()->rootObject();
    ASSERT_TRUE(root);
    QMetaObject::invokeMethod(root, "select", Q_ARG(int, 1));
    EXPECT_EQ(told.take(), (std::vector<std::string>{"choose none", "run r1"}));

    EXPECT_FALSE(list.open(rowsOf(2), Rect{0, 0, 0, 0})) << "no caret to stand by";
    EXPECT_FALSE(list.isOpen());
}

// The card stands 4 below the caret, its face 30 in from the window's left and 12 down; the key
// bar's first word is the chosen row's action in lower case; each row is said as "kind words,
// action".
TEST(NotesList, CardFollowsTheChosenRow) {
    kittest::kitApp();
    kittest::Messages messages;
    NotesList list;
    std::vector<ListRow> rows = {{"a", NoteRowKind::spelling, "cta \u2192 cat", "Fix"},
                             {"b", NoteRowKind::fixed, "teh \u2192 the", "Put back"},
                             {"more", NoteRowKind::more, "More actions\u2026", "Open"}};
    ASSERT_TRUE(list.open(rows, listCaret));
    QRect g = list.window()->geometry();
    EXPECT_EQ(g.x() + 30, 200);
    EXPECT_EQ(g.y() + 12, 150 + 18 + 4);
    EXPECT_EQ(returnLabel(list), "fix");
    list.handleKey(KeyCode::up);
    EXPECT_EQ(returnLabel(list), "open");
    list.handleKey(KeyCode::up);
    EXPECT_EQ(returnLabel(list), "put back");
    EXPECT_EQ(NotesList::spokenOf(rows[1]), "fixed teh \u2192 the, Put back");
    EXPECT_EQ(NotesList::spokenOf(rows[2]), "More actions\u2026, Open");
    for (const QString& m : messages.all())
        if (!m.startsWith(QStringLiteral("This plugin does not support"))) ADD_FAILURE() << m.toStdString();
}

TEST(NotesList, KeyTapTakesOnlyTheListsKeys) {
    kittest::kitApp();
    NotesList list;
    NotesListKeys keys(&list);
    KeyDown down;
    down.code = KeyCode::down;
    EXPECT_EQ(keys.keyDown(down), KeyVerdict::next) << "closed: not the list's";
    EXPECT_FALSE(keys.holdsEscape());
    ASSERT_TRUE(list.open(rowsOf(3), listCaret));
    EXPECT_TRUE(keys.holdsEscape());
    EXPECT_EQ(keys.keyDown(down), KeyVerdict::swallow);
    EXPECT_EQ(list.index(), 1);
    KeyDown letter;
    letter.code = KeyCode::a;
    letter.text = "a";
    EXPECT_EQ(keys.keyDown(letter), KeyVerdict::next);
    EXPECT_FALSE(list.isOpen()) << "typing closes the list";
}

// Where no compositor blends (the offscreen platform has none), the list's window is cut to the
// card's rounded face: no black rectangle around it and over the checked line.
TEST(NotesList, WithoutACompositorTheWindowIsCutToTheCard) {
    kittest::kitApp();
    ASSERT_FALSE(SuggestionPanel::composited());
    NotesList list;
    ASSERT_TRUE(list.open(rowsOf(3), listCaret));
    const QRegion mask = list.window()->mask();
    ASSERT_FALSE(mask.isEmpty()) << "the window is not cut";
    const QSize window = list.window()->size();
    const int side = int(NotesList::sideRoom), top = int(NotesList::topRoom), bottom = int(NotesList::bottomRoom);
    struct Case {
        const char* where;
        QPoint point;
        bool inside;
    } cases[] = {
        {"the shadow's margin at the left", QPoint(side / 2, window.height() / 2), false},
        {"the shadow's margin below", QPoint(window.width() / 2, window.height() - bottom / 2), false},
        {"the card's top left corner", QPoint(side + 1, top + 1), false},
        {"the card's bottom right corner", QPoint(window.width() - side - 2, window.height() - bottom - 2), false},
        {"the card's middle", QPoint(window.width() / 2, (top + window.height() - bottom) / 2), true},
        {"the card's left edge halfway down", QPoint(side + 1, (top + window.height() - bottom) / 2), true},
    };
    for (const Case& c : cases) EXPECT_EQ(mask.contains(c.point), c.inside) << c.where;
}

// The card as drawn: the rows with 6 above and below them, then the key bar inside the card's
// surface; the bar's hints start 16 from the leading edge, 8 between a key's caps and its word and
// 18 between keys; the chosen row's highlight stands under it.
TEST(NotesList, CardLooksAsReviewed) {
    kittest::kitApp();
    kittest::useLook(0, true);  // the highlight stands at once where it slides to
    NotesList list;
    const std::vector<ListRow> rows = {{"a", NoteRowKind::spelling, "cta \u2192 cat", "Fix"},
                                       {"b", NoteRowKind::fixed, "teh \u2192 the", "Put back"},
                                       {"c", NoteRowKind::grammar, "they was", "Fix"},
                                       {"more", NoteRowKind::more, "More actions\u2026", "Open"}};
    ASSERT_TRUE(list.open(rows, listCaret));
    list.handleKey(KeyCode::down);
    kittest::settle();
    QQuickItem* root = list.window()->rootObject();
    ASSERT_TRUE(root);
    auto* face = root->findChild<QQuickItem*>("notesFace");
    auto* rowList = root->findChild<QQuickItem*>("noteRows");
    auto* bar = root->findChild<QQuickItem*>("keyBar");
    ASSERT_TRUE(face && rowList && bar);
    EXPECT_DOUBLE_EQ(rowList->y(), 6);
    EXPECT_DOUBLE_EQ(bar->y(), rowList->y() + rowList->height() + 6) << "6 under the rows";
    EXPECT_DOUBLE_EQ(bar->y() + bar->height(), face->height()) << "the bar ends with the card";
    auto* hints = root->findChild<QQuickItem*>("keyHints");
    auto* highlight = root->findChild<QQuickItem*>("highlight");
    ASSERT_TRUE(hints && highlight);
    EXPECT_DOUBLE_EQ(hints->x(), 16);
    // The hints' pieces, left to right, in the bar's coordinates.
    std::vector<QRectF> pieces;
    for (QQuickItem* hint : hints->childItems())
        for (QQuickItem* piece : hint->childItems())
            pieces.push_back(piece->mapRectToItem(hints, QRectF(0, 0, piece->width(), piece->height())));
    ASSERT_EQ(pieces.size(), 7u);  // return, its word; up, down, browse; esc, close
    struct Gap {
        std::size_t after;
        double width;
    };
    for (const Gap& g : {Gap{0, 8}, Gap{1, 18}, Gap{2, 8}, Gap{3, 8}, Gap{4, 18}, Gap{5, 8}})
        EXPECT_NEAR(pieces[g.after + 1].left() - pieces[g.after].right(), g.width, 0.5) << "after piece " << g.after;
    EXPECT_DOUBLE_EQ(highlight->y(), 32) << "under the chosen row";
    EXPECT_DOUBLE_EQ(highlight->property("radius").toDouble(), 7);
    const QString dir = QString::fromStdString(test::sourceDir()) + "/tests/marks/reference/";
    EXPECT_TRUE(moxel::testing::looksAsReviewed(list.window()->grabWindow(), dir + "notes-list.png"));
}
