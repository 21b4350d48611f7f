// The caret list's panel and card: the card's text pieces, its size and width for its rows, the
// panel placed at the caret without taking the keyboard, growing away from the caret, and the
// card's view loading without a warning and passing qmllint.
#include <gtest/gtest.h>

#include <functional>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>

#include "CaretMenu/ListMenuPanel.h"
#include "Kit/KitRegistration.h"
#include "Overlay/SuggestionPanel.h"
#include "Platform/Clock.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitAppearance.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "support/QtTestApp.h"
#include "support/SettledPicture.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

// Fills only the name, title and usage; a test that needs a symbol, a state or a pick sets insert,
// active or pick on the result. The default title still counts when a card's width is measured.
SlashEntry row(std::string name, std::string title = "A title", std::optional<std::string> usage = std::nullopt) {
    SlashEntry e;
    e.name = std::move(name);
    e.title = std::move(title);
    e.usage = std::move(usage);
    return e;
}

// The list is a function's static because a Qt message handler is a plain function pointer, so the
// lambda below can capture nothing and reaches the list through this call. It keeps growing across
// tests in one process until a test clears it.
std::vector<std::string>& warnings() {
    static std::vector<std::string> seen;
    return seen;
}

// Tests that open a panel or measure a card call this first. It may be called any number of times:
// the application is asked for on each call, while the static's initializer registers the types
// and installs the handler just once per process.
void quickApp() {
    testing::qtApp();
    static bool once = [] {
        Kit::registerTypes();
        // The handler stays for the rest of the process and passes nothing on, so once it is
        // installed a Qt warning shows up in warnings() and not in the test's output.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            // The offscreen platform cannot raise windows; that is no fault of the view.
            if (message.startsWith("This plugin does not support")) return;
            // Debug and info messages are dropped; warnings and anything graver are kept as text,
            // so a test can print the first one when it fails.
            if (type != QtDebugMsg && type != QtInfoMsg) warnings().push_back(message.toStdString());
        });
        return true;
    }();
    (void)once;
}

// These functions work on plain entries, so this test needs no Qt application and does not call
// quickApp.
TEST(ListCardTextTest, ChipsSyntaxAndWordsAreCutAsTheCardShowsThem) {
    struct ChipCase {
        const char* name;
        // The sigil goes in and the prefix comes out as a separate piece, so shown holds the name
        // without its sigil.
        std::string rowName, sigil, prefix, shown;
    };
    // Thirty different characters, so a wrong cut shows up as a wrong letter and not only as a
    // wrong length. The substr calls below count from its start.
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
        // The prefix and the name share 24 characters. With "/" 23 are left: a name of 24 becomes
        // 15, the ellipsis and the last 7, which is 23 again. With "::" 22 are left, so the head
        // shrinks to 14 and the tail keeps its 7.
        auto [prefix, name] = ListCardText::chip(row(c.rowName), c.sigil);
        EXPECT_EQ(prefix, c.prefix) << c.name;
        EXPECT_EQ(name, c.shown) << c.name;
    }
    // A hint may take 28 characters. One of 28 stays whole; one of 29 keeps its first 27 and the
    // ellipsis, which makes 28 again.
    EXPECT_EQ(ListCardText::syntax(row("x", "", std::string(28, 'u')), ListKind::commands), std::string(28, 'u'));
    EXPECT_EQ(ListCardText::syntax(row("x", "", std::string(29, 'u')), ListKind::commands), std::string(27, 'u') + "…");
    EXPECT_EQ(ListCardText::syntax(row("x", "", "<text>"), ListKind::templates), "");

    // An emoji's title is its symbol, two spaces and the words. The symbol stands in insert as
    // well, which lets the card take it off the front of the title.
    SlashEntry named = row("joy", "\U0001F602  face with tears of joy");
    named.insert = "\U0001F602";
    SlashEntry face = row(")", "\U0001F60A");
    face.insert = "\U0001F60A";
    EXPECT_EQ(ListCardText::words(named, ListKind::emoji), "face with tears of joy");
    EXPECT_EQ(ListCardText::words(face, ListKind::emoji), "");
    // The symbol is taken off for the emoji kind alone; the same entry in a command list keeps its
    // title unchanged.
    EXPECT_EQ(ListCardText::words(named, ListKind::commands), named.title);
    EXPECT_EQ(ListCardText::spoken(face, ListLook{ListKind::emoji, "::", {}}), "::), \U0001F60A")
        << "an emoticon is spoken with its emoji as the words";
    SlashEntry book = row("book-legal", "Stop using the Legal phrasebook");
    // The state has three values: true is spoken as "on", false as "off", and an entry that leaves
    // it unset has no state to speak.
    book.active = true;
    EXPECT_EQ(ListCardText::spoken(book, ListLook{}), "/book-legal, Stop using the Legal phrasebook, on");
}

