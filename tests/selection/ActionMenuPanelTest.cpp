// The action menu's panel and card: the list's height and the aside rule, the panel placed under
// the selection without taking the keyboard and kept there while the list changes, the chosen
// row scrolled into view, and the card loading without a warning and passing qmllint.
#include <gtest/gtest.h>

#include <functional>

#include <QQuickItem>
#include <QQuickView>

#include "Design/GhostColors.h"
#include "Design/Palette.h"
#include "Kit/AppearanceSource.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Overlay/SuggestionPanel.h"
#include "SelectionMenu/ActionMenuPanel.h"
#include "support/QmlLint.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// One list for the whole test process, filled by the message handler that quickApp installs. A
// test that checks it must clear it before making its panel; otherwise a warning left by an
// earlier panel would count against the new one.
std::vector<std::string>& warnings() {
    static std::vector<std::string> seen;
    return seen;
}

// Must run before a panel is made. The static's initialiser runs once per process, so the QML
// types are registered and the message handler installed a single time, however many tests call
// this.
void quickApp() {
    testing::qtApp();
    static bool once = [] {
        Kit::registerTypes();
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            // Dropped before the type is looked at: Qt's platform plugins send this for window
            // calls they do not offer. It says nothing about the card and would fail the checks
            // for an empty list.
            if (message.startsWith("This plugin does not support")) return;
            // This handler takes the place of Qt's own, so a kept message is not printed; the
            // tests print the first one when their check fails.
            if (type != QtDebugMsg && type != QtInfoMsg) warnings().push_back(message.toStdString());
        });
        return true;
    }();
    (void)once;
}

// An empty aside stands for the title itself, which showsAside treats as nothing to add. With
// sigil false the row is that of an action's argument, such as French under Translate.
ActionMenu::Row row(std::string title, std::optional<std::string> group = std::nullopt, std::string aside = "",
                    bool sigil = true) {
    ActionMenu::Row r;
    // Made before the title is moved away; after the move the parameter could no longer be read
    // for it.
    r.label = ActionMenu::slug(title);
    r.title = std::move(title);
    r.aside = aside.empty() ? r.title : std::move(aside);
    r.group = std::move(group);
    r.sigil = sigil;
    return r;
}

std::vector<ActionMenu::Row> rows(int n) {
    std::vector<ActionMenu::Row> out;
    for (int i = 0; i < n; ++i) out.push_back(row("Action " + std::to_string(i + 1)));
    return out;
}

TEST(ActionMenuPanelTest, ListHeightCountsEightRowsAndTheirGroups) {
    // With no rows the list still takes the height of one, 30. Above eight rows it stops growing:
    // twelve give 8 * 30 = 240.
    EXPECT_EQ(ActionMenuPanel::listHeight({}, 8), 30);
    EXPECT_EQ(ActionMenuPanel::listHeight(rows(12), 8), 240);
    std::vector<ActionMenu::Row> grouped = rows(10);
    // A heading on one of the first eight rows adds 24. Those at indexes 0 and 4 count and the one
    // at index 9 does not, so the height is 240 + 48 = 288.
    grouped[0].group = "Intelligence";
    grouped[4].group = "Transform";
    grouped[9].group = "Settings";  // past the eighth row
    EXPECT_EQ(ActionMenuPanel::listHeight(grouped, 8), 8 * 30 + 2 * 24);

    struct Case {
        ActionMenu::Row row;
        bool chosen;
        std::string query;
        bool shown;
    };
    // An argument's row shows its aside whatever the choice and the query. A whole action's row
    // must be chosen, with a query that is not empty and an aside other than its title; the cases
    // take these away one at a time.
    const Case cases[] = {
        {row("Shorter"), true, "s", false},                                  // the aside is the title
        {row("French", std::nullopt, "Translate", false), false, "", true},  // an argument row always
        {row("Summarise", std::nullopt, ActionMenu::hint), false, "su", false},
        {row("Summarise", std::nullopt, ActionMenu::hint), true, "", false},
        {row("Summarise", std::nullopt, ActionMenu::hint), true, "su", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionMenuPanel::showsAside(c.row, c.chosen, c.query), c.shown) << c.row.title << " " << c.query;
    }
}

