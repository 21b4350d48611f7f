// The main window's route table: which file each tab and section shows, that every registered
// file loads, the checks on registration, the Add-ons sections reached by their names through the
// app model and refused when no page takes them, and the models and windows it makes (once each,
// in order, let go views first).
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <stdexcept>

#include "AddOns/AddOnsModel.h"
#include "App/AppModel.h"
#include "AppState/Destination.h"
#include "Kit/BrandFonts.h"
#include "Inference/InferenceCenter.h"
#include "Inference/RemoteSources.h"
#include "Kit/KitRegistration.h"
#include "Notices/NoticeCenter.h"
#include "Permissions/PermissionPrivacyNote.h"
#include "Permissions/PermissionRowsModel.h"
#include "Platform/Log.h"
#include "Platform/MemoryPreferences.h"
#include "Routes/RouteTable.h"
#include "Settings/CoreSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Shell/MainWindowRoutes.h"
#include "support/QtTestApp.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

// Two kinds of table are tested: small hand-built ones pin down the rules of registration, order
// and lifetime, and the one the main window uses shows that the program's own routes keep them.
// Hand-built tables get their objects from a factory that only makes a plain object, or from a
// journal that also records when each is made and dropped. Tests that install models or open
// windows build a real app model first and hand it over in a PageServices with the table.
// Installing comes before asking for a model, and opening comes before asking for a window.
const std::string root = RouteTable::root;

// The file the table names for a tab and section, as text that a failure prints readably.
std::string pageFor(const RouteTable& routes, MainTab tab, const char* section) {
    // Goes through the tab's index, so a tab the table lacks is asked for as -1 and gives the
    // empty text.
    return routes.pageFor(routes.tabIndex(tab), section).toStdString();
}

TEST(RouteTable, EachTabAndSectionShowsItsRegisteredPage) {
    RouteTable routes;
    registerMainWindowRoutes(routes);
    EXPECT_EQ(routes.tabTitles(), (QStringList{"Home", "Write", "Templates", "Add-ons", "Settings"}));
    // A section the tab has no page of its own for still gets that tab's page: Write shows
    // WritePage.qml with "model" as with no section, while "phrasebooks" under Add-ons has its own
    // file.
    struct Case {
        MainTab tab;
        const char* section;
        const char* file;  // "" for the main view's empty state
    } cases[] = {
        {MainTab::home, "", "Home/qml/HomePage.qml"},
        {MainTab::write, "", "MainView/qml/WritePage.qml"},
        {MainTab::write, "model", "MainView/qml/WritePage.qml"},  // the Add-ons section left open
        {MainTab::home, "model", "Home/qml/HomePage.qml"},
        {MainTab::templates, "", "TemplatesWindow/qml/TemplatesTab.qml"},
        {MainTab::addOns, "", "AddOns/qml/AddOnsView.qml"},
        {MainTab::addOns, "model", "AddOns/qml/AddOnsView.qml"},
        {MainTab::addOns, "extensions", "AddOns/qml/AddOnsView.qml"},
        {MainTab::addOns, "phrasebooks", "Phrasebooks/qml/PhrasebooksPage.qml"},
        {MainTab::settings, "", "SettingsTab/qml/SettingsPage.qml"},
        {MainTab::settings, "model", "SettingsTab/qml/SettingsPage.qml"},
    };
    for (const Case& c : cases) {
        // Files are listed without the root. An empty one must not become the bare root, since a
        // missing page is an empty string.
        const std::string expected = *c.file ? root + c.file : "";
        EXPECT_EQ(pageFor(routes, c.tab, c.section), expected) << moxel::rawValue(c.tab) << " \"" << c.section << "\"";
    }
    // With five titles the valid indexes are 0 to 4; -1 is what tabIndex gives for an absent tab,
    // and 5 is the first one past the end.
    EXPECT_EQ(routes.pageFor(-1, ""), QString());
    EXPECT_EQ(routes.pageFor(int(routes.tabTitles().size()), ""), QString()) << "past the last tab";
    // A page can also be looked up by its registered name alone, with no tab or section.
    EXPECT_EQ(routes.source("wizard").toStdString(), root + "MainView/qml/WizardPage.qml");
    EXPECT_EQ(routes.source("about"), QString()) << "a window has no page file";
}

