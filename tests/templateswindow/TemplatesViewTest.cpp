// The Templates tab's state over a real app model and template store: where a routed template
// takes the tab, the templates of each place, the requests left for the tab (taken once, only
// on screen), the category deletion and the sidebar's rows.
#include <gtest/gtest.h>

#include "Team/TeamService.h"
#include "TemplatesRig.h"
#include "Kit/CardList.h"
#include "TemplatesWindow/TemplatesSidebar.h"
#include "support/PolicyCompany.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

// A template with no category passed stays loose: the argument defaults to nullopt and is stored
// as it is, so the category field has no value rather than an empty string.
Template own(std::string trigger, std::string id, std::optional<std::string> category = std::nullopt) {
    Template t = makeTemplate(std::move(trigger), "Text of " + id, std::move(id));
    t.category = std::move(category);
    return t;
}

// An own pack of two categories and one loose template, and one learned pack.
struct Filled : TabRig {
    // The tests lean on this fixed set. The ids end in 1 to 4 in the order invoice, quote, hello,
    // loose, so invoice is the first template in the store. The counts follow from it: Sales holds
    // 2, Replies 1, uncategorised 1, four in all. Adding or reordering a template here changes
    // expected counts, lists and messages in many tests below.
    Filled()
        : TabRig({own("invoice", "00000000-0000-4000-8000-000000000001", "Sales"),
               own("quote", "00000000-0000-4000-8000-000000000002", "Sales"),
               own("hello", "00000000-0000-4000-8000-000000000003", "Replies"),
               own("loose", "00000000-0000-4000-8000-000000000004")},
              std::vector<std::string>{"Sales", "Replies"}) {
        // Learned after the base rig is built, so Support is the earliest learned pack in each
        // test that uses this rig. Its one template ends in aa, has the trigger refund and the
        // text Sorry, and shares no trigger with the user's own four.
        learn(makePack("com.example.support", "Support",
                       {makeTemplate("refund", "Sorry", "00000000-0000-4000-8000-0000000000aa")}));
    }
};

}  // namespace