TEST(ActionMenuPanelTest, PlacedUnderTheSelectionWithoutFocusAndKeptWhileTheListChanges) {
    quickApp();
    ActionMenuPanel panel;
    std::vector<int> picked;
    panel.onSelect = [&](int i) { picked.push_back(i); };
    const Rect selection{200, 300, 80, 18};
    ActionCard card{rows(3), 0, "", std::nullopt, std::nullopt, "on 3 words"};
    ASSERT_TRUE(panel.show(card, selection));
    EXPECT_TRUE(panel.visible());
    EXPECT_TRUE(panel.window()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    const QRect first = panel.window()->geometry();
    // The window is larger than the card by the room for its shadow: 30 at each side, 12 above and
    // 40 below. Its left edge at 170 puts the card's at 200, in line with the selection, and its
    // top at 310 puts the card's at 322, which is 4 below the selection's lower edge.
    EXPECT_EQ(first.x(), 200 - 30);
    EXPECT_EQ(first.y(), 300 + 18 + 4 - 12);
    EXPECT_EQ(first.height(), int(3 * 30 + ActionMenuPanel::chrome + 52));
    // No compositor here: the window is cut to the card, so the shadow's margins and the card's
    // corners never show as black.
    const QRegion cut = panel.window()->mask();
    // The bounding rectangle of the mask takes in the corners even when the mask does not, so it
    // gives the card's size, while the two checks after it tell a rounded card from a square one.
    EXPECT_EQ(cut.boundingRect(), QRect(30, 12, first.width() - 60, first.height() - 52));
    EXPECT_FALSE(cut.contains(QPoint(30, 12))) << "a rounded corner";
    EXPECT_TRUE(cut.contains(QPoint(first.width() / 2, 12 + 20)));

    card.rows = rows(1);
    ASSERT_TRUE(panel.show(card, Rect{400, 500, 10, 18}));
    EXPECT_EQ(panel.window()->geometry().topLeft(), first.topLeft()) << "the place is kept until hidden";
    panel.select(0);
    EXPECT_EQ(picked, std::vector<int>{0});
    panel.hide();
    EXPECT_FALSE(panel.visible());
    // A hidden panel reports no choice, so the list still holds the single 0 from the call before
    // hide.
    panel.select(0);
    EXPECT_EQ(picked, std::vector<int>{0});

    ActionMenuPanel nowhere;
    EXPECT_FALSE(nowhere.show(card, Rect{0, 0, 0, 0}));
}

TEST(ActionMenuPanelTest, TheChosenRowIsScrolledIntoViewAndDigitsShowOnlyUnfiltered) {
    quickApp();
    ActionMenuPanel panel;
    ActionCard card{rows(12), 0, "", std::nullopt, std::nullopt, "on 1 word"};
    ASSERT_TRUE(panel.show(card, Rect{100, 100, 20, 16}));
    ASSERT_TRUE(panel.window()->rootObject());
    auto* list = panel.window()->rootObject()->findChild<QQuickItem*>("rows");
    ASSERT_TRUE(list);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->height(), 240);
    // Numbers count from 1 and stop at 9, the last row that one digit key can name; 0 on the tenth
    // row means that it has no digit.
    EXPECT_EQ(panel.rows()[8].toMap()["number"].toInt(), 9);
    EXPECT_EQ(panel.rows()[9].toMap()["number"].toInt(), 0);
    // The list shows 240 of its height, so index 7 is the last row in view. The ninth row ends at
    // 9 * 30 = 270, and the list moves by just the missing 30.
    card.index = 8;
    panel.show(card, Rect{100, 100, 20, 16});
    QCoreApplication::processEvents();
    EXPECT_EQ(list->property("contentY").toDouble(), 30) << "one row down shows the ninth";
    // With text in the query a digit is part of what is typed, so even the first row loses its
    // number.
    card.query = "a";
    panel.show(card, Rect{100, 100, 20, 16});
    EXPECT_EQ(panel.rows()[0].toMap()["number"].toInt(), 0);
}

