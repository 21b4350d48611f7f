// The Templates tab in the real main window (its route table, its app model and template store
// on disk), offscreen: every view loads without a warning and passes qmllint; the sidebar, the
// cards, the trash's question, the category deletion and the reading page act on the real
// store; the own grid and a reading page in light and dark against reviewed pictures.
#include <QAbstractAnimation>
#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "Design/Palette.h"

#include "ExtensionStore/ExtensionServices.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitText.h"
#include "Kit/Optical.h"
#include "Templates/TemplateReading.h"
#include "Library/LibraryCatalog.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/Platform.h"
#include "Shell/MainWindow.h"
#include "Team/TeamService.h"
#include "TemplatesRig.h"
#include "kit/SteppedTime.h"
#include "library/LibraryFeeds.h"
#include "support/LibraryStandIn.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

Template ownTemplate(std::string trigger, std::string id, std::optional<std::string> category, std::string title = {}) {
    Template t = makeTemplate(std::move(trigger),
                              "Hello ${1:there},\nThanks for your **order**. It ships ${2|today,tomorrow|} from ${me.city}.",
                              std::move(id));
    t.category = std::move(category);
    if (!title.empty()) t.title = std::move(title);
    return t;
}

struct Tab : TabRig {
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    explicit Tab(std::vector<Template> mine = {}, std::optional<std::vector<std::string>> categories = std::nullopt,
                 const std::function<void(AppModelOptions&)>& tune = {})
        : TabRig(std::move(mine), std::move(categories), nullptr, tune) {
        view.reset();  // the route table makes the tab's own
        model->setOnboardingComplete(true);
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        Destination d;
        d.tab = MainTab::templates;
        model->show(d);
        kittest::settle(10);
    }
    ~Tab() { window.reset(); }
    TemplatesView& tab() { return *window->routes()->model<TemplatesView>("templatesView"); }
    QQuickItem* find(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    bool visible(const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Clicks the middle of an item.
    bool click(const QString& name) {
        QQuickItem* item = find(name);
        if (!item || !item->isVisible()) return false;
        QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        kittest::settle(10);
        return true;
    }
};

std::vector<Template> someTemplates() {
    return {ownTemplate("invoice", "00000000-0000-4000-8000-000000000001", "Sales", "Invoice reminder"),
            ownTemplate("quote", "00000000-0000-4000-8000-000000000002", "Sales"),
            ownTemplate("hello", "00000000-0000-4000-8000-000000000003", "Replies", "Warm hello"),
            ownTemplate("loose", "00000000-0000-4000-8000-000000000004", std::nullopt)};
}

// A learned pack's template: it opens on its reading page.
const char* const learnedID = "00000000-0000-4000-8000-0000000000aa";
TemplatePack learnedPack() {
    return makePack("com.example.support", "Support", {ownTemplate("greet", learnedID, std::nullopt, "Warm hello")});
}

// The visible items' texts of an open menu.
QStringList menuTexts(QObject* menu) {
    QStringList texts;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item && item->isVisible()) texts << item->property("text").toString();
    }
    return texts;
}

void rightClick(QQuickWindow* window, QQuickItem* item) {
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    kittest::settle(10);
}

// The accessible elements under `item`, depth first.
void accessibleBelow(QAccessibleInterface* element, std::vector<QAccessibleInterface*>& out) {
    for (int i = 0; element && i < element->childCount(); ++i) {
        QAccessibleInterface* child = element->child(i);
        if (!child) continue;
        out.push_back(child);
        accessibleBelow(child, out);
    }
}
// The buttons of the window's accessible tree, as a screen reader walks it.
std::vector<QAccessibleInterface*> buttonsIn(QQuickWindow* window) {
    std::vector<QAccessibleInterface*> all, buttons;
    accessibleBelow(QAccessible::queryAccessibleInterface(window), all);
    for (QAccessibleInterface* element : all)
        if (element->role() == QAccessible::Button) buttons.push_back(element);
    return buttons;
}

}  // namespace

TEST(TemplatesTabView, OpensFromTheMainWindowAndWalksPlacesCardsAndPagesWithoutAWarning) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    ASSERT_TRUE(rig.visible("templates-tab"));
    EXPECT_TRUE(rig.visible("templates-sidebar"));
    EXPECT_TRUE(rig.visible("own-cards"));
    EXPECT_TRUE(rig.visible("card invoice"));

    ASSERT_TRUE(rig.click("place category Replies"));
    EXPECT_EQ(rig.model->templatesRoute.scope, category("Replies"));
    EXPECT_TRUE(rig.visible("card hello"));
    QQuickItem* foot = rig.find("card hello")->findChild<QQuickItem*>("card-foot");
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->property("text").toString(), "2 blanks") << "a field is no blank";
    EXPECT_FALSE(rig.visible("card invoice"));

    // An own template opens in the editor, beside the list of its place with its row marked.
    ASSERT_TRUE(rig.click("card hello"));
    EXPECT_TRUE(rig.visible("template-editor"));
    EXPECT_FALSE(rig.visible("template-page"));
    EXPECT_TRUE(rig.visible("template-list"));
    EXPECT_EQ(rig.find("template-list-title")->property("text").toString(), "Replies");
    ASSERT_TRUE(rig.visible("list-row hello"));
    EXPECT_TRUE(rig.visible("list-new-template"));
    ASSERT_TRUE(rig.click("show-cards"));
    EXPECT_FALSE(rig.visible("template-editor"));
    EXPECT_TRUE(rig.visible("own-cards"));
    EXPECT_EQ(rig.tab().lastOpen(), "00000000-0000-4000-8000-000000000003");

    // Your details: the page of the tab's details section where one is registered, else the
    // place's empty state.
    ASSERT_TRUE(rig.click("place me"));
    EXPECT_TRUE(rig.visible("your-details"));

    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplatesTabView, TheTrashDeletesOnlyAfterItsQuestionAndTheCategoryOnlyAfterConfirmation) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.tab().pick("category", "Sales");
    kittest::settle(10);
    QQuickItem* trash = rig.find("trash quote");
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->opacity(), 0) << "hidden while the pointer is away";
    // Asked as its menu's Delete asks (the mouse's way: the desktop walk).
    QMetaObject::invokeMethod(trash, "openQuestion");
    kittest::settle(10);
    QObject* question = trash->findChild<QObject*>("trash-question");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->property("visible").toBool());
    EXPECT_TRUE(trash->property("shown").toBool()) << "shown while asking, wherever the pointer is";
    auto* questionItem = question->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(questionItem, nullptr);
    EXPECT_EQ(kittest::Scene::find(questionItem, "trash-question-text")->property("text").toString(),
              "Delete \u201C;quote\u201D?");
    QTest::keyClick(rig.quick, Qt::Key_Escape);
    kittest::settle(10);
    EXPECT_FALSE(question->property("visible").toBool());
    EXPECT_TRUE(rig.window->isOpen()) << "Escape closed the question, not the window";
    EXPECT_EQ(rig.store().mine().templates.size(), 4u) << "Escape deletes nothing";

    QMetaObject::invokeMethod(trash, "openQuestion");
    kittest::settle(10);
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(10);
    EXPECT_EQ(rig.store().mine().templates.size(), 3u) << "Return deletes";
    EXPECT_TRUE(test::fileText(rig.folder.path() / "MyTemplates.json").find("\"quote\"") == std::string::npos);

    rig.tab().askDeletion("Sales");
    kittest::settle(10);
    EXPECT_TRUE(rig.visible("category-deletion"));
    EXPECT_EQ(rig.find("deletion-message")->property("text").toString(),
              "Its 1 template is kept and move to Uncategorised.");
    ASSERT_TRUE(rig.click("deletion-cancel"));
    EXPECT_EQ(rig.store().categories().names.size(), 2u);
    rig.tab().askDeletion("Sales");
    kittest::settle(10);
    ASSERT_TRUE(rig.click("deletion-confirm"));
    EXPECT_EQ(rig.store().categories().names, std::vector<std::string>{"Replies"});
    EXPECT_EQ(rig.model->templatesRoute.scope, tabtest::all());
}

// "Delete" in a card's menu asks the trash's question instead of deleting the template (and
// its earlier versions) at once.
TEST(TemplatesTabView, DeleteInACardsMenuAsksFirst) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.tab().pick("category", "Sales");
    kittest::settle(10);
    QQuickItem* card = rig.find("card invoice");
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(rig.quick, Qt::RightButton, Qt::NoModifier,
                      card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
    kittest::settle(10);
    QObject* menu = rig.find("own-cards")->findChild<QObject*>("card-menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool()) << "a right click opens the card's menu";
    QObject* remove = nullptr;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item && item->property("text").toString() == "Delete\u2026") remove = item;
    }
    ASSERT_NE(remove, nullptr) << "the menu has a Delete item";
    QMetaObject::invokeMethod(remove, "triggered");
    kittest::settle(10);
    EXPECT_EQ(rig.store().mine().templates.size(), 4u) << "the menu's Delete removed the template without asking";
    QObject* question = rig.find("trash invoice")->findChild<QObject*>("trash-question");
    ASSERT_NE(question, nullptr) << "the menu's Delete asks the card's question";
    EXPECT_TRUE(question->property("visible").toBool());
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(10);
    EXPECT_EQ(rig.store().mine().templates.size(), 3u);
}

