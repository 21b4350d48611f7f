// What the Templates tab offers only where it may: the requests other parts of the program leave
// (the phone export, a library link arriving while the tab is shown), the own template's menu
// on a card, a row and the editor's page, the sidebar's menus under a policy against own
// templates, the category naming row when the field is left, and the cards' help and drag.
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include "ExtensionStore/ExtensionServices.h"
#include "Library/LibraryCatalog.h"
#include "Shell/MainWindow.h"
#include "Team/TeamService.h"
#include "TemplatesRig.h"
#include "kit/SteppedTime.h"
#include "support/PolicyCompany.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

Template guardTemplate(std::string trigger, std::string id, std::optional<std::string> category = std::nullopt) {
    Template t = makeTemplate(std::move(trigger), "Text of " + id, std::move(id));
    t.category = std::move(category);
    return t;
}

std::vector<Template> guardTemplates() {
    return {guardTemplate("invoice", "00000000-0000-4000-8000-000000000001", "Sales"),
            guardTemplate("quote", "00000000-0000-4000-8000-000000000002", "Sales"),
            guardTemplate("loose", "00000000-0000-4000-8000-000000000004")};
}

// The tab in the real main window, offscreen.
struct GuardTab : TabRig {
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    explicit GuardTab(std::vector<Template> mine, std::optional<std::vector<std::string>> categories = std::nullopt,
                      std::shared_ptr<TeamService> team = nullptr)
        : TabRig(std::move(mine), std::move(categories), std::move(team)) {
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
    ~GuardTab() { window.reset(); }
    TemplatesView& tab() { return *window->routes()->model<TemplatesView>("templatesView"); }
    QQuickItem* find(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
};

// The visible items of a menu as their texts ("" for a divider), and whether each is enabled.
std::vector<std::pair<QString, bool>> shownItems(QObject* menu) {
    std::vector<std::pair<QString, bool>> items;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item && item->isVisible()) items.emplace_back(item->property("text").toString(), item->isEnabled());
    }
    return items;
}

QStringList shownTexts(QObject* menu) {
    QStringList texts;
    for (const auto& [text, enabled] : shownItems(menu)) texts << text;
    return texts;
}

void rightClickOn(QQuickWindow* window, QQuickItem* item) {
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    kittest::settle(10);
}

}  // namespace

