// The caret list's panel and card: the card's text pieces, its size and width for its rows, the
// panel placed at the caret without taking the keyboard, growing away from the caret, and the
// card's view loading without a warning and passing qmllint.
#include <gtest/gtest.h>

#include <functional>

#include <QQuickItem>
#include <QQuickView>

#include "CaretMenu/ListMenuPanel.h"
#include "Kit/KitRegistration.h"
#include "Overlay/SuggestionPanel.h"
#include "Platform/Clock.h"
#include "support/QmlLint.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

SlashEntry row(std::string name, std::string title = "A title", std::optional<std::string> usage = std::nullopt) {
    SlashEntry e;
    e.name = std::move(name);
    e.title = std::move(title);
    e.usage = std::move(usage);
    return e;
}

std::vector<std::string>& warnings() {
    static std::vector<std::string> seen;
    return seen;
}

void quickApp() {
    testing::qtApp();
    static bool once = [] {
        Kit::registerTypes();
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            // The offscreen platform cannot raise windows; that is no fault of the view.
            if (message.startsWith("This plugin does not support")) return;
            if (type != QtDebugMsg && type != QtInfoMsg) warnings().push_back(message.toStdString());
        });
        return true;
    }();
    (void)once;
}

TEST(ListCardTextTest, ChipsSyntaxAndWordsAreCutAsTheCardShowsThem) {
    struct ChipCase {
        const char* name;
        std::string rowName, sigil, prefix, shown;
    };
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123";
    const std::vector<ChipCase> chips = {
        {"23 characters after the slash show whole", alphabet.substr(0, 23), "/", "/", alphabet.substr(0, 23)},
        {"24 are cut in the middle", alphabet.substr(0, 24), "/", "/", alphabet.substr(0, 15) + "…" + alphabet.substr(17, 7)},
        {"30 keep 15, an ellipsis and 7", alphabet, "/", "/", alphabet.substr(0, 15) + "…" + alphabet.substr(23, 7)},
        {"a two-character sigil leaves 22", alphabet.substr(0, 23), "::", "::",
         alphabet.substr(0, 14) + "…" + alphabet.substr(16, 7)},
        {"the double slash", "/", "/", "//", ""},
    };
    for (const auto& c : chips) {
        auto [prefix, name] = ListCardText::chip(row(c.rowName), c.sigil);
        EXPECT_EQ(prefix, c.prefix) << c.name;
        EXPECT_EQ(name, c.shown) << c.name;
    }
    EXPECT_EQ(ListCardText::syntax(row("x", "", std::string(28, 'u')), ListKind::commands), std::string(28, 'u'));
    EXPECT_EQ(ListCardText::syntax(row("x", "", std::string(29, 'u')), ListKind::commands), std::string(27, 'u') + "…");
    EXPECT_EQ(ListCardText::syntax(row("x", "", "<text>"), ListKind::templates), "");

    SlashEntry named = row("joy", "\U0001F602  face with tears of joy");
    named.insert = "\U0001F602";
    SlashEntry face = row(")", "\U0001F60A");
    face.insert = "\U0001F60A";
    EXPECT_EQ(ListCardText::words(named, ListKind::emoji), "face with tears of joy");
    EXPECT_EQ(ListCardText::words(face, ListKind::emoji), "");
    EXPECT_EQ(ListCardText::words(named, ListKind::commands), named.title);
    EXPECT_EQ(ListCardText::spoken(face, ListLook{ListKind::emoji, "::", {}}), "::), \U0001F60A")
        << "an emoticon is spoken with its emoji as the words";
    SlashEntry book = row("book-legal", "Stop using the Legal phrasebook");
    book.active = true;
    EXPECT_EQ(ListCardText::spoken(book, ListLook{}), "/book-legal, Stop using the Legal phrasebook, on");
}

