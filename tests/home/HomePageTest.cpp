// The Home tab's finder by keys, in the main window over a real app model offscreen: letters open
// the card of results with the grey guess, arrows move the chosen row, Tab takes the guess,
// Return opens the result's place, Escape closes the card and then clears the text; nothing found
// offers examples. A use count rolls, a change of readiness swaps the band and rows that reorder
// move, each still under Reduce Motion. Its views load without a warning and pass qmllint.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <chrono>
#include <thread>

#include "App/AppModel.h"
#include "CaretMenu/SlashCatalog.h"
#include "Dialogs/Announcer.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Home/HomePageModel.h"
#include "Kit/KitAppearance.h"
#include "support/ImageDifference.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/SourceTree.h"
#include "Fill/Calendar.h"
#include "TemplateStore/TemplateStore.h"
#include "Write/PracticeTextView.h"
#include "App/AppModelOptions.h"
#include "AppRecords/AppRecords.h"
#include "Inference/InferenceCenter.h"

namespace moxel {
namespace {

struct Rig {
    QTemporaryDir folder;
    std::unique_ptr<test::OllamaStandIn> ollama;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    // What the page said to screen readers.
    std::shared_ptr<RecordingAnnouncer> said = std::make_shared<RecordingAnnouncer>();

    // `pieces`: what a loopback model answers (none: no model source).
    // `setUp` changes the settings before the app model reads them.
    explicit Rig(std::vector<std::string> pieces = {}, std::function<void(MemoryPreferences&)> setUp = {}) {
        kittest::kitApp();
        if (setUp) setUp(*store);
        store->set(PreferenceValue(true), "onboardingComplete");
        store->set(PreferenceValue(std::string("home")), "mainTab");
        if (!pieces.empty()) {
            ollama = test::writingOllama(pieces);
            test::chooseOllama(*store, *ollama);
        }
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.storageRoot = std::filesystem::path(folder.path().toStdString());
        options.seams.announcer = said;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        if (ollama) model->inference().configure();
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        kittest::settle(10);
        if (auto* e = editor()) e->forceActiveFocus();
    }
    ~Rig() {
        model->inference().stop();
        window.reset();
        model.reset();
    }
    // Reads the (empty) template folder, so templates can be saved.
    bool loadTemplates() {
        model->templates().load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!model->templates().loaded() && std::chrono::steady_clock::now() < deadline) kittest::settle(2);
        return model->templates().loaded();
    }
    QQuickItem* item(const QString& name) const { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    QQuickItem* editor() const {
        QQuickItem* field = item("find-field");
        return field ? field->property("editor").value<QQuickItem*>() : nullptr;
    }
    HomePageModel* page() const {
        QQuickItem* field = item("find-field");
        return field ? qobject_cast<HomePageModel*>(field->parentItem()->parentItem()->parentItem()->property("pageModel").value<QObject*>())
                     : nullptr;
    }
    QString text() const { return editor() ? editor()->property("text").toString() : QString(); }
    // The card is open (a closing card stays visible while it fades out).
    bool cardShown() const {
        QQuickItem* card = item("find-card");
        return card && card->isVisible() && card->property("open").toBool();
    }
    void key(int qtKey, const QString& characters = {}, QQuickItem* target = nullptr) {
        QQuickItem* to = target ? target : editor();
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, characters);
        QCoreApplication::sendEvent(to, &press);
        // A key that opened another tab took the field away.
        if (QQuickItem* still = target ? target : editor()) {
            QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, characters);
            QCoreApplication::sendEvent(still, &release);
        }
        kittest::settle(3);
    }
    void type(const QString& text, QQuickItem* target = nullptr) {
        for (QChar c : text) key(c == ' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c), target);
    }
};

TEST(HomePage, TheFinderByKeys) {
    Rig rig;
    ASSERT_TRUE(rig.editor()) << "the finder field is not on the Home tab";
    EXPECT_FALSE(rig.cardShown());
    rig.type("key");
    EXPECT_TRUE(rig.cardShown());
    HomePageModel* page = rig.page();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->guess(), "board");
    EXPECT_TRUE(rig.item("find-tab")->isVisible());
    ASSERT_GE(page->results().size(), 2);
    EXPECT_EQ(page->results()[0].toMap()["title"].toString(), "Keyboard");
    // The match is its own piece of the title, drawn semibold.
    const QVariantMap keyboard = page->results()[0].toMap();
    EXPECT_EQ(QStringList({keyboard["before"].toString(), keyboard["match"].toString(), keyboard["after"].toString()}),
              QStringList({"", "Key", "board"}));
    QQuickItem* match = rig.item("find-row-match");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->property("font").value<QFont>().weight(), QFont::DemiBold);
    // Arrows move the chosen row and stop at the ends.
    rig.key(Qt::Key_Down);
    EXPECT_EQ(page->chosen(), 1);
    rig.key(Qt::Key_Up);
    rig.key(Qt::Key_Up);
    EXPECT_EQ(page->chosen(), 0);
    // Tab takes the guess (the typed letters stay as typed).
    rig.key(Qt::Key_Tab, "\t");
    EXPECT_EQ(rig.text(), "keyboard");
    EXPECT_EQ(page->query(), "keyboard");
    // Escape closes the card and keeps the text; again, it clears the text. Through the window,
    // as the keyboard delivers it.
    auto escape = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.quick, &press);
        kittest::settle(3);
    };
    escape();
    EXPECT_FALSE(rig.cardShown());
    EXPECT_EQ(rig.text(), "keyboard");
    EXPECT_TRUE(rig.quick->isVisible());
    escape();
    EXPECT_EQ(rig.text(), "");
    EXPECT_TRUE(rig.quick->isVisible());
    // In the empty field Escape goes on to the window, which closes on it.
    {
        escape();
        EXPECT_FALSE(rig.quick->isVisible());
        rig.window->open();
        kittest::settle(5);
        rig.editor()->forceActiveFocus();
    }
    // Return opens the chosen result's place and empties the field.
    rig.type("emoji");
    ASSERT_TRUE(rig.cardShown());
    EXPECT_EQ(page->results()[0].toMap()["place"].toString(), "Settings \u203A Keyboard");
    rig.key(Qt::Key_Return, "\r");
    EXPECT_EQ(rig.model->tab(), MainTab::settings);
    EXPECT_EQ(rig.model->settingsSection, std::optional(SettingsSection::keyboard));
    EXPECT_EQ(page->query(), "");
}