// An item below `from` in the visual tree by its object name.
QQuickItem* visualChild(QQuickItem* from, const QString& name) {
    // A null start gives null, so a card without a root fails at the caller's assertion and does
    // not crash here.
    if (!from) return nullptr;
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = visualChild(child, name)) return found;
    }
    return nullptr;
}

// The search line is the grey-guess line: the typed text, the copper caret after it, the guess
// Tab would add in the guess colour with the Tab key cap, or, with nothing typed and no guess,
// "Find an action"; it says the guess to screen readers.
TEST(ActionMenuPanelTest, TheSearchLineShowsTheCaretTheGuessAndTheTabKey) {
    quickApp();
    struct Case {
        std::string query;
        std::optional<std::string> guess;
        std::optional<std::string> crumb;
        bool placeholder, guessShown, tab;
        const char* label;
        const char* value;
    } cases[] = {
        {"", std::nullopt, std::nullopt, true, false, false, "Find an action", ""},
        {"tr", std::string("anslate"), std::nullopt, false, true, true, "tr", "Moxel’s guess: anslate"},
        {"zzz", std::nullopt, std::nullopt, false, false, false, "zzz", ""},
        {"fr", std::string("ench"), std::string("Translate"), false, true, true, "fr", "Moxel’s guess: ench"},
    };
    for (const Case& c : cases) {
        warnings().clear();
        ActionMenuPanel panel;
        ASSERT_TRUE(panel.show({rows(3), 0, c.query, c.guess, c.crumb, "on 1 word"}, Rect{100, 100, 20, 16}));
        QCoreApplication::processEvents();
        QQuickItem* line = visualChild(panel.window()->rootObject(), "search");
        ASSERT_TRUE(line) << c.query;
        auto part = [&](const char* name) { return visualChild(line, name); };
        EXPECT_EQ(part("placeholder")->isVisible(), c.placeholder) << c.query;
        EXPECT_EQ(part("guess")->isVisible(), c.guessShown) << c.query;
        EXPECT_EQ(part("tab")->isVisible(), c.tab) << c.query;
        EXPECT_EQ(part("typed")->isVisible(), !c.query.empty()) << c.query;
        EXPECT_TRUE(part("cursor")->isVisible()) << "the caret always shows";
        EXPECT_EQ(line->property("accessibleLabel").toString(), QString::fromUtf8(c.label)) << c.query;
        EXPECT_EQ(line->property("accessibleValue").toString(), QString::fromUtf8(c.value)) << c.query;
        if (c.guessShown) {
            EXPECT_EQ(part("guess")->property("text").toString(), QString::fromStdString(*c.guess));
            EXPECT_EQ(part("guess")->property("color").value<QColor>(), Palette::ghost(false)) << "the guess colour";
            EXPECT_GT(part("tab")->x(), part("guess")->x() + part("guess")->width()) << "the Tab key after the guess";
        }
        if (c.placeholder) {
            EXPECT_EQ(part("placeholder")->property("text").toString(), "Find an action");
            EXPECT_EQ(part("placeholder")->property("color").value<QColor>(), GhostColors::ink3(false));
        }
        if (c.crumb) {
            const QPointF at = line->mapToScene(QPointF(0, 0));
            // The chevron is looked for among the search line's siblings by its name property, not
            // its object name. Visibility is part of the match, so one that is in the tree but
            // hidden does not pass.
            QQuickItem* chevron = nullptr;
            for (QQuickItem* sibling : line->parentItem()->childItems())
                if (sibling != line && sibling->isVisible() && sibling->property("name").toString() == "chevron.right")
                    chevron = sibling;
            ASSERT_TRUE(chevron) << "the crumb's chevron";
            EXPECT_LT(chevron->mapToScene(QPointF(0, 0)).x(), at.x()) << "the crumb stands before the typed text";
        }
        // The copper caret is drawn in the search line.
        const QImage image = panel.window()->grabWindow();
        const QPointF bar = part("cursor")->mapToScene(QPointF(0, part("cursor")->height() / 2));
        // The grabbed image counts device pixels and the scene logical ones, so positions are
        // scaled by the ratio of the widths: at twice the density a caret at x 40 is read at pixel
        // 80.
        const double scale = image.width() / double(panel.window()->width());
        const QColor caret = image.pixelColor(int(bar.x() * scale), int(bar.y() * scale));
        const QColor copper = GhostColors::copper(false);
        // The tolerance of 60 admits a pixel blended with the card behind it. A grey could also
        // fall in that range, so red must exceed blue by more than 40 as well; in a grey the two
        // are equal.
        EXPECT_NEAR(caret.red(), copper.red(), 60) << c.query;
        EXPECT_GT(caret.red(), caret.blue() + 40) << "copper, not grey: " << c.query;
        EXPECT_TRUE(warnings().empty()) << (warnings().empty() ? "" : warnings().front());
    }
}