// The table owns the tabs' order: a tab shows where it was added, whatever its name, so a new
// tab placed before Settings moves Settings along instead of being lost past it.
TEST(RouteTable, TabsTakeTheirPlacesInTheOrderTheyAreAdded) {
    RouteTable routes;
    routes.addTab(MainTab::settings, "Settings");
    routes.addTab(MainTab::home, "Home");
    routes.addTab(MainTab::addOns, "Add-ons");
    // The empty section list makes this the page for whatever section of the tab no other page
    // claims.
    routes.addPage({"settings", MainTab::settings, {}, "S.qml", {}});
    routes.addPage({"addons", MainTab::addOns, {}, "A.qml", {}});
    EXPECT_EQ(routes.tabTitles(), (QStringList{"Settings", "Home", "Add-ons"}));
    EXPECT_EQ(routes.tabIndex(MainTab::settings), 0);
    EXPECT_EQ(routes.tabIndex(MainTab::addOns), 2);
    EXPECT_EQ(routes.tabIndex(MainTab::write), -1) << "a tab never added has no place";
    // tabAt undoes tabIndex: places 0 to 2 give back their tab, and an index on either side gives
    // nothing instead of the nearest tab.
    EXPECT_EQ(routes.tabAt(2), MainTab::addOns);
    EXPECT_EQ(routes.tabAt(3), std::nullopt);
    EXPECT_EQ(routes.tabAt(-1), std::nullopt);
    EXPECT_EQ(routes.pageFor(0, "").toStdString(), root + "S.qml");
    EXPECT_EQ(routes.pageFor(2, "").toStdString(), root + "A.qml");
    EXPECT_EQ(routes.pageFor(1, ""), QString()) << "a tab with no page shows the empty state";
    EXPECT_EQ(routes.tabNamed("addOns"), MainTab::addOns);
    EXPECT_EQ(routes.tabNamed("write"), std::nullopt) << "a known name the table has no tab for";
    EXPECT_EQ(routes.tabNamed("Add-ons"), std::nullopt) << "names, not titles";
}

TEST(RouteTable, EveryRegisteredPageLoads) {
    // The application, the fonts and the Kit's QML types are set up before the engine compiles a
    // page, because a page that uses an unregistered type has errors and is not ready.
    testing::qtApp();
    BrandFonts::registerFonts();
    Kit::registerTypes();
    RouteTable routes;
    registerMainWindowRoutes(routes);
    QQmlEngine engine;
    // With no names the loop would pass without checking anything.
    ASSERT_FALSE(routes.pageNames().empty());
    for (const std::string& name : routes.pageNames()) {
        // The component is compiled but never created, so this finds bad files, imports and types,
        // not context properties missing at run time. Readiness is read at once, so a page still
        // loading would fail too.
        QQmlComponent component(&engine, QUrl(routes.source(QString::fromStdString(name))));
        EXPECT_TRUE(component.isReady()) << name << ": " << component.errorString().toStdString();
    }
}

// A maker for tests in which only having one matters; it ignores the services.
std::unique_ptr<QObject> plainObject(PageServices&) { return std::make_unique<QObject>(); }