TEST(ListMenuPanelTest, TheCardIsSizedByItsRowsAndItsWidthKeptWithinBounds) {
    quickApp();
    using ListMetricsMeasure::cardSize;
    using ListMetricsMeasure::measure;
    EXPECT_EQ(cardSize(ListMetrics{}, 0).height, 84);
    EXPECT_EQ(cardSize(ListMetrics{}, 1).height, 84);
    EXPECT_EQ(cardSize(ListMetrics{}, 5).height, 212);
    EXPECT_EQ(cardSize(ListMetrics{}, 9).height, 212);

    EXPECT_EQ(measure({row("a", "b")}, ListKind::commands, "/", "Tab").width, 292);
    EXPECT_EQ(measure({row("a", std::string(200, 'w'))}, ListKind::commands, "/", "Tab").width, 520);
    EXPECT_EQ(measure({row("a")}, ListKind::emoji, "::", "Tab").lead, 36);
    EXPECT_EQ(measure({row("a")}, ListKind::commands, "/", "Tab").lead, 0);
    SlashEntry on = row("book-a");
    on.active = false;
    EXPECT_EQ(measure({row("a"), on}, ListKind::commands, "/", "Tab").lead, 20);
    EXPECT_EQ(measure({on}, ListKind::templates, ";", "Tab").lead, 0);
    // A long key label with a row that has a pick: at least as wide as that key bar needs.
    SlashEntry picked = row("~sig");
    picked.pick = "id";
    const double plain = measure({row("~sig")}, ListKind::templates, ";", "Control Option Shift Return").width;
    const double withPick = measure({picked}, ListKind::templates, ";", "Control Option Shift Return").width;
    EXPECT_GT(withPick, plain) << "the key bar's longest verb widens the card";
    // The name column is the widest chip (with its syntax), only eight rows measured.
    std::vector<SlashEntry> many;
    for (int i = 0; i < 20; ++i) many.push_back(row(std::string(std::size_t(i % 3 + 1), 'n')));
    many.push_back(row(std::string(20, 'n')));
    EXPECT_GT(measure(many, ListKind::commands, "/", "Tab").name, measure({row("nnn")}, ListKind::commands, "/", "Tab").name);
}