TEST(ListMenuPanelTest, TheCardIsSizedByItsRowsAndItsWidthKeptWithinBounds) {
    quickApp();
    using ListMetricsMeasure::cardSize;
    using ListMetricsMeasure::measure;
    // The height is 32 for each row plus 52 for the rest of the card, with the row count held
    // between 1 and 5. So 0 and 1 rows both give 32 + 52 = 84, and 5 and 9 rows both give 160 + 52
    // = 212.
    EXPECT_EQ(cardSize(ListMetrics{}, 0).height, 84);
    EXPECT_EQ(cardSize(ListMetrics{}, 1).height, 84);
    EXPECT_EQ(cardSize(ListMetrics{}, 5).height, 212);
    EXPECT_EQ(cardSize(ListMetrics{}, 9).height, 212);

    // One short row falls on the lower bound of 292, and a title of 200 wide letters is stopped at
    // the upper bound of 520.
    EXPECT_EQ(measure({row("a", "b")}, ListKind::commands, "/", "Tab").width, 292);
    EXPECT_EQ(measure({row("a", std::string(200, 'w'))}, ListKind::commands, "/", "Tab").width, 520);
    EXPECT_EQ(measure({row("a")}, ListKind::emoji, "::", "Tab").lead, 36);
    EXPECT_EQ(measure({row("a")}, ListKind::commands, "/", "Tab").lead, 0);
    SlashEntry on = row("book-a");
    // False is still a state: the entry is switched off, which is not the same as having no state,
    // so it needs room in the lead too.
    on.active = false;
    // One entry with a state gives the whole command list a lead of 20, so rows without a state
    // line up with it. A template list keeps 0 even when its entry has a state.
    EXPECT_EQ(measure({row("a"), on}, ListKind::commands, "/", "Tab").lead, 20);
    EXPECT_EQ(measure({on}, ListKind::templates, ";", "Tab").lead, 0);
    // A long key label with a row that has a pick: at least as wide as that key bar needs.
    SlashEntry picked = row("~sig");
    picked.pick = "id";
    // The two measurements differ only in pick, so a wider result can come only from the key bar.
    // The plain card has to stay below the 520 bound, or there would be no room left to grow.
    const double plain = measure({row("~sig")}, ListKind::templates, ";", "Control Option Shift Return").width;
    const double withPick = measure({picked}, ListKind::templates, ";", "Control Option Shift Return").width;
    EXPECT_GT(withPick, plain) << "the key bar's longest verb widens the card";
    // The name column is the widest chip (with its syntax), only eight rows measured.
    std::vector<SlashEntry> many;
    for (int i = 0; i < 20; ++i) many.push_back(row(std::string(std::size_t(i % 3 + 1), 'n')));
    // The one long name stands last, as the twenty-first row, and must still widen the column. The
    // rows measured therefore cannot simply be the first eight of the list.
    many.push_back(row(std::string(20, 'n')));
    EXPECT_GT(measure(many, ListKind::commands, "/", "Tab").name, measure({row("nnn")}, ListKind::commands, "/", "Tab").name);
}