// Each case breaks one rule against the same small table, then the table is asked again to show
// that the refusal changed nothing. Names are shared between pages and windows, so a window cannot
// take a page's name.
TEST(RouteTable, RefusesAmbiguousRegistrations) {
    using Page = RouteTable::Page;
    using Window = RouteTable::Window;
    // Does nothing, but is not null, so a window case that uses it is refused for its own reason
    // and not for a missing opener.
    auto open = [](QObject&, const std::string&) {};
    struct Case {
        const char* name;
        std::function<void(RouteTable&)> add;
    } cases[] = {
        {"a tab twice", [](RouteTable& t) { t.addTab(MainTab::write, "Write"); }},
        {"a name twice", [](RouteTable& t) { t.addPage({"write", MainTab::home, {""}, "B.qml", {}}); }},
        {"a page's name for a window", [&](RouteTable& t) { t.addWindow({"write", "w", plainObject, open}); }},
        {"a tab's page twice", [](RouteTable& t) { t.addPage({"other", MainTab::write, {}, "B.qml", {}}); }},
        {"a tab's section twice", [](RouteTable& t) { t.addPage({"other", MainTab::write, {"y", "x"}, "B.qml", {}}); }},
        {"a section twice", [](RouteTable& t) { t.addPage({"other", MainTab::addOns, {"x", "model"}, "B.qml", {}}); }},
        {"a model nobody makes", [](RouteTable& t) { t.addPage({"other", MainTab::home, {""}, "B.qml", {{"nobody", nullptr}}}); }},
        {"a window that cannot open", [](RouteTable& t) { t.addWindow({"other", "w", plainObject, nullptr}); }},
        {"a window nobody makes", [&](RouteTable& t) { t.addWindow({"other", "w", nullptr, open}); }},
        {"no name", [](RouteTable& t) { t.addPage({"", MainTab::home, {""}, "B.qml", {}}); }},
    };
    // A new table for each case keeps one case's entries from causing the next one's exception.
    for (const Case& c : cases) {
        RouteTable routes;
        routes.addTab(MainTab::write, "Write");
        routes.addTab(MainTab::addOns, "Add-ons");
        // With no sections listed, this page takes what is left of the tab: "x" goes to the next
        // page, which names it, and "y" comes here.
        routes.addPage(Page{"write", MainTab::write, {}, "A.qml", {{"shared", plainObject}}});
        routes.addPage(Page{"write-section", MainTab::write, {"x"}, "X.qml", {}});
        // Listing "" and "model" covers just those two sections, with no page behind them for
        // other names.
        routes.addPage(Page{"model", MainTab::addOns, {"", "model"}, "M.qml", {}});
        EXPECT_THROW(c.add(routes), std::logic_error) << c.name;
        // What was registered before stays as it was.
        EXPECT_EQ(pageFor(routes, MainTab::write, ""), root + "A.qml") << c.name;
        EXPECT_EQ(pageFor(routes, MainTab::write, "x"), root + "X.qml") << c.name << ": a named section first";
        // The case "a tab's section twice" lists the free "y" before the taken "x". A table that
        // stored sections one at a time before finding the clash would now answer B.qml here, so
        // the checks have to come before any change.
        EXPECT_EQ(pageFor(routes, MainTab::write, "y"), root + "A.qml") << c.name;
        EXPECT_EQ(pageFor(routes, MainTab::addOns, "model"), root + "M.qml") << c.name;
    }
    RouteTable routes;
    // A page may be registered for a tab that has not been added. It goes in first here because
    // its maker for "shared" is what lets the next page name that model with a null one; the case
    // "a model nobody makes" shows the refusal without it.
    routes.addPage(Page{"write", MainTab::write, {""}, "A.qml", {{"shared", plainObject}}});
    EXPECT_NO_THROW(routes.addPage(Page{"other", std::nullopt, {}, "B.qml", {{"shared", nullptr}}}))
        << "a model another page makes";
    // Both routes use the window key "w". Route names must differ, but several routes may lead to
    // one window.
    EXPECT_NO_THROW(routes.addWindow(Window{"about", "w", plainObject, [](QObject&, const std::string&) {}}));
    EXPECT_NO_THROW(routes.addWindow(Window{"licences", "w", plainObject, [](QObject&, const std::string&) {}}));
}

// A made object that writes its name in a shared journal as it is made and let go.
struct Journal {
    // Kept in the order things happen; the tests clear it before dropping, so making and dropping
    // are compared separately.
    std::vector<std::string> lines;
    // The maker and the objects it makes keep a pointer to this journal, and the drop line is
    // written from the object's destroyed signal. The journal must therefore outlive the table
    // that owns the objects, which is why the tests declare it first.
    RouteTable::Make make(const std::string& name) {
        return [this, name](PageServices&) -> std::unique_ptr<QObject> {
            lines.push_back("make " + name);
            auto made = std::make_unique<QObject>();
            made->setObjectName(QString::fromStdString(name));
            QObject::connect(made.get(), &QObject::destroyed, [this, name] { lines.push_back("drop " + name); });
            return made;
        };
    }
};