// A route asking for the phone export is let go whenever it is seen; the popover is asked for
// only with own templates, and never while the company turns own templates off.
TEST(TemplatesRequests, APhoneExportRequestOpensOnlyWithOwnTemplatesTheUserMayKeep) {
    struct Case {
        const char* name;
        bool closed;
        bool templates;
        bool wanted;
    } cases[] = {
        {"own templates", false, true, true},
        {"no own templates", false, false, false},
        {"a company that turns own templates off", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabRig rig(c.templates ? guardTemplates() : std::vector<Template>{}, std::nullopt,
                   c.closed ? std::make_shared<test::PolicyCompany>(test::PolicyCompany::ownTemplatesOff()) : nullptr);
        ASSERT_EQ(rig.view->writes(), !c.closed);
        int wanted = 0;
        QObject::connect(rig.view.get(), &TemplatesView::phoneExportWanted, [&] { ++wanted; });
        rig.view->appeared();
        TemplatesRoute route;
        route.phone = true;
        Destination d;
        d.tab = MainTab::templates;
        d.templates = route;
        rig.model->show(d);
        EXPECT_EQ(wanted, c.wanted ? 1 : 0);
        EXPECT_FALSE(rig.route().phone) << "the request is taken once";
    }
}

// A library link that comes with its route while the tab is already shown: a learned pack's
// place shows it and takes it; one the library page is to show stays for it, and later moves
// of the tab do not send it back to the library.
TEST(TemplatesRequests, ALibraryLinkArrivingWhileTheTabIsShownIsTakenUpOnce) {
    struct Case {
        const char* name;
        std::string id;
        TemplateScope to;
        bool consumed;
    };
    const Case cases[] = {
        {"learned pack", "com.example.support", pack("com.example.support"), true},
        {"pack not learned", "com.example.other", {TemplateScope::Kind::library, ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TabRig rig(guardTemplates(), std::vector<std::string>{"Sales"});
        rig.learn(makePack("com.example.support", "Support",
                           {makeTemplate("refund", "Sorry", "00000000-0000-4000-8000-0000000000aa")}));
        rig.view->appeared();
        rig.go(tabtest::all());
        // As a link opened from outside arrives: the link, then the library's route.
        rig.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, c.id, std::nullopt};
        rig.go({TemplateScope::Kind::library, ""});
        EXPECT_EQ(rig.route().scope, c.to);
        EXPECT_EQ(!rig.model->libraryLink.has_value(), c.consumed);
        rig.go(category("Sales"));
        EXPECT_EQ(rig.route().scope, category("Sales")) << "the user moves on";
    }
}

// The own template's menu: a row of the list offers Open and Move to, the editor's page neither.
TEST(TemplatesOwnMenu, ThePagesMenuOffersNeitherOpenNorMoveTo) {
    kittest::Messages messages;
    GuardTab rig(guardTemplates(), std::vector<std::string>{"Sales"});
    rig.tab().openID("00000000-0000-4000-8000-000000000001");
    kittest::settle(10);
    const QString del = QString::fromUtf8("Delete\u2026");

    QQuickItem* pane = rig.find("template-list");
    ASSERT_NE(pane, nullptr);
    QObject* rowMenu = pane->findChild<QObject*>("row-menu");
    ASSERT_NE(rowMenu, nullptr);
    QQuickItem* row = rig.find("list-row invoice");
    ASSERT_NE(row, nullptr);
    rightClickOn(rig.quick, row);
    ASSERT_TRUE(rowMenu->property("opened").toBool());
    EXPECT_EQ(shownTexts(rowMenu), (QStringList{"Open", "Duplicate", "Move to", "", del}));
    QMetaObject::invokeMethod(rowMenu, "close");
    kittest::settle(10);

    QQuickItem* more = rig.find("editor-more");
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier,
                      more->mapToScene(QPointF(more->width() / 2, more->height() / 2)).toPoint());
    kittest::settle(10);
    QObject* pageMenu = rig.find("editor-trash")->parentItem()->findChild<QObject*>("editor-menu");
    ASSERT_NE(pageMenu, nullptr);
    ASSERT_TRUE(pageMenu->property("visible").toBool());
    EXPECT_EQ(shownTexts(pageMenu), (QStringList{"Duplicate", "", del}));
    QMetaObject::invokeMethod(pageMenu, "close");
    kittest::settle(10);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// "Duplicate" only while the own pack has room for one more; "Move to" sets its categories
// apart from "Uncategorised" only when there are categories.
TEST(TemplatesOwnMenu, DuplicateNeedsRoomAndMoveToSetsItsCategoriesApart) {
    struct Case {
        const char* name;
        std::size_t templates;
        bool categories;
        bool duplicates;
        QStringList moveTo;
    };
    const QString newCategory = QString::fromUtf8("New Category\u2026");
    const Case cases[] = {
        {"299 templates", 299, true, true, {"Sales", "", "Uncategorised", newCategory}},
        {"300 templates", 300, true, false, {"Sales", "", "Uncategorised", newCategory}},
        {"no categories", 2, false, true, {"Uncategorised", newCategory}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::Messages messages;
        std::vector<Template> mine;
        for (std::size_t i = 0; i < c.templates; ++i) {
            char id[40];
            std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", i + 1);
            mine.push_back(guardTemplate("t" + std::to_string(i + 1), id,
                                         c.categories && i == 0 ? std::optional<std::string>("Sales") : std::nullopt));
        }
        GuardTab rig(mine, c.categories ? std::optional<std::vector<std::string>>(std::vector<std::string>{"Sales"})
                                        : std::optional<std::vector<std::string>>(std::vector<std::string>{}));
        ASSERT_EQ(rig.store().mine().templates.size(), c.templates);
        rig.tab().openID("00000000-0000-4000-8000-000000000001");
        kittest::settle(10);
        QQuickItem* pane = rig.find("template-list");
        ASSERT_NE(pane, nullptr);
        QObject* menu = pane->findChild<QObject*>("row-menu");
        ASSERT_NE(menu, nullptr);
        QQuickItem* row = rig.find("list-row t1");
        ASSERT_NE(row, nullptr);
        rightClickOn(rig.quick, row);
        ASSERT_TRUE(menu->property("opened").toBool());
        bool found = false;
        for (const auto& [text, enabled] : shownItems(menu))
            if (text == "Duplicate") {
                found = true;
                EXPECT_EQ(enabled, c.duplicates);
            }
        EXPECT_TRUE(found);
        QObject* moveTo = nullptr;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->property("text").toString() == "Move to") moveTo = item->property("subMenu").value<QObject*>();
        }
        ASSERT_NE(moveTo, nullptr);
        QMetaObject::invokeMethod(moveTo, "open");
        kittest::settle(10);
        EXPECT_EQ(shownTexts(moveTo), c.moveTo);
        QMetaObject::invokeMethod(moveTo, "close");
        QMetaObject::invokeMethod(menu, "close");
        kittest::settle(10);
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

// While the company turns own templates off, "All yours" and the categories have no menu: no
// importing, no phone export.
TEST(TemplatesSidebarMenus, UnderAPolicyAgainstOwnTemplatesTheirPlacesHaveNoMenu) {
    struct Case {
        const char* name;
        bool closed;
        int items;
    } cases[] = {{"own templates allowed", false, 2}, {"own templates turned off", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::Messages messages;
        GuardTab rig(guardTemplates(), std::vector<std::string>{"Sales"},
                     c.closed ? std::make_shared<test::PolicyCompany>(test::PolicyCompany::ownTemplatesOff()) : nullptr);
        ASSERT_EQ(rig.tab().writes(), !c.closed);
        QQuickItem* row = rig.find("place all");
        ASSERT_NE(row, nullptr);
        QObject* menu = row->findChild<QObject*>("place-menu");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->property("items").toInt(), c.items);
        QMetaObject::invokeMethod(menu, "open");
        kittest::settle(10);
        EXPECT_EQ(shownTexts(menu).size(), qsizetype(c.items));
        QMetaObject::invokeMethod(menu, "close");
        kittest::settle(10);
        QQuickItem* sales = rig.find("place category Sales");
        ASSERT_NE(sales, nullptr);
        EXPECT_EQ(sales->findChild<QObject*>("place-menu")->property("items").toInt() > 0, !c.closed);
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

// Leaving the naming field keeps a good name, whatever the naming is for; a blank name or one
// with a problem ends it with nothing kept.
TEST(TemplatesCategoryNaming, LeavingTheFieldKeepsAGoodName) {
    struct Case {
        const char* name;
        bool moving;
        const char* typed;
        std::optional<std::string> kept;  // the category made, none when nothing is
    } cases[] = {
        {"a new category", false, "Clients", "Clients"},
        {"a category the template moves into", true, "  Clients  ", "Clients"},
        {"only spaces", false, "   ", std::nullopt},
        {"a clash", true, "sales", std::nullopt},
    };
    const std::string looseID = "00000000-0000-4000-8000-000000000004";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::Messages messages;
        GuardTab rig(guardTemplates(), std::vector<std::string>{"Sales"});
        if (c.moving) rig.tab().moveToNewCategory(QString::fromStdString(looseID));
        else rig.tab().startNewCategory();
        kittest::settle(10);
        QPointer<QQuickItem> field = rig.find("category-name");
        ASSERT_NE(field.data(), nullptr);
        ASSERT_TRUE(field->hasActiveFocus());
        field->setProperty("text", QString::fromUtf8(c.typed));
        kittest::settle(2);
        // The user clicks into the search field.
        QQuickItem* search = rig.find("templates-search");
        ASSERT_NE(search, nullptr);
        QQuickItem* editor = search->property("editor").value<QQuickItem*>();
        (editor ? editor : search)->forceActiveFocus();
        kittest::settle(10);
        ASSERT_FALSE(field && field->hasActiveFocus());
        EXPECT_FALSE(rig.tab().naming()) << "the naming ends";
        const auto& names = rig.store().categories().names;
        if (c.kept) {
            EXPECT_NE(std::find(names.begin(), names.end(), *c.kept), names.end());
            EXPECT_EQ(rig.route().scope, category(*c.kept));
        } else {
            EXPECT_EQ(names, std::vector<std::string>{"Sales"});
        }
        std::optional<std::string> looseCategory;
        for (const auto& t : rig.store().mine().templates)
            if (t.id == looseID) looseCategory = t.category;
        EXPECT_EQ(looseCategory, c.moving ? c.kept : std::nullopt) << "only a move takes the template along";
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

// A card of the place says what a click opens and can be dragged onto a category; the search's
// own hits open too, but say nothing and are not dragged.
TEST(TemplatesOwnGrid, ACardSaysWhatItOpensExceptAmongTheSearchsHits) {
    kittest::Messages messages;
    GuardTab rig(guardTemplates(), std::vector<std::string>{"Sales"});
    const QString prefix = QString::fromStdString(rig.model->templatePrefix());
    for (bool searching : {false, true}) {
        SCOPED_TRACE(searching ? "search results" : "the place's cards");
        rig.tab().setQueryText(searching ? "invoice" : "");
        kittest::settle(10);
        QQuickItem* card = rig.find("card invoice");
        ASSERT_NE(card, nullptr);
        QQuickItem* help = kittest::Scene::find(card, "card-help");
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->property("text").toString(), searching ? QString() : "Open " + prefix + "invoice");
        QQuickItem* dragged = kittest::Scene::find(card, "card-drag");
        ASSERT_NE(dragged, nullptr);
        QObject* drag = nullptr;
        for (QObject* o : dragged->children())
            if (QString(o->metaObject()->className()).contains("DragHandler")) drag = o;
        ASSERT_NE(drag, nullptr);
        EXPECT_EQ(drag->property("enabled").toBool(), !searching);
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The own templates' page carries the banner of a template pack just learned, as a learned
// pack's page does; a notice about an extension, or about a pack that is not learned, shows none.
TEST(TemplatesOwnGrid, ShowsTheBannerOfALearnedPackJustInstalled) {
    struct Case {
        const char* name;
        LibraryLink::Shelf shelf;
        std::string id;
        bool shown;
    } cases[] = {
        {"a learned template pack", LibraryLink::Shelf::templatePacks, "com.example.support", true},
        {"an extension", LibraryLink::Shelf::extensions, "com.example.support", false},
        {"a template pack not learned", LibraryLink::Shelf::templatePacks, "com.example.other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::Messages messages;
        GuardTab rig(guardTemplates(), std::vector<std::string>{"Sales"});
        InstallNotice notice;
        notice.id = c.id;
        notice.name = "Support";
        notice.shelf = c.shelf;
        rig.model->installNotice = notice;
        rig.learn(makePack("com.example.support", "Support",
                           {makeTemplate("refund", "Sorry", "00000000-0000-4000-8000-0000000000aa")}));
        kittest::settle(10);
        ASSERT_NE(rig.find("own-cards"), nullptr);
        QQuickItem* banner = kittest::Scene::find(rig.find("own-cards"), "install-banner");
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->isVisible(), c.shown);
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

namespace {

// A membership of a company with the given organisation name, its policy for or against own templates.
class NamedMembership final : public TeamService {
public:
    NamedMembership(std::optional<std::string> org, bool closed) : org_(std::move(org)), closed_(closed) {}
    std::optional<CompanyMembership> membership() const override {
        CompanyPolicy policy;
        policy.personalTemplates = !closed_;
        return CompanyMembership{"lid", org_, policy};
    }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
    std::optional<VerifiedTeamPack> teamPack(const std::string&) const override { return std::nullopt; }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }

private:
    std::optional<std::string> org_;
    bool closed_;
};

}  // namespace

// The company is named by the organisation of the membership; without one it is "Your company",
// and the note over the own templates names its administrator.
TEST(TemplatesCompany, TheCompanyIsTheMembershipsOrganisation) {
    struct Case {
        const char* name;
        bool member;
        std::optional<std::string> org;
        const char* company;
        const char* note;
    } cases[] = {
        {"a named company", true, "Fernhill", "Fernhill", "Fernhill\u2019s IT turned off your own templates on this computer."},
        {"a company without a name", true, std::nullopt, "Your company",
         "Your company\u2019s administrator turned off your own templates on this computer."},
        {"an empty name", true, std::string(), "Your company",
         "Your company\u2019s administrator turned off your own templates on this computer."},
        {"no company", false, std::nullopt, "Your company", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabRig rig(guardTemplates(), std::nullopt, c.member ? std::make_shared<NamedMembership>(c.org, true) : nullptr);
        EXPECT_EQ(rig.view->companyName(), c.company);
        EXPECT_EQ(rig.view->companyNote().toStdString(), c.note);
    }
}

// Opening a template's page, and closing it for the place's cards, fades the detail area in while
// it rises from 6 lower; under Reduce Motion it stands there at once.
TEST(TemplatesTabMotion, APageComesAndGoesWithTheAppearMotion) {
    struct Case {
        const char* name;
        bool reduceMotion;
    } cases[] = {{"motion", false}, {"reduce motion", true}};
    kittest::Messages messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::useLook(0, c.reduceMotion);
        GuardTab rig(guardTemplates(), std::vector<std::string>{"Sales"});
        QQuickItem* tab = rig.find("templates-tab");
        QQuickItem* detail = rig.find("templates-detail");
        ASSERT_NE(tab, nullptr);
        ASSERT_NE(detail, nullptr);
        tab->setProperty("playsInTests", true);
        for (bool open : {true, false}) {
            SCOPED_TRACE(open ? "a page opens" : "the cards come back");
            // On a stepped animation clock: a busy machine's slow frames neither hold the motion at
            // its start nor carry it to its end before it is looked at.
            std::optional<test::SteppedTime> time;
            if (!c.reduceMotion) time.emplace();
            if (open) rig.tab().openID("00000000-0000-4000-8000-000000000001");
            else rig.tab().showCards();
            kittest::settle(2);
            if (time) time->step(60);
            ASSERT_EQ(rig.tab().pageOpen(), open);
            if (c.reduceMotion) {
                EXPECT_EQ(detail->opacity(), 1) << "at once";
                EXPECT_EQ(detail->mapToItem(tab, QPointF(0, 0)).y(), 8);
            } else {
                EXPECT_LT(detail->opacity(), 1) << "it fades in";
                EXPECT_GT(detail->mapToItem(tab, QPointF(0, 0)).y(), 8) << "from lower down";
            }
            if (time) time->step(2000);
            EXPECT_EQ(detail->opacity(), 1);
            EXPECT_EQ(detail->mapToItem(tab, QPointF(0, 0)).y(), 8) << "no offset is left behind";
        }
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Each time the tab comes on screen it reads the library's catalogue afresh, so that a learned
// pack's newer version shows; a copy built off screen reads nothing.
TEST(TemplatesRequests, TheTabReadsTheLibraryEachTimeItComesOnScreen) {
    TabRig rig(guardTemplates());
    auto& catalog = rig.model->extensions().catalog();
    auto readEnds = [&] {
        // The read ends on a worker that posts its end: run what waits without blocking on an
        // empty queue (the read may have ended already).
        return QTest::qWaitFor([&] {
            if (!catalog.loading()) return true;
            rig.fakes.queue->runOne();
            return !catalog.loading();
        }, 10000);
    };
    ASSERT_TRUE(readEnds());
    rig.store().setQuery("");
    EXPECT_FALSE(catalog.loading()) << "built off screen: nothing read";
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown == 0 ? "first shown" : "shown again");
        rig.view->appeared();
        EXPECT_TRUE(catalog.loading()) << "the catalogue is read";
        ASSERT_TRUE(readEnds());
        rig.view->disappeared();
    }
}

// One of the user's own templates read because the company turns own templates off says so on
// its page, in the words of the own templates' note; a learned pack's page says nothing of it.
TEST(TemplatesPage, AnOwnTemplateReadUnderAPolicyAgainstItSaysWhy) {
    struct Case {
        const char* name;
        bool closed;
        const char* id;
        QString note;
    } cases[] = {
        {"own template, own templates turned off", true, "00000000-0000-4000-8000-000000000001",
         QString::fromUtf8("Fernhill\u2019s IT turned off your own templates on this computer.")},
        {"learned template, own templates turned off", true, "00000000-0000-4000-8000-0000000000aa", QString()},
        {"learned template", false, "00000000-0000-4000-8000-0000000000aa", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::Messages messages;
        GuardTab rig(guardTemplates(), std::vector<std::string>{"Sales"},
                     c.closed ? std::make_shared<NamedMembership>("Fernhill", true) : nullptr);
        rig.learn(makePack("com.example.support", "Support",
                           {makeTemplate("refund", "Sorry", "00000000-0000-4000-8000-0000000000aa")}));
        kittest::settle(10);
        rig.tab().openID(c.id);
        kittest::settle(10);
        ASSERT_TRUE(rig.find("template-page") && rig.find("template-page")->isVisible());
        QQuickItem* note = rig.find("page-company-note");
        if (c.note.isEmpty()) {
            EXPECT_TRUE(!note || !note->isVisible());
        } else {
            ASSERT_NE(note, nullptr);
            EXPECT_TRUE(note->isVisible());
            EXPECT_EQ(note->property("text").toString(), c.note);
        }
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

// Another window coming to the front while a category is being named leaves the naming as it
// was: the field is not left, so nothing is kept or dropped, and the name can still be typed.
TEST(TemplatesCategoryNaming, AnotherWindowInFrontLeavesTheNamingOpen) {
    kittest::Messages messages;
    const std::string looseID = "00000000-0000-4000-8000-000000000004";
    GuardTab rig(guardTemplates(), std::vector<std::string>{"Sales"});
    rig.quick->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.quick));
    rig.tab().moveToNewCategory(QString::fromStdString(looseID));
    kittest::settle(10);
    QPointer<QQuickItem> field = rig.find("category-name");
    ASSERT_NE(field.data(), nullptr);
    ASSERT_TRUE(field->hasActiveFocus());
    field->setProperty("text", QStringLiteral("Cli"));
    QQuickWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    kittest::settle(10);
    EXPECT_TRUE(rig.tab().naming()) << "still naming";
    EXPECT_EQ(rig.store().categories().names, std::vector<std::string>{"Sales"}) << "nothing kept yet";
    other.close();
    rig.quick->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.quick));
    kittest::settle(10);
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());
    field->setProperty("text", QStringLiteral("Clients"));
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(10);
    EXPECT_FALSE(rig.tab().naming());
    EXPECT_EQ(rig.store().categories().names, (std::vector<std::string>{"Sales", "Clients"}));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}