TEST(ListMenuPanelTest, OpensAtTheCaretWithoutFocusAndGrowsAwayFromIt) {
    quickApp();
    auto clock = std::make_shared<ManualClock>();
    ListMenuPanel panel(clock);
    std::vector<int> picked;
    // The callback receives the index of the picked row, and the test collects the indexes to see
    // both what was reported and what was not.
    panel.onSelect = [&](int i) { picked.push_back(i); };
    const ListLook look;

    panel.update({row("a")}, 0, look);
    EXPECT_FALSE(panel.visible()) << "an update before the first placement changes nothing";
    // The value -1 stands for a panel whose size has not changed yet; a real time comes from the
    // clock and would be 0 or more here.
    EXPECT_EQ(panel.changedAt(), -1);

    // The clock moves only when told to, so the opening happens at exactly 5 and that number can
    // be compared below.
    clock->advance(duration(5));
    const Rect caret{200, 300, 2, 16};
    ASSERT_TRUE(panel.open({row("a"), row("b")}, 0, look, caret, {row("a"), row("b")}));
    EXPECT_TRUE(panel.visible());
    EXPECT_TRUE(panel.window()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(panel.changedAt(), 5);
    const QRect first = panel.window()->geometry();
    // The window is larger than the card to leave room for the shadow: 30 on the left and right,
    // 12 above and 40 below. A caret at 200 puts the window at 170 and the card itself at the
    // caret.
    EXPECT_EQ(first.x(), 200 - 30);
    // The window starts at 308, and its margin of 12 puts the card's top at 320, which is 4 below
    // the caret's bottom edge at 316.
    EXPECT_EQ(first.y(), 300 + 16 + 4 - 12) << "the card's top 4 below the caret";
    // Two rows make a card of 64 + 52 = 116; the margins above and below add another 52, so the
    // window is 168 high.
    EXPECT_EQ(first.height(), 32 * 2 + 52 + 52);
    // No compositor here: the window is cut to the card, so the shadow's margins and the card's
    // corners never show as black; the cut follows the card as it grows.
    QRegion cut = panel.window()->mask();
    // The mask is in the window's own coordinates, so it starts at the margins. Its height is 168
    // - 52 = 116, exactly the card.
    EXPECT_EQ(cut.boundingRect(), QRect(30, 12, first.width() - 60, first.height() - 52));
    EXPECT_FALSE(cut.contains(QPoint(30, 12))) << "a rounded corner";
    EXPECT_TRUE(cut.contains(QPoint(first.width() / 2, 12 + 20)));

    clock->advance(duration(1));
    // Only the choice moves here while the clock stands at 6. Because changedAt follows the card's
    // size and not its content, it must stay at 5.
    panel.update({row("a"), row("b")}, 1, look);
    EXPECT_EQ(panel.changedAt(), 5) << "the same size leaves the time of the last change";
    // Six rows are drawn as five, so the card grows from 116 to 212 and the window to 264. The
    // window's top must not move, since the card hangs below the caret.
    panel.update({row("a"), row("b"), row("c"), row("d"), row("e"), row("f")}, 5, look);
    EXPECT_EQ(panel.changedAt(), 6);
    EXPECT_EQ(panel.window()->geometry().y(), first.y()) << "grows downwards";
    EXPECT_EQ(panel.window()->geometry().height(), 212 + 52);
    EXPECT_EQ(panel.window()->mask().boundingRect().height(), 212);

    // A pick is reported at once, within the call, so the list can be compared without running the
    // event loop.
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
    // The hook is set before the first opening. It stores each continuation instead of running it,
    // so the test decides when, and in which order, the claims are reported as done.
    panel.whenClaimed = [&](std::function<void()> then) { waiting.push_back(std::move(then)); };
    const ListLook look;
    const Rect caret{200, 300, 2, 16};

    ASSERT_TRUE(panel.open({row("a"), row("b")}, 0, look, caret, {row("a"), row("b")}));
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_FALSE(panel.window()->isVisible()) << "shown before its keys were claimed";
    // Two answers differ while the claims are pending: the window is not on screen yet, but the
    // panel already counts as open, so callers go on with update and do not open it again.
    EXPECT_TRUE(panel.visible());
    panel.orderFront();
    panel.update({row("a")}, 0, look);
    EXPECT_FALSE(panel.window()->isVisible());
    // Running the continuation is what shows the window. It has to show the one row of the update
    // made meanwhile, 32 + 52 + 52 = 136, and not the two rows of the opening.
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
    // This continuation belongs to the opening that was closed, yet the panel is open again by
    // now. Asking only whether the panel is open would wrongly show the window, so a continuation
    // has to be tied to its own opening.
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
    // Pending events run first, so the list has been laid out before its height and position are
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->height(), 32 * 5);
    EXPECT_EQ(list->property("contentY").toDouble(), 0);
    panel.update(rows, 5, ListLook{});
    QCoreApplication::processEvents();
    // Six rows are 192 high and 160 of them are in view, so the smallest scroll that shows the
    // last row is 32.
    EXPECT_EQ(list->property("contentY").toDouble(), 32) << "moved by one row to show the sixth";
    std::vector<SlashEntry> fewer(rows.begin(), rows.begin() + 2);
    // Two rows are 64 high and fit whole, so the scroll position left by the longer list has to go
    // back to 0.
    panel.update(fewer, 1, ListLook{});
    QCoreApplication::processEvents();
    EXPECT_EQ(list->property("contentY").toDouble(), 0) << "a new row set keeps the chosen row in view";
    EXPECT_EQ(list->height(), 32 * 2);
}