TEST(TemplatesTabView, WithNoTemplatesTheWelcomeStandsInPlaceOfTheGrid) {
    kittest::Messages messages;
    Tab rig;
    EXPECT_TRUE(rig.visible("welcome"));
    EXPECT_FALSE(rig.visible("own-grid"));
    EXPECT_EQ(rig.tab().welcomeText().toStdString(),
              "Give a text a short name, then type ; and the name anywhere and press Tab. Group them in categories "
              "such as HR, Engineering or Prompts, or start from a pack in the library.");
    // The welcome leads to a new category: named in the sidebar, Return keeps it and shows it.
    ASSERT_TRUE(rig.click("welcome-new-category"));
    QQuickItem* name = rig.find("category-name");
    ASSERT_NE(name, nullptr) << "the sidebar shows the naming row";
    EXPECT_TRUE(name->hasActiveFocus());
    for (char c : std::string("Clients")) QTest::keyClick(rig.quick, c);
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(10);
    EXPECT_EQ(rig.store().categories().names, std::vector<std::string>{"Clients"});
    EXPECT_EQ(rig.model->templatesRoute.scope, category("Clients"));
    EXPECT_TRUE(rig.visible("place category Clients"));
    EXPECT_TRUE(test::fileText(rig.folder.path() / "MyTemplates.json").find("Clients") != std::string::npos);
    // And to the library.
    ASSERT_TRUE(rig.click("welcome-library"));
    EXPECT_EQ(rig.model->templatesRoute.scope.kind, TemplateScope::Kind::library);
    EXPECT_TRUE(rig.visible("template-library"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The list beside an open page as a user walks it: a click opens a row's template, Down and Up
// open the neighbours and stop at the ends.
TEST(TemplatesTabView, TheListBesideAPageStepsWithTheArrowKeys) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.tab().pick("category", "Sales");
    rig.tab().openID("00000000-0000-4000-8000-000000000002");
    kittest::settle(10);
    ASSERT_TRUE(rig.click("list-row invoice"));
    EXPECT_EQ(rig.model->templatesRoute.templateID, "00000000-0000-4000-8000-000000000001");
    struct Step {
        Qt::Key key;
        const char* opens;
    } steps[] = {
        {Qt::Key_Up, "00000000-0000-4000-8000-000000000001"},    // the first row: stays
        {Qt::Key_Down, "00000000-0000-4000-8000-000000000002"},
        {Qt::Key_Down, "00000000-0000-4000-8000-000000000002"},  // the last row: stays
        {Qt::Key_Up, "00000000-0000-4000-8000-000000000001"},
    };
    for (const Step& step : steps) {
        QTest::keyClick(rig.quick, step.key);
        kittest::settle(10);
        EXPECT_EQ(rig.model->templatesRoute.templateID, step.opens);
    }
    EXPECT_TRUE(rig.visible("template-editor"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Up and Down belong to the list whenever one of its rows is open, also at its ends, where they
// do nothing; with a new template open no row is, and the keys go on to others.
TEST(TemplatesTabView, TheListTakesTheArrowKeysWheneverOneOfItsRowsIsOpen) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.tab().pick("category", "Sales");
    const std::string first = "00000000-0000-4000-8000-000000000001", last = "00000000-0000-4000-8000-000000000002";
    struct Case {
        const char* name;
        std::string open;  // empty: a new template
        int by;
        bool taken;
        std::string opens;  // empty: the new template stays
    } cases[] = {
        {"up at the first row", first, -1, true, first},
        {"down at the first row", first, 1, true, last},
        {"down at the last row", last, 1, true, last},
        {"up at the last row", last, -1, true, first},
        {"a new template, down", "", 1, false, ""},
        {"a new template, up", "", -1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.open.empty()) rig.tab().startNew();
        else rig.tab().openID(QString::fromStdString(c.open));
        kittest::settle(10);
        QQuickItem* pane = rig.find("template-list");
        ASSERT_NE(pane, nullptr);
        QVariant taken;
        ASSERT_TRUE(QMetaObject::invokeMethod(pane, "step", Q_RETURN_ARG(QVariant, taken), Q_ARG(QVariant, c.by)));
        kittest::settle(10);
        EXPECT_EQ(taken.toBool(), c.taken);
        EXPECT_EQ(rig.model->templatesRoute.templateID.value_or(""), c.opens);
    }
}

// The header's count beside the list's title keeps its digits in cells of one width.
TEST(TemplatesTabView, TheListsCountKeepsItsDigitsInCellsOfOneWidth) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.tab().pick("category", "Sales");
    rig.tab().openID("00000000-0000-4000-8000-000000000001");
    kittest::settle(10);
    QQuickItem* count = rig.find("template-list-count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->property("text").toString(), "2");
    EXPECT_GT(count->property("digitWidth").toReal(), 0) << "a count whose digits keep one width";
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A row opened far down a long list glides into view over a quarter of a second, easing out;
// under Reduce Motion it is in view at once.
TEST(TemplatesTabView, TheOpenRowGlidesIntoViewOrJumpsUnderReduceMotion) {
    kittest::Messages messages;
    std::vector<Template> many;
    for (int i = 0; i < 40; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i + 1);
        many.push_back(makeTemplate("t" + std::to_string(100 + i), "Text " + std::to_string(i), id));
    }
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        kittest::useLook(0, reduceMotion);
        Tab rig(many);
        rig.tab().openID("00000000-0000-4000-8000-000000000001");
        kittest::settle(20);
        QQuickItem* rows = rig.find("template-list-rows");
        ASSERT_NE(rows, nullptr);
        auto contentY = [&] { return rows->property("contentY").toDouble(); };
        const double start = contentY();
        moxel::test::SteppedTime time;
        rig.tab().openID("00000000-0000-4000-8000-000000000040");
        time.step(0);
        if (reduceMotion) {
            EXPECT_GT(contentY(), start + 100) << "in view at once";
            continue;
        }
        time.step(125);
        const double halfway = contentY();
        EXPECT_GT(halfway, start + 10) << "under way";
        time.step(200);
        const double end = contentY();
        EXPECT_GT(end, halfway + 10) << "still to go half-way";
        // Eased out: more than half the way is behind it at half the time.
        EXPECT_GT(halfway - start, (end - start) / 2);
        QQuickItem* row = rig.find("list-row t139");
        ASSERT_NE(row, nullptr);
        const double bottom = row->mapToItem(rows, QPointF(0, row->height())).y();
        EXPECT_LE(bottom, rows->height() + 1) << "the row is in view at the end";
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A template added to the place while its list is shown comes in 6 above its row, fading in,
// and settles in its place; under Reduce Motion it stands there at once.
TEST(TemplatesTabView, ARowThatComesIntoTheListMovesDownIntoPlaceAsItFadesIn) {
    kittest::Messages messages;
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        kittest::useLook(0, reduceMotion);
        Tab rig(someTemplates());
        rig.tab().openID("00000000-0000-4000-8000-000000000001");
        kittest::settle(20);
        moxel::test::SteppedTime time;
        Template added = makeTemplate("zeta", "Last of all", "00000000-0000-4000-8000-0000000000f1");
        ASSERT_TRUE(rig.store().save(added, std::nullopt));
        time.step(0);
        QQuickItem* row = rig.find("list-row zeta");
        ASSERT_NE(row, nullptr);
        if (reduceMotion) {
            EXPECT_EQ(row->opacity(), 1);
            continue;
        }
        time.step(40);
        const double early = row->opacity(), earlyY = row->y();
        EXPECT_GT(early, 0);
        EXPECT_LT(early, 1) << "fading in";
        time.step(1000);
        EXPECT_EQ(row->opacity(), 1);
        EXPECT_LT(earlyY, row->y()) << "from above its place";
        EXPECT_GE(earlyY, row->y() - 6);
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A template deleted from the place while its list is shown fades out where its row stood;
// under Reduce Motion it is gone at once.
TEST(TemplatesTabView, ARowThatLeavesTheListFadesOut) {
    kittest::Messages messages;
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        kittest::useLook(0, reduceMotion);
        Tab rig(someTemplates());
        rig.tab().openID("00000000-0000-4000-8000-000000000001");
        kittest::settle(20);
        if (reduceMotion) {
            rig.store().deleteTemplate("quote");
            // Gone within a few turns of the event loop (its item taken down as Qt does, later in
            // the same turn), with no motion to wait for.
            for (int turn = 0; turn < 20 && rig.find("list-row quote"); ++turn) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            EXPECT_EQ(rig.find("list-row quote"), nullptr);
            continue;
        }
        moxel::test::SteppedTime time;
        rig.store().deleteTemplate("quote");
        time.step(0);
        QQuickItem* row = rig.find("list-row quote");
        ASSERT_NE(row, nullptr) << "still drawn while it fades";
        time.step(40);
        EXPECT_GT(row->opacity(), 0);
        EXPECT_LT(row->opacity(), 1) << "fading out";
        time.step(1000);
        EXPECT_EQ(rig.find("list-row quote"), nullptr);
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A row's use count beside its chip: "2×" centred on its x-height, as the card's badge is.
TEST(TemplatesTabView, AListRowsUseCountIsCentredOnItsXHeight) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    for (int i = 0; i < 2; ++i) rig.store().recordUse(rig.store().mine().templates.front(), dateNow());
    rig.tab().openID(QString::fromStdString(rig.store().mine().templates.front().id));
    kittest::settle(10);
    QQuickItem* row = rig.find("list-row " + QString::fromStdString(rig.store().mine().templates.front().trigger));
    ASSERT_NE(row, nullptr);
    QQuickItem* uses = kittest::Scene::find(row, "uses");
    ASSERT_NE(uses, nullptr);
    auto* label = uses->property("label").value<QQuickItem*>();
    ASSERT_NE(label, nullptr) << "a label placed on its optical centre";
    EXPECT_EQ(label->property("text").toString(), QString::fromUtf8("2\u00D7"));
    const QFont font = label->property("font").value<QFont>();
    EXPECT_EQ(font.pointSizeF(), KitText().systemFont(11.5).pointSizeF());
    QQuickItem* line = uses->parentItem();
    const double baseline = label->mapToItem(line, QPointF(0, label->baselineOffset())).y();
    EXPECT_NEAR(baseline - Optical::xHalf(font) - Optical::line(), line->height() / 2, 0.5);
}

// A row's menu in the list: "Earlier Versions" only once the template has history, and its
// Delete asks the trash's question before anything goes.
TEST(TemplatesTabView, TheRowMenuOffersEarlierVersionsAndItsDeleteAsksFirst) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    const std::string helloID = "00000000-0000-4000-8000-000000000003";
    auto stored = [&]() -> std::optional<Template> {
        for (const auto& t : rig.store().mine().templates)
            if (t.id == helloID) return t;
        return std::nullopt;
    };
    rig.tab().openID(QString::fromStdString(helloID));
    kittest::settle(10);
    QQuickItem* pane = rig.find("template-list");
    ASSERT_NE(pane, nullptr);
    QObject* menu = pane->findChild<QObject*>("row-menu");
    ASSERT_NE(menu, nullptr);
    auto openMenu = [&] {
        QQuickItem* row = rig.find("list-row hello");
        EXPECT_NE(row, nullptr);
        if (!row) return QStringList();
        QTest::mouseClick(rig.quick, Qt::RightButton, Qt::NoModifier,
                          row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        kittest::settle(10);
        EXPECT_TRUE(menu->property("opened").toBool());
        QStringList texts;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->isVisible()) texts << item->property("text").toString();
        }
        return texts;
    };
    const QString ellipsis = QString::fromUtf8("Delete\u2026");
    EXPECT_EQ(openMenu(), (QStringList{"Open", "Duplicate", "Move to", "", ellipsis}));
    QMetaObject::invokeMethod(menu, "close");
    kittest::settle(10);

    Template edited = *stored();
    edited.text = "Hi again";
    ASSERT_TRUE(rig.store().update(edited, true));
    kittest::settle(10);
    EXPECT_EQ(openMenu(), (QStringList{"Open", "Duplicate", "Earlier Versions", "Move to", "", ellipsis}));

    // Delete… asks; only the question's Delete takes the template.
    QQuickItem* deleteItem = nullptr;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item && item->property("text").toString() == ellipsis) deleteItem = item;
    }
    ASSERT_NE(deleteItem, nullptr);
    QMetaObject::invokeMethod(deleteItem, "triggered");
    QMetaObject::invokeMethod(menu, "close");
    kittest::settle(10);
    EXPECT_TRUE(stored()) << "nothing goes before the question is answered";
    QQuickItem* trash = rig.find("trash hello");
    ASSERT_NE(trash, nullptr);
    QObject* question = trash->findChild<QObject*>("trash-question");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->property("visible").toBool());
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(10);
    EXPECT_FALSE(stored());
    EXPECT_FALSE(rig.tab().pageOpen()) << "the page of a deleted template closes";
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A card's preview in the real grid: a long text is cut after three lines of 23 points with the
// ellipsis inside the card; a short one shows every word and no ellipsis.
TEST(TemplatesTabView, ACardsPreviewIsCutAfterThreeLinesWithAnEllipsis) {
    kittest::Messages messages;
    std::string longText = "Dear ${1:name},";
    for (int i = 0; i < 60; ++i) longText += " word" + std::to_string(i);
    Tab rig({makeTemplate("long", longText, "00000000-0000-4000-8000-000000000001"),
             makeTemplate("short", "Thanks, ${1:name}!", "00000000-0000-4000-8000-000000000002")});
    kittest::settle(20);
    struct Case {
        const char* card;
        bool cut;
    } cases[] = {{"card long", true}, {"card short", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        QQuickItem* card = rig.find(c.card);
        ASSERT_NE(card, nullptr);
        QQuickItem* preview = card->findChild<QQuickItem*>("card-preview");
        ASSERT_NE(preview, nullptr);
        QQuickItem* ellipsis = preview->findChild<QQuickItem*>("ellipsis");
        ASSERT_NE(ellipsis, nullptr);
        int hidden = 0, shown = 0;
        for (QQuickItem* child : preview->childItems()) {
            if (child == ellipsis || child->inherits("QQuickRepeater")) continue;
            (child->x() < -1000 ? hidden : shown) += 1;
        }
        EXPECT_GT(shown, 0);
        if (c.cut) {
            EXPECT_EQ(preview->height(), 69);
            EXPECT_GT(hidden, 0) << "the words past the third line are not shown";
            EXPECT_GE(ellipsis->x(), 0);
            EXPECT_LE(ellipsis->x() + ellipsis->width(), preview->width());
            EXPECT_GT(ellipsis->y(), 23) << "on the third line";
        } else {
            EXPECT_EQ(preview->height(), 23);
            EXPECT_EQ(hidden, 0);
            EXPECT_LT(ellipsis->x(), -1000) << "no ellipsis when everything fits";
        }
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The reading page's Share opens the share popover for that template in the real window; its
// copy puts the text as it would be typed on the clipboard, and Export closes it.
TEST(TemplatesTabView, ShareOnTheReadingPageOpensTheSharePopover) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.learn(learnedPack());
    rig.tab().openID(learnedID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-page"));
    EXPECT_FALSE(rig.visible("sharePopover"));
    ASSERT_TRUE(rig.click("page-share"));
    ASSERT_TRUE(rig.visible("sharePopover"));
    EXPECT_EQ(rig.find("shareLabel")->property("text").toString(), "Warm hello");
    ASSERT_TRUE(rig.click("shareCopy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString().substr(0, 12), "Hello there,");
    rig.chooser->willAnswer(std::nullopt);
    ASSERT_TRUE(rig.click("shareExport"));
    EXPECT_FALSE(rig.visible("sharePopover"));
    ASSERT_EQ(rig.chooser->asked().size(), 1u);
    EXPECT_EQ(rig.chooser->asked()[0].suggestedName, "Warm hello.json");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The popover models the tab hands to its views stay the tab's: opening the phone export and
// the share popover and then closing the window frees each once.
TEST(TemplatesTabView, PopoverModelsOutliveTheirViewsWithoutADoubleFree) {
    {
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
        QQuickItem* tab = rig.find("templates-tab");
        ASSERT_TRUE(tab);
        ASSERT_TRUE(QMetaObject::invokeMethod(tab, "openPhoneExport"));
        kittest::settle(10);
        EXPECT_TRUE(rig.visible("phoneExport"));
        rig.tab().openID("00000000-0000-4000-8000-000000000001");
        kittest::settle(10);
        ASSERT_TRUE(rig.click("editor-share"));
        EXPECT_TRUE(rig.visible("sharePopover"));
    }
}

// A sidebar place's menu by the place: a category's own actions with Delete… set apart, then
// importing and the phone export; all the user's templates import and export; a learned pack
// is unlearned; the others have no menu.
TEST(TemplatesTabView, ASidebarPlacesMenuHoldsItsPlacesActions) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.learn(learnedPack());
    kittest::settle(10);
    const QString ellipsis = QString::fromUtf8("\u2026");
    struct Case {
        const char* row;
        QStringList texts;
    } cases[] = {
        {"place category Sales", {"Rename" + ellipsis, "Move Up", "Move Down", "Export" + ellipsis, "", "Delete" + ellipsis,
                                  "Import from Another App" + ellipsis, "Export for iPhone and iPad" + ellipsis}},
        {"place all", {"Import from Another App" + ellipsis, "Export for iPhone and iPad" + ellipsis}},
        {"place pack com.example.support", {"Unlearn Support"}},
        {"place me", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        QQuickItem* row = rig.find(c.row);
        ASSERT_NE(row, nullptr);
        QObject* menu = row->findChild<QObject*>("place-menu");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->property("items").toInt() > 0, !c.texts.isEmpty()) << "a menu opens only with items";
        QMetaObject::invokeMethod(menu, "open");
        kittest::settle(10);
        EXPECT_TRUE(menu->property("opened").toBool());
        EXPECT_EQ(menuTexts(menu), c.texts);
        QMetaObject::invokeMethod(menu, "close");
        kittest::settle(10);
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The help a menu item shows while pointed at, by the item's text ("" for none).
QMap<QString, QString> menuHelp(QObject* menu) {
    QMap<QString, QString> help;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (!item || !item->isVisible() || item->property("text").toString().isEmpty()) continue;
        QString text;
        for (QObject* child : item->children())
            if (QString(child->metaObject()->className()).contains("ToolTipAttached")) text = child->property("text").toString();
        help[item->property("text").toString()] = text;
    }
    return help;
}

// The sidebar's "Browse the library…" reads whole in both of the sidebar's widths.
TEST(TemplatesTabView, TheLibraryLinkReadsWholeInTheSidebar) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales"});
    for (bool pageOpen : {false, true}) {
        SCOPED_TRACE(pageOpen ? "a page open" : "the cards");
        if (pageOpen) rig.tab().openID("00000000-0000-4000-8000-000000000001");
        kittest::settle(20);
        QQuickItem* link = rig.find("browse");
        ASSERT_NE(link, nullptr);
        QQuickItem* title = link->findChild<QQuickItem*>("row-title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString(), QString::fromUtf8("Browse the library\u2026"));
        EXPECT_LE(title->property("contentWidth").toDouble(), title->width() + 0.5) << "it fits";
        EXPECT_FALSE(title->property("truncated").toBool())
            << title->width() << " for " << title->property("contentWidth").toDouble() << " at "
            << title->property("font").value<QFont>().pixelSize() << "px";
    }
}

// The place menus' items that say more than their name say it while pointed at: exporting a
// category, importing and the phone export, in the sidebar's menu and in the page's own.
TEST(TemplatesTabView, ThePlaceMenusItemsCarryTheirHelp) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    const QString ellipsis = QString::fromUtf8("\u2026");
    const QString pack = "Saves its templates as a pack file, which Amber Moxel learns with Teach from File" + ellipsis;
    const QString import = QString::fromUtf8("TextExpander, Espanso, Raycast, Alfred, Snippety, Gloss or Text Blaze exports, "
                                             "Apple\u2019s text replacements, or a CSV from aText or Typinator.");
    const QString phone = QString::fromUtf8("Your templates with nothing to fill, as Apple\u2019s text replacements, which "
                                            "iCloud takes to your iPhone and iPad.");
    QQuickItem* row = rig.find("place category Sales");
    ASSERT_NE(row, nullptr);
    QObject* menu = row->findChild<QObject*>("place-menu");
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "open");
    kittest::settle(10);
    const auto help = menuHelp(menu);
    EXPECT_EQ(help.value("Export" + ellipsis), pack);
    EXPECT_EQ(help.value("Import from Another App" + ellipsis), import);
    EXPECT_EQ(help.value("Export for iPhone and iPad" + ellipsis), phone);
    EXPECT_EQ(help.value("Rename" + ellipsis), "");
    QMetaObject::invokeMethod(menu, "close");
    kittest::settle(10);

    // The page's own menu over the category's cards.
    rig.tab().pick("category", "Sales");
    kittest::settle(10);
    QQuickItem* button = rig.find("place-menu");
    ASSERT_NE(button, nullptr);
    QObject* pageMenu = button->property("menu").value<QObject*>();
    ASSERT_NE(pageMenu, nullptr);
    QMetaObject::invokeMethod(button, "open");
    kittest::settle(10);
    const auto pageHelp = menuHelp(pageMenu);
    EXPECT_EQ(pageHelp.value("Export Category" + ellipsis), pack);
    EXPECT_EQ(pageHelp.value("Import from Another App" + ellipsis), import);
    EXPECT_EQ(pageHelp.value("Export for iPhone and iPad" + ellipsis), phone);
    EXPECT_EQ(pageHelp.value("Move Up"), "");
    QMetaObject::invokeMethod(pageMenu, "close");
    kittest::settle(10);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// "Export for iPhone and iPad…" from a sidebar place's menu opens the popover beside that row,
// its top on the row's, whichever row it is.
TEST(TemplatesTabView, ThePhoneExportFromAPlacesMenuOpensBesideItsRow) {
    kittest::Messages messages;
    for (const char* name : {"place all", "place category Sales", "place category Replies"}) {
        SCOPED_TRACE(name);
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
        QQuickItem* row = rig.find(name);
        ASSERT_NE(row, nullptr);
        QQuickItem* item = row->findChild<QQuickItem*>("phone-export-item");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        ASSERT_TRUE(QMetaObject::invokeMethod(item, "triggered"));
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("phoneExport"));
        QQuickItem* popover = rig.find("phoneExport");
        const QPointF rowAt = row->mapToScene(QPointF(row->width(), 0));
        const QPointF at = popover->mapToScene(QPointF(0, 0));
        EXPECT_NEAR(at.x(), rowAt.x() + 8, 1) << "beside the row";
        EXPECT_NEAR(at.y(), rowAt.y(), 1) << "level with the row";
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplatesTabView, ViewsPassQmlLint) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    for (const QFileInfo& file : QDir(QString::fromStdString(test::sourceDir()) + "/AmberMoxel/TemplatesWindow/qml")
                                     .entryInfoList({"*.qml"}, QDir::Files))
        files << file.absoluteFilePath();
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(test::qmlLintFindings(files), "");
}

// The own grid, the search's results and a learned template's reading page, light and dark, against the reviewed pictures
// (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
TEST(TemplatesTabLook, OwnGridAndReadingPageLookAsReviewed) {
    const bool update = qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1;
    for (bool dark : {false, true}) {
        kittest::useLook(dark ? 1 : 0, true);
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
        ASSERT_TRUE(rig.quick);
        std::vector<std::pair<QString, QImage>> shots;
        kittest::settle(20);
        shots.emplace_back(QString("own-grid-%1.png").arg(dark ? "dark" : "light"), rig.quick->grabWindow());
        rig.learn(learnedPack());
        // The search's results, once the library's reading for it has ended.
        rig.tab().setQueryText("warm");
        for (int i = 0; i < 1000 && rig.tab().libraryLooking(); ++i) {
            rig.fakes.queue->runNext();
            kittest::settle(1);
        }
        kittest::settle(20);
        shots.emplace_back(QString("search-%1.png").arg(dark ? "dark" : "light"), rig.quick->grabWindow());
        rig.tab().setQueryText("");
        rig.tab().openID(learnedID);
        kittest::settle(20);
        shots.emplace_back(QString("reading-%1.png").arg(dark ? "dark" : "light"), rig.quick->grabWindow());
        for (const auto& [file, shot] : shots) {
            ASSERT_FALSE(shot.isNull()) << file.toStdString();
            const QString path = QString(MOXEL_TEMPLATESWINDOW_REFERENCES) + "/" + file;
            if (update) {
                QDir().mkpath(QString(MOXEL_TEMPLATESWINDOW_REFERENCES));
                ASSERT_TRUE(shot.save(path)) << path.toStdString();
                continue;
            }
            QImage reference(path);
            ASSERT_FALSE(reference.isNull()) << "no reference image " << path.toStdString();
            double share = moxel::testing::differing(shot.convertToFormat(QImage::Format_RGB32),
                                                     reference.convertToFormat(QImage::Format_RGB32), 24);
            if (share > 0.01) shot.save(QString(::testing::TempDir().c_str()) + "/" + file);
            EXPECT_LE(share, 0.01) << file.toStdString() << ": " << share * 100 << "% differ; this run's picture is in "
                                   << ::testing::TempDir();
        }
    }
    kittest::useLook(0);
}

namespace {

// The company Fernhill, whose team service hands out one signed team pack.
class FernhillTeam final : public TeamService {
public:
    std::optional<CompanyMembership> membership() const override { return CompanyMembership{"lid", std::string("Fernhill"), std::nullopt}; }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override {
        TeamTemplatesReply reply;
        reply.packs = {"signed onboarding"};
        return reply;
    }
    std::optional<VerifiedTeamPack> teamPack(const std::string& token) const override {
        if (token != "signed onboarding") return std::nullopt;
        return VerifiedTeamPack{makePack("team.onboarding", "Onboarding",
                                         {ownTemplate("welcome", "00000000-0000-4000-8000-0000000000b1", std::nullopt, "First day"),
                                          ownTemplate("laptop", "00000000-0000-4000-8000-0000000000b2", std::nullopt, "Your laptop")}),
                                1, std::nullopt};
    }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }
};

// Compares each shot with its reviewed picture, or writes it afresh under MOXEL_UPDATE_REFERENCES=1.
void looksAsReviewed(const std::vector<std::pair<QString, QImage>>& shots) {
    const bool update = qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1;
    for (const auto& [file, shot] : shots) {
        ASSERT_FALSE(shot.isNull()) << file.toStdString();
        const QString path = QString(MOXEL_TEMPLATESWINDOW_REFERENCES) + "/" + file;
        if (update) {
            ASSERT_TRUE(shot.save(path)) << path.toStdString();
            continue;
        }
        EXPECT_TRUE(moxel::testing::looksAsReviewed(shot, path)) << file.toStdString();
    }
}

}  // namespace

// The place of a new template's trigger at the head of the list: "name" in a dashed outline,
// light and dark, against the reviewed pictures.
TEST(TemplatesTabLook, TheNewTemplateRowsNamePlaceIsDashed) {
    for (bool dark : {false, true}) {
        const QString look = dark ? "dark" : "light";
        kittest::useLook(dark ? 1 : 0, true);
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
        rig.tab().pick("category", "Sales");
        rig.tab().startNew();
        kittest::settle(20);
        QQuickItem* place = rig.find("new-template-name");
        ASSERT_NE(place, nullptr) << "the new template's row has its name place";
        const qreal ratio = rig.quick->effectiveDevicePixelRatio();
        const QRectF at = place->mapRectToScene(QRectF(-3, -3, place->width() + 6, place->height() + 6));
        const QImage shot = rig.quick->grabWindow().copy(
            QRectF(at.topLeft() * ratio, at.size() * ratio).toAlignedRect());
        looksAsReviewed({{"new-template-name-" + look + ".png", shot}});
    }
    kittest::useLook(0);
}

// The welcome page of someone with no templates, a learned pack's grid and the company's team
// pack's grid, light and dark, against the reviewed pictures.
TEST(TemplatesTabLook, WelcomePackAndTeamGridsLookAsReviewed) {
    for (bool dark : {false, true}) {
        const QString look = dark ? "dark" : "light";
        kittest::useLook(dark ? 1 : 0, true);
        std::vector<std::pair<QString, QImage>> shots;
        {
            Tab rig;
            ASSERT_TRUE(rig.visible("welcome"));
            kittest::settle(20);
            shots.emplace_back("welcome-" + look + ".png", rig.quick->grabWindow());
        }
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"},
                [](AppModelOptions& options) { options.seams.teamService = std::make_shared<FernhillTeam>(); });
        bool fetched = false;
        rig.store().updateTeam([&] { fetched = true; });
        for (int i = 0; i < 1000 && !fetched; ++i) rig.fakes.queue->runNext();
        ASSERT_TRUE(fetched);
        ASSERT_EQ(rig.store().team().size(), 1u);
        rig.learn(learnedPack());
        rig.tab().pick("pack", "com.example.support");
        kittest::settle(20);
        ASSERT_TRUE(rig.visible("card greet"));
        shots.emplace_back("pack-grid-" + look + ".png", rig.quick->grabWindow());
        rig.tab().pick("team", "team.onboarding");
        kittest::settle(20);
        ASSERT_TRUE(rig.visible("card welcome"));
        // The membership's organisation names the company: the eyebrow and the note say "Fernhill".
        EXPECT_EQ(rig.find("page-eyebrow")->property("text").toString(), "Fernhill");
        EXPECT_EQ(rig.find("page-count")->property("text").toString(), QString::fromUtf8("2 templates \u00B7 read-only"));
        EXPECT_EQ(rig.find("pack-note")->property("text").toString(),
                  QString::fromUtf8("Kept up to date by Fernhill; copy one to your own to change it. A name you also use types yours."));
        shots.emplace_back("team-grid-" + look + ".png", rig.quick->grabWindow());
        looksAsReviewed(shots);
    }
    kittest::useLook(0);
}

// A learned pack's page counts its templates with its version and is unlearned from its own
// button, whose help says where to teach it again; the tab then shows all of the user's own.
TEST(TemplatesTabView, ALearnedPacksPageIsUnlearnedFromItsButton) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.learn(learnedPack());
    rig.tab().pick("pack", "com.example.support");
    kittest::settle(10);
    EXPECT_EQ(rig.find("page-eyebrow")->property("text").toString(), "Library");
    EXPECT_EQ(rig.find("page-count")->property("text").toString(), QString::fromUtf8("1 template \u00B7 version 1.0.0"));
    EXPECT_FALSE(rig.visible("pack-note")) << "a pack without a description has no note";
    QQuickItem* unlearn = rig.find("pack-unlearn");
    ASSERT_NE(unlearn, nullptr);
    EXPECT_EQ(unlearn->property("help").toString(), "Moxel forgets Support. Teach it again from Browse the library.");
    ASSERT_TRUE(rig.click("pack-unlearn"));
    EXPECT_TRUE(rig.store().packs().empty());
    EXPECT_EQ(rig.tab().scopeKind(), "all");
    EXPECT_TRUE(rig.visible("own-cards"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A learned pack's template offers "Copy to Yours" from its card's menu and its row's menu; the
// copy lands among the user's own templates without a category and opens among all of them.
TEST(TemplatesTabView, ALearnedTemplatesCardAndRowOfferCopyToYours) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    TemplatePack learned = learnedPack();
    learned.templates[0].category = "Support";
    rig.learn(learned);
    rig.tab().pick("pack", "com.example.support");
    kittest::settle(10);
    QQuickItem* card = rig.find("card greet");
    ASSERT_NE(card, nullptr);
    rightClick(rig.quick, card);
    QObject* cardMenu = rig.find("pack-cards")->findChild<QObject*>("card-copy-menu");
    ASSERT_NE(cardMenu, nullptr);
    ASSERT_TRUE(cardMenu->property("opened").toBool()) << "a right click on a learned card opens its menu";
    EXPECT_EQ(menuTexts(cardMenu), QStringList{"Copy to Yours"});
    QMetaObject::invokeMethod(cardMenu, "close");
    kittest::settle(10);

    // Its row beside its reading page.
    rig.tab().openID(learnedID);
    kittest::settle(10);
    QQuickItem* row = rig.find("list-row greet");
    ASSERT_NE(row, nullptr);
    rightClick(rig.quick, row);
    QObject* rowMenu = rig.find("template-list")->findChild<QObject*>("row-copy-menu");
    ASSERT_NE(rowMenu, nullptr);
    ASSERT_TRUE(rowMenu->property("opened").toBool()) << "a right click on a learned row opens its menu";
    EXPECT_EQ(menuTexts(rowMenu), QStringList{"Copy to Yours"});
    QObject* copy = rowMenu->findChild<QObject*>("copy-to-yours");
    ASSERT_NE(copy, nullptr);
    QMetaObject::invokeMethod(copy, "triggered");
    QMetaObject::invokeMethod(rowMenu, "close");
    kittest::settle(10);
    ASSERT_EQ(rig.store().mine().templates.size(), 5u);
    const Template& made = rig.store().mine().templates.back();
    EXPECT_EQ(made.text, learned.templates[0].text);
    EXPECT_FALSE(made.category) << "the copy has no category";
    EXPECT_NE(made.id, learnedID);
    EXPECT_EQ(rig.model->templatesRoute.scope, tabtest::all());
    EXPECT_EQ(rig.model->templatesRoute.templateID, made.id) << "the copy opens";
    EXPECT_TRUE(rig.visible("template-editor"));
    EXPECT_NE(test::fileText(rig.folder.path() / "MyTemplates.json").find(made.id), std::string::npos);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplatesTabView, ACardIsSpokenAsOneLineOfItsParts) {
    struct Case {
        std::string label, line, foot;
        int64_t uses;
        const char* spoken;
    } cases[] = {
        {"Invoice reminder", "Hello there,", "2 blanks", 0, "Shortcut semicolon invoice, Invoice reminder, Hello there,, 2 blanks"},
        {"Invoice reminder", "Hi", "No blanks", 1, "Shortcut semicolon invoice, Invoice reminder, Hi, No blanks, used once"},
        {"", "", "No blanks", 12, "Shortcut semicolon invoice, No blanks, used 12 times"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplatesView::cardSpoken(";", "invoice", c.label, c.line, c.foot, c.uses).toStdString(), c.spoken);
}

// Over accessibility a card is one button read whole, its trash a button of its own, and the
// card the arrow keys stand on is the focused one.
TEST(TemplatesTabView, TheGridTellsAccessibilityItsCardsTheirTrashAndTheFocusedCard) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.tab().pick("category", "Sales");
    kittest::settle(10);
    QStringList names;
    QAccessibleInterface *invoice = nullptr, *quote = nullptr;
    for (QAccessibleInterface* button : buttonsIn(rig.quick)) {
        const QString name = button->text(QAccessible::Name);
        names << name;
        if (name.startsWith("Shortcut semicolon invoice,")) invoice = button;
        if (name.startsWith("Shortcut semicolon quote,")) quote = button;
    }
    ASSERT_TRUE(invoice && quote) << names.join(" | ").toStdString();
    EXPECT_EQ(invoice->text(QAccessible::Name).toStdString(),
              "Shortcut semicolon invoice, Invoice reminder, Hello there, Thanks for your order. It ships today from Your "
              "city., 2 blanks");
    EXPECT_TRUE(names.contains("Delete ;invoice")) << names.join(" | ").toStdString();

    QQuickItem* grid = rig.find("own-grid");
    ASSERT_NE(grid, nullptr);
    grid->forceActiveFocus();
    kittest::settle(10);
    EXPECT_TRUE(invoice->state().focused);
    EXPECT_FALSE(quote->state().focused);
    QTest::keyClick(rig.quick, Qt::Key_Right);
    kittest::settle(10);
    EXPECT_FALSE(invoice->state().focused);
    EXPECT_TRUE(quote->state().focused);
}

// The chip of a blank sits against the punctuation written after it, as the text has them.
TEST(TemplatesTabView, APreviewChipTouchesThePunctuationAfterIt) {
    Tab rig({makeTemplate("hi", "Hello ${1:there}, and ${2:you}.", "00000000-0000-4000-8000-000000000001")});
    kittest::settle(20);
    QQuickItem* preview = rig.find("card hi")->findChild<QQuickItem*>("card-preview");
    ASSERT_NE(preview, nullptr);
    std::vector<QQuickItem*> chips, marks;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->inherits("QQuickText") && (item->property("text") == "," || item->property("text") == "."))
            marks.push_back(item);
        else if (item->property("style").isValid() && item->property("aside").isValid())
            chips.push_back(item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(preview);
    ASSERT_EQ(chips.size(), 2u);
    ASSERT_EQ(marks.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const double chipEnd = chips[i]->mapToScene(QPointF(chips[i]->width(), 0)).x();
        const double markStart = marks[i]->mapToScene(QPointF(0, 0)).x();
        EXPECT_NEAR(markStart, chipEnd, 0.5) << i;
    }
}

// The Delete of a row's question takes its template and nothing else: the row that comes up
// under the pointer is not opened.
TEST(TemplatesTabView, DeleteInARowsQuestionTapsNothingBelow) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.tab().pick("category", "Sales");
    rig.tab().openID("00000000-0000-4000-8000-000000000001");
    kittest::settle(10);
    QQuickItem* trash = rig.find("trash invoice");
    ASSERT_NE(trash, nullptr);
    QMetaObject::invokeMethod(trash, "openQuestion");
    kittest::settle(10);
    QObject* question = trash->findChild<QObject*>("trash-question");
    ASSERT_NE(question, nullptr);
    auto* content = question->property("contentItem").value<QQuickItem*>();
    QQuickItem* confirm = content ? kittest::Scene::find(content, "trash-delete") : nullptr;
    ASSERT_NE(confirm, nullptr);
    // The button that removes the template says so in the danger colour.
    EXPECT_EQ(confirm->property("labelColor").value<QColor>(),
              Palette::colour(Palette::Name::danger).resolve(KitAppearance::shared().look()));
    QQuickItem* below = rig.find("list-row quote");
    ASSERT_NE(below, nullptr);
    const QPointF middle = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2));
    QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    kittest::settle(10);
    EXPECT_EQ(rig.store().mine().templates.size(), 3u) << "Delete takes the template";
    EXPECT_FALSE(rig.model->templatesRoute.templateID) << "the row below was opened";
}

// The Delete of a card's question, over the card below it, takes its template and opens nothing.
TEST(TemplatesTabView, DeleteInACardsQuestionTapsNoCardBelow) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    QQuickItem* trash = rig.find("trash hello");
    ASSERT_NE(trash, nullptr);
    QMetaObject::invokeMethod(trash, "openQuestion");
    kittest::settle(10);
    QObject* question = trash->findChild<QObject*>("trash-question");
    ASSERT_NE(question, nullptr);
    auto* content = question->property("contentItem").value<QQuickItem*>();
    QQuickItem* confirm = content ? kittest::Scene::find(content, "trash-delete") : nullptr;
    ASSERT_NE(confirm, nullptr);
    const QPointF middle = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2));
    QQuickItem* below = rig.find("card quote");
    ASSERT_NE(below, nullptr);
    ASSERT_TRUE(below->contains(below->mapFromScene(middle))) << "the question stands over the card below";
    QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    kittest::settle(10);
    EXPECT_EQ(rig.store().mine().templates.size(), 3u) << "Delete takes the template";
    EXPECT_FALSE(rig.model->templatesRoute.templateID) << "the card below was opened: " << rig.model->templatesRoute.templateID.value_or("");
    EXPECT_FALSE(rig.visible("template-editor"));
    ASSERT_TRUE(rig.click("card quote"));
    EXPECT_EQ(rig.model->templatesRoute.templateID, "00000000-0000-4000-8000-000000000002") << "a card opens again after";
}