TEST(ListMenuPanelTest, OpensAtTheCaretWithoutFocusAndGrowsAwayFromIt) {
    quickApp();
    auto clock = std::make_shared<ManualClock>();
    ListMenuPanel panel(clock);
    std::vector<int> picked;
    panel.onSelect = [&](int i) { picked.push_back(i); };
    const ListLook look;

    panel.update({row("a")}, 0, look);
    EXPECT_FALSE(panel.visible()) << "an update before the first placement changes nothing";
    EXPECT_EQ(panel.changedAt(), -1);

    clock->advance(duration(5));
    const Rect caret{200, 300, 2, 16};
    ASSERT_TRUE(panel.open({row("a"), row("b")}, 0, look, caret, {row("a"), row("b")}));
    EXPECT_TRUE(panel.visible());
    EXPECT_TRUE(panel.window()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(panel.changedAt(), 5);
    const QRect first = panel.window()->geometry();
    EXPECT_EQ(first.x(), 200 - 30);
    EXPECT_EQ(first.y(), 300 + 16 + 4 - 12) << "the card's top 4 below the caret";
    EXPECT_EQ(first.height(), 32 * 2 + 52 + 52);
    // No compositor here: the window is cut to the card, so the shadow's margins and the card's
    // corners never show as black; the cut follows the card as it grows.
    QRegion cut = panel.window()->mask();
    EXPECT_EQ(cut.boundingRect(), QRect(30, 12, first.width() - 60, first.height() - 52));
    EXPECT_FALSE(cut.contains(QPoint(30, 12))) << "a rounded corner";
    EXPECT_TRUE(cut.contains(QPoint(first.width() / 2, 12 + 20)));

    clock->advance(duration(1));
    panel.update({row("a"), row("b")}, 1, look);
    EXPECT_EQ(panel.changedAt(), 5) << "the same size leaves the time of the last change";
    panel.update({row("a"), row("b"), row("c"), row("d"), row("e"), row("f")}, 5, look);
    EXPECT_EQ(panel.changedAt(), 6);
    EXPECT_EQ(panel.window()->geometry().y(), first.y()) << "grows downwards";
    EXPECT_EQ(panel.window()->geometry().height(), 212 + 52);
    EXPECT_EQ(panel.window()->mask().boundingRect().height(), 212);

    panel.select(2);
    EXPECT_EQ(picked, std::vector<int>{2});
    panel.close();
    EXPECT_FALSE(panel.visible());
    panel.select(1);
    EXPECT_EQ(picked, std::vector<int>{2}) << "a pick after the panel was dropped does nothing";

    // A caret with no height at the far left places nothing.
    ListMenuPanel nowhere(clock);
    EXPECT_FALSE(nowhere.open({row("a")}, 0, look, Rect{0, 0, 0, 0}, {row("a")}));
    EXPECT_FALSE(nowhere.visible());
}

// The card's window shows once the keys it takes are claimed: until then it counts as shown (it
// is updated, not opened again) and is brought forward by nothing; a card closed meanwhile never
// shows, and the next opening waits for its own claims.
TEST(ListMenuPanelTest, TheCardShowsOnceItsKeysAreClaimed) {
    quickApp();
    auto clock = std::make_shared<ManualClock>();
    ListMenuPanel panel(clock);
    std::vector<std::function<void()>> waiting;
    panel.whenClaimed = [&](std::function<void()> then) { waiting.push_back(std::move(then)); };
    const ListLook look;
    const Rect caret{200, 300, 2, 16};

    ASSERT_TRUE(panel.open({row("a"), row("b")}, 0, look, caret, {row("a"), row("b")}));
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_FALSE(panel.window()->isVisible()) << "shown before its keys were claimed";
    EXPECT_TRUE(panel.visible());
    panel.orderFront();
    panel.update({row("a")}, 0, look);
    EXPECT_FALSE(panel.window()->isVisible());
    waiting[0]();
    EXPECT_TRUE(panel.window()->isVisible());
    EXPECT_EQ(panel.window()->geometry().height(), 32 + 52 + 52) << "as the last update drew it";

    panel.close();
    ASSERT_TRUE(panel.open({row("a")}, 0, look, caret, {row("a")}));
    ASSERT_EQ(waiting.size(), 2u);
    panel.close();
    EXPECT_FALSE(panel.visible());
    ASSERT_TRUE(panel.open({row("a")}, 0, look, caret, {row("a")}));
    ASSERT_EQ(waiting.size(), 3u);
    waiting[1]();
    EXPECT_FALSE(panel.window()->isVisible()) << "the claims of a closed opening showed the next one";
    waiting[2]();
    EXPECT_TRUE(panel.window()->isVisible());
    panel.close();
}

TEST(ListMenuPanelTest, SixRowsShowFiveAndTheChosenRowIsScrolledIntoView) {
    quickApp();
    auto clock = std::make_shared<ManualClock>();
    ListMenuPanel panel(clock);
    std::vector<SlashEntry> rows;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) rows.push_back(row(name));
    ASSERT_TRUE(panel.open(rows, 0, ListLook{}, Rect{100, 100, 2, 16}, rows));
    auto* list = panel.window()->rootObject()->findChild<QQuickItem*>("rows");
    ASSERT_TRUE(list);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->height(), 32 * 5);
    EXPECT_EQ(list->property("contentY").toDouble(), 0);
    panel.update(rows, 5, ListLook{});
    QCoreApplication::processEvents();
    EXPECT_EQ(list->property("contentY").toDouble(), 32) << "moved by one row to show the sixth";
    std::vector<SlashEntry> fewer(rows.begin(), rows.begin() + 2);
    panel.update(fewer, 1, ListLook{});
    QCoreApplication::processEvents();
    EXPECT_EQ(list->property("contentY").toDouble(), 0) << "a new row set keeps the chosen row in view";
    EXPECT_EQ(list->height(), 32 * 2);
}

TEST(ListMenuPanelTest, TheCardLoadsWithoutWarningsForEveryKindAndPassesQmllint) {
    quickApp();
    auto clock = std::make_shared<ManualClock>();
    SlashEntry emoji = row("joy", "\U0001F602  face with tears of joy");
    emoji.insert = "\U0001F602";
    SlashEntry book = row("book-legal", "Use the Legal phrasebook");
    book.active = false;
    const std::vector<std::pair<ListLook, std::vector<SlashEntry>>> lists = {
        {ListLook{ListKind::commands, "/", {"Tab", "run"}}, {row("translate", "Translate", "<text>"), book}},
        {ListLook{ListKind::templates, ";", {"Tab", "use"}}, {row("sig", "Signature")}},
        {ListLook{ListKind::emoji, "::", {"Tab", "insert"}}, {emoji}},
    };
    for (const auto& [look, rows] : lists) {
        warnings().clear();
        ListMenuPanel panel(clock);
        ASSERT_TRUE(panel.open(rows, 0, look, Rect{100, 100, 2, 16}, rows));
        ASSERT_TRUE(panel.window()->rootObject()) << panel.window()->errors().size();
        panel.update(rows, int(rows.size()) - 1, look);
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings().empty()) << (warnings().empty() ? "" : warnings().front());
        panel.close();
    }
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"CaretMenu/qml/ListCard.qml"})), "");
}

}  // namespace
}  // namespace moxel