// The card of each kind of list as a user sees it, the second row chosen: commands with a syntax
// hint and an on/off state, templates behind their prefix, emoji with their symbol in the lead.
TEST(ListMenuPanelTest, EachKindOfListLooksAsReviewed) {
    quickApp();
    BrandFonts::registerFonts();
    // The appearance is shared by the whole process, so it is set to the default look here; a look
    // set by another test would change the pictures.
    KitAppearance::shared().setDesktop(DesktopLook{});
    auto clock = std::make_shared<ManualClock>();
    SlashEntry translate = row("translate", "Translate the line", "<language>");
    SlashEntry book = row("book-legal", "Use the Legal phrasebook");
    book.active = false;
    SlashEntry on = row("book-med", "Stop using the Medicine phrasebook");
    on.active = true;
    SlashEntry joy = row("joy", "\U0001F602  face with tears of joy");
    joy.insert = "\U0001F602";
    SlashEntry smile = row(")", "\U0001F60A");
    smile.insert = "\U0001F60A";
    SlashEntry fire = row("fire", "\U0001F525  fire");
    fire.insert = "\U0001F525";
    // The picture name serves twice: as the trace in a failure message and as the file name, so
    // "list-emoji" is compared with list-emoji.png in the reference folder.
    struct Case {
        const char* picture;
        ListLook look;
        std::vector<SlashEntry> rows;
    };
    const std::vector<Case> cases = {
        {"list-commands", ListLook{ListKind::commands, "/", {"Tab", "complete"}},
         {translate, book, on, row("date", "Today's date")}},
        {"list-templates", ListLook{ListKind::templates, ";", {"Tab", "use"}},
         {row("sig", "Signature"), row("signature-long", "Signature with the address")}},
        {"list-emoji", ListLook{ListKind::emoji, "::", {"Tab", "insert"}}, {smile, joy, fire}},
    };
    const QString dir = QString::fromStdString(test::sourceDir()) + "/tests/menus/reference/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // Every case gets its own panel, so no scroll position, highlight or size carries over
        // from the list before.
        ListMenuPanel panel(clock);
        ASSERT_TRUE(panel.open(c.rows, 1, c.look, Rect{100, 100, 2, 16}, c.rows));
        const QImage shot = moxel::testing::settledPicture(panel.window());
        EXPECT_TRUE(moxel::testing::looksAsReviewed(shot, dir + c.picture + ".png"));
        panel.close();
    }
}

// Searches depth first through childItems, the tree of what is drawn, because row views need not
// be children in the QObject tree that findChild follows. It returns the first match, the given
// item included, or null for a null start or no match.
QQuickItem* cardPart(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = cardPart(child, name)) return found;
    return nullptr;
}

// Collects every match in the same depth-first order and keeps looking beneath an item that
// matched. Callers use the position in the result as the row number.
std::vector<QQuickItem*> cardParts(QQuickItem* from, const QString& name) {
    std::vector<QQuickItem*> found;
    if (!from) return found;
    if (from->objectName() == name) found.push_back(from);
    for (QQuickItem* child : from->childItems())
        for (QQuickItem* item : cardParts(child, name)) found.push_back(item);
    return found;
}

// Whether the card's pixel in the middle of row `index` (of those in view) is the copper highlight.
bool copperAt(ListMenuPanel& panel, int index) {
    QCoreApplication::processEvents();
    const QImage shot = panel.window()->grabWindow();
    // The 30 and 12 are the window's margins; the point lies near the row's left edge and halfway
    // down its height of 32. For row 1 it is x 39, y 66. Window units are used as image pixels,
    // which holds at a pixel ratio of 1.
    const QColor seen = shot.pixelColor(30 + 6 + 3, 12 + 6 + 32 * index + 16);
    // A range and not one exact colour: a light surface fails on green and blue, a dark one on
    // red.
    return seen.red() > 150 && seen.green() < 130 && seen.blue() < 90;
}