// Every card is 178 high whatever its text, its foot inside it; the dashed card that ends the
// grid names the category shown.
TEST(TemplatesTabView, CardsKeepOneHeightAndTheNewCardNamesTheCategory) {
    std::string longText = "Dear ${1:name},";
    for (int i = 0; i < 60; ++i) longText += " word" + std::to_string(i);
    Tab rig({inCategory(makeTemplate("long", longText, "00000000-0000-4000-8000-000000000001"), "Sales"),
             inCategory(makeTemplate("short", "Thanks!", "00000000-0000-4000-8000-000000000002"), "Sales")},
            std::vector<std::string>{"Sales"});
    kittest::settle(20);
    for (const char* name : {"card long", "card short", "new template card"}) {
        QQuickItem* card = rig.find(name);
        ASSERT_NE(card, nullptr) << name;
        EXPECT_EQ(card->height(), 178) << name;
        if (QQuickItem* foot = card->findChild<QQuickItem*>("card-foot"))
            EXPECT_LE(foot->mapToItem(card, QPointF(0, foot->height())).y(), 178 - 12) << name;
    }
    EXPECT_EQ(rig.find("new-template-text")->property("text").toString(), "New template");
    rig.tab().pick("category", "Sales");
    kittest::settle(10);
    EXPECT_EQ(rig.find("new-template-text")->property("text").toString(), "New template in Sales");
}

