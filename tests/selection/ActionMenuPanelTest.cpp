// The action menu's panel and card: the list's height and the aside rule, the panel placed under
// the selection without taking the keyboard and kept there while the list changes, the chosen
// row scrolled into view, and the card loading without a warning and passing qmllint.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>

#include "Kit/KitRegistration.h"
#include "Overlay/SuggestionPanel.h"
#include "SelectionMenu/ActionMenuPanel.h"
#include "support/QmlLint.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

std::vector<std::string>& warnings() {
    static std::vector<std::string> seen;
    return seen;
}

void quickApp() {
    testing::qtApp();
    static bool once = [] {
        Kit::registerTypes();
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (message.startsWith("This plugin does not support")) return;
            if (type != QtDebugMsg && type != QtInfoMsg) warnings().push_back(message.toStdString());
        });
        return true;
    }();
    (void)once;
}

ActionMenu::Row row(std::string title, std::optional<std::string> group = std::nullopt, std::string aside = "",
                    bool sigil = true) {
    ActionMenu::Row r;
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
    EXPECT_EQ(ActionMenuPanel::listHeight({}, 8), 30);
    EXPECT_EQ(ActionMenuPanel::listHeight(rows(12), 8), 240);
    std::vector<ActionMenu::Row> grouped = rows(10);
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
    EXPECT_EQ(first.x(), 200 - 30);
    EXPECT_EQ(first.y(), 300 + 18 + 4 - 12);
    EXPECT_EQ(first.height(), int(3 * 30 + ActionMenuPanel::chrome + 52));
    // No compositor here: the window is cut to the card, so the shadow's margins and the card's
    // corners never show as black.
    const QRegion cut = panel.window()->mask();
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
    EXPECT_EQ(panel.rows()[8].toMap()["number"].toInt(), 9);
    EXPECT_EQ(panel.rows()[9].toMap()["number"].toInt(), 0);
    card.index = 8;
    panel.show(card, Rect{100, 100, 20, 16});
    QCoreApplication::processEvents();
    EXPECT_EQ(list->property("contentY").toDouble(), 30) << "one row down shows the ninth";
    card.query = "a";
    panel.show(card, Rect{100, 100, 20, 16});
    EXPECT_EQ(panel.rows()[0].toMap()["number"].toInt(), 0);
}

TEST(ActionMenuPanelTest, TheCardLoadsWithoutWarningsAndPassesQmllint) {
    quickApp();
    std::vector<ActionMenu::Row> grouped = {row("Proofread", "Intelligence", ActionMenu::hint),
                                            row("French", "Transform", "Translate", false),
                                            row("German", std::nullopt, "Translate", false)};
    grouped[1].drills = true;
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
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"SelectionMenu/qml/ActionListCard.qml"})), "");
}

}  // namespace
}  // namespace moxel