// Builds an app model for one test, with a preferences object of its own so that no choice carries
// over to another test. It is declared first in each test, so it is still there while the windows,
// tables and models built on it are destroyed.
struct ServicesRig {
    std::unique_ptr<AppModel> app;
    // Starts as an empty object because a default nlohmann::json is null.
    nlohmann::json info = nlohmann::json::object();
    ServicesRig() {
        // The Qt application has to exist before the app model and its QObjects are built.
        testing::qtApp();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        // The preferences and the test flag are already in the options when the desktop services
        // are added; the finished options are then moved into the app model and not used again.
        addDesktopServices(options);
        app = std::make_unique<AppModel>(std::move(options));
    }
};

TEST(RouteTable, MakesEachModelOnceInOrderAndHandsItToTheViews) {
    ServicesRig rig;
    Journal journal;
    RouteTable routes;
    // This page belongs to no tab, yet its models are made with the others. It is registered
    // first, so its "rows" maker is the one that runs and the "rows again" maker of the next page
    // never does.
    routes.addPage({"wizard", std::nullopt, {}, "W.qml", {{"rows", journal.make("rows")}, {"wizard", journal.make("wizard")}}});
    routes.addPage({"write", MainTab::write, {""}, "A.qml", {{"rows", journal.make("rows again")}}});
    routes.addPage({"model", MainTab::addOns, {""}, "M.qml", {{"page", journal.make("page")}}});
    PageServices services{*rig.app, routes, rig.info};
    EXPECT_EQ(routes.model("rows"), nullptr) << "nothing is made before the window";

    QQmlEngine engine;
    QQmlContext context(engine.rootContext());
    routes.install(context, services);
    routes.install(context, services);  // a second window's context: the same models
    // Four makers are registered and install has run twice, yet there are three lines, in the
    // order of the pages and of the models within a page.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"make rows", "make wizard", "make page"}));
    for (const char* name : {"rows", "wizard", "page"}) {
        // Stops the test on null, since two null pointers would compare equal on the next line.
        ASSERT_TRUE(routes.model(name)) << name;
        EXPECT_EQ(context.contextProperty(name).value<QObject*>(), routes.model(name)) << name;
    }
    EXPECT_EQ(routes.model("rows")->objectName(), "rows") << "the first registration makes a shared model";

    journal.lines.clear();
    routes.dropModels();
    // The reverse of the order of making, so a model made later goes before the earlier ones it
    // may depend on.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"drop page", "drop wizard", "drop rows"}));
    // The table forgets its models as it drops them and does not hand out a dangling pointer.
    EXPECT_EQ(routes.model("rows"), nullptr);
}

// The wizard's and the Status card's permission rows pick the notice center's channel, which the
// store keeps, each showing what the other picked; their privacy note names the model that text
// goes to.
TEST(RouteTable, PermissionRowsPickTheAppsNoticeChannelAndNameTheRemoteRecipient) {
    ServicesRig rig;
    AppModel& app = *rig.app;
    MainWindow window(app);
    // The window's own table, already filled with the program's routes.
    RouteTable& routes = *window.routes();
    PageServices services{app, routes, rig.info};
    QQmlEngine engine;
    QQmlContext context(engine.rootContext());
    routes.install(context, services);
    auto* wizardRows = routes.model<PermissionRowsModel>("permissionRows");
    auto* statusRows = routes.model<PermissionRowsModel>("statusPermissions");
    ASSERT_TRUE(wizardRows && statusRows);
    EXPECT_EQ(wizardRows->channel().toStdString(), "menuBar");

    // Watches the rows that are not being set, so a signal here means the choice travelled through
    // the notice center.
    QSignalSpy statusChanged(statusRows, &PermissionRowsModel::changed);
    wizardRows->setChannel("system");
    EXPECT_EQ(app.notices().channel(), NoticeChannel::system);
    // The stored words differ from the ones the rows use: "system" is kept as "apple" and
    // "menuBar" as "menu". Changing either stored word would lose the choices users have already
    // saved.
    EXPECT_EQ(CoreSettings::noticeChannel(app.preferences()), std::optional<std::string>("apple"));
    EXPECT_EQ(statusRows->channel().toStdString(), "system");
    EXPECT_GE(statusChanged.count(), 1) << "the Status card's rows read the new choice again";
    statusRows->setChannel("menuBar");
    EXPECT_EQ(app.notices().channel(), NoticeChannel::menuBar);
    EXPECT_EQ(CoreSettings::noticeChannel(app.preferences()), std::optional<std::string>("menu"));
    EXPECT_EQ(wizardRows->channel().toStdString(), "menuBar");

    EXPECT_EQ(wizardRows->privacyNote().toStdString(), PermissionPrivacyNote::text(std::nullopt));
    // The rows were installed before these changes, so the note has to be worked out from the
    // current recipient and not kept from when the model was made. The assertion makes sure a
    // remote recipient is really in force before the notes are compared.
    app.inference().setSource(InferenceSource::ollama);
    app.inference().remoteSources().setOllamaCloudConsent(true);
    app.inference().remoteSources().setActiveOllamaCloud(true);
    ASSERT_EQ(app.inference().remoteRecipient(), std::optional<std::string>("Ollama Cloud"));
    for (auto* rows : {wizardRows, statusRows})
        EXPECT_EQ(rows->privacyNote().toStdString(), PermissionPrivacyNote::text("Ollama Cloud"));
}