// A card is one element to accessibility: a button named with the whole card read aloud, with no
// element of its face below it (its chip, label, preview and foot would be read twice); the
// trash beside it stays a button of its own.
TEST(TemplatesTabView, ACardIsOneAccessibleButtonWithNothingOfItsFaceBelow) {
    Tab rig({inCategory(makeTemplate("long", "Dear ${1:name}, thanks", "00000000-0000-4000-8000-000000000001"), "Sales")},
            std::vector<std::string>{"Sales"});
    kittest::settle(20);
    QQuickItem* card = rig.find("card long");
    ASSERT_NE(card, nullptr);
    QAccessibleInterface* button = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (button) return;
        if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(item))
            if (element->role() == QAccessible::Button && element->text(QAccessible::Name).startsWith("Shortcut semicolon long"))
                button = element;
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(card);
    ASSERT_NE(button, nullptr);
    QStringList below;
    std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* element) {
        for (int i = 0; i < element->childCount(); ++i)
            if (QAccessibleInterface* child = element->child(i)) {
                below << QString::number(child->role()) + " " + child->text(QAccessible::Name);
                collect(child);
            }
    };
    collect(button);
    EXPECT_TRUE(below.isEmpty()) << below.join(" | ").toStdString();
    EXPECT_EQ(button->text(QAccessible::Name).toStdString(),
              "Shortcut semicolon long, Dear name, thanks, Dear name, thanks, 1 blank");

    // Used twice: the count beside the chip, centred on the x-height of its 11.5-point face, and read.
    for (int i = 0; i < 2; ++i) rig.store().recordUse(rig.store().mine().templates.front(), dateNow());
    kittest::settle(10);
    EXPECT_NE(button->text(QAccessible::Name).toStdString().find(", used 2 times"), std::string::npos);
    QQuickItem* uses = card->findChild<QQuickItem*>("card-uses");
    ASSERT_NE(uses, nullptr);
    EXPECT_TRUE(uses->isVisible());
    auto* label = uses->property("label").value<QQuickItem*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), QString::fromUtf8("2\u00D7"));
    const QFont font = label->property("font").value<QFont>();
    EXPECT_EQ(font.pointSizeF(), KitText().systemFont(11.5).pointSizeF());
    QQuickItem* row = uses->parentItem();
    const double baseline = label->mapToItem(row, QPointF(0, label->baselineOffset())).y();
    EXPECT_NEAR(baseline - Optical::xHalf(font) - Optical::line(), row->height() / 2, 0.5);
}