// The copper highlight lies under the chosen row, below the group headings over it: it stands
// there at once when the card opens, and under Reduce Motion it moves at once to a new choice.
TEST(ActionMenuPanelTest, TheHighlightStandsUnderTheChosenRow) {
    quickApp();
    // Reduce Motion makes the highlight jump, so its position can be read right after show. The
    // appearance is shared by the whole process, hence the reset at the end.
    KitAppearance::shared().setDesktop(DesktopLook{.reduceMotion = true});
    std::vector<ActionMenu::Row> grouped = rows(4);
    grouped[0].group = "Intelligence";
    grouped[2].group = "Transform";
    ActionMenuPanel panel;
    ASSERT_TRUE(panel.show({grouped, 3, "", std::nullopt, std::nullopt, "on 1 word"}, Rect{100, 100, 20, 16}));
    QQuickItem* highlight = visualChild(panel.window()->rootObject(), "highlight");
    ASSERT_TRUE(highlight);
    // Three rows lie above the fourth, 90, and the headings over the first and third add 48, so it
    // stands at 138.
    EXPECT_EQ(highlight->y(), 3 * 30 + 2 * 24) << "an opening at the fourth row";
    ASSERT_TRUE(panel.show({grouped, 0, "", std::nullopt, std::nullopt, "on 1 word"}, Rect{100, 100, 20, 16}));
    EXPECT_EQ(highlight->y(), 24) << "under its group heading, at once under Reduce Motion";
    panel.hide();
    KitAppearance::shared().setDesktop(DesktopLook{});
}

// A move of the choice keeps the rows' views (their colours follow the choice with the panels'
// motion, at once under Reduce Motion): the row left takes the ink again, the row chosen the
// colour on copper, and a whole action's aside shows on the chosen row only while filtered.
TEST(ActionMenuPanelTest, AMoveOfTheChoiceKeepsTheRowsAndRecoloursThem) {
    quickApp();
    KitAppearance::shared().setDesktop(DesktopLook{.reduceMotion = true});
    std::vector<ActionMenu::Row> shown = {row("Make shorter", std::nullopt, ActionMenu::hint),
                                          row("Make longer", std::nullopt, ActionMenu::hint)};
    ActionMenuPanel panel;
    ASSERT_TRUE(panel.show({shown, 0, "ma", std::nullopt, std::nullopt, "on 1 word"}, Rect{100, 100, 20, 16}));
    QCoreApplication::processEvents();
    // Gathers the items of one object name in depth-first visual order, here one for each row, so
    // an index in the result is taken as the row's.
    auto parts = [&](const QString& name) {
        std::vector<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == name) found.push_back(item);
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(panel.window()->rootObject());
        return found;
    };
    const std::vector<QQuickItem*> titles = parts("title");
    ASSERT_EQ(titles.size(), 2u);
    const QColor ink = Palette::ink(false);
    const QColor onFill = Palette::colour(Palette::Name::onFill).resolve(Palette::lookFor(false, false));
    auto colourOf = [](QQuickItem* item) { return item->property("color").value<QColor>(); };
    EXPECT_EQ(colourOf(titles[0]), onFill);
    EXPECT_EQ(colourOf(titles[1]), ink);

    ASSERT_TRUE(panel.show({shown, 1, "ma", std::nullopt, std::nullopt, "on 1 word"}, Rect{100, 100, 20, 16}));
    QCoreApplication::processEvents();
    // Compares pointers: the same items must come back in the same order. Rows built anew would
    // look alike but fail here.
    EXPECT_EQ(parts("title"), titles) << "the rows' views stay while only the choice moves";
    EXPECT_EQ(colourOf(titles[0]), ink) << "the row left";
    EXPECT_EQ(colourOf(titles[1]), onFill) << "the row chosen";
    const std::vector<QQuickItem*> asides = parts("aside");
    ASSERT_EQ(asides.size(), 2u);
    EXPECT_FALSE(asides[0]->isVisible());
    EXPECT_TRUE(asides[1]->isVisible());
    EXPECT_EQ(asides[1]->property("text").toString(), QString::fromUtf8(ActionMenu::hint));
    panel.hide();
    KitAppearance::shared().setDesktop(DesktopLook{});
}