// The highlight lies under the chosen row whatever the change: an opening at a later row, new
// rows under the same choice, a move (at once under reduced motion); the rows' views stay while
// only the choice moves.
TEST(ListMenuPanelTest, TheHighlightLiesUnderTheChosenRow) {
    quickApp();
    // With reduced motion the highlight jumps instead of sliding, so its place can be checked
    // right after an update. The setting is shared by the process, which is why the default look
    // is put back at the end.
    KitAppearance::shared().setDesktop(DesktopLook{.reduceMotion = true});
    auto clock = std::make_shared<ManualClock>();
    ListMenuPanel panel(clock);
    const std::vector<SlashEntry> rows = {row("alpha"), row("beta"), row("gamma")};
    ASSERT_TRUE(panel.open(rows, 1, ListLook{}, Rect{100, 100, 2, 16}, rows));
    EXPECT_TRUE(copperAt(panel, 1)) << "an opening at the second row";
    EXPECT_FALSE(copperAt(panel, 0));

    // The number of rows and the choice stay the same and only the names change, so nothing but
    // the new row set can prompt the highlight to be placed again.
    panel.update({row("alpine"), row("beach"), row("gamut")}, 1, ListLook{});
    EXPECT_TRUE(copperAt(panel, 1)) << "new rows under the same choice";
    EXPECT_FALSE(copperAt(panel, 0));

    auto* rowsView = cardPart(panel.window()->rootObject(), "rows");
    ASSERT_TRUE(rowsView);
    // The item pointers are kept to compare identity: if a move of the choice rebuilt the rows,
    // the same search would find other items.
    const std::vector<QQuickItem*> before = cardParts(rowsView, "words");
    panel.update({row("alpine"), row("beach"), row("gamut")}, 2, ListLook{});
    auto* highlight = cardPart(rowsView, "highlight");
    ASSERT_TRUE(highlight);
    // Row 2 starts at 2 × 32 = 64. The position is read without running events first, so the
    // update itself must have set it.
    EXPECT_EQ(highlight->y(), 64) << "under reduced motion the highlight stands at once";
    EXPECT_TRUE(copperAt(panel, 2));
    EXPECT_EQ(cardParts(rowsView, "words"), before) << "a move keeps the rows' views";
    // The choice -1 means that no row is chosen. The highlight is hidden and not destroyed, so the
    // pointer found above is still used after the update.
    panel.update({row("alpine"), row("beach"), row("gamut")}, -1, ListLook{});
    QCoreApplication::processEvents();
    EXPECT_FALSE(highlight->isVisible()) << "no highlight for a choice outside the rows";
    panel.close();
    KitAppearance::shared().setDesktop(DesktopLook{});
}

// The key bar shows the arrows only when the whole bar fits the card; the card's columns are as
// wide as the chips and hints drawn in them; the list's value names the chosen row in full.
TEST(ListMenuPanelTest, TheCardsColumnsAndKeyBarFitWhatTheyShow) {
    quickApp();
    auto clock = std::make_shared<ManualClock>();
    struct BarCase {
        const char* name;
        std::string key;
        SlashEntry only;
        // Tells whether the arrows' part of the key bar is expected to be visible.
        bool browse;
    };
    SlashEntry picked = row("~sig");
    picked.pick = "id";
    const std::vector<BarCase> bars = {
        {"a wide card with a short key", "Tab", row("translate", std::string(60, 'w')), true},
        {"a long key and the longest verb", "Ctrl+Alt+Shift+Space", picked, false},
    };
    for (const auto& c : bars) {
        ListMenuPanel panel(clock);
        // The verb follows the entry's pick, so the second case joins a long key to the longest
        // text and leaves no room for the arrows.
        const ListLook look{ListKind::templates, ";", {c.key, c.only.pick ? "use this one from now on" : "run"}};
        ASSERT_TRUE(panel.open({c.only}, 0, look, Rect{100, 100, 2, 16}, {c.only})) << c.name;
        QCoreApplication::processEvents();
        QQuickItem* root = panel.window()->rootObject();
        auto* bar = cardPart(root, "keyBar");
        auto* face = cardPart(root, "cardFace");
        ASSERT_TRUE(bar && face) << c.name;
        EXPECT_EQ(cardPart(root, "browse")->isVisible(), c.browse) << c.name;
        // The bar's left edge is converted to the card's coordinates; a negative value would mean
        // that the bar runs out over the card's left side.
        EXPECT_GE(bar->mapToItem(face, QPointF(0, 0)).x(), 0) << c.name << ": the key bar stays inside the card";
        panel.close();
    }

    // The name has 31 characters, so with its slash it passes the chip's 24 and is cut to
    // "a-rather-long-c…me-here". The hint has 17 and stays whole.
    SlashEntry longest = row("a-rather-long-command-name-here", "Its words", "<language> <tone>");
    const std::vector<SlashEntry> rows = {row("a", "Short"), longest};
    ListMenuPanel panel(clock);
    ASSERT_TRUE(panel.open(rows, 1, ListLook{}, Rect{100, 100, 2, 16}, rows));
    QCoreApplication::processEvents();
    QQuickItem* root = panel.window()->rootObject();
    const auto columns = cardParts(root, "chipColumn");
    const auto chips = cardParts(root, "chip");
    const auto hints = cardParts(root, "syntax");
    ASSERT_EQ(columns.size(), 2u);
    ASSERT_EQ(chips.size(), 2u);
    // The implicit widths are what the chip and the hint need for their own content, with the gap
    // of 8 between them. The sum must agree with the width that was measured before anything was
    // drawn.
    const double drawn = chips[1]->implicitWidth() + 8 + hints[1]->implicitWidth();
    EXPECT_NEAR(panel.nameWidth(), drawn, 1.5) << "measured as the kit draws the chip and the hint";
    EXPECT_EQ(columns[0]->width(), columns[1]->width()) << "the words of every row start in one column";
    const QVariantMap chosen = panel.rows().at(1).toMap();
    EXPECT_NE(chosen["name"].toString(), "a-rather-long-command-name-here") << "the chip shortens the name";
    // The value carries the sigil and the uncut name, so a reader of the list hears the whole
    // command although the chip shows a shortened one.
    EXPECT_EQ(chosen["value"].toString(), "/a-rather-long-command-name-here") << "the list's value names it whole";
    panel.close();
}