// A long grid makes the faces of the cards near the shown part of the page only; scrolling down
// makes the others as they come near, and a made face stays.
TEST(TemplatesTabView, ALongGridMakesCardFacesAsTheyComeNear) {
    kittest::Messages messages;
    std::vector<Template> many;
    for (int i = 0; i < 90; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i + 1);
        many.push_back(makeTemplate("t" + std::to_string(100 + i), "Text " + std::to_string(i), id));
    }
    Tab rig(many);
    kittest::settle(20);
    auto made = [&](const char* name) {
        QQuickItem* card = rig.find(name);
        EXPECT_NE(card, nullptr) << name;
        QQuickItem* loader = card ? card->findChild<QQuickItem*>("card-face-loader") : nullptr;
        return loader && loader->property("item").value<QQuickItem*>() != nullptr;
    };
    EXPECT_TRUE(made("card t100"));
    EXPECT_FALSE(made("card t189")) << "the last card lies far below";
    EXPECT_EQ(rig.find("trash t189"), nullptr) << "its trash comes with its face";
    QQuickItem* grid = rig.find("own-grid");
    ASSERT_NE(grid, nullptr);
    auto* scroller = grid->property("scroller").value<QQuickItem*>();
    ASSERT_NE(scroller, nullptr);
    scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
    kittest::settle(20);
    EXPECT_TRUE(made("card t189"));
    EXPECT_NE(rig.find("trash t189"), nullptr);
    scroller->setProperty("contentY", 0);
    kittest::settle(20);
    EXPECT_TRUE(made("card t189")) << "a made face stays";
    EXPECT_EQ(rig.find("card t189")->height(), 178);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The sidebar's search field is the store's search both ways; its grey guess finishes the word