// On a dark desktop the search line takes the dark look's colours, as the card around it does.
TEST(ActionMenuPanelTest, TheSearchLineFollowsTheDesktopsLook) {
    quickApp();
    // The look is set before the panel is made, so this checks the colours a card opens with. The
    // light pass comes second, which keeps the shared appearance from staying dark for later
    // tests.
    for (bool dark : {true, false}) {
        DesktopLook look;
        look.dark = dark;
        KitAppearance::shared().setDesktop(look);
        ActionMenuPanel panel;
        ASSERT_TRUE(panel.show({rows(2), 0, "tr", std::string("anslate"), std::nullopt, "on 1 word"}, Rect{100, 100, 20, 16}));
        QCoreApplication::processEvents();
        QQuickItem* line = visualChild(panel.window()->rootObject(), "search");
        ASSERT_TRUE(line);
        EXPECT_EQ(visualChild(line, "guess")->property("color").value<QColor>(), Palette::ghost(dark)) << dark;
        EXPECT_EQ(visualChild(line, "typed")->property("color").value<QColor>(), Palette::ink(dark)) << dark;
    }
}

TEST(ActionMenuPanelTest, TheCardLoadsWithoutWarningsAndPassesQmllint) {
    quickApp();
    std::vector<ActionMenu::Row> grouped = {row("Proofread", "Intelligence", ActionMenu::hint),
                                            row("French", "Transform", "Translate", false),
                                            row("German", std::nullopt, "Translate", false)};
    grouped[1].drills = true;
    // Three shapes of the card: headings with a whole action chosen, an argument row chosen behind
    // a crumb with a guess, and no rows at all for a query that matches nothing.
    const std::vector<ActionCard> cards = {
        {grouped, 0, "", std::nullopt, std::nullopt, "on 2 sentences"},
        {grouped, 1, "tr", std::string("anslate"), std::string("Translate"), "on 1 word"},
        {{}, 0, "zzz", std::nullopt, std::nullopt, "nothing selected"},
    };
    for (const ActionCard& card : cards) {
        warnings().clear();
        ActionMenuPanel panel;
        ASSERT_TRUE(panel.show(card, Rect{100, 100, 20, 16}));
        QString errors;
        for (const auto& e : panel.window()->errors()) errors += e.toString() + "\n";
        ASSERT_TRUE(panel.window()->rootObject()) << errors.toStdString();
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings().empty()) << (warnings().empty() ? "" : warnings().front());
        panel.hide();
    }
    // Comes after the cards, so the load checks run even where the tool is missing; the test is
    // then reported as skipped.
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"SelectionMenu/qml/ActionListCard.qml"})), "");
}

}  // namespace
}  // namespace moxel