TEST(RouteTable, WindowRoutesMakeTheirWindowOnceAndPassTheArgument) {
    ServicesRig rig;
    Journal journal;
    std::vector<std::string> opened;
    RouteTable routes;
    // Makes an opener that records route, window name and argument, such as "licences about
    // apache". The route is captured by value because the opener outlives this call; an empty
    // argument leaves a trailing space, as in "about about ".
    auto opens = [&opened](const char* route) {
        return [&opened, route](QObject& window, const std::string& argument) {
            opened.push_back(std::string(route) + " " + window.objectName().toStdString() + " " + argument);
        };
    };
    routes.addWindow({"about", "about", journal.make("about"), opens("about")});
    // Names the same window key as the route before it, with a maker of its own, so a second
    // window would show up as a second "make about" line.
    routes.addWindow({"licences", "about", journal.make("about"), opens("licences")});
    routes.addWindow({"other", "other", journal.make("other"), opens("other")});
    PageServices services{*rig.app, routes, rig.info};

    // An unknown route returns false and makes nothing, and a known window stays unmade until a
    // route opens it.
    EXPECT_FALSE(routes.open("missing", "", services));
    EXPECT_EQ(routes.window("about"), nullptr);
    EXPECT_TRUE(routes.open("licences", "apache", services));
    EXPECT_TRUE(routes.open("about", "", services));
    EXPECT_TRUE(routes.open("other", "x", services));
    EXPECT_EQ(opened, (std::vector<std::string>{"licences about apache", "about about ", "other other x"}))
        << "routes of one window share it, whichever opens it first";
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"make about", "make other"}));
    ASSERT_TRUE(routes.window("about"));

    journal.lines.clear();
    // Windows go in the reverse of the order they were made, as models do.
    routes.dropWindows();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"drop other", "drop about"}));
}