// The user's own templates open in the editor, with the list offering a new template while it
// shows no search; a learned pack's template, and own ones under a policy against them, are read.
TEST(TemplatesPage, OwnTemplatesOpenInTheEditorWhileTheUserMayWriteThem) {
    // Here closed picks the company policy that turns own templates off. The list offers a new
    // template only when the open one is editable and the query is empty, which is why the second
    // case edits but expects listNew to be false.
    struct Case {
        const char* name;
        bool closed;
        const char* id;
        const char* query;
        bool editing;
        bool listNew;
    } cases[] = {
        {"own template", false, "00000000-0000-4000-8000-000000000001", "", true, true},
        {"own template found by a search", false, "00000000-0000-4000-8000-000000000001", "invoice", true, false},
        {"learned pack's template", false, "00000000-0000-4000-8000-0000000000aa", "", false, false},
        {"own template, the company turns them off", true, "00000000-0000-4000-8000-000000000001", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig is built anew for each case because the company is handed to its constructor; a
        // null company stands for the cases without a policy.
        TabRig rig({own("invoice", "00000000-0000-4000-8000-000000000001", "Sales")}, std::nullopt,
                c.closed ? std::make_shared<test::PolicyCompany>(test::PolicyCompany::ownTemplatesOff()) : nullptr);
        // The pack is learned in all four cases, so the policy case differs from the first one by
        // its company alone.
        rig.learn(makePack("com.example.support", "Support",
                           {makeTemplate("refund", "Sorry", "00000000-0000-4000-8000-0000000000aa")}));
        rig.view->appeared();
        // The query of the second case matches the very template that is opened next, so its row
        // stays in the list and the count of marked rows below still comes to one.
        rig.store().setQuery(c.query);
        rig.view->openID(c.id);
        // An assertion that stops the case: the checks that follow describe an open page and would
        // mean nothing without one.
        ASSERT_TRUE(rig.view->pageOpen());
        EXPECT_EQ(rig.view->editing(), c.editing);
        EXPECT_EQ(rig.view->listNew(), c.listNew);
        auto rows = rig.view->listRows();
        ASSERT_FALSE(rows.isEmpty());
        int marked = 0;
        // Adds up the open flags instead of looking for the expected row, so the check fails both
        // when no row is marked and when two are.
        for (const auto& row : rows) marked += row.toMap()["open"].toBool() ? 1 : 0;
        EXPECT_EQ(marked, 1) << "the open template's row is marked";
        // A row is read as a card is, its shortcut's prefix in words.
        const QString spoken = rows.front().toMap()["spoken"].toString();
        const QString trigger = rows.front().toMap()["trigger"].toString();
        // For the trigger invoice the spoken text has to start with "Shortcut semicolon invoice,
        // ". The trailing comma is part of the check, so a longer word that merely begins with the
        // trigger does not pass.
        EXPECT_TRUE(spoken.startsWith("Shortcut semicolon " + trigger + ", ")) << spoken.toStdString();
    }
}

// The name of an earlier version: when it was saved, in the locale and zone asked for, and the
// first 40 characters of its label; "Earlier" when the stamp is missing or unreadable.
TEST(TemplatesMenus, AnEarlierVersionIsNamedByItsDateAndTheStartOfItsLabel) {
    Calendar london{"Europe/London", "en_GB"};
    Calendar newYork{"America/New_York", "en_US"};
    // Varies just the stamp and the title; id, trigger and text are the same in each case and play
    // no part in the expected names.
    auto version = [](std::optional<std::string> updated, std::string title) {
        Template t = makeTemplate("hi", "Hello", "00000000-0000-4000-8000-000000000001");
        t.title = std::move(title);
        t.updated = std::move(updated);
        return t;
    };
    // The count ends inside a word on purpose: the case below adds "am, second half", and the
    // expected name still stops at "te", so the cut looks at neither word ends nor punctuation.
    const std::string forty = "Quarterly report for the north office te";  // 40 characters
    // 13:05 UTC on 1 July is 14:05 in London, one hour ahead in summer, and 9:05 in New York, four
    // hours behind. The American form has a narrow no-break space (U+202F) before AM, so a plain
    // space would fail. The last case has 39 letters and three accented ones of two bytes each in
    // UTF-8: the first 40 characters take 41 bytes, and a cut at 40 bytes would split a letter.
    struct Case {
        const char* name;
        Template t;
        Calendar calendar;
        std::string expected;
    } cases[] = {
        {"summer time in London", version("2026-07-01T13:05:00Z", "Invoice"), london, "1 Jul 2026, 14:05 \u00B7 Invoice"},
        {"the same moment in New York", version("2026-07-01T13:05:00Z", "Invoice"), newYork, "Jul 1, 2026, 9:05\u202FAM \u00B7 Invoice"},
        {"no stamp", version(std::nullopt, "Invoice"), london, "Earlier \u00B7 Invoice"},
        {"an unreadable stamp", version("yesterday", "Invoice"), london, "Earlier \u00B7 Invoice"},
        {"a long label is cut at 40 characters", version(std::nullopt, forty + "am, second half"), london, "Earlier \u00B7 " + forty},
        {"characters, not bytes", version(std::nullopt, std::string(39, 'a') + "\u00E9\u00E9\u00E9"), london,
         "Earlier \u00B7 " + std::string(39, 'a') + "\u00E9"},
    };
    // The function is static and gets the calendar and the locale as separate arguments, so this
    // test needs no view or store, and the result does not hang on the machine's own zone.
    for (const Case& c : cases)
        EXPECT_EQ(TemplatesView::versionName(c.t, c.calendar, c.calendar.locale), c.expected) << c.name;
}

// "Earlier Versions" lists what the history keeps of an own template, and choosing one saves it
// again as the current version; a pack's template, or a wrong index, restores nothing.
TEST(TemplatesMenus, EarlierVersionsListTheHistoryAndRestoreTheChosenOne) {
    Filled rig;
    const QString id = "00000000-0000-4000-8000-000000000001";
    EXPECT_TRUE(rig.view->versions(id).isEmpty()) << "no history yet";
    // A copy of the first own template, changed and handed back through update. The assertion
    // below ties index 0 to the id under test, so a change in the rig's order shows up here and
    // not as a puzzling failure later.
    Template edited = rig.store().mine().templates[0];
    ASSERT_EQ(edited.id, id.toStdString());
    // Kept aside because the next line overwrites the text; it is what the restore has to bring
    // back.
    const std::string first = edited.text;
    edited.text = "Second wording";
    ASSERT_TRUE(rig.store().update(edited, true));
    edited.text = "Third wording";
    ASSERT_TRUE(rig.store().update(edited, true));
    auto versions = rig.view->versions(id);
    // Two saves give two earlier versions, the first wording and the second. The third is the
    // current one and is not listed.
    ASSERT_EQ(versions.size(), 2);
    // The newest first, as the history keeps them.
    EXPECT_TRUE(versions[0].toMap()["name"].toString().endsWith(QString::fromUtf8(" \u00B7 Second wording")))
        << versions[0].toMap()["name"].toString().toStdString();
    EXPECT_TRUE(rig.view->versions("00000000-0000-4000-8000-0000000000aa").isEmpty());

    // With two versions the valid indexes are 0 and 1, so 2 is the first one past the end and -1
    // lies just below the start. Both have to be refused before the real restore, which relies on
    // the history being untouched.
    EXPECT_FALSE(rig.view->restoreVersion(id, 2));
    EXPECT_FALSE(rig.view->restoreVersion(id, -1));
    auto history = rig.store().readHistory()[id.toStdString()];
    // Looks the first wording up by its text, so the restore does not depend on a position in the
    // history. The start value -1 means not found and is caught by the assertion after the loop.
    int wording = -1;
    for (std::size_t i = 0; i < history.size(); ++i)
        if (history[i].text == first) wording = int(i);
    ASSERT_GE(wording, 0) << "the first wording is kept";
    ASSERT_TRUE(rig.view->restoreVersion(id, wording));
    EXPECT_EQ(rig.store().mine().templates[0].text, first);
    // The third wording was the current one until the restore. Its absence from the file shows
    // that the restored text replaced it on disk and not just in memory.
    EXPECT_EQ(test::fileText(rig.folder.path() / "MyTemplates.json").find("Third wording"), std::string::npos)
        << "written to disk";
}

TEST(TemplatesRoutes, ARoutedTemplateTakesTheTabToWhereItLives) {
    // Each case starts in one place, routes a template by id and names the place the tab should
    // end in. A place that lists the template is kept; otherwise the template's own home decides:
    // its category, uncategorised, or its pack. When nobody has the id, the place stays and the
    // route drops the template.
    struct Case {
        const char* name;
        TemplateScope from;
        std::string id;
        TemplateScope to;
        bool keepsTemplate;
    };
    const Case cases[] = {
        {"own, listed by the place: the place stays", category("Sales"), "00000000-0000-4000-8000-000000000002",
         category("Sales"), true},
        {"own, in another category: its category", category("Replies"), "00000000-0000-4000-8000-000000000001",
         category("Sales"), true},
        {"own, without a category while categories exist: uncategorised", category("Sales"),
         "00000000-0000-4000-8000-000000000004", {TemplateScope::Kind::uncategorised, ""}, true},
        {"own, while a learned pack is shown (which lists all of them): stays", pack("com.example.support"),
         "00000000-0000-4000-8000-000000000003", pack("com.example.support"), true},
        {"learned: the pack's place", tabtest::all(), "00000000-0000-4000-8000-0000000000aa", pack("com.example.support"), true},
        {"an id nobody has: the route lets it go", category("Sales"), "00000000-0000-4000-8000-00000000ffff",
         category("Sales"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, since routing changes the place, the open template and the last
        // opened one, which would leak into the next case.
        Filled rig;
        rig.view->appeared();
        // The third argument asks for sharing along with the route. The last check of the loop
        // shows what becomes of that wish: it survives for an own template and is dropped for a
        // learned one or an unknown id.
        rig.go(c.from, c.id, true);
        EXPECT_EQ(rig.route().scope, c.to);
        EXPECT_EQ(rig.route().templateID.has_value(), c.keepsTemplate);
        EXPECT_EQ(rig.view->pageOpen(), c.keepsTemplate);
        // Checked only when the template is kept; the case of the unknown id makes no claim about
        // what was last opened.
        if (c.keepsTemplate) EXPECT_EQ(rig.view->lastOpen(), c.id);
        // Sharing is asked of the user's own templates only.
        bool learned = c.id == "00000000-0000-4000-8000-0000000000aa";
        EXPECT_EQ(rig.route().sharing, c.keepsTemplate && !learned);
    }
}

TEST(TemplatesRoutes, WithoutCategoriesALooseTemplateGoesToAllAndSearchingKeepsThePlace) {
    // The category list is present but empty, unlike in the filled rig, where a loose template has
    // an uncategorised place to go to.
    TabRig rig({own("a", "00000000-0000-4000-8000-000000000001")}, std::vector<std::string>{});
    rig.view->appeared();
    rig.go({TemplateScope::Kind::unused, ""}, std::nullopt);
    // The tab is first put in another place without a template, so this call changes place and
    // template together, and the place it names has to hold.
    rig.go({TemplateScope::Kind::me, ""}, "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(rig.route().scope.kind, TemplateScope::Kind::me) << "Your details lists all own templates";

    Filled searching;
    searching.view->appeared();
    // The own texts begin with "Text of", so this query matches them whatever the letter case. A
    // search has to be running before the route comes in: the same route from Replies without a
    // query moves the tab to Sales, as the table of the test above shows.
    searching.store().setQuery("text");
    searching.go(category("Replies"), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(searching.route().scope, category("Replies")) << "the place stays while the user searches";
    EXPECT_EQ(searching.view->listed(TemplateHome::yours()).title, "Found");
}

TEST(TemplatesPlaces, EachPlaceListsItsTemplatesUnderItsTitle) {
    Filled rig;
    // A category is matched without regard to letter case, but the title repeats the name as the
    // place spells it: SALES lists the Sales templates under "SALES". A category that does not
    // exist gives an empty list and no fallback to all. A learned pack's place still lists the
    // user's four own templates here; the pack's templates are read through packList.
    struct Case {
        TemplateScope scope;
        std::string title;
        std::vector<std::string> triggers;
    };
    const Case cases[] = {
        {tabtest::all(), "All yours", {"hello", "invoice", "loose", "quote"}},
        {category("Sales"), "Sales", {"invoice", "quote"}},
        {category("SALES"), "SALES", {"invoice", "quote"}},
        {category("Gone"), "Gone", {}},
        {{TemplateScope::Kind::uncategorised, ""}, "Uncategorised", {"loose"}},
        {pack("com.example.support"), "Templates", {"hello", "invoice", "loose", "quote"}},
    };
    for (const auto& c : cases) {
        // One rig serves all the cases because setting the place is the only change, and each case
        // sets its own before it looks.
        rig.view->setScope(c.scope);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(rig.view->title(), c.title);
        EXPECT_EQ(triggers(rig.view->shown()), c.triggers);
    }
}

// Compared character by character, note10 would come before note2; the expected order takes the
// digits as the numbers 1, 2 and 10. The templates are saved in another order, so the sorting has
// to come from the view. They count as not used lately without any use being recorded.
TEST(TemplatesPlaces, NotUsedLatelyIsInFileBrowserOrderNumbersByValue) {
    TabRig rig({own("note10", "00000000-0000-4000-8000-000000000001"), own("note2", "00000000-0000-4000-8000-000000000002"),
             own("note1", "00000000-0000-4000-8000-000000000003")});
    rig.view->setScope({TemplateScope::Kind::unused, ""});
    EXPECT_EQ(triggers(rig.view->shown()), (std::vector<std::string>{"note1", "note2", "note10"}));
    EXPECT_FALSE(rig.view->newCard()) << "no new-template card among templates not used lately";
    EXPECT_EQ(rig.view->countText(), "3 templates");
}

TEST(TemplatesRequests, AProposalIsTakenOnceTheTabIsOnScreenAndClearsTheSearch) {
    Filled rig;
    // Set before the proposal so that the empty query checked further down shows the search was
    // really cleared.
    rig.store().setQuery("invoice");
    Template proposal = makeTemplate("thanks", "Thank you", "00000000-0000-4000-8000-0000000000bb");
    // The category decides where the tab goes when the proposal is taken: the route below names
    // all, and the tab still ends in Replies.
    proposal.category = "Replies";
    rig.model->templateProposal = proposal;
    // A change of route alone must not take the proposal, since the view has not appeared yet.
    // Taking it here would use it up before the user could see it.
    rig.go(tabtest::all(), std::nullopt);
    EXPECT_TRUE(rig.model->templateProposal) << "a tab built off screen leaves the proposal";
    EXPECT_FALSE(rig.view->fresh());

    // Appearing is what hands the proposal over: the model gives it up and the view holds it as
    // its fresh template, so a second look at the model finds nothing to take.
    rig.view->appeared();
    EXPECT_FALSE(rig.model->templateProposal);
    ASSERT_TRUE(rig.view->fresh());
    EXPECT_EQ(rig.view->fresh()->trigger, "thanks");
    EXPECT_EQ(rig.store().query(), "");
    EXPECT_EQ(rig.route().scope, category("Replies"));
    EXPECT_TRUE(rig.view->page()["isNew"].toBool());

    // A routed template arriving meanwhile waits behind the new one.
    rig.go(tabtest::all(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(rig.view->page()["trigger"].toString(), "thanks");
    // Going back to the cards closes the page altogether: the new template goes, and the routed
    // one behind it does not open in its stead.
    rig.view->showCards();
    EXPECT_FALSE(rig.view->pageOpen());
}

TEST(TemplatesRequests, ALibraryLinkToALearnedPackIsShownThereAndConsumed) {
    // The link is used up only when the pack it names is learned; then the tab goes to that pack's
    // place. Otherwise the tab goes to the library and the link stays in the model, whether it
    // names a whole pack or just some of its templates.
    struct Case {
        const char* name;
        std::string id;
        std::optional<std::vector<std::string>> templates;
        TemplateScope to;
        bool consumed;
    };
    const Case cases[] = {
        {"learned pack", "com.example.support", std::nullopt, pack("com.example.support"), true},
        {"pack not learned", "com.example.other", std::nullopt, {TemplateScope::Kind::library, ""}, false},
        {"templates of a pack not learned", "com.example.other",
         std::vector<std::string>{"00000000-0000-4000-8000-0000000000cc"}, {TemplateScope::Kind::library, ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Filled rig;
        // Left in the model before the view appears, because appearing is the moment the view
        // looks at it.
        rig.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, c.id, c.templates};
        rig.view->appeared();
        EXPECT_EQ(rig.route().scope, c.to);
        EXPECT_EQ(!rig.model->libraryLink.has_value(), c.consumed);
    }
}

TEST(TemplatesCategories, DeletingAsksWithTheCountAndLeavesAShownDeletedCategory) {
    Filled rig;
    struct Case {
        std::string name;
        std::string message;
    };
    // A third category without templates, for the message that has no count. It also stays to the
    // end of the test, which is why the lists of names below still contain it.
    rig.store().addCategory("Empty");
    const Case cases[] = {
        {"Replies", "Its 1 template is kept and move to Uncategorised."},
        {"sales", "Its 2 templates are kept and move to Uncategorised."},
        {"Empty", "The category is empty."},
    };
    for (const auto& c : cases) EXPECT_EQ(rig.view->deletionMessage(c.name), c.message) << c.name;
    EXPECT_EQ(rig.view->deletionTitle("Sales"), "Delete \u201CSales\u201D?");

    rig.view->setScope(category("Replies"));
    // Deletion takes two steps: this names the category in question, and nothing in the store
    // changes until confirmDeletion. Cancelling ends the same first step without a change.
    rig.view->setDeleting(std::string("Sales"));
    rig.view->confirmDeletion();
    EXPECT_EQ(rig.route().scope, category("Replies")) << "deleting another category leaves the place";
    EXPECT_EQ(rig.store().categories().names, (std::vector<std::string>{"Replies", "Empty"}));
    // The three are the loose one the rig starts with plus invoice and quote, which lost their
    // category when Sales went.
    EXPECT_EQ(rig.store().categories().loose.size(), 3u) << "its templates stay, without a category";

    rig.view->setDeleting(std::string("Replies"));
    rig.view->cancelDeletion();
    EXPECT_EQ(rig.store().categories().names.size(), 2u) << "cancelling deletes nothing";
    rig.view->setDeleting(std::string("Replies"));
    rig.view->confirmDeletion();
    // Replies was the place on screen, so its deletion sends the tab to all; the earlier deletion
    // of Sales left the place as it was. The pending question has to be cleared too, as the next
    // check shows.
    EXPECT_EQ(rig.route().scope, tabtest::all());
    EXPECT_FALSE(rig.view->deleting());
}

TEST(TemplatesCategories, AShownCategoryRenamedElsewhereSendsTheTabToAll) {
    Filled rig;
    rig.view->setScope(category("Sales"));
    // The rename goes straight to the store, with no call on the view, so the view has to notice
    // by itself that its place is gone. Renaming through the view's own naming row behaves
    // differently: there the place follows the new name.
    ASSERT_TRUE(rig.store().renameCategory("Sales", "Deals"));
    EXPECT_EQ(rig.route().scope, tabtest::all());
}

TEST(TemplatesCards, TheTrashAsksByTitleElsePrefixAndTriggerAndDeletingForgetsTheLastOpened) {
    Template titled = makeTemplate("inv", "x");
    titled.title = "Invoice";
    Template blankTitle = makeTemplate("inv", "x");
    // An empty title is not the same as no title. Set to empty it is still quoted, as an empty
    // pair of quotation marks; prefix and trigger stand in only when no title was given, as in the
    // third question.
    blankTitle.title = "";
    EXPECT_EQ(TemplatesView::trashQuestion(titled, ";"), "Delete \u201CInvoice\u201D?");
    EXPECT_EQ(TemplatesView::trashQuestion(blankTitle, ";"), "Delete \u201C\u201D?");
    EXPECT_EQ(TemplatesView::trashQuestion(makeTemplate("inv", "x"), ";"), "Delete \u201C;inv\u201D?");

    Filled rig;
    rig.view->appeared();
    rig.go(category("Sales"), "00000000-0000-4000-8000-000000000001");
    // Closing the page keeps the last opened id, so the check after the deletion shows that
    // deleting forgets it and not the closing.
    rig.view->showCards();
    EXPECT_EQ(rig.view->lastOpen(), "00000000-0000-4000-8000-000000000001");
    rig.view->deleteOwnID("00000000-0000-4000-8000-000000000001");
    EXPECT_FALSE(rig.view->lastOpen());
    EXPECT_EQ(triggers(rig.view->shown()), std::vector<std::string>{"quote"});
    // Sales had invoice and quote, so one is left, and the label has to use the singular.
    EXPECT_EQ(rig.view->gridLabel(), "Sales, 1 template");
}

TEST(TemplatesCards, ADroppedCardMovesOnlyToACategoryOrUncategorised) {
    Filled rig;
    struct Case {
        const char* kind;
        const char* name;
        bool moved;
        std::optional<std::string> category;
    };
    // The kind and name are those of the sidebar row under the drop. An empty optional means no
    // category for the uncategorised row; in the refused cases it is not used, since the template
    // is then expected to be in Sales still.
    const Case cases[] = {
        {"category", "Replies", true, std::string("Replies")},
        {"uncategorised", "", true, std::nullopt},
        {"pack", "com.example.support", false, std::nullopt},
        {"all", "", false, std::nullopt},
        {"me", "", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // All cases share one rig, so invoice is put back in Sales first. Without this the refused
        // drops would start from where the last accepted one left it.
        rig.store().move("invoice", std::string("Sales"));
        // The text carried by the drop is the template's trigger, by which the store then finds
        // it.
        EXPECT_EQ(rig.view->dropOn(c.kind, c.name, "invoice"), c.moved);
        for (const auto& t : rig.store().mine().templates)
            if (t.trigger == "invoice") EXPECT_EQ(t.category, c.moved ? c.category : std::optional<std::string>("Sales"));
    }
    EXPECT_FALSE(rig.view->dropOn("category", "Replies", "")) << "a drop with no text is refused";
}

TEST(TemplatesSidebarRows, ListThePlacesInOrder) {
    // With no templates and no categories the rows for templates not used lately and for
    // uncategorised ones are left out. The heading "Yours" stays because the row for a new
    // category stands under it.
    TabRig empty;
    std::vector<std::string> ids;
    for (const auto& row : TemplatesSidebar::rows(empty.store(), true, "Your company")) ids.push_back(row.identity());
    EXPECT_EQ(ids, (std::vector<std::string>{"place all", "place me", "heading Yours", "new category", "heading Library",
                                             "browse"}));

    Filled rig;
    ids.clear();
    std::vector<std::string> spoken;
    for (const auto& row : TemplatesSidebar::rows(rig.store(), true, "Your company")) {
        ids.push_back(row.identity());
        // Only places are collected, as headings and action rows are not what this check is about.
        // Your details has no count. Categories come in the order the store keeps them, Sales
        // before Replies, and not by the alphabet.
        if (row.kind == SidebarRow::Kind::place) spoken.push_back(row.spoken());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"place all", "place me", "place unused", "heading Yours", "place category Sales",
                                             "place category Replies", "place uncategorised", "new category",
                                             "heading Library", "place pack com.example.support", "browse"}));
    EXPECT_EQ(spoken, (std::vector<std::string>{"All yours, 4 templates", "Your details", "Not used in 90 days, 4 templates",
                                                "Sales, 2 templates", "Replies, 1 template", "Uncategorised, 1 template",
                                                "Support, 1 template"}));

    // Not writable: no "New category", and "Yours" only over categories that exist.
    ids.clear();
    // The second argument says whether the user may write. With false and no categories nothing
    // would stand under "Yours", so the heading goes along with the new category row.
    for (const auto& row : TemplatesSidebar::rows(empty.store(), false, "Acme")) ids.push_back(row.identity());
    EXPECT_EQ(ids, (std::vector<std::string>{"place all", "place me", "heading Library", "browse"}));
}

TEST(TemplatesCategories, NamingChecksAsTheUserTypesAndKeepsOnlyAGoodName) {
    // With renaming set the typed name replaces that category; otherwise a new one is made and
    // becomes the place shown. With moving set, the template with that trigger goes into the new
    // category. The expected place shows when the tab follows: for a new category and for a rename
    // of the one on screen, but not for a rename of another.
    struct Case {
        const char* name;
        std::optional<std::string> renaming;
        std::optional<std::string> moving;
        std::string typed;
        std::string note;   // what shows under the field
        bool kept;
        std::vector<std::string> categories;  // afterwards
        TemplateScope scope;                   // afterwards (the place shown was "Sales")
    };
    // Five characters over the limit of 40 that the note speaks of.
    const std::string longName(45, 'x');
    // Names clash without regard to letter case, so a new "sales" is refused beside Sales, yet
    // Sales itself may become "sales", since a category does not clash with itself. An empty field
    // and one of only spaces are both refused, but just the latter gets a note: a field nobody has
    // typed in yet shows no complaint.
    const Case cases[] = {
        {"new, trimmed", std::nullopt, std::nullopt, "  Clients  ", "", true, {"Sales", "Replies", "Clients"},
         category("Clients")},
        {"new, clashing folded", std::nullopt, std::nullopt, "sales", "You already have a category called \u201Csales\u201D.",
         false, {"Sales", "Replies"}, category("Sales")},
        {"new, too long", std::nullopt, std::nullopt, longName, "A category name is at most 40 characters.", false,
         {"Sales", "Replies"}, category("Sales")},
        {"new, only spaces", std::nullopt, std::nullopt, "   ", "A category needs a name.", false, {"Sales", "Replies"},
         category("Sales")},
        {"new, empty field shows nothing", std::nullopt, std::nullopt, "", "", false, {"Sales", "Replies"}, category("Sales")},
        {"rename to the same name", std::string("Sales"), std::nullopt, "Sales", "", true, {"Sales", "Replies"},
         category("Sales")},
        {"rename the shown one, other letter case", std::string("Sales"), std::nullopt, "sales", "", true,
         {"sales", "Replies"}, category("sales")},
        {"rename another one", std::string("Replies"), std::nullopt, "Answers", "", true, {"Sales", "Answers"},
         category("Sales")},
        {"new, with a template moving in", std::nullopt, std::string("loose"), "Later", "The template moves into it.", true,
         {"Sales", "Replies", "Later"}, category("Later")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Filled rig;
        rig.view->setScope(category("Sales"));
        rig.view->setNaming(CategoryNaming{"00000000-0000-4000-8000-00000000000f", c.renaming, c.moving});
        // The note is read before the name is kept, because keeping it changes the store and
        // closes the naming row the note belongs to.
        EXPECT_EQ(rig.view->namingNote(QString::fromStdString(c.typed)).toStdString(), c.note);
        EXPECT_EQ(rig.view->keepNaming(QString::fromStdString(c.typed)), c.kept);
        EXPECT_EQ(rig.store().categories().names, c.categories);
        EXPECT_EQ(rig.route().scope, c.scope);
        EXPECT_EQ(rig.view->naming().has_value(), !c.kept) << "a refused name leaves the row open";
        // Looks the moved template up by its trigger, the same key the naming row carries, and
        // expects it in the new category. The comparison with "Later" fits the one case that moves
        // a template.
        if (c.moving && c.kept)
            for (const auto& t : rig.store().mine().templates)
                if (t.trigger == *c.moving) EXPECT_EQ(t.category, std::optional<std::string>("Later"));
    }
}

TEST(TemplatesCategories, ExportAsksForAFileAndWritesThePackOnlyWhereTheUserChose) {
    Filled rig;
    const auto chosen = rig.folder.path() / "out" / "Sales pack.json";
    // The folder is made for this test alone, so the count of its entries at the end counts
    // exported files and nothing else.
    std::filesystem::create_directories(chosen.parent_path());
    // The answer has to be set before the export asks. The chosen file name differs from the
    // suggested one, Sales.json, which shows that the pack is written where the answer points.
    rig.chooser->willAnswer(QString::fromStdString(chosen.string()));
    rig.view->exportCategory("Sales");
    ASSERT_EQ(rig.chooser->asked().size(), 1u);
    EXPECT_EQ(rig.chooser->asked()[0].mode, FileChoice::Mode::save);
    EXPECT_EQ(rig.chooser->asked()[0].suggestedName, "Sales.json");
    // Reads the file back through the pack decoder, so the test checks that the export is a usable
    // pack with both Sales templates, not how its text is laid out.
    auto written = TemplatePack::decode(test::fileText(chosen));
    EXPECT_EQ(triggers(written.templates), (std::vector<std::string>{"invoice", "quote"}));

    // Cancelled: nothing written; an empty category asks nothing at all.
    rig.chooser->willAnswer(std::nullopt);
    // Replies has a template, so the chooser is asked a second time and answers with nothing. The
    // empty category after it must leave that count at 2.
    rig.view->exportCategory("Replies");
    EXPECT_EQ(rig.chooser->asked().size(), 2u);
    rig.store().addCategory("Empty");
    rig.view->exportCategory("Empty");
    EXPECT_EQ(rig.chooser->asked().size(), 2u);
    // One entry in the folder is the file of the first export; the cancelled one and the empty
    // category added none.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(chosen.parent_path()), {}), 1);
}

TEST(TemplatesCards, UnlearningTheShownPackLeavesForAllYoursAndCopyingOpensTheCopy) {
    Filled rig;
    rig.view->appeared();
    rig.view->setScope(pack("com.example.support"));
    EXPECT_TRUE(rig.view->copies("00000000-0000-4000-8000-0000000000aa"));
    // Copying leaves the pack's place for all and opens the copy as one of the user's own. The
    // trigger carries over while the id has to be a new one, so that the copy and the learned
    // template remain two templates.
    rig.view->copyToYours("00000000-0000-4000-8000-0000000000aa");
    EXPECT_EQ(rig.route().scope, tabtest::all());
    auto page = rig.view->pageTemplate();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->t.trigger, "refund");
    EXPECT_EQ(page->home.kind, TemplateHome::Kind::yours);
    EXPECT_NE(page->t.id, "00000000-0000-4000-8000-0000000000aa") << "the copy has an id of its own";

    // Closes the copy's page and returns to the pack, since the copying moved the tab away and the
    // next step is about unlearning the pack on screen.
    rig.view->showCards();
    rig.view->setScope(pack("com.example.support"));
    rig.view->unlearn("com.example.support");
    EXPECT_EQ(rig.route().scope, tabtest::all());
    EXPECT_TRUE(rig.store().packs().empty());
}

TEST(TemplatesSearch, FindsOwnThenLearnedTemplatesAndBuildsAtMostSixtyCards) {
    Filled rig;
    rig.store().setQuery("   ");
    EXPECT_FALSE(rig.view->searching()) << "a search of only spaces is no search";
    // Each word is found somewhere, "text" in the own templates and "sorry" in the learned one,
    // but no single template has both, so nothing is found.
    rig.store().setQuery("text sorry");
    EXPECT_TRUE(rig.view->found().isEmpty());
    rig.store().setQuery("refund");
    ASSERT_EQ(rig.view->found().size(), 1);
    EXPECT_EQ(rig.view->found()[0].toMap()["own"].toBool(), false);
    // The trigger refund has no o in it, so its hit comes from something other than the trigger,
    // such as its text, Sorry.
    rig.store().setQuery("o");
    std::vector<std::string> found;
    for (const auto& card : rig.view->found()) found.push_back(card.toMap()["trigger"].toString().toStdString());
    EXPECT_EQ(found, (std::vector<std::string>{"hello", "invoice", "loose", "quote", "refund"}));
    // The query is still "o" here; the place alone turns the view's own search off.
    rig.view->setScope({TemplateScope::Kind::library, ""});
    EXPECT_FALSE(rig.view->searching()) << "the library does its own searching";

    std::vector<Template> many;
    for (int i = 0; i < 70; ++i) {
        char id[40];
        // The prefix is 24 characters and the number is padded to 12 digits, so an id is 36
        // characters and fits the buffer of 40 with its end mark. Counting from i + 1 gives 70
        // different ids.
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i + 1);
        many.push_back(own("note" + std::to_string(i), id));
    }
    TabRig big(many);
    big.store().setQuery("note");
    // The limit applies to the cards built, not to the count: 60 cards are made, the total still
    // says 70, and the line below the cards names the 10 left over.
    EXPECT_EQ(big.view->found().size(), 60);
    EXPECT_EQ(big.view->foundCount(), "70 templates");
    EXPECT_EQ(big.view->foundMore(), "and 10 more: type more of the name to find them.");
}

TEST(TemplatesPlaces, ALearnedPackShowsItsOwnTemplatesReadOnlyAndAGonePackShowsYours) {
    Filled rig;
    rig.view->setScope(pack("com.example.support"));
    EXPECT_TRUE(rig.view->packShown());
    EXPECT_EQ(rig.view->packTitle(), "Support");
    EXPECT_EQ(rig.view->packCount(), "1 template \u00B7 version 1.0.0");
    // The same list object is filled again when the place changes, so the pointer stays good for
    // the check after the second setScope.
    auto* list = qobject_cast<CardList*>(rig.view->packList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ids(), QStringList{"00000000-0000-4000-8000-0000000000aa"});
    EXPECT_FALSE(list->data(list->index(0), Qt::UserRole + 10).toBool()) << "not one of the user's own";

    // No pack with this id has been learned. The view then stops showing a pack, and the list must
    // be emptied or it would go on holding Support's card.
    rig.view->setScope(pack("com.example.gone"));
    EXPECT_FALSE(rig.view->packShown());
    EXPECT_EQ(list->rowCount(), 0);
}

// A learned pack's count says how much of it was learned and its version; its note is its
// description and author, none without a description.
TEST(TemplatesPlaces, APacksCountSaysHowMuchWasLearnedAndItsNoteWhoWroteIt) {
    // The arguments are the templates learned and those left out: 8 and 4 make 8 of 12. Without a
    // second number the plain count is used, with the singular only for 1.
    EXPECT_EQ(TemplatesView::count(8, 4), "8 of 12 templates");
    EXPECT_EQ(TemplatesView::count(1, std::nullopt), "1 template");
    EXPECT_EQ(TemplatesView::count(0, std::nullopt), "0 templates");
    Filled rig;
    const std::vector<Template> forms{makeTemplate("leave", "Leave form", "00000000-0000-4000-8000-0000000000c1"),
                                      makeTemplate("travel", "Travel form", "00000000-0000-4000-8000-0000000000c2"),
                                      makeTemplate("expense", "Expense form", "00000000-0000-4000-8000-0000000000c3")};
    // This local name hides the helper that makes a pack's place, which is why the calls further
    // down spell that helper out with its namespace.
    const TemplatePack pack("com.example.forms", "Forms", "2.1.0", "Fernhill HR", "Forms for the office.", std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, forms);
    TemplateStore::Part part;
    part.kind = TemplateStore::PartKind::templates;
    // Only two of the three forms are named, so the third counts as left out and the line reads 2
    // of 3. The version comes from the pack.
    part.ids = {forms[0].id, forms[1].id};
    rig.store().install(pack.encoded(), TemplateSource::library, part);
    rig.view->setScope(moxel::tabtest::pack("com.example.forms"));
    EXPECT_EQ(rig.view->packCount().toStdString(), "2 of 3 templates \u00B7 version 2.1.0");
    EXPECT_EQ(rig.view->packNote().toStdString(), "Forms for the office. By Fernhill HR.");
    rig.view->setScope(moxel::tabtest::pack("com.example.support"));
    EXPECT_EQ(rig.view->packNote(), "") << "no description, no note";
}

// A pack's card whose trigger another pack types first says so in place of its foot, and is read
// with the note; the user's own template wins over a learned one, an earlier learned pack over a
// later one.
TEST(TemplatesPlaces, APackCardNamesThePackThatTypesItsTriggerInPlaceOfItsFoot) {
    // The order of learning is what this test rests on: the rig learns Support first and Zeta is
    // learned after it, so Support wins the shared trigger refund.
    Filled rig;
    rig.learn(makePack("com.example.zeta", "Zeta",
                       {makeTemplate("invoice", "Pay up", "00000000-0000-4000-8000-0000000000b1"),
                        makeTemplate("refund", "Money back", "00000000-0000-4000-8000-0000000000b2"),
                        makeTemplate("fresh", "Nobody else has this", "00000000-0000-4000-8000-0000000000b3")}));
    // Zeta's invoice loses to the user's own, its refund loses to Support, and its fresh has no
    // rival. Support's refund has no note although Zeta has the same trigger, because the winner's
    // card stays as it was.
    struct Case {
        const char* pack;
        const char* trigger;
        std::string note;
    } cases[] = {
        {"com.example.zeta", "invoice", "Yours replaces this"},
        {"com.example.zeta", "refund", "Also in Support: pick one in the ; list"},
        {"com.example.zeta", "fresh", ""},
        {"com.example.support", "refund", ""},
    };
    auto* list = qobject_cast<CardList*>(rig.view->packList());
    ASSERT_NE(list, nullptr);
    for (const auto& c : cases) {
        rig.view->setScope(pack(c.pack));
        // Starts empty in each pass, so a card that is not in the list stops the test at the
        // assertion instead of being judged by the card of the case before.
        std::optional<QVariantMap> card;
        for (int row = 0; row < list->rowCount(); ++row) {
            // The user role gives a whole card as a map; other roles, as used in the test of a
            // learned pack above, give single values.
            QVariantMap entry = list->data(list->index(row), Qt::UserRole).toMap();
            if (entry["trigger"].toString() == c.trigger) card = entry;
        }
        ASSERT_TRUE(card) << c.pack << " " << c.trigger;
        EXPECT_EQ((*card)["note"].toString().toStdString(), c.note) << c.trigger;
        const std::string spoken = (*card)["spoken"].toString().toStdString();
        // Note and foot share one place on the card: without a note the foot has some text, and
        // with one it is empty. The spoken text then carries the note after a comma.
        if (c.note.empty()) {
            EXPECT_NE((*card)["foot"].toString(), "") << c.trigger << ": the foot line stands without a note";
        } else {
            EXPECT_EQ((*card)["foot"].toString(), "") << c.trigger << ": the note replaces the foot line";
            EXPECT_NE(spoken.find(", " + c.note), std::string::npos) << spoken;
        }
    }
    // The own cards never carry a note.
    rig.view->setScope(tabtest::all());
    // Among these is the user's own invoice, whose trigger Zeta has too, so the clash is told on
    // the pack's side alone.
    for (const auto& card : rig.view->cards()) EXPECT_EQ(card.toMap()["note"].toString(), "");
}

TEST(TemplatesCards, TheCardListKeepsTheCardsThatStay) {
    CardList list;
    auto card = [](const char* id) { return QVariant(QVariantMap{{"id", id}}); };
    list.setCards({card("a"), card("b"), card("c"), card("d")});
    int inserted = 0, removed = 0;
    // Connected after the first filling, so those four rows are not counted. Qt reports first and
    // last as an inclusive range, hence the plus one: a range from 2 to 2 is one row.
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(&list, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
    list.setCards({card("a"), card("c"), card("d")});
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(removed, 1) << "narrowing removes only the card that went";
    // From a, c, d to e, a, d: c goes, e comes, and a and d stay. Just the resulting order is
    // checked here; the counters are reset before they are read again.
    list.setCards({card("e"), card("a"), card("d")});
    EXPECT_EQ(list.ids(), (QStringList{"e", "a", "d"}));

    // A card that changes its place moves with its row (a category moved down in the sidebar).
    int moved = 0;
    QObject::connect(&list, &QAbstractItemModel::rowsMoved, [&](const QModelIndex&, int first, int last) { moved += last - first + 1; });
    inserted = removed = 0;
    // From e, a, d to a, d, e the cards are the same, so rows may only move. The count of 2 fits a
    // and d being brought ahead of e, and it is tied to the way the list walks the new order: one
    // move of e to the end would give the same result with a count of 1.
    list.setCards({card("a"), card("d"), card("e")});
    EXPECT_EQ(list.ids(), (QStringList{"a", "d", "e"}));
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(inserted + removed, 0) << "no card is made again for a new order";
    moved = 0;
    // From a, d, e to f, d, a: once e is gone and f is in front, the list is f, a, d, and a single
    // move swaps the last two.
    list.setCards({card("f"), card("d"), card("a")});
    EXPECT_EQ(list.ids(), (QStringList{"f", "d", "a"}));
    EXPECT_EQ(removed, 1) << "e went";
    EXPECT_EQ(inserted, 1) << "f came";
    EXPECT_EQ(moved, 1);
    list.setCards({});
    EXPECT_EQ(list.rowCount(), 0);
}

// The results' count takes the library's hits in; with none at all it reads "looking…" while the
// library is read, else "nothing found" and a note that says whether the library was searched.
TEST(TemplatesSearch, CountsLibraryHitsAndSaysWhyNothingWasFound) {
    Filled rig;
    const std::string none = "No template has those words in its shortcut, title, category or text.";
    const std::string unreached = "No template of yours has those words. The library couldn\u2019t be reached, so it wasn\u2019t searched.";
    // The total adds the library's hits to those of the view's own search: refund finds 1, and
    // with 30 from the library the count is 31. The looking and unreachable flags are tried only
    // with a total of zero. While the library is still being read the note stays empty, since it
    // is too early to say that nothing was found.
    struct Case {
        const char* query;
        int libraryHits;
        bool looking, unreachable;
        std::string count, note;
    } cases[] = {
        {"refund", 0, false, false, "1 found", ""},
        {"refund", 30, false, false, "31 found", ""},
        {"zzzq", 30, false, false, "30 found", ""},
        {"zzzq", 0, true, false, "looking\u2026", ""},
        {"zzzq", 0, false, false, "nothing found", none},
        {"zzzq", 0, false, true, "nothing found", unreached},
    };
    for (const Case& c : cases) {
        rig.store().setQuery(c.query);
        EXPECT_EQ(rig.view->foundTotal(c.libraryHits, c.looking).toStdString(), c.count) << c.query << c.libraryHits;
        EXPECT_EQ(rig.view->nothingFound(c.libraryHits, c.looking, c.unreachable).toStdString(), c.note) << c.query;
    }
    // A tab and spaces around the word have to be trimmed off before the title puts it in
    // quotation marks.
    rig.store().setQuery(" \ttax  ");
    EXPECT_EQ(rig.view->foundTitle().toStdString(), "\u201Ctax\u201D");

    // A learned pack's hits stand in a section of their own, under the pack's name.
    rig.store().setQuery("o");
    // This query also finds the user's own four, yet there is one section: own hits are not listed
    // among the packs.
    const QVariantList sections = rig.view->foundPacks();
    ASSERT_EQ(sections.size(), 1);
    const QVariantMap section = sections[0].toMap();
    EXPECT_EQ(section["id"].toString(), "com.example.support");
    EXPECT_EQ(section["title"].toString(), "Support");
    EXPECT_FALSE(section["team"].toBool());
    ASSERT_EQ(section["cards"].toList().size(), 1);
    EXPECT_EQ(section["cards"].toList()[0].toMap()["trigger"].toString(), "refund");
    rig.store().setQuery("invoice");
    EXPECT_TRUE(rig.view->foundPacks().isEmpty()) << "a pack without a hit has no section";
}

TEST(TemplatesPage, TheEyebrowSaysWhereTheTemplateLives) {
    // A pack without templates is enough, as the eyebrow takes only its name.
    const TemplatePack support = makePack("com.example.support", "Support", {});
    // The category counts for the user's own templates alone: the learned case passes Sales, and
    // it does not appear. A team pack is named after the company handed in, where a learned one
    // says Library.
    struct Case {
        TemplateHome home;
        std::optional<std::string> category;
        const char* eyebrow;
    } cases[] = {
        {TemplateHome::learned(support), std::string("Sales"), "Library \u00B7 Support"},
        {TemplateHome::teamPack(support, "Fernhill"), std::nullopt, "Fernhill \u00B7 Support"},
        {TemplateHome::yours(), std::string("Sales"), "Yours \u00B7 Sales"},
        {TemplateHome::yours(), std::nullopt, "Yours"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.home.eyebrow(c.category), c.eyebrow);
}