TEST(HomePage, TheHeadlineAndTheNextStepFollowTheState) {
    Rig rig;
    QQuickItem* title = rig.item("headline-line0");
    ASSERT_TRUE(title);
    // A fresh store has no model: the page says so and its button opens the Model page.
    EXPECT_EQ(title->property("text").toString(), "Almost there.");
    QQuickItem* next = rig.item("next-step");
    ASSERT_TRUE(next && next->isVisible());
    EXPECT_EQ(next->property("text").toString(), "Choose a model");
    QMetaObject::invokeMethod(next, "clicked");
    EXPECT_EQ(rig.model->tab(), MainTab::addOns);
    rig.model->setTab(MainTab::home);
    kittest::settle(5);
    rig.model->setPaused(true);
    kittest::settle(3);
    EXPECT_EQ(rig.item("headline-line0")->property("text").toString(), "Taking a break.");
    EXPECT_EQ(rig.item("headline-line1")->property("text").toString(), "Suggestions are off everywhere.");
    EXPECT_FALSE(rig.item("next-step")->isVisible());
    // No model writes: nothing is said of where text goes.
    EXPECT_FALSE(rig.item("home-privacy")->isVisible()) << rig.item("home-privacy")->property("text").toString().toStdString();
}

void company(MemoryPreferences& store, bool ownTemplates) {
    store.set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")},
                                              {"org", PreferenceValue("Harbour")},
                                              {"policy", PreferenceValue(PreferenceTable{
                                                             {"personalTemplates", PreferenceValue(ownTemplates)}})}}),
              "companyMembership");
    store.setForced({"companyMembership"});
}

Template made(const std::string& trigger, const std::string& id) {
    Template t;
    t.id = id;
    t.trigger = trigger;
    t.title = "Say " + trigger;
    t.text = "Hello from " + trigger;
    return t;
}

bool shown(QQuickItem* item) { return item && item->isVisible(); }

// The sections read the app model and go where they say through it.
TEST(HomePage, TheSectionsFollowTheAppModel) {
    Rig rig;
    ASSERT_TRUE(rig.item("home-sections"));
    // Nothing yet: the sentences that say what shows here, the apps and no company.
    EXPECT_EQ(rig.item("no-favourites")->property("text").toString(),
              "Templates you make, and the ones your packs bring, show here.");
    EXPECT_TRUE(shown(rig.item("new-template")));
    EXPECT_EQ(rig.item("all-templates")->property("title").toString(),
              QString("All %1").arg(rig.model->templates().searchable().size()));
    EXPECT_TRUE(shown(rig.item("apps-section")));
    EXPECT_FALSE(shown(rig.item("company-section")));
    EXPECT_TRUE(shown(rig.item("no-apps")));
    EXPECT_FALSE(shown(rig.item("model-chip")));
    EXPECT_FALSE(shown(rig.item("home-loading")));

    // A template of the user's own used once, and an application met.
    const Template greet = made("greet", "8c1f0e2a-1111-4a7b-9a0c-000000000001");
    ASSERT_TRUE(rig.loadTemplates());
    ASSERT_TRUE(rig.model->templates().save(greet, std::nullopt));
    rig.model->templates().recordUse(greet, dateNow());
    rig.model->apps().met("b.mail", "Mail");
    kittest::settle(5);
    ASSERT_TRUE(shown(rig.item("favourites")));
    EXPECT_FALSE(shown(rig.item("no-favourites")));
    EXPECT_EQ(rig.item("favourite-label")->property("text").toString(), "Say greet");
    EXPECT_FALSE(shown(rig.item("favourite-home")));  // the user's own has no home label
    ASSERT_EQ(rig.page()->favourites().size(), 1);
    EXPECT_EQ(rig.page()->favourites()[0].toMap()["uses"].toLongLong(), 1);
    EXPECT_FALSE(shown(rig.item("no-apps")));
    ASSERT_EQ(rig.page()->apps().size(), 1);
    EXPECT_EQ(rig.page()->apps()[0].toMap()["name"].toString(), "Mail");

    // The links go where they say.
    rig.page()->openTemplate(QString::fromStdString(greet.id));
    EXPECT_EQ(rig.model->tab(), MainTab::templates);
    rig.model->setTab(MainTab::home);
    kittest::settle(5);
    QMetaObject::invokeMethod(rig.item("write-more"), "clicked");
    EXPECT_EQ(rig.model->tab(), MainTab::write);
    rig.model->setTab(MainTab::home);
    kittest::settle(5);
    QMetaObject::invokeMethod(rig.item("choose-apps"), "clicked");
    EXPECT_EQ(rig.model->tab(), MainTab::settings);
}