// A section of the Add-ons tab is reached by the name its page registers, the same way through
// the app model's routes and the Add-ons model's openSection, up to the file the real table
// names: the program's sections, and one a page registers afresh with no other change. A name no
// page is registered for is refused with a log line and leaves the tab on its overview, not on
// the empty page.
TEST(RouteTable, AddOnsSectionsAreReachedByTheNamesTheirPagesRegister) {
    ServicesRig rig;
    AppModel& app = *rig.app;
    MainWindow window(app);
    RouteTable& routes = *window.routes();
    // Added after the window was built, so the window and the app model must consult the table
    // when asked, not a list of sections copied at the start.
    routes.addPage({"glossary", MainTab::addOns, {"glossary"}, "Glossary/qml/GlossaryPage.qml", {}});
    AddOnsModel addOns(app);
    // Collects log lines while it lives. The sink holds a pointer to this object, so the
    // destructor has to remove it before the lines go. Being declared after the window and the
    // models, it is destroyed before them, and nothing they log while closing reaches it.
    struct Lines {
        std::vector<std::string> lines;
        Lines() {
            Log::setSink([this](Log::Level, std::string_view area, std::string_view message) {
                lines.push_back(std::string(area) + ": " + std::string(message));
            });
        }
        ~Lines() { Log::setSink({}); }
        // Picks out the refusals by their wording, so unrelated log lines do not disturb the
        // counts.
        std::vector<std::string> refusals() const {
            std::vector<std::string> found;
            for (const auto& line : lines)
                if (line.find("has no section") != std::string::npos) found.push_back(line);
            return found;
        }
    } log;
    // Both ways get one signature that returns whether the section was taken. The result of show
    // is not used, so the first reads the outcome from the app model: a refused section leaves
    // addOnsSection empty, which differs from the one asked for.
    const std::function<bool(const AddOnsSection&)> ways[] = {
        [&](const AddOnsSection& section) {
            app.show(Destination{MainTab::addOns, {}, section, {}});
            return app.addOnsSection == section;
        },
        [&](const AddOnsSection& section) { return addOns.openSection(QString::fromStdString(section.name)); },
    };
    // Matched to the ways by index, and the loop below counts to 2, so a new way needs changes in
    // all three places.
    const char* wayNames[] = {"AppModel::show", "AddOnsModel::openSection"};
    struct Case {
        AddOnsSection section;
        const char* file;
    } cases[] = {
        {AddOnsSection::model, "AddOns/qml/AddOnsView.qml"},
        {AddOnsSection::extensions, "AddOns/qml/AddOnsView.qml"},
        {AddOnsSection::phrasebooks, "Phrasebooks/qml/PhrasebooksPage.qml"},
        {AddOnsSection{"glossary"}, "Glossary/qml/GlossaryPage.qml"},
    };
    for (int way = 0; way < 2; ++way) {
        for (const Case& c : cases) {
            const std::string at = std::string(wayNames[way]) + " \"" + c.section.name + "\"";
            // Starts on another tab, so a way that did nothing would fail. Leaving Add-ons can
            // keep its section open, hence the separate reset, and the log is cleared last to drop
            // what this set-up wrote.
            app.show(Destination{MainTab::write, {}, {}, {}});
            app.addOnsSection.reset();
            log.lines.clear();
            EXPECT_TRUE(ways[way](c.section)) << at;
            EXPECT_EQ(window.tabName().toStdString(), "addOns") << at;
            EXPECT_EQ(window.addOnsSection().toStdString(), c.section.name) << at;
            EXPECT_EQ(routes.pageFor(window.tab(), window.addOnsSection()).toStdString(), root + c.file) << at;
            EXPECT_EQ(addOns.page().toStdString(), c.section.name) << at;
            EXPECT_TRUE(log.refusals().empty()) << at;
        }
        // One has a letter missing and the other differs from "model" only in its capital, so
        // names have to match exactly.
        for (const char* misspelt : {"phrasbooks", "Model"}) {
            const std::string at = std::string(wayNames[way]) + " \"" + misspelt + "\"";
            // Starts on a valid section, to show that a refusal clears it and does not leave the
            // earlier page showing.
            app.show(Destination{MainTab::addOns, {}, AddOnsSection::model, {}});
            log.lines.clear();
            EXPECT_FALSE(ways[way](AddOnsSection{misspelt})) << at;
            EXPECT_EQ(app.addOnsSection, std::nullopt) << at;
            EXPECT_EQ(window.addOnsSection().toStdString(), "") << at;
            EXPECT_EQ(routes.pageFor(window.tab(), window.addOnsSection()).toStdString(), root + "AddOns/qml/AddOnsView.qml")
                << at << ": the overview";
            EXPECT_EQ(addOns.page().toStdString(), "overview") << at;
            const std::vector<std::string> refused = log.refusals();
            ASSERT_EQ(refused.size(), 1u) << at;
            // rfind with position 0 matches only at the start, so this checks the beginning of the
            // line and leaves its ending free.
            EXPECT_EQ(refused[0].rfind(std::string("SHELL: The Add-ons tab has no section \"") + misspelt + "\"", 0), 0u)
                << refused[0];
            // "glossary" was registered by this test alone, so the sections listed in the message
            // must come from the table and not from a fixed text.
            EXPECT_NE(refused[0].find("glossary"), std::string::npos) << refused[0] << ": the sections there are";
        }
    }
    EXPECT_TRUE(routes.hasSection(MainTab::write, "anything")) << "a tab whose page takes every section";
    EXPECT_FALSE(routes.hasSection(MainTab::addOns, "phrasbooks"));
}

}  // namespace
}  // namespace moxel