// Each row is read as the kit reads its trigger chip, then its words (the title when there are
// none) and its state.
TEST(ListMenuPanelTest, RowsAreReadByTheirChipWordsAndState) {
    quickApp();
    auto clock = std::make_shared<ManualClock>();
    SlashEntry book = row("book-legal", "Use the Legal phrasebook");
    book.active = false;
    SlashEntry smile = row(")", "\U0001F60A");
    smile.insert = "\U0001F60A";
    struct Case {
        const char* name;
        ListLook look;
        SlashEntry entry;
        // The sigil is read as words, one for each character: "/" as slash, ";" as semicolon, "::"
        // as colon colon. The name after it is left as it is, even when it is a bare ")".
        std::string read;
    };
    const std::vector<Case> cases = {
        {"a command with a state", ListLook{}, book, "Shortcut slash book-legal, Use the Legal phrasebook, off"},
        {"a template", ListLook{ListKind::templates, ";", {}}, row("sig", "Signature"),
         "Shortcut semicolon sig, Signature"},
        {"an emoticon, read with its emoji", ListLook{ListKind::emoji, "::", {}}, smile,
         "Shortcut colon colon ), \U0001F60A"},
    };
    for (const auto& c : cases) {
        ListMenuPanel panel(clock);
        ASSERT_TRUE(panel.open({c.entry}, 0, c.look, Rect{100, 100, 2, 16}, {c.entry})) << c.name;
        QCoreApplication::processEvents();
        QQuickItem* shown = cardPart(panel.window()->rootObject(), "row");
        ASSERT_TRUE(shown) << c.name;
        // The accessible name is read through Qt's own interface, as assistive software would get
        // it. Qt keeps the interface, so the test does not delete it.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(shown);
        ASSERT_TRUE(element) << c.name;
        EXPECT_EQ(element->text(QAccessible::Name).toStdString(), c.read) << c.name;
        panel.close();
    }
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
        // Cleared before the panel is made, so warnings from loading the view are counted, while
        // those of earlier lists or tests in the same process are not.
        warnings().clear();
        ListMenuPanel panel(clock);
        ASSERT_TRUE(panel.open(rows, 0, look, Rect{100, 100, 2, 16}, rows));
        ASSERT_TRUE(panel.window()->rootObject()) << panel.window()->errors().size() << " " << (panel.window()->errors().isEmpty() ? std::string() : panel.window()->errors().front().toString().toStdString());
        // Moving to the last row makes the bindings run again after loading. With the two commands
        // the choice goes from 0 to 1; with a single row it stays at 0.
        panel.update(rows, int(rows.size()) - 1, look);
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings().empty()) << (warnings().empty() ? "" : warnings().front());
        panel.close();
    }
    // The skip leaves the test at this point and marks it as skipped, so it comes after the
    // loading checks, which need no qmllint.
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"CaretMenu/qml/ListCard.qml"})), "");
}

}  // namespace
}  // namespace moxel