// A template without a title is named by its text as it reads: its blanks by their names, no
// markup, in Home's list and in the menu a typed trigger opens.
TEST(HomePage, ATemplatesBlanksReadAsTheirNamesNotAsMarkup) {
    Rig rig;
    ASSERT_TRUE(rig.loadTemplates());
    struct Case {
        const char* trigger;
        const char* text;
        const char* reads;
    };
    const Case cases[] = {
        {"hi", "Hi there, ${1:name}, welcome aboard!", "Hi there, name, welcome aboard!"},
        {"pick", "Your ${1|tea,coffee|} is ready", "Your tea is ready"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        Template t;
        t.id = "8c1f0e2a-2222-4a7b-9a0c-00000000000" + std::to_string(++n);
        t.trigger = c.trigger;
        t.text = c.text;
        ASSERT_TRUE(rig.model->templates().save(t, std::nullopt));
        rig.model->templates().recordUse(t, dateNow());
        kittest::settle(5);
        bool listed = false;
        for (const QVariant& row : rig.page()->favourites()) {
            if (row.toMap()["trigger"].toString() != c.trigger) continue;
            listed = true;
            const QString label = row.toMap()["label"].toString();
            EXPECT_FALSE(label.contains("${")) << label.toStdString();
            EXPECT_EQ(label.simplified().toStdString(), QString::fromUtf8(c.reads).simplified().toStdString());
        }
        EXPECT_TRUE(listed);
        bool offered = false;
        for (const SlashEntry& row : SlashCatalog::rows(rig.model->extensions().store(), &rig.model->templates())) {
            if (row.name != std::string("~") + c.trigger) continue;
            offered = true;
            EXPECT_EQ(row.title.find("${"), std::string::npos) << row.title;
            EXPECT_EQ(QString::fromStdString(row.title).simplified().toStdString(), QString::fromUtf8(c.reads).simplified().toStdString());
        }
        EXPECT_TRUE(offered);
    }
}

// A computer a company set up whose policy keeps the user's own templates off.
TEST(HomePage, ACompanyWithoutTeamPacksAndOwnTemplatesOff) {
    Rig rig({}, [](MemoryPreferences& store) { company(store, false); });
    ASSERT_TRUE(rig.item("home-sections"));
    EXPECT_TRUE(shown(rig.item("company-section")));
    EXPECT_FALSE(shown(rig.item("apps-section")));
    EXPECT_TRUE(rig.item("team-summary")->property("text").toString().startsWith("Harbour has no team packs"));
    EXPECT_FALSE(shown(rig.item("see-team")));
    EXPECT_FALSE(shown(rig.item("share-team")));
    EXPECT_TRUE(shown(rig.item("admin-page")));
    EXPECT_EQ(rig.item("no-favourites")->property("text").toString(),
              "The templates your company and your packs bring show here.");
    EXPECT_FALSE(shown(rig.item("new-template")));
}

// The chip under the mascot names the model that answers, its dot turning while paused.
TEST(HomePage, TheModelChipNamesTheModelAndSaysWhenItIsOff) {
    Rig rig({" lovely"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!rig.model->inference().ready() && std::chrono::steady_clock::now() < deadline) kittest::settle(2);
    ASSERT_TRUE(rig.model->inference().ready());
    kittest::settle(3);
    QQuickItem* chip = rig.item("model-chip");
    ASSERT_TRUE(shown(chip));
    const QString name = QString::fromStdString(rig.model->inference().activeName());
    EXPECT_EQ(rig.page()->chipLabel(), name + ", in use");
    QQuickItem* privacy = rig.item("home-privacy");
    EXPECT_TRUE(shown(privacy));
    EXPECT_EQ(privacy->property("text").toString(),
              "Ollama writes your suggestions here on this computer, and nothing you write leaves it.");
    const QColor on = rig.item("model-chip-dot")->property("color").value<QColor>();
    rig.model->setPaused(true);
    kittest::settle(3);
    EXPECT_EQ(rig.page()->chipLabel(), name + ", off");
    EXPECT_NE(rig.item("model-chip-dot")->property("color").value<QColor>(), on);
    EXPECT_EQ(rig.item("home-moxel")->property("mood").toString(), "paused");
    QMetaObject::invokeMethod(rig.page(), "chooseModel");
    EXPECT_EQ(rig.model->tab(), MainTab::addOns);
}

TEST(HomePage, NothingFoundOffersExamples) {
    Rig rig;
    ASSERT_TRUE(rig.editor());
    rig.type("zqx");
    ASSERT_TRUE(rig.cardShown());
    EXPECT_TRUE(rig.item("find-nothing")->isVisible());
    EXPECT_EQ(rig.item("find-nothing-title")->property("text").toString(), "Nothing called \u201Czqx\u201D");
    EXPECT_EQ(rig.item("find-searched")->property("text").toString(), "Find searches Settings.");
    HomePageModel* page = rig.page();
    ASSERT_TRUE(page);
    ASSERT_GE(page->examples().size(), 1);
    EXPECT_EQ(page->examples()[0].toMap()["title"].toString(), "Keyboard");
    page->tryExample(0);
    EXPECT_EQ(rig.text(), "Keyboard");
    EXPECT_TRUE(rig.item("find-rows")->isVisible());
}

// Every item named `name` below `from`, in the order of the tree.
void collectNamed(QQuickItem* from, const QString& name, std::vector<QQuickItem*>& out) {
    if (!from) return;
    if (from->objectName() == name) out.push_back(from);
    for (QQuickItem* child : from->childItems()) collectNamed(child, name, out);
}

// A key pressed and released on the item that has the keyboard focus.
void pressOn(QQuickItem* item, int qtKey) {
    QPointer<QQuickItem> target(item);
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // A key that acted may have taken its item away.
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
    kittest::settle(3);
}

// The finder's results and the model chip are buttons for the keyboard too: Tab reaches them
// in reading order, the kit's ring shows round the one in focus, and Return or Space acts.
TEST(HomePage, FinderRowsAndTheModelChipAnswerTheKeyboard) {
    Rig rig({" lovely"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!rig.model->inference().ready() && std::chrono::steady_clock::now() < deadline) kittest::settle(2);
    ASSERT_TRUE(rig.model->inference().ready());
    kittest::settle(3);

    QQuickItem* chip = rig.item("model-chip-action");
    ASSERT_TRUE(shown(chip));
    EXPECT_TRUE(chip->activeFocusOnTab());
    chip->forceActiveFocus();
    kittest::settle(3);
    EXPECT_TRUE(shown(kittest::Scene::find(chip, "focusRing")));
    pressOn(chip, Qt::Key_Return);
    EXPECT_EQ(rig.model->tab(), MainTab::addOns);

    rig.model->setTab(MainTab::home);
    kittest::settle(5);
    ASSERT_TRUE(rig.editor());
    rig.editor()->forceActiveFocus();
    rig.type("emoji");
    ASSERT_TRUE(rig.cardShown());
    HomePageModel* page = rig.page();
    ASSERT_TRUE(page);
    kittest::settle(5);
    std::vector<QQuickItem*> rows;
    collectNamed(rig.item("find-rows"), "find-row-action", rows);
    std::erase_if(rows, [](QQuickItem* row) { return !row->isVisible(); });
    ASSERT_GE(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    // Tab from the field goes to the first result, then to the next.
    EXPECT_EQ(rig.editor()->nextItemInFocusChain(true), rows[0]);
    EXPECT_EQ(rows[0]->nextItemInFocusChain(true), rows[1]);
    for (QQuickItem* row : rows) EXPECT_FALSE(shown(kittest::Scene::find(row, "focusRing")));
    rows[0]->forceActiveFocus();
    kittest::settle(3);
    EXPECT_TRUE(rig.cardShown()) << "the card stays open while a row has the focus";
    EXPECT_TRUE(shown(kittest::Scene::find(rows[0], "focusRing")));
    EXPECT_EQ(page->results()[0].toMap()["place"].toString(), "Settings \u203A Keyboard");
    pressOn(rows[0], Qt::Key_Space);
    EXPECT_EQ(rig.model->tab(), MainTab::settings);
    EXPECT_EQ(rig.model->settingsSection, std::optional(SettingsSection::keyboard));
    EXPECT_EQ(page->query(), "");
}

// The page's motion, slowed so that a motion under way is still under way when looked at, and
// none of it under Reduce Motion.
struct Slowed {
    explicit Slowed(bool still) {
        DesktopLook look;
        look.reduceMotion = still;
        KitAppearance::shared().setDesktop(look);
        KitAppearance::shared().setMotionPace(50);
    }
    ~Slowed() {
        KitAppearance::shared().setMotionPace(1);
        KitAppearance::shared().setDesktop(DesktopLook{});
    }
};

// The rows of a `HomeRows`, top to bottom, by their keys.
std::vector<QQuickItem*> rowsOf(QQuickItem* rows) {
    std::vector<QQuickItem*> out;
    if (!rows || rows->childItems().isEmpty()) return out;
    for (QQuickItem* row : rows->childItems()[0]->childItems())
        if (row->property("key").isValid()) out.push_back(row);
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    return out;
}

TEST(HomeMotion, AFavouritesUseCountRollsUpDigitByDigit) {
    for (bool still : {false, true}) {
        SCOPED_TRACE(still ? "reduce motion" : "motion");
        Slowed slowed(still);
        Rig rig;
        const Template greet = made("greet", "8c1f0e2a-1111-4a7b-9a0c-000000000001");
        ASSERT_TRUE(rig.loadTemplates());
        ASSERT_TRUE(rig.model->templates().save(greet, std::nullopt));
        rig.model->templates().recordUse(greet, dateNow());
        kittest::settle(5);
        QQuickItem* uses = rig.item("favourite-uses");
        ASSERT_TRUE(shown(uses));
        EXPECT_EQ(uses->property("text").toString(), QString::fromUtf8("1\u00D7"));
        EXPECT_EQ(uses->property("rolling").toInt(), 0);  // nothing rolls as the row comes
        const auto rows = rowsOf(rig.item("favourites"));
        ASSERT_EQ(rows.size(), 1u);

        // One more use: the row stays, its ones digit rolls.
        rig.model->templates().recordUse(greet, dateNow());
        kittest::settle(3);
        EXPECT_EQ(rowsOf(rig.item("favourites")), rows);
        EXPECT_EQ(rig.item("favourite-uses"), uses);
        EXPECT_EQ(uses->property("text").toString(), QString::fromUtf8("2\u00D7"));
        EXPECT_EQ(uses->property("rolling").toInt(), still ? 0 : 1);

        // From 9 to 10 both the ones and the new tens roll.
        for (int i = 2; i < 9; ++i) rig.model->templates().recordUse(greet, dateNow());
        kittest::settle(3);
        EXPECT_EQ(uses->property("text").toString(), QString::fromUtf8("9\u00D7"));
        rig.model->templates().recordUse(greet, dateNow());
        kittest::settle(3);
        EXPECT_EQ(uses->property("text").toString(), QString::fromUtf8("10\u00D7"));
        EXPECT_EQ(uses->property("rolling").toInt(), still ? 0 : 2);
    }
}

TEST(HomeMotion, AChangeOfReadinessSwapsTheBand) {
    for (bool still : {false, true}) {
        SCOPED_TRACE(still ? "reduce motion" : "motion");
        Slowed slowed(still);
        Rig rig;
        QQuickItem* view = rig.item("home-view");
        ASSERT_TRUE(view);
        kittest::settle(5);
        EXPECT_FALSE(view->property("swapping").toBool());  // nothing swaps as the page opens
        EXPECT_DOUBLE_EQ(rig.item("home-headline")->opacity(), 1);
        rig.model->setPaused(true);
        kittest::settle(3);
        EXPECT_EQ(rig.item("headline-line0")->property("text").toString(), "Taking a break.");
        EXPECT_EQ(view->property("swapping").toBool(), !still);
        for (const char* name : {"home-headline", "home-privacy", "home-mascot"}) {
            if (still) {
                EXPECT_DOUBLE_EQ(rig.item(name)->opacity(), 1) << name;
            } else {
                EXPECT_LT(rig.item(name)->opacity(), 1) << name;
            }
        }
    }
}

TEST(HomeMotion, FavouritesThatReorderMoveToTheirPlaces) {
    for (bool still : {false, true}) {
        SCOPED_TRACE(still ? "reduce motion" : "motion");
        Slowed slowed(still);
        Rig rig;
        ASSERT_TRUE(rig.loadTemplates());
        const Template one = made("one", "8c1f0e2a-1111-4a7b-9a0c-000000000001");
        const Template two = made("two", "8c1f0e2a-1111-4a7b-9a0c-000000000002");
        ASSERT_TRUE(rig.model->templates().save(one, std::nullopt));
        ASSERT_TRUE(rig.model->templates().save(two, std::nullopt));
        kittest::settle(5);
        QQuickItem* list = rig.item("favourites");
        auto before = rowsOf(list);
        ASSERT_EQ(before.size(), 2u);
        // Wait out the rows' arrival, bounded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (list->property("moving").toBool() && std::chrono::steady_clock::now() < deadline) kittest::settle(2);
        ASSERT_FALSE(list->property("moving").toBool());
        QQuickItem* lower = before[1];
        const Template& used = lower->property("key").toString().toStdString() == one.id ? one : two;
        const double top = before[0]->y();
        const double bottom = lower->y();

        // The lower one used: the same two rows change places.
        rig.model->templates().recordUse(used, dateNow());
        kittest::settle(3);
        ASSERT_EQ(rig.page()->favourites()[0].toMap()["id"].toString().toStdString(), used.id);
        auto after = rig.item("favourites")->childItems()[0]->childItems();
        EXPECT_TRUE(after.contains(before[0]) && after.contains(lower));
        EXPECT_EQ(list->property("moving").toBool(), !still);
        if (still) {
            EXPECT_DOUBLE_EQ(lower->y(), top);
            EXPECT_DOUBLE_EQ(before[0]->y(), bottom);
        } else {
            EXPECT_GT(lower->y(), top);  // on its way up
        }
    }
}

// A favourite that goes fades out where it stands and then leaves its place; at once under
// Reduce Motion. The slowed case catches it mid-fade, the normal one sees it go.
TEST(HomeMotion, AFavouriteThatGoesFadesOutThenLeaves) {
    enum class Pace { still, slowed, normal };
    for (Pace pace : {Pace::still, Pace::slowed, Pace::normal}) {
        SCOPED_TRACE(pace == Pace::still ? "reduce motion" : pace == Pace::slowed ? "slowed" : "normal");
        Slowed slowed(pace == Pace::still);
        if (pace == Pace::normal) KitAppearance::shared().setMotionPace(1);
        Rig rig;
        ASSERT_TRUE(rig.loadTemplates());
        const Template one = made("one", "8c1f0e2a-1111-4a7b-9a0c-000000000001");
        const Template two = made("two", "8c1f0e2a-1111-4a7b-9a0c-000000000002");
        ASSERT_TRUE(rig.model->templates().save(one, std::nullopt));
        ASSERT_TRUE(rig.model->templates().save(two, std::nullopt));
        kittest::settle(5);
        QQuickItem* list = rig.item("favourites");
        ASSERT_EQ(rowsOf(list).size(), 2u);

        rig.model->templates().deleteTemplate(two.trigger);
        const auto removed = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (rig.page()->favourites().size() != 1 && std::chrono::steady_clock::now() < removed) kittest::settle(1);
        ASSERT_EQ(rig.page()->favourites().size(), 1);
        kittest::settle(2);
        if (pace == Pace::still) {
            EXPECT_EQ(rowsOf(list).size(), 1u);
            continue;
        }
        if (pace == Pace::slowed) {
            const auto rows = rowsOf(list);
            ASSERT_EQ(rows.size(), 2u) << "the row stays while it fades";
            QQuickItem* going = rows[0]->property("key").toString().toStdString() == two.id ? rows[0] : rows[1];
            EXPECT_TRUE(going->property("leaving").toBool());
            kittest::settle(5);
            EXPECT_LT(going->opacity(), 1.0);
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (rowsOf(list).size() != 1u && std::chrono::steady_clock::now() < deadline) kittest::settle(2);
        ASSERT_EQ(rowsOf(list).size(), 1u);
        EXPECT_EQ(rowsOf(list)[0]->property("key").toString().toStdString(), one.id);
    }
}

TEST(HomePage, TryItGrowsFromTwoToFiveLinesOnItsGrid) {
    Rig rig;
    QQuickItem* box = rig.item("try-it-box");
    ASSERT_TRUE(box);
    QQuickItem* field = box->childItems().size() > 1 ? box->childItems()[1] : nullptr;
    ASSERT_TRUE(field);
    auto* view = qobject_cast<PracticeTextView*>(rig.item("try-it"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->placeholder(), "Start a sentence, and Moxel finishes it.");
    EXPECT_DOUBLE_EQ(field->implicitHeight(), 2 * 27.125);  // empty: two lines
    QQuickItem* edit = rig.item("try-it-editor");
    edit->forceActiveFocus();
    rig.type("one", edit);
    rig.key(Qt::Key_Return, "\r", edit);
    rig.type("two", edit);
    rig.key(Qt::Key_Return, "\r", edit);
    rig.type("three", edit);
    kittest::settle(5);
    EXPECT_DOUBLE_EQ(field->implicitHeight(), 3 * 27.125);
    for (int i = 0; i < 4; ++i) {
        rig.key(Qt::Key_Return, "\r", edit);
        rig.type("more", edit);
    }
    kittest::settle(5);
    EXPECT_DOUBLE_EQ(field->implicitHeight(), 5 * 27.125);  // seven lines: five shown
    EXPECT_TRUE(rig.page()->property("trying").toString().startsWith("one\ntwo\nthree"));

    // Past five lines the field scrolls so that the caret's line stays in sight, at the end and
    // back at the start; the wheel scrolls it too.
    QQuickItem* scroll = rig.item("try-it-scroll");
    ASSERT_TRUE(scroll);
    auto caretInSight = [&] {
        const QRectF caret = edit->property("cursorRectangle").toRectF();
        const QPointF top = edit->mapToItem(field, caret.topLeft());
        return top.y() >= -0.5 && top.y() + 27.125 <= field->height() + 0.5;
    };
    EXPECT_DOUBLE_EQ(scroll->property("contentY").toDouble(), 2 * 27.125) << "the last two lines hidden above";
    EXPECT_TRUE(caretInSight()) << "at the end of the seventh line";
    edit->setProperty("cursorPosition", 0);
    kittest::settle(5);
    EXPECT_EQ(edit->property("cursorPosition").toInt(), 0);
    EXPECT_DOUBLE_EQ(scroll->property("contentY").toDouble(), 0.0);
    EXPECT_TRUE(caretInSight()) << "back at the start";
    const QPointF middle = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
    QWheelEvent wheel(middle, field->window()->mapToGlobal(middle.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(field->window(), &wheel);
    kittest::settle(5);
    EXPECT_DOUBLE_EQ(scroll->property("contentY").toDouble(), 27.125) << "one line down";
}

// What the writer tried stays in "Try it" across a visit to another tab.
TEST(HomePage, TryItKeepsItsTextAcrossATabSwitch) {
    Rig rig;
    QQuickItem* edit = rig.item("try-it-editor");
    ASSERT_TRUE(edit);
    edit->forceActiveFocus();
    rig.type("cups of", edit);
    EXPECT_EQ(edit->property("text").toString(), "cups of");
    HomePageModel* page = rig.page();
    ASSERT_TRUE(page);
    rig.model->show(Destination{MainTab::write, std::nullopt, std::nullopt, std::nullopt});
    kittest::settle(10);
    rig.model->show(Destination{MainTab::home, std::nullopt, std::nullopt, std::nullopt});
    kittest::settle(10);
    edit = rig.item("try-it-editor");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->property("text").toString(), "cups of");
}

// With no grey text to take, Tab leaves "Try it" for the next control and Shift+Tab comes back;
// neither types into it.
TEST(HomePage, TryItLetsTabAndShiftTabMoveOn) {
    Rig rig;
    QQuickItem* edit = rig.item("try-it-editor");
    ASSERT_TRUE(edit);
    edit->forceActiveFocus();
    rig.type("cups of", edit);
    QQuickItem* next = edit->nextItemInFocusChain(true);
    ASSERT_TRUE(next && next != edit);
    rig.key(Qt::Key_Tab, "\t", edit);
    EXPECT_FALSE(edit->hasActiveFocus());
    EXPECT_EQ(rig.quick->activeFocusItem(), next);
    auto shiftTab = [&] {
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
        QCoreApplication::sendEvent(rig.quick, &back);
        kittest::settle(3);
    };
    shiftTab();
    EXPECT_TRUE(edit->hasActiveFocus());
    shiftTab();
    EXPECT_FALSE(edit->hasActiveFocus()) << "Shift+Tab leaves backwards too";
    EXPECT_EQ(edit->property("text").toString(), "cups of");
}

// Through the window, as the keys come: Tab goes from the finder to "Try it" and on to the link
// under it, Shift+Tab comes back, and Ctrl+Tab and Ctrl+Shift+Tab leave "Try it" too, as they
// leave any text area; none of them types into it.
TEST(HomePage, TryItIsInTheTabOrderBetweenTheFinderAndItsLink) {
    Rig rig;
    QQuickItem* edit = rig.item("try-it-editor");
    ASSERT_TRUE(edit && rig.editor());
    edit->forceActiveFocus();
    rig.type("cups of", edit);
    rig.editor()->forceActiveFocus();
    auto press = [&](int key, Qt::KeyboardModifiers mods) {
        const QString text = key == Qt::Key_Tab || key == Qt::Key_Backtab ? QStringLiteral("\t") : QString();
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(rig.quick, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(rig.quick, &up);
        kittest::settle(3);
    };
    QQuickItem* link = rig.item("write-more");
    ASSERT_TRUE(link);
    struct Step {
        const char* keys;
        int key;
        Qt::KeyboardModifiers mods;
        QQuickItem* then;
    };
    const Step steps[] = {
        {"Tab from the finder", Qt::Key_Tab, Qt::NoModifier, edit},
        {"Tab in Try it", Qt::Key_Tab, Qt::NoModifier, link},
        {"Shift+Tab from the link", Qt::Key_Backtab, Qt::ShiftModifier, edit},
        {"Ctrl+Tab in Try it", Qt::Key_Tab, Qt::ControlModifier, link},
        {"Shift+Tab again", Qt::Key_Backtab, Qt::ShiftModifier, edit},
        {"Ctrl+Shift+Tab in Try it", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, rig.editor()},
    };
    for (const Step& step : steps) {
        press(step.key, step.mods);
        EXPECT_EQ(rig.quick->activeFocusItem(), step.then) << step.keys;
    }
    EXPECT_EQ(edit->property("text").toString(), "cups of");
}

// As drawn: the caret stands clear of the grey text after it, so a space typed before the grey
// text shows ("cups of |lovely", not "cups of|lovely"), and the space the grey text starts with
// shows too.
TEST(HomePage, TryItKeepsTheSpaceBeforeTheGreyTextInSight) {
    struct Case {
        const char* typed;
        const char* guess;
    };
    for (const Case& c : {Case{"cups of ", "lovely"}, Case{"cups of", " lovely"}}) {
        SCOPED_TRACE(c.typed);
        Rig rig;
        auto* view = qobject_cast<PracticeTextView*>(rig.item("try-it"));
        QQuickItem* edit = rig.item("try-it-editor");
        ASSERT_TRUE(view && edit);
        edit->forceActiveFocus();
        rig.type(QString::fromUtf8(c.typed), edit);
        view->show(QString::fromUtf8(c.guess));
        kittest::settle(3);
        const QString typed = QString::fromUtf8(c.typed);
        auto point = view->insertionPoint(int(typed.size()));
        ASSERT_TRUE(point);
        const QRectF caret = view->mapRectToScene(view->caretRect(*point));
        const QImage shot = rig.quick->grabWindow();
        const double scale = shot.devicePixelRatio();
        const int top = int(std::floor(caret.top() * scale)), bottom = int(std::ceil(caret.bottom() * scale));
        // Paper where nothing is drawn: the far end of the caret's line.
        const QPointF far = edit->mapToScene(QPointF(edit->width() - 4, caret.center().y() - edit->mapToScene(QPointF()).y()));
        const QColor paper = shot.pixelColor((far * scale).toPoint());
        auto inked = [&](int column) {
            for (int y = top; y < bottom; ++y) {
                const QColor c = shot.pixelColor(column, y);
                if (std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) + std::abs(c.blue() - paper.blue()) > 60)
                    return true;
            }
            return false;
        };
        const int caretLeft = int(std::floor(caret.left() * scale)), caretRight = int(std::ceil(caret.right() * scale));
        ASSERT_TRUE(inked(caretLeft)) << "the caret is drawn";
        // Right of the caret: paper (after the overhang of a typed letter before it), then the
        // grey text.
        int gap = caretRight;
        while (gap < caretRight + 3 * scale && inked(gap)) ++gap;
        EXPECT_FALSE(inked(gap)) << "paper between the caret and the grey text";
        int grey = gap;
        while (grey < shot.width() && !inked(grey)) ++grey;
        EXPECT_LT(grey, caretRight + 12 * scale) << "the grey text follows the caret";
        if (typed.endsWith(' ')) {
            EXPECT_EQ(gap, caretRight) << "nothing typed touches the caret";
            EXPECT_FALSE(inked(caretLeft - 1)) << "the typed space shows before the caret";
        }
    }
}

TEST(HomePage, TryItTakesTheModelsGreySuggestionWithTab) {
    Rig rig({" lovely", " spring", " flowers."});
    auto* view = qobject_cast<PracticeTextView*>(rig.item("try-it"));
    ASSERT_TRUE(view);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!rig.model->inference().ready() && std::chrono::steady_clock::now() < deadline) kittest::settle(2);
    ASSERT_TRUE(rig.model->inference().ready());
    QQuickItem* edit = rig.item("try-it-editor");
    edit->forceActiveFocus();
    rig.type("What a", edit);
    while (!view->hasGuess() && std::chrono::steady_clock::now() < deadline) {
        kittest::settle(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(view->hasGuess());
    rig.key(Qt::Key_Tab, "\t", edit);
    while (!edit->property("text").toString().startsWith("What a lovely") && std::chrono::steady_clock::now() < deadline)
        kittest::settle(2);
    EXPECT_EQ(edit->property("text").toString(), "What a lovely");
}

TEST(HomePage, FoundAndSpokenTexts) {
    EXPECT_EQ(HomePageModel::foundText(39), "39 found");
    EXPECT_EQ(HomePageModel::foundText(40), "40+ found");
    EXPECT_EQ(HomePageModel::phrase({}), "");
    EXPECT_EQ(HomePageModel::phrase({"apps"}), "apps");
    EXPECT_EQ(HomePageModel::phrase({"templates", "Settings", "extensions", "apps"}),
              "your templates, Settings, extensions and apps");
    HomeFind::Result keyboard{{"Keyboard", HomeFind::Entry::Kind::setting,
                               HomeFind::Target::go({MainTab::settings, SettingsSection::keyboard, std::nullopt, std::nullopt})},
                              "Settings"};
    EXPECT_EQ(HomePageModel::spoken(keyboard, ";"), "Keyboard, Settings");
    EXPECT_EQ(HomePageModel::symbolOf(keyboard), "keyboard");
    HomeFind::Result thanks{{"thanks", HomeFind::Entry::Kind::templateEntry, HomeFind::Target::newTemplate(), 0,
                             "thanks", "Thank you note"},
                            ""};
    EXPECT_EQ(HomePageModel::spoken(thanks, ";"), "Thank you note, semicolon shortcut thanks");
    EXPECT_EQ(HomePageModel::spoken(thanks, ""), "Thank you note, shortcut thanks");
}

// Each kind of result shows its own symbol; a setting the symbol of its section.
TEST(HomePage, EachResultShowsTheSymbolOfItsKind) {
    using Kind = HomeFind::Entry::Kind;
    using Target = HomeFind::Target;
    const struct {
        const char* name;
        Kind kind;
        Target target;
        const char* symbol;
    } cases[] = {
        {"an action", Kind::action, Target::newTemplate(), "arrow.right"},
        {"a template", Kind::templateEntry, Target::go({MainTab::templates, std::nullopt, std::nullopt, TemplatesRoute{}}),
         "text.alignleft"},
        {"a settings row", Kind::setting, Target::go({MainTab::settings, SettingsSection::privacy, std::nullopt, std::nullopt}),
         "lock.shield"},
        {"the About section", Kind::setting, Target::go({MainTab::settings, SettingsSection::about, std::nullopt, std::nullopt}),
         "moxel:face"},
        {"a setting without a section", Kind::setting, Target::app("Mail"), "gearshape"},
        {"a phrasebook", Kind::addOn, Target::go({MainTab::addOns, std::nullopt, AddOnsSection::phrasebooks, std::nullopt}),
         "character.book.closed"},
        {"an extension", Kind::addOn, Target::extensionPage("com.example.x"), "sparkles"},
        {"an application", Kind::app, Target::app("Mail"), "macwindow"},
    };
    for (const auto& c : cases) {
        HomeFind::Result r{{"Title", c.kind, c.target}, ""};
        EXPECT_EQ(HomePageModel::symbolOf(r), c.symbol) << c.name;
    }
}

// The card reads as how many were found and which row is chosen, or as nothing found for the
// text; each new count is said to screen readers, and a closed card says nothing.
TEST(HomePage, TheCardSaysWhatWasFoundAndWhichRowIsChosen) {
    Rig rig;
    ASSERT_TRUE(rig.editor());
    HomePageModel* page = rig.page();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->cardSummary(), "");
    rig.type("key");
    ASSERT_TRUE(rig.cardShown());
    const int found = page->results().size();
    ASSERT_GE(found, 2);
    const QString count = QString::number(found) + " found";
    EXPECT_EQ(page->cardSummary(), count + ". Chosen: Keyboard, Settings");
    EXPECT_EQ(rig.item("find-card")->property("open").toBool(), true);
    rig.key(Qt::Key_Down);
    EXPECT_EQ(page->cardSummary(), count + ". Chosen: " + page->results()[1].toMap()["spoken"].toString());
    // Escape closes the card: its summary empties, which is not said.
    rig.key(Qt::Key_Escape);
    EXPECT_FALSE(rig.cardShown());
    EXPECT_EQ(page->cardSummary(), "");
    rig.key(Qt::Key_Escape);
    rig.type("zqx");
    EXPECT_EQ(page->cardSummary(), "Nothing found called zqx");
    // Each text typed, its summary said when it differs from the one before; the closed card
    // (between "key" and "z") said nothing.
    QStringList expected;
    QString last;
    for (const QString& text : {QString("k"), QString("ke"), QString("key"), QString(), QString("z"), QString("zq"),
                                QString("zqx")}) {
        QString now;
        if (!text.isEmpty()) {
            const auto r = page->finder().results(text.toStdString());
            now = r.empty() ? QString("Nothing found") : QString::number(r.size()) + " found";
        }
        if (now != last && !now.isEmpty()) expected << now;
        last = now;
    }
    EXPECT_EQ(rig.said->said(), expected);
    // The page's live label carries the last one to screen readers.
    QQuickItem* live = rig.item("live-label");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->property("text").toString(), expected.isEmpty() ? QString() : expected.back());
}

// The index lives until something it was built from changes: an application met, a template
// saved or used while the card shows finds it at once, and the next text does too.
TEST(HomePage, WhatChangesUnderAShownCardIsFoundAtOnce) {
    const struct {
        const char* name;
        std::function<void(Rig&)> change;
        const char* first;  // the first result's title after the change
    } cases[] = {
        {"an application met", [](Rig& rig) { rig.model->apps().met("b.zephyr", "Zephyr Mail"); }, "Zephyr Mail"},
        {"a template saved",
         [](Rig& rig) { ASSERT_TRUE(rig.model->templates().save(made("zephyr", "8c1f0e2a-1111-4a7b-9a0c-0000000000a1"), std::nullopt)); },
         "Say zephyr"},
        // Of two new templates that start with the text, the used one comes first, though its
        // trigger is the longer.
        {"a template used",
         [](Rig& rig) {
             ASSERT_TRUE(rig.model->templates().save(made("zephyrs", "8c1f0e2a-1111-4a7b-9a0c-0000000000a2"), std::nullopt));
             kittest::settle(3);
             const Template used = made("zephyr-used", "8c1f0e2a-1111-4a7b-9a0c-0000000000a3");
             ASSERT_TRUE(rig.model->templates().save(used, std::nullopt));
             kittest::settle(3);
             rig.model->templates().recordUse(used, dateNow());
         },
         "Say zephyr-used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.loadTemplates());
        ASSERT_TRUE(rig.editor());
        rig.type("zeph");
        ASSERT_TRUE(rig.cardShown());
        HomePageModel* page = rig.page();
        const auto before = page->results().size();
        c.change(rig);
        kittest::settle(3);
        auto first = [&] { return page->results().isEmpty() ? QString() : page->results()[0].toMap()["title"].toString(); };
        EXPECT_EQ(first(), c.first);
        EXPECT_GE(page->results().size(), before);
        // Typing on ranks the same fresh index.
        rig.type("y");
        EXPECT_EQ(first(), c.first);
    }
}

// The headline's lines are 1.04 times the size apart, a line that wraps taking a whole line
// more, and each line's glyph box (ascent to descent) is centred in its line.
TEST(HomeLook, TheHeadlineSitsOnItsGrid) {
    Rig rig;
    QQuickItem* line = rig.item("headline-line1");
    ASSERT_TRUE(line);
    const double h = 1.04 * 56;
    line->setProperty("text", QStringLiteral("Suggestions are off everywhere and every word of this line wraps"));
    kittest::settle(5);
    const QFontMetricsF metrics(line->property("font").value<QFont>());
    EXPECT_NEAR(line->height(), 2 * h, 0.01);
    const double baseline = metrics.ascent() + (h - metrics.ascent() - metrics.descent()) / 2;
    EXPECT_NEAR(line->baselineOffset(), baseline, 0.5) << "ascent " << metrics.ascent() << " descent " << metrics.descent();
}

// Over a result row the pointer is the hand, as over every control that acts; over the pill
// it is the I-beam. The tab key beside the guess is at least 40 points wide.
TEST(HomePage, AResultRowShowsTheHandAndTheTabKeyIsFortyWide) {
    Rig rig;
    ASSERT_TRUE(rig.editor());
    rig.type("key");
    ASSERT_TRUE(rig.cardShown());
    kittest::settle(5);
    QQuickItem* tab = rig.item("find-tab");
    ASSERT_TRUE(tab && tab->isVisible());
    EXPECT_GE(tab->width(), 40);
    std::vector<QQuickItem*> rows;
    collectNamed(rig.item("find-rows"), "find-row-action", rows);
    std::erase_if(rows, [](QQuickItem* row) { return !row->isVisible(); });
    ASSERT_FALSE(rows.empty());
    auto moveTo = [&](QQuickItem* item) {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QMouseEvent move(QEvent::MouseMove, at, rig.quick->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.quick, &move);
        kittest::settle(3);
        return rig.quick->cursor().shape();
    };
    EXPECT_EQ(moveTo(rows[0]), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(rig.editor()), Qt::IBeamCursor);
}

// A page taller than the window has a scroll bar whose handle is shorter than its track.
TEST(HomePage, APageTallerThanTheWindowShowsItsScrollBar) {
    Rig rig;
    rig.quick->resize(1100, 400);
    kittest::settle(10);
    QQuickItem* bar = rig.item("home-scroll-bar");
    ASSERT_TRUE(bar) << "the page has no scroll bar";
    EXPECT_LT(bar->property("size").toDouble(), 1.0);
    EXPECT_GT(bar->height(), 0);
}

// At most six rows show; the list scrolls to keep the chosen row in sight.
TEST(HomePage, TheChosenRowStaysInSight) {
    Rig rig;
    ASSERT_TRUE(rig.editor());
    rig.type("s");
    HomePageModel* page = rig.page();
    ASSERT_TRUE(page);
    ASSERT_GT(page->results().size(), 9);
    QQuickItem* list = rig.item("find-rows");
    ASSERT_TRUE(list);
    EXPECT_NEAR(list->height(), 6 * 32 + 12, 0.5);
    auto inSight = [&] {
        kittest::settle(5);
        QQuickItem* current = list->property("currentItem").value<QQuickItem*>();
        if (!current) return false;
        const QRectF row = current->mapRectToItem(list, QRectF(0, 0, current->width(), current->height()));
        return QRectF(0, 0, list->width(), list->height()).contains(row);
    };
    // Down past the sixth row, then back up to the first.
    for (int i = 0; i < 9; ++i) rig.key(Qt::Key_Down);
    ASSERT_EQ(page->chosen(), 9);
    EXPECT_TRUE(inSight()) << "row 9";
    for (int i = 0; i < 9; ++i) rig.key(Qt::Key_Up);
    ASSERT_EQ(page->chosen(), 0);
    EXPECT_TRUE(inSight()) << "row 0";
}

// The pill and its card are 580 points wide on a wide page, and the card fades in and out with
// the panel motion; at once under Reduce Motion.
TEST(HomeMotion, TheCardFadesInAndOut) {
    for (bool still : {false, true}) {
        SCOPED_TRACE(still ? "reduce motion" : "motion");
        Slowed slowed(still);
        Rig rig;
        ASSERT_TRUE(rig.editor());
        rig.quick->resize(1400, 800);
        kittest::settle(5);
        QQuickItem* card = rig.item("find-card");
        ASSERT_TRUE(card);
        EXPECT_DOUBLE_EQ(rig.item("home-finder")->width(), 580);
        EXPECT_DOUBLE_EQ(card->width(), 580);
        EXPECT_FALSE(card->isVisible());
        rig.type("key");
        EXPECT_TRUE(card->property("open").toBool());
        EXPECT_TRUE(card->isVisible());
        if (still) EXPECT_DOUBLE_EQ(card->opacity(), 1);
        else EXPECT_LT(card->opacity(), 1);
        // Some way in, bounded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (card->opacity() < 0.05 && std::chrono::steady_clock::now() < deadline) kittest::settle(2);
        rig.key(Qt::Key_Escape);
        EXPECT_FALSE(card->property("open").toBool());
        EXPECT_FALSE(card->isEnabled());
        if (still) {
            EXPECT_FALSE(card->isVisible());
        } else {
            EXPECT_TRUE(card->isVisible());  // on its way out
            EXPECT_GT(card->opacity(), 0);
        }
    }
}

TEST(HomePage, ItsViewsLoadWithoutAWarningAndPassQmlLint) {
    kittest::Messages messages;
    {
        Rig rig;
        rig.type("key");
        rig.type("zzz");
    }
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/Home/qml/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();

    QString lint = MOXEL_QMLLINT;
    if (!QFile::exists(lint)) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    QDirIterator it(QString::fromStdString(moxel::test::sourceDir()) + "/AmberMoxel/Home/qml", {"*.qml"}, QDir::Files);
    while (it.hasNext()) files << it.next();
    ASSERT_GE(files.size(), 2);
    QStringList args{"--import", "disable", "--type", "disable", "--unqualified", "disable",
                     "--property", "disable", "--compiler", "disable", "--alias", "disable"};
    QProcess process;
    process.start(lint, args + files);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
}

// The page, the finder with its results and with nothing found, light and dark, against the reviewed
// pictures (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
// The window once the mascot is still: its mood fades and blinks are over (two pictures in a row
// alike, its eyes open), within a few seconds.
QImage still(Rig& rig) {
    QQuickItem* mark = kittest::Scene::find(rig.item("home-moxel"), "moxel-mark");
    QImage last;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        kittest::settle(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        QImage now = rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32);
        const bool open = !mark || mark->property("blinkLevel").toDouble() == 0;
        if (open && now == last) return now;
        last = now;
    }
    return last;
}

TEST(HomeLook, TheFinderLooksAsReviewed) {
    for (bool dark : {false, true}) {
        DesktopLook look;
        look.dark = dark;
        look.reduceMotion = true;
        KitAppearance::shared().setDesktop(look);
        Rig rig;
        ASSERT_TRUE(rig.editor());
        rig.quick->resize(1100, 720);
        std::vector<std::pair<QString, QImage>> shots;
        // The detail repeats the inference center's status, whose check runs on its own time.
        rig.item("headline-line1")->setProperty("text", QStringLiteral("Choose a model to start."));
        rig.item("home-eyebrow")->setProperty("text", QStringLiteral("Tuesday 15 December"));
        kittest::settle(20);
        shots.emplace_back(QString("home-%1.png").arg(dark ? "dark" : "light"), still(rig));
        rig.type("key");
        kittest::settle(20);
        shots.emplace_back(QString("finder-results-%1.png").arg(dark ? "dark" : "light"),
                           rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32));
        rig.type("zz");
        kittest::settle(20);
        shots.emplace_back(QString("finder-nothing-%1.png").arg(dark ? "dark" : "light"),
                           rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32));
        for (const auto& [file, shot] : shots) {
            const QString path = QString(MOXEL_HOME_REFERENCES) + "/" + file;
            EXPECT_TRUE(testing::looksAsReviewed(shot, path));
        }
    }
    DesktopLook plain;
    KitAppearance::shared().setDesktop(plain);
}

// Home with a model answering (offscreen the desktop grants no access), and on a computer a company
// set up, light and dark.
TEST(HomeLook, ReadyAndInACompanyLookAsReviewed) {
    for (bool dark : {false, true}) {
        DesktopLook look;
        look.dark = dark;
        look.reduceMotion = true;
        KitAppearance::shared().setDesktop(look);
        std::vector<std::pair<QString, QImage>> shots;
        {
            Rig rig({" lovely"});
            ASSERT_TRUE(rig.editor());
            rig.quick->resize(1100, 720);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!rig.model->inference().ready() && std::chrono::steady_clock::now() < deadline) kittest::settle(2);
            ASSERT_TRUE(rig.model->inference().ready());
            rig.model->apps().met("b.mail", "Mail");
            rig.model->apps().met("b.notes", "Notes");
            rig.model->apps().setExcluded("b.notes", true);
            rig.item("home-eyebrow")->setProperty("text", QStringLiteral("Tuesday 15 December"));
            kittest::settle(20);
            shots.emplace_back(QString("home-model-ready-%1.png").arg(dark ? "dark" : "light"), still(rig));
        }
        {
            Rig rig({}, [](MemoryPreferences& store) { company(store, true); });
            ASSERT_TRUE(rig.editor());
            rig.quick->resize(1100, 720);
            const Template greet = made("greet", "8c1f0e2a-1111-4a7b-9a0c-000000000001");
            ASSERT_TRUE(rig.loadTemplates());
            ASSERT_TRUE(rig.model->templates().save(greet, std::nullopt));
            rig.model->templates().recordUse(greet, dateNow());
            rig.item("headline-line1")->setProperty("text", QStringLiteral("Choose a model to start."));
            rig.item("home-eyebrow")->setProperty("text", QStringLiteral("Tuesday 15 December"));
            kittest::settle(20);
            shots.emplace_back(QString("home-company-%1.png").arg(dark ? "dark" : "light"), still(rig));
        }
        for (const auto& [file, shot] : shots)
            EXPECT_TRUE(testing::looksAsReviewed(shot, QString(MOXEL_HOME_REFERENCES) + "/" + file));
    }
    DesktopLook plain;
    KitAppearance::shared().setDesktop(plain);
}

}  // namespace
}  // namespace moxel