// being typed from the templates' words and Tab takes it; Escape hides a guess, then clears the
// search, and with no search goes on up.
TEST(TemplatesTabView, TheSearchFieldGuessesTheWordAndEscapeStepsBack) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    QQuickItem* field = rig.find("templates-search");
    ASSERT_NE(field, nullptr);
    auto* editor = field->property("editor").value<QQuickItem*>();
    auto* ghost = field->property("textView").value<QQuickItem*>();
    ASSERT_TRUE(editor && ghost);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name), "Search templates");
    editor->forceActiveFocus();
    kittest::settle(5);
    ASSERT_TRUE(editor->hasActiveFocus());
    auto key = [&](int qtKey, const QString& characters = {}) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, characters);
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, characters);
        QCoreApplication::sendEvent(editor, &release);
        kittest::settle(3);
        return press.isAccepted();
    };
    auto type = [&](const QString& text) {
        for (QChar c : text) key(c == ' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
    };
    type("ord");
    EXPECT_EQ(rig.store().query(), "ord");
    EXPECT_TRUE(rig.tab().searching());
    EXPECT_EQ(ghost->property("guess").toString(), "er");
    key(Qt::Key_Tab);
    EXPECT_EQ(rig.store().query(), "order") << "Tab takes the guess";
    type(" th");
    EXPECT_EQ(ghost->property("guess").toString(), "anks");
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(ghost->property("hasGuess").toBool()) << "the first Escape hides the guess";
    EXPECT_EQ(rig.store().query(), "order th");
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_EQ(rig.store().query(), "") << "the second clears the search";
    EXPECT_EQ(editor->property("text").toString(), "");
    EXPECT_FALSE(key(Qt::Key_Escape)) << "with no search Escape goes on up";
    // A search set elsewhere shows in the field.
    rig.store().setQuery("hello");
    kittest::settle(5);
    EXPECT_EQ(editor->property("text").toString(), "hello");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The results page is titled by the trimmed search in quotation marks and counts what it found;
// with nothing found it says so under the title.
TEST(TemplatesTabView, SearchResultsAreTitledByTheSearchAndCountWhatTheyFound) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.learn(learnedPack());
    struct Case {
        const char* query;
        const char* title;
        const char* count;
        const char* note;
    } cases[] = {
        {"  hello\t", "\u201Chello\u201D", "5 found", ""},  // every text says hello: four own, one learned
        {"invoice", "\u201Cinvoice\u201D", "1 found", ""},
        // The test's library cannot be reached, and the note says it was not searched.
        {"zzzq", "\u201Czzzq\u201D", "nothing found",
         "No template of yours has those words. The library couldn\u2019t be reached, so it wasn\u2019t searched."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        rig.tab().setQueryText(c.query);
        kittest::settle(10);
        // The library's reading for the search ends.
        for (int i = 0; i < 1000 && rig.tab().libraryLooking(); ++i) {
            rig.fakes.queue->runNext();
            kittest::settle(1);
        }
        ASSERT_FALSE(rig.tab().libraryLooking());
        ASSERT_TRUE(rig.visible("search-results"));
        EXPECT_EQ(rig.find("page-title")->property("text").toString().toStdString(), c.title);
        EXPECT_EQ(rig.find("page-count")->property("text").toString().toStdString(), c.count);
        EXPECT_EQ(rig.find("nothing-found")->property("text").toString().toStdString(), c.note);
    }
    // Own hits under "Yours" in the keyboard's grid, then a section per pack under its name.
    rig.tab().setQueryText("hello");
    kittest::settle(10);
    EXPECT_TRUE(rig.visible("found-yours"));
    QQuickItem* grid = rig.find("own-grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->property("label").toString(), "Yours, 4 templates");
    EXPECT_EQ(grid->property("ids").toStringList().size(), 4);
    QQuickItem* section = rig.find("found-pack com.example.support");
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->isVisible());
    QQuickItem* greet = kittest::Scene::find(section, "card greet");
    ASSERT_NE(greet, nullptr) << "the learned template stands in its pack's section";
    EXPECT_EQ(greet->mapToItem(section, QPointF(0, 0)).x(), 0) << "a lone card stands in the first column";
    EXPECT_EQ(kittest::Scene::find(grid, "card greet"), nullptr);
    ASSERT_TRUE(rig.click("card greet"));
    EXPECT_EQ(rig.model->templatesRoute.templateID, learnedID) << "a pack's card opens its reading page";
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The library's side of the results, from the library stand-in: while it cannot be reached the
// note offers "Try Again", which reads the shelf and its packs; while they are read the footer
// says so; 24 library cards at most, the rest counted; a pack that cannot be read is named in the
// footer, whose "Try Again" reads the packs again.
TEST(TemplatesTabView, SearchResultsFollowTheLibraryFromUnreachableToUnreadPacks) {
    using Shelf = ExtensionRegistry::Shelf;
    using Source = ExtensionRegistry::Source;
    kittest::Messages messages;
    test::TemporaryFolder keys;
    test::FeedKey libraryKey = test::FeedKey::make(keys.path(), "library");
    test::LibraryStandIn server;
    auto previousHttp = Platform::http();
    const std::string previousBase = ExtensionRegistry::base();
    Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
    ExtensionRegistry::setBase(server.base());
    {
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"},
                [&](AppModelOptions& options) { options.seams.shelfKeys = {{Source::library, libraryKey.publicKey}}; });
        LibraryCatalog& catalog = rig.model->extensions().catalog();
        catalog.setSession(server.session());
        auto text = [&](const char* name) {
            QQuickItem* item = rig.find(name);
            return item ? item->property("text").toString().toStdString() : std::string("(missing)");
        };
        auto readLibrary = [&] {
            for (int i = 0; i < 20000 && (catalog.loading() || catalog.previewingAll()); ++i) {
                rig.fakes.queue->runNext();
                kittest::settle(1);
            }
            ASSERT_FALSE(catalog.loading() || catalog.previewingAll());
            kittest::settle(5);
        };

        rig.tab().setQueryText("late");
        kittest::settle(10);
        readLibrary();
        EXPECT_EQ(text("page-count"), "nothing found");
        EXPECT_EQ(text("nothing-found"),
                  "No template of yours has those words. The library couldn\u2019t be reached, so it wasn\u2019t searched.");
        ASSERT_TRUE(rig.visible("search-library-again"));
        EXPECT_FALSE(rig.visible("library-footer"));

        // The library answers now: 30 templates of one pack and one of another say "late"; a
        // third pack's bytes are no pack.
        auto pack = [](const std::string& id, nlohmann::json templates) {
            return nlohmann::json{{"schemaVersion", 2}, {"id", id},          {"name", id},          {"version", "1.0.0"},
                                  {"author", "A"},      {"description", "d"}, {"templates", templates}}
                .dump();
        };
        nlohmann::json many = nlohmann::json::array();
        for (int i = 0; i < 30; ++i) {
            char id[40];
            std::snprintf(id, sizeof id, "00000000-0000-4000-8000-0000000001%02d", i);
            many.push_back({{"id", id}, {"trigger", "late" + std::to_string(i)}, {"title", "Late payment"}, {"text", "Overdue."}});
        }
        const std::string sales = pack("sales.replies", many);
        const std::string notes =
            pack("team.notes", {{{"id", "00000000-0000-4000-8000-000000000200"}, {"trigger", "sorry"}, {"title", "Late"}, {"text", "Sorry."}}});
        const std::string prefix = ExtensionRegistry::packagePrefix(Shelf::templates, Source::library);
        server.serve("/" + prefix + "sales.replies.json", {.body = sales});
        server.serve("/" + prefix + "team.notes.json", {.body = notes});
        server.serve("/" + prefix + "broken.pack.json", {.body = "{}"});
        const nlohmann::json document = test::indexDocument(
            "library", "templates", "2026-10-26",
            {test::listed("sales.replies", prefix + "sales.replies.json", ExtensionRegistry::sha256(sales), "1.0.0"),
             test::listed("team.notes", prefix + "team.notes.json", ExtensionRegistry::sha256(notes), "1.0.0"),
             test::listed("broken.pack", prefix + "broken.pack.json", ExtensionRegistry::sha256("{}"), "1.0.0")});
        server.serve("/" + ExtensionRegistry::indexPath(Shelf::templates, Source::library),
                     {.body = test::envelopeSignedByOpenSSL(libraryKey, keys.path(), document.dump())});

        ASSERT_TRUE(rig.click("search-library-again"));
        // Under way: nothing found yet, and the footer says the library is being looked through.
        EXPECT_EQ(text("page-count"), "looking\u2026");
        EXPECT_FALSE(rig.visible("nothing-found-row"));
        EXPECT_TRUE(rig.visible("library-footer"));
        EXPECT_EQ(text("library-footer-text"), "Looking through the library\u2026");
        EXPECT_FALSE(rig.visible("read-packs-again"));

        readLibrary();
        EXPECT_EQ(text("page-count"), "31 found");
        EXPECT_FALSE(rig.visible("nothing-found-row"));
        EXPECT_TRUE(rig.visible("library-found-eyebrow"));
        EXPECT_EQ(text("library-found-eyebrow"), "In the library");
        QQuickItem* grid = rig.find("library-found-grid");
        ASSERT_NE(grid, nullptr);
        int cards = 0;
        for (QQuickItem* child : grid->childItems())
            if (child->objectName().startsWith("library-template-")) ++cards;
        EXPECT_EQ(cards, 24);
        EXPECT_TRUE(rig.visible("library-more"));
        EXPECT_EQ(text("library-more"), "and 7 more: type more of the name to find them.");
        EXPECT_EQ(text("library-footer-text"), "1 of the library\u2019s 3 packs couldn\u2019t be read, so it wasn\u2019t searched.");
        ASSERT_TRUE(rig.visible("read-packs-again"));

        // Read again: only the pack that failed is asked for; the footer follows the read.
        // The footer lies below the cards, out of the window: pressed as a screen reader would.
        server.clearRequests();
        QQuickItem* again = rig.find("read-packs-again");
        ASSERT_NE(again, nullptr);
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(again);
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(link->actionInterface());
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        kittest::settle(10);
        EXPECT_EQ(text("library-footer-text"), "Looking through the library\u2026");
        EXPECT_EQ(text("page-count"), "31 found") << "the hits found stay while the packs are read again";
        readLibrary();
        EXPECT_EQ(server.requestCount("/" + prefix + "broken.pack.json"), 1u);
        EXPECT_EQ(text("library-footer-text"), "1 of the library\u2019s 3 packs couldn\u2019t be read, so it wasn\u2019t searched.");

        // Narrowed to fewer than 25 hits, every hit has its card and nothing is counted.
        rig.tab().setQueryText("sorry");
        kittest::settle(10);
        readLibrary();
        EXPECT_EQ(text("page-count"), "1 found");
        EXPECT_FALSE(rig.visible("library-more"));
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
        catalog.stop();
    }
    Platform::setHttp(previousHttp);
    ExtensionRegistry::setBase(previousBase);
}

// Every cards page has one header: 68 high, the eyebrow, the 32-point serif title and its count
// resting on its bottom inset, the count on the title's baseline and never cut, however long the
// title; the cards start 8 below it (with their own inset of 4).
TEST(TemplatesTabView, CardsPageHeaderKeepsItsMeasuresWhateverTheTitle) {
    kittest::Messages messages;
    const std::string longName(90, 'W');
    Tab rig({ownTemplate("invoice", "00000000-0000-4000-8000-000000000001", "Sales", "Invoice reminder")},
            std::vector<std::string>{"Sales", longName});
    struct Case {
        TemplateScope scope;
        const char* query;
        bool cut;
    } cases[] = {{tabtest::all(), "", false}, {category(longName), "", true}, {tabtest::all(), "invoice", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope.name + "|" + c.query);
        rig.go(c.scope);
        rig.tab().setQueryText(c.query);
        kittest::settle(20);
        QQuickItem* header = rig.find("page-header");
        QQuickItem* title = rig.find("page-title");
        QQuickItem* count = rig.find("page-count");
        ASSERT_TRUE(header && title && count);
        ASSERT_TRUE(header->isVisible());
        EXPECT_EQ(header->height(), 68);
        const QFont font = title->property("font").value<QFont>();
        EXPECT_EQ(font.pointSizeF(), BrandFonts::font(32, QFont::Normal, false).pointSizeF());
        EXPECT_EQ(font.family(), BrandFonts::font(32, QFont::Normal, false).family());
        EXPECT_NEAR(font.letterSpacing(), -0.64, 0.02);  // kept in 64ths of a pixel
        EXPECT_EQ(title->height(), 35.2);
        const QPointF titleBottom = title->mapToItem(header, QPointF(0, title->height()));
        EXPECT_NEAR(titleBottom.y(), 68 - 10, 0.01);
        EXPECT_EQ(titleBottom.x(), 10);
        const double titleBaseline = title->mapToItem(header, QPointF(0, title->baselineOffset())).y();
        const double countBaseline = count->mapToItem(header, QPointF(0, count->baselineOffset())).y();
        EXPECT_NEAR(countBaseline, titleBaseline, 0.5) << "the count stands on the title's baseline";
        EXPECT_EQ(count->width(), count->implicitWidth()) << "the count is never cut";
        const double countEnd = count->mapToItem(header, QPointF(count->width(), 0)).x();
        EXPECT_LE(countEnd, header->width() - 26);
        const bool cut = title->width() < title->implicitWidth();
        EXPECT_EQ(cut, c.cut) << "only a title too long for the header gives way";
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The count's digits stand in cells of one width, so that 11 and 88 are as wide; a changed digit
// rolls in, the old one leaving, and the count settles on the new text.
TEST(TemplatesTabView, CountDigitsKeepOneWidthAndRollWhenTheyChange) {
    kittest::Messages messages;
    kittest::useLook(0, false);
    kittest::Scene scene(QUrl("qrc:/ambermoxel/Kit/qml/CountText.qml"), {200, 30});
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    QQuickItem* count = scene.item();
    auto widthOf = [&](const char* text) {
        count->setProperty("text", text);
        kittest::settle(2);
        return count->implicitWidth();
    };
    EXPECT_EQ(widthOf("11 found"), widthOf("88 found"));
    EXPECT_EQ(widthOf("1 found"), widthOf("0 found"));
    EXPECT_LT(widthOf("1 found"), widthOf("10 found"));

    count->setProperty("text", "9 found");
    kittest::settle(2);
    count->setProperty("text", "8 found");
    kittest::settle(1);
    std::function<QString(QQuickItem*)> leavingIn = [&](QQuickItem* item) {
        if (item->objectName() == "count-leaving" && item->isVisible()) return item->property("text").toString();
        for (QQuickItem* child : item->childItems())
            if (QString found = leavingIn(child); !found.isEmpty()) return found;
        return QString();
    };
    auto leaving = [&] { return leavingIn(count); };
    EXPECT_EQ(leaving(), "9") << "the old digit leaves while the new one rolls in";
    for (int i = 0; i < 2000 && !leaving().isEmpty(); ++i) QTest::qWait(5);
    EXPECT_EQ(leaving(), "");
    EXPECT_EQ(count->property("text").toString(), "8 found");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A sidebar row shows the "What’s new" tag in place of its count while its pack has news; a
// company heading stands beside the company's mark.
TEST(TemplatesSidebarLabels, NewsTakesTheCountsPlaceAndTheCompanyHeadingHasItsMark) {
    kittest::Messages messages;
    struct Case {
        bool news;
        QVariant count;
        bool tagShown;
        const char* countText;
    } cases[] = {{false, 3, false, "3"}, {true, 3, true, ""}, {false, QVariant(), false, ""}};
    for (const Case& c : cases) {
        kittest::Scene scene(QUrl("qrc:/ambermoxel/TemplatesWindow/qml/SidebarRowLabel.qml"), {240, 30});
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        scene.item()->setProperty("title", "Support");
        scene.item()->setProperty("count", c.count);
        scene.item()->setProperty("news", c.news);
        kittest::settle(2);
        QQuickItem* tag = kittest::Scene::find(scene.item(), "row-news");
        QQuickItem* count = kittest::Scene::find(scene.item(), "row-count");
        ASSERT_TRUE(tag && count);
        EXPECT_EQ(tag->isVisible(), c.tagShown) << c.news;
        EXPECT_EQ(count->isVisible() ? count->property("text").toString().toStdString() : std::string(), c.countText) << c.news;
    }
    // A row's count keeps its digits' width: 11 stands as wide as 88.
    kittest::Scene counted(QUrl("qrc:/ambermoxel/TemplatesWindow/qml/SidebarRowLabel.qml"), {240, 30});
    ASSERT_TRUE(counted.item()) << counted.errors.toStdString();
    QQuickItem* rowCount = kittest::Scene::find(counted.item(), "row-count");
    ASSERT_NE(rowCount, nullptr);
    counted.item()->setProperty("count", 11);
    kittest::settle(2);
    const double narrow = rowCount->implicitWidth();
    counted.item()->setProperty("count", 88);
    kittest::settle(2);
    EXPECT_GT(narrow, 0);
    EXPECT_EQ(rowCount->implicitWidth(), narrow);
    kittest::Scene heading(QUrl("qrc:/ambermoxel/TemplatesWindow/qml/SidebarHeading.qml"), {240, 40});
    ASSERT_TRUE(heading.item()) << heading.errors.toStdString();
    heading.item()->setProperty("title", "Fernhill");
    heading.item()->setProperty("mark", "company");
    kittest::settle(2);
    bool marked = false;
    for (QQuickItem* child : heading.item()->findChildren<QQuickItem*>())
        if (child->property("size").toReal() == 14 && child->property("name").toString() == "Fernhill" && child->isVisible())
            marked = true;
    EXPECT_TRUE(marked) << "the company's mark stands before its name";
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A reading page sets the text as paragraphs: an empty line is a clear line 25 high, paragraphs
// 5 apart; a blank written against a comma is one word with it; runs of spaces leave one gap.
TEST(TemplatesTabView, TheReadingPageSetsTheTextAsParagraphsWithPageChips) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    Template t = makeTemplate("greet", "Dear   ${1:name},\n\nthanks", learnedID);
    rig.learn(makePack("com.example.support", "Support", {t}));
    rig.tab().openID(learnedID);
    kittest::settle(10);
    ASSERT_EQ(rig.store().packs().size(), 1u);
    ASSERT_TRUE(rig.tab().pageOpen());
    ASSERT_NE(rig.find("template-page"), nullptr) << kittest::warnings(messages).join("\n").toStdString();
    QQuickItem* text = rig.find("page-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("spoken").toString().toStdString(), TemplateReading::oneLine(t.text));
    std::vector<QQuickItem*> paragraphs;
    for (QQuickItem* child : text->childItems())
        if (child->objectName() == "paragraph") paragraphs.push_back(child);
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[1]->height(), 25) << "an empty line is a clear line";
    EXPECT_EQ(paragraphs[0]->height(), 25);
    EXPECT_EQ(paragraphs[1]->y() - (paragraphs[0]->y() + paragraphs[0]->height()), 5);
    EXPECT_EQ(paragraphs[2]->y() - (paragraphs[1]->y() + paragraphs[1]->height()), 5);
    std::vector<QQuickItem*> words;
    for (QQuickItem* child : paragraphs[0]->childItems())
        if (child->objectName() == "paragraph-word") words.push_back(child);
    ASSERT_EQ(words.size(), 2u) << "“Dear” and the blank with its comma";
    EXPECT_EQ(words[0]->y(), words[1]->y()) << "on one line";
    QQuickItem* chip = kittest::Scene::find(words[1], "paragraph-chip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->property("style").toInt(), 2);
    EXPECT_EQ(chip->property("text").toString(), "name");
    const QFont serif = BrandFonts::font(20, QFont::Normal, false);
    const double space = QFontMetricsF(serif).horizontalAdvance(QLatin1Char(' '));
    const double gap = words[1]->x() - words[0]->x() - (words[0]->width() - text->property("spaceWidth").toReal());
    EXPECT_NEAR(gap, space, 1.0) << "three spaces leave one gap";
    // A line exactly as wide as its words keeps them; a point narrower sends the last one down.
    const double fits = words[1]->x() + words[1]->width() - text->property("spaceWidth").toReal();
    text->setWidth(fits - 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return words[1]->y() > words[0]->y(); }, 2000)) << "the blank wraps, with its comma";
    EXPECT_EQ(words[1]->x(), 0);
    text->setWidth(fits);
    EXPECT_TRUE(QTest::qWaitFor([&] { return words[1]->y() == words[0]->y(); }, 2000)) << "the words just fit";
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The reading page's measures: the 36-point serif title, the when-to-use line 6 under it only
// when there is one, the rule 18 under the last of them and the text 14 under the rule; in a page
// taller than its content the foot rests 24 above the bottom.
TEST(TemplatesTabView, TheReadingPageKeepsItsMeasures) {
    kittest::Messages messages;
    for (bool withWhen : {true, false}) {
        SCOPED_TRACE(withWhen);
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
        Template t = makeTemplate("greet", "Dear ${1:name},\nthanks", learnedID);
        t.title = "Warm hello";
        if (withWhen) t.when = "When a customer writes first";
        rig.learn(makePack("com.example.support", "Support", {t}));
        rig.tab().openID(learnedID);
        kittest::settle(10);
        QQuickItem* title = rig.find("page-label");
        QQuickItem* when = rig.find("page-when");
        QQuickItem* rule = rig.find("page-rule");
        QQuickItem* text = rig.find("page-text");
        QQuickItem* foot = rig.find("page-foot");
        ASSERT_TRUE(title && when && rule && text && foot);
        QQuickItem* page = rig.find("template-page");
        ASSERT_NE(page, nullptr);
        // Tops and bottoms on the page, whatever holds them.
        auto top = [&](QQuickItem* item) { return item->mapToItem(page, QPointF(0, 0)).y(); };
        auto bottom = [&](QQuickItem* item) { return item->mapToItem(page, QPointF(0, item->height())).y(); };
        const QFont font = title->property("font").value<QFont>();
        EXPECT_EQ(font.pointSizeF(), BrandFonts::font(36, QFont::Normal, false).pointSizeF());
        EXPECT_NEAR(font.letterSpacing(), -0.72, 0.02);
        EXPECT_EQ(title->property("maximumLineCount").toInt(), 2);
        EXPECT_EQ(when->isVisible(), withWhen);
        const double titleEnd = bottom(title);
        if (withWhen) EXPECT_EQ(top(when) - titleEnd, 6);
        const double above = withWhen ? bottom(when) : titleEnd;
        EXPECT_EQ(top(rule) - above, 18);
        EXPECT_EQ(rule->height(), 1);
        EXPECT_EQ(top(text) - bottom(rule), 14);
        QQuickItem* facts = rig.find("page-facts");
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(top(title) - bottom(facts), 8);
        ASSERT_NE(rig.find("page-top"), nullptr);
        EXPECT_EQ(top(facts) - bottom(rig.find("page-top")), 16) << "the facts stand 16 under the header row";
        const double footEnd = foot->mapToItem(page, QPointF(0, foot->height())).y();
        EXPECT_NEAR(page->height() - footEnd, 24, 0.5) << "the foot rests at the bottom";
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The page frame the reading page and the editor share: the room under the text is part of the
// text box only when the page is written (a click there puts the caret in the text), the foot
// rests 24 above the bottom of a tall page, and an empty when-to-use slot leaves no space.
TEST(TemplatesTabView, ThePageFrameMakesTheRoomUnderTheTextATextBoxOnlyWhenWritten) {
    kittest::Messages messages;
    for (bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        kittest::Scene scene(QByteArray(""
                                        "TemplatePageLayout { width: 500; height: 600; editable: ") +
                                 (editable ? "true" : "false") +
                                 " \n title: Text { objectName: \"title\"; text: \"Title\" }"
                                 " \n text: Column { TextEdit { objectName: \"edit\"; width: 300; text: \"Hello\" }"
                                 " \n   Rectangle { objectName: \"link\"; property int taps: 0; width: 100; height: 20"
                                 " \n     TapHandler { onTapped: parent.taps += 1 } } }"
                                 " \n foot: Item { objectName: \"foot\"; width: 10; height: 40 } }",
                             {500, 600});
        ASSERT_NE(scene.item(), nullptr) << scene.errors.toStdString();
        QQuickItem* page = scene.item();
        QQuickItem* edit = scene.find("edit");
        QQuickItem* foot = scene.find("foot");
        QQuickItem* title = scene.find("title");
        QQuickItem* rule = scene.find("page-rule");
        ASSERT_TRUE(edit && foot && title && rule);
        auto bottom = [&](QQuickItem* item) { return item->mapToItem(page, QPointF(0, item->height())).y(); };
        EXPECT_NEAR(page->height() - bottom(foot), 24, 0.5) << "the foot rests at the bottom";
        EXPECT_EQ(rule->mapToItem(page, QPointF(0, 0)).y() - bottom(title), 18) << "no when-to-use line, no space for it";
        // A click on what stands in the text slot is its own: the text keeps no focus.
        QQuickItem* link = scene.find("link");
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(scene.window.get(), Qt::LeftButton, Qt::NoModifier,
                          link->mapToScene(QPointF(50, 10)).toPoint());
        kittest::settle(10);
        EXPECT_EQ(link->property("taps").toInt(), 1);
        EXPECT_FALSE(edit->hasActiveFocus()) << "a click on a button of the slot is not a click in the room under it";
        // A click halfway between the text and the foot.
        const double textEnd = link->mapToScene(QPointF(0, link->height())).y();
        const QPointF under(60, (textEnd + foot->mapToScene(QPointF(0, 0)).y()) / 2);
        ASSERT_GT(foot->mapToScene(QPointF(0, 0)).y() - textEnd, 100)
            << "room under the text";
        EXPECT_FALSE(edit->hasActiveFocus());
        QTest::mouseClick(scene.window.get(), Qt::LeftButton, Qt::NoModifier, under.toPoint());
        kittest::settle(10);
        EXPECT_EQ(edit->hasActiveFocus(), editable);
        if (editable) {
            EXPECT_EQ(edit->property("cursorPosition").toInt(), 5) << "the caret at the end";
        }
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Each text of the facts row is centred on its x-height, not its box: the optical middle of the
// 12.5-point system face (medium for the pack's name) lies on the row's middle.
TEST(TemplatesTabView, TheFactsRowCentresItsTextsOnTheirXHeight) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.learn(learnedPack());
    rig.tab().openID(learnedID);
    kittest::settle(10);
    QQuickItem* facts = rig.find("page-facts");
    ASSERT_NE(facts, nullptr);
    const double middle = facts->height() / 2;
    QStringList texts;
    for (QQuickItem* child : facts->childItems()) {
        auto* label = child->property("label").value<QQuickItem*>();
        if (!label || label->property("text").toString().isEmpty()) continue;
        const QString text = label->property("text").toString();
        texts << text;
        const QFont font = label->property("font").value<QFont>();
        const QFont wanted = KitText().systemFont(12.5, text == "Support" ? QFont::Medium : QFont::Normal);
        EXPECT_EQ(font.pointSizeF(), wanted.pointSizeF()) << text.toStdString();
        EXPECT_EQ(font.weight(), wanted.weight()) << text.toStdString();
        const double baseline = label->mapToItem(facts, QPointF(0, label->baselineOffset())).y();
        EXPECT_NEAR(baseline - Optical::xHalf(font) - Optical::line(), middle, 0.5) << text.toStdString();
    }
    EXPECT_EQ(texts, (QStringList{"Shortcut", QString::fromUtf8("\u00B7"), "From", "Support"}));
}

// The blanks at the foot of a reading page are the copper chips of the blanks list, 24 high,
// a choice's with the list symbol.
TEST(TemplatesTabView, TheReadingPagesBlanksAreListChips) {
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.learn(learnedPack());
    rig.tab().openID(learnedID);
    kittest::settle(10);
    QQuickItem* page = rig.find("template-page");
    ASSERT_NE(page, nullptr);
    std::vector<std::pair<QString, QString>> chips;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == "blank-chip") {
            EXPECT_EQ(item->height(), 24);
            EXPECT_EQ(item->property("style").toInt(), 1);
            chips.emplace_back(item->property("text").toString(), item->property("symbol").toString());
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(page);
    EXPECT_EQ(chips, (std::vector<std::pair<QString, QString>>{{"there", ""}, {"today", "list.bullet"}}));
    // Its header and facts: where it lives, read-only, and the pack it comes from.
    EXPECT_EQ(rig.find("page-eyebrow")->property("text").toString(), QString::fromUtf8("Library \u00B7 Support"));
    EXPECT_TRUE(rig.visible("page-read-only"));
    EXPECT_EQ(rig.find("page-from")->property("text").toString(), "Support");
}

// The place's menu beside "New template": "More" with importing and the phone export, and in a
// category its own actions too; Delete Category… asks first.
TEST(TemplatesTabView, ThePlaceMenuOffersTheCategorysActionsAndImports) {
    kittest::Messages messages;
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    QQuickItem* button = rig.find("place-menu");
    ASSERT_NE(button, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "More");
    const QString ellipsis = QString::fromUtf8("\u2026");
    auto opened = [&] {
        EXPECT_TRUE(rig.click("place-menu"));
        QObject* menu = button->property("menu").value<QObject*>();
        EXPECT_TRUE(menu && menu->property("opened").toBool());
        return menu;
    };
    QObject* menu = opened();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), (QStringList{"Import from Another App" + ellipsis, "Export for iPhone and iPad" + ellipsis}));
    QMetaObject::invokeMethod(menu, "close");
    kittest::settle(10);

    rig.tab().pick("category", "Sales");
    kittest::settle(10);
    button = rig.find("place-menu");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "More for Sales");
    menu = opened();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), (QStringList{"Rename" + ellipsis, "Move Up", "Move Down", "", "Export Category" + ellipsis, "",
                                            "Delete Category" + ellipsis, "", "Import from Another App" + ellipsis,
                                            "Export for iPhone and iPad" + ellipsis}));
    QQuickItem* remove = nullptr;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item && item->property("text").toString() == "Move Up") EXPECT_FALSE(item->isEnabled()) << "Sales is first";
        if (item && item->property("text").toString() == "Delete Category" + ellipsis) remove = item;
    }
    ASSERT_NE(remove, nullptr);
    QMetaObject::invokeMethod(remove, "triggered");
    QMetaObject::invokeMethod(menu, "close");
    kittest::settle(10);
    EXPECT_TRUE(rig.visible("category-deletion"));
    EXPECT_EQ(rig.store().categories().names.size(), 2u) << "nothing goes before it is confirmed";
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The items that remove something stand in the danger colour in every menu that has one: a
// category's and a learned pack's sidebar menu, the page's place menu and a card's menu; the
// other items keep the ink of the menu.
TEST(TemplatesTabView, MenuItemsThatRemoveStandInTheDangerColour) {
    kittest::Messages messages;
    kittest::useLook(0);
    Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
    rig.learn(learnedPack());
    rig.tab().pick("category", "Sales");
    kittest::settle(10);
    const QColor danger(0xC0, 0x39, 0x2B);
    auto colourOf = [](QObject* item) {
        auto* text = item ? item->property("contentItem").value<QQuickItem*>() : nullptr;
        return text ? text->property("color").value<QColor>() : QColor();
    };
    auto itemOf = [](QObject* menu, const QString& text) -> QObject* {
        for (int i = 0; menu && i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->property("text").toString() == text) return item;
        }
        return nullptr;
    };
    QObject* salesMenu = rig.find("place category Sales")->findChild<QObject*>("place-menu");
    QObject* packMenu = rig.find("place pack com.example.support")->findChild<QObject*>("place-menu");
    QObject* pageMenu = rig.find("place-menu") ? rig.find("place-menu")->property("menu").value<QObject*>() : nullptr;
    QObject* cardMenu = rig.find("own-cards")->findChild<QObject*>("card-menu");
    const QString ellipsis = QString::fromUtf8("\u2026");
    struct Case {
        const char* menu;
        QObject* in;
        QString removes, other;
    } cases[] = {
        {"sidebar category", salesMenu, "Delete" + ellipsis, "Rename" + ellipsis},
        {"sidebar pack", packMenu, "Unlearn Support", ""},
        {"page", pageMenu, "Delete Category" + ellipsis, "Export Category" + ellipsis},
        {"card", cardMenu, "Delete" + ellipsis, "Duplicate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        ASSERT_NE(c.in, nullptr);
        QObject* removes = itemOf(c.in, c.removes);
        ASSERT_NE(removes, nullptr);
        EXPECT_EQ(colourOf(removes), danger);
        if (!c.other.isEmpty()) {
            QObject* other = itemOf(c.in, c.other);
            ASSERT_NE(other, nullptr);
            EXPECT_NE(colourOf(other), danger);
        }
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The sidebar's motions: a category named later fades in while it moves down from 6 above its
// place, and the chosen tint follows a pick with its spring. Under tests, unless a test asks for
// them, and under Reduce Motion they are done at once, so rows never move under a click; the
// slide-in of the whole sidebar is settled as the tab opens.
TEST(TemplatesTabView, TheSidebarsMotionsPlayOnlyWhenAskedAndSettleAtOnceOtherwise) {
    kittest::Messages messages;
    struct Case {
        const char* name;
        bool plays, reduceMotion, moves;
    } cases[] = {
        {"under tests", false, false, false},
        {"asked for", true, false, true},
        {"reduce motion", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::useLook(0, c.reduceMotion);
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
        QQuickItem* sidebar = rig.find("templates-sidebar");
        ASSERT_NE(sidebar, nullptr);
        QQuickItem* entering = rig.find("entering");
        ASSERT_NE(entering, nullptr);
        EXPECT_EQ(entering->mapToItem(sidebar, QPointF(0, 0)).x(), 0) << "the sidebar stands in its place";
        sidebar->setProperty("playsInTests", c.plays);

        QQuickItem* sales = rig.find("place category Sales");
        QQuickItem* salesRow = sales->parentItem();  // the row's entry in the list
        QQuickItem* tint = sales->findChild<QQuickItem*>("row-tint");
        ASSERT_NE(tint, nullptr);
        EXPECT_EQ(tint->opacity(), 0);
        rig.tab().pick("category", "Sales");
        kittest::settle(2);
        EXPECT_EQ(rig.find("place category Sales")->parentItem(), salesRow) << "a pick keeps the rows";
        if (!c.moves) EXPECT_EQ(tint->opacity(), 1) << "chosen at once";
        EXPECT_TRUE(QTest::qWaitFor([&] { return tint->opacity() == 1; }, 5000));

        rig.tab().startNewCategory();
        kittest::settle(2);
        ASSERT_TRUE(rig.tab().keepNaming("Clients"));
        kittest::settle(2);
        QQuickItem* clients = rig.find("place category Clients");
        ASSERT_NE(clients, nullptr);
        QQuickItem* row = clients->parentItem();
        QObject* arrival = nullptr;
        for (QObject* child : row->children())
            if (QString(child->metaObject()->className()).contains("ParallelAnimation")) arrival = child;
        ASSERT_NE(arrival, nullptr);
        EXPECT_EQ(arrival->property("running").toBool(), c.moves);
        if (!c.moves) EXPECT_EQ(row->opacity(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !arrival->property("running").toBool(); }, 5000));
        EXPECT_EQ(row->opacity(), 1);
        EXPECT_EQ(row->mapToItem(row->parentItem(), QPointF(0, 0)).y(), row->y()) << "no offset is left behind";
        EXPECT_EQ(rig.find("place category Sales")->parentItem(), salesRow) << "a new category keeps the other rows";
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

using moxel::test::SteppedTime;

// A picked place lights with the spring of a pick (response 0.28 s, damped at 0.85): a slow
// start, then no overshoot to see; at once under Reduce Motion. An ease-out of the same length
// would stand at 0.29 after 30 ms and 0.45 after 50 ms.
TEST(TemplatesTabView, APickedPlaceLightsWithTheSpringOfAPick) {
    kittest::Messages messages;
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        kittest::useLook(0, reduceMotion);
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies"});
        QQuickItem* sidebar = rig.find("templates-sidebar");
        ASSERT_NE(sidebar, nullptr);
        sidebar->setProperty("playsInTests", true);
        QQuickItem* tint = rig.find("place category Sales")->findChild<QQuickItem*>("row-tint");
        ASSERT_NE(tint, nullptr);
        SteppedTime time;
        rig.tab().pick("category", "Sales");
        if (reduceMotion) {
            kittest::settle(2);
            EXPECT_EQ(tint->opacity(), 1);
            continue;
        }
        // The spring's value after t seconds: 1 − e^(−ζω₀t)(cos ω_d t + ζω₀/ω_d sin ω_d t).
        const struct {
            int ms;
            double value;
        } along[] = {{30, 0.155}, {20, 0.334}, {50, 0.722}, {100, 0.991}};
        for (const auto& at : along) {
            time.step(at.ms);
            EXPECT_NEAR(tint->opacity(), at.value, 0.04) << "after " << time.elapsed() << " ms";
        }
        time.step(400);
        EXPECT_EQ(tint->opacity(), 1);
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A row that leaves the sidebar stays drawn where it stood and fades out there, while the rows
// below move up to their new places; a category moved down does the same below the next one.
// Under Reduce Motion, and under tests unless asked, the row is gone and the rows stand in their
// places at once.
TEST(TemplatesTabView, ARowThatLeavesFadesOutWhileTheRowsBelowMoveUp) {
    kittest::Messages messages;
    struct Case {
        const char* name;
        bool plays, reduceMotion, moves;
    } cases[] = {
        {"asked for", true, false, true},
        {"reduce motion", true, true, false},
        {"under tests", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::useLook(0, c.reduceMotion);
        Tab rig(someTemplates(), std::vector<std::string>{"Sales", "Replies", "Clients"});
        QQuickItem* sidebar = rig.find("templates-sidebar");
        ASSERT_NE(sidebar, nullptr);
        sidebar->setProperty("playsInTests", c.plays);
        const double half = sidebar->property("moveTime").toDouble() / 2;
        ASSERT_GT(half, 0);
        SteppedTime time;
        // The column lays its rows out before the next frame: a grab makes that frame now.
        auto laidOut = [&] {
            kittest::settle(2);
            rig.quick->grabWindow();
        };
        auto rowOf = [&](const char* name) {
            QQuickItem* place = rig.find(name);
            return place ? place->parentItem() : nullptr;
        };
        QQuickItem* replies = rowOf("place category Replies");
        QQuickItem* clients = rowOf("place category Clients");
        ASSERT_TRUE(replies && clients);
        const double repliesFrom = replies->y(), clientsFrom = clients->y();
        const double salesAt = rowOf("place category Sales")->y();

        rig.tab().askDeletion("Sales");
        rig.tab().confirmDeletion();
        laidOut();
        EXPECT_EQ(rig.find("place category Sales"), nullptr) << "the row left the list";
        EXPECT_EQ(rowOf("place category Replies"), replies) << "the rows below keep their views";
        QQuickItem* ghost = rig.find("leaving place category Sales");
        EXPECT_EQ(ghost != nullptr, c.moves);
        if (c.moves) {
            ASSERT_NE(ghost, nullptr);
            EXPECT_EQ(ghost->parentItem()->y(), salesAt) << "it fades where it stood";
            EXPECT_FALSE(ghost->parentItem()->isEnabled()) << "a leaving row takes no clicks";
            time.step(int(half));
            EXPECT_GT(ghost->parentItem()->opacity(), 0);
            EXPECT_LT(ghost->parentItem()->opacity(), 1);
            EXPECT_LT(replies->y(), repliesFrom) << "Replies is on its way up";
            EXPECT_GT(replies->y(), salesAt);
            time.step(int(half * 4));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            kittest::settle(2);
            EXPECT_EQ(rig.find("leaving place category Sales"), nullptr) << "gone once faded";
        }
        EXPECT_EQ(replies->y(), salesAt) << "Replies stands where Sales stood";
        EXPECT_LT(clients->y(), clientsFrom);

        // A category moved down leaves and comes in below the next one, which moves up.
        const double repliesAt = replies->y(), clientsAt = clients->y();
        rig.tab().moveCategory("Replies", 1);
        laidOut();
        EXPECT_EQ(rowOf("place category Clients"), clients) << "the row that stays keeps its view";
        EXPECT_EQ(rig.find("leaving place category Replies") != nullptr, c.moves);
        if (c.moves) {
            time.step(int(half));
            EXPECT_LT(clients->y(), clientsAt);
            EXPECT_GT(clients->y(), repliesAt);
            time.step(int(half * 4));
        }
        EXPECT_EQ(clients->y(), repliesAt);
        ASSERT_NE(rowOf("place category Replies"), nullptr);
        EXPECT_EQ(rowOf("place category Replies")->y(), clientsAt);
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}
