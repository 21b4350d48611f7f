// What the library's template-pack pages show, as values: learn states, the unlearn help, the
// browser's results (learned packs left out, topics counted before the chosen one narrows, a
// page of 24 that returns when the query or topic moves), its sentences, and the picks of a link.
#include <gtest/gtest.h>

#include "Library/LibraryShelfView.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

using test::makePack;
using test::makeTemplate;
using Entry = ExtensionRegistry::Entry;

// Only the id, tags and description vary between shelf entries; the name is derived from the id,
// so a search word can be placed in one chosen entry. Without tags the entry's `tags` member is
// left unassigned rather than set to an empty list.
Entry entry(std::string id, std::vector<std::string> tags = {}, std::string description = "") {
    Entry e;
    e.id = id;
    e.name = id + " pack";
    e.description = std::move(description);
    e.author = "Fernhill";
    if (!tags.empty()) e.tags = std::move(tags);
    return e;
}

// Keeps the order of the entries, so comparing against a list of ids checks the sorting as well as
// the membership.
std::vector<std::string> ids(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id);
    return out;
}

// Equality takes in both the kind of state and the version: a known pack without a version differs
// from one known at "2.0", while `name()` gives the kind alone.
TEST(LearnStates, KnowsCarriesItsVersionInEquality) {
    EXPECT_EQ(LearnState::knows(), LearnState::knows());
    EXPECT_EQ(LearnState::knows("2.0"), LearnState::knows("2.0"));
    EXPECT_NE(LearnState::knows("2.0"), LearnState::knows("2.1"));
    EXPECT_NE(LearnState::knows("2.0"), LearnState::knows());
    EXPECT_NE(LearnState::canLearn(), LearnState::learning());
    EXPECT_EQ(LearnState::knows("2.0").name(), "knows");
}

TEST(LearnStates, APackIsKnownByItsIdThenLearningThenTeachable) {
    std::vector<TemplatePack> learned{makePack("lib.sales", "Sales", {})};
    // The id is in the learned packs and in the learning set at once, and being known wins.
    EXPECT_EQ(packLearnState("lib.sales", learned, {"lib.sales"}), LearnState::knows());
    EXPECT_EQ(packLearnState("lib.hr", learned, {"lib.hr"}), LearnState::learning());
    EXPECT_EQ(packLearnState("lib.hr", learned, {}), LearnState::canLearn());
    EXPECT_EQ(packLearnState("LIB.SALES", learned, {}), LearnState::canLearn());  // exact ids
}

TEST(LearnStates, UnlearnHelpNamesThePlaceOnlyForLibraryItems) {
    // The third argument is the place to teach from. The file sentence below gets the same place
    // and leaves it out.
    EXPECT_EQ(unlearnHelp("Sales", true, "the library"), "Moxel forgets Sales. Teach it again from the library.");
    EXPECT_EQ(unlearnHelp("Sales", false, "the library"),
              "Moxel forgets Sales. It came from a file, so teaching it again means choosing the file again.");
}

TEST(LibraryResults, LearnedPacksLeaveAndTopicsAreCountedBeforeTheTopicNarrows) {
    LibraryShelfView::Key key;
    key.shelf = {entry("a", {"sales", "email"}), entry("b", {"sales"}), entry("c", {"hr"}), entry("d", {"sales"})};
    // "d" is on the shelf and already installed, so it must vanish from the results and from the
    // counts: "sales" comes to 2 (from "a" and "b"), not 3.
    key.installed = {"d"};
    LibraryShelfView::Results state;
    LibraryShelfView::refresh(state, key);
    EXPECT_TRUE(state.loaded);
    EXPECT_EQ(ids(state.results), (std::vector<std::string>{"a", "b", "c"}));
    using Tags = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(state.tags, (Tags{{"sales", 2}, {"email", 1}, {"hr", 1}}));  // most first, then by name

    key.tag = "sales";
    // The same state is refreshed again. "c" drops out of the results for lacking "sales", yet its
    // "hr" topic is still counted.
    LibraryShelfView::refresh(state, key);
    EXPECT_EQ(ids(state.results), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(state.tags, (Tags{{"sales", 2}, {"email", 1}, {"hr", 1}}));  // chips keep their counts

    // The topic stays chosen when the search no longer carries it: nothing left.
    key.query = "hr";
    // Only "c" matches "hr", through its tag, and it isn't tagged "sales". The topics are counted
    // over what the search matched, so "hr" is still offered although the chosen topic leaves no
    // results.
    LibraryShelfView::refresh(state, key);
    EXPECT_TRUE(state.results.empty());
    EXPECT_EQ(state.tags, (Tags{{"hr", 1}}));
}

TEST(LibraryResults, AtMostEightTopicsAndATagNamedTwiceByOnePackCountsOnce) {
    LibraryShelfView::Key key;
    // Ten packs each carry a topic of their own plus "common". With "twice" that makes 10 + 1 = 11
    // for "common"; counting its repeated tag would give 12.
    for (int i = 0; i < 10; ++i) key.shelf.push_back(entry("p" + std::to_string(i), {"t" + std::to_string(i), "common"}));
    key.shelf.push_back(entry("twice", {"common", "common"}));
    LibraryShelfView::Results state;
    LibraryShelfView::refresh(state, key);
    // Eleven distinct topics are cut to eight. "common" leads by count, the rest tie at 1 and
    // follow by name, so t0 to t6 fill the other seven places and t7 to t9 fall away.
    ASSERT_EQ(state.tags.size(), 8u);
    EXPECT_EQ(state.tags[0], (std::pair<std::string, int>{"common", 11}));
    EXPECT_EQ(state.tags[1].first, "t0");
    EXPECT_EQ(state.tags[7].first, "t6");
}

TEST(LibraryResults, MatchingTemplatesRideWithTheirPackAndThePageReturnsTo24) {
    LibraryShelfView::Key key;
    for (int i = 0; i < 60; ++i) key.shelf.push_back(entry("p" + std::to_string(i)));
    Template thanks = makeTemplate("thx", "Thank you for the order", "t1");
    // Ties the template to pack "p3". The word "order" occurs in this template's text and in no
    // entry's own fields, so the search below can reach "p3" only through this line.
    key.lines = {SearchLine::of({"p3", "p3 pack", thanks})};
    LibraryShelfView::Results state;
    LibraryShelfView::refresh(state, key);
    EXPECT_EQ(state.shown, 24);
    state.shown += 24;
    LibraryShelfView::refresh(state, key);  // the same query and topic: the page stays
    EXPECT_EQ(state.shown, 48);

    key.query = "order";
    LibraryShelfView::refresh(state, key);
    EXPECT_EQ(state.shown, 24);
    EXPECT_EQ(ids(state.results), std::vector<std::string>{"p3"});
    // Stops the test here if the pack is absent, because `at` on the next line would throw.
    ASSERT_EQ(state.found.count("p3"), 1u);
    EXPECT_EQ(state.found.at("p3")[0].trigger, "thx");

    // Raised by hand so that a return to 24 can be seen. The topic below is on none of the packs:
    // the change of topic alone resets the page.
    state.shown = 48;
    key.tag = "anything";
    LibraryShelfView::refresh(state, key);
    EXPECT_EQ(state.shown, 24);
}

TEST(LibraryResults, SentencesOfThePage) {
    using LibraryShelfView::showMore;
    // The arguments are the total and the number shown. The step is a page of 24 or what is left
    // if that is less: 60 - 24 leaves 36, so 24 more are offered; 60 - 48 leaves 12, so 12 are.
    EXPECT_EQ(showMore(30, 24), "Show 6 more \u00b7 6 left");
    EXPECT_EQ(showMore(60, 24), "Show 24 more \u00b7 36 left");
    EXPECT_EQ(showMore(60, 48), "Show 12 more \u00b7 12 left");
    EXPECT_EQ(showMore(24, 24), "");
    EXPECT_EQ(LibraryShelfView::moreLine(3, false), "");
    // Three are taken as already listed, so 4 gives 1 more and 7 gives 4 more. The flag adds
    // "match".
    EXPECT_EQ(LibraryShelfView::moreLine(4, false), "and 1 more");
    EXPECT_EQ(LibraryShelfView::moreLine(7, true), "and 4 more match");
    EXPECT_EQ(LibraryShelfView::topicTitle("customer SUPPORT"), "Customer Support");
    EXPECT_EQ(LibraryShelfView::unread(1, 12), "1 of the library\u2019s 12 packs couldn\u2019t be read, so it wasn\u2019t searched.");
    EXPECT_EQ(LibraryShelfView::unread(2, 12), "2 of the library\u2019s 12 packs couldn\u2019t be read, so they weren\u2019t searched.");
    // "z" isn't on the shelf, so it doesn't count towards what is known: 1 of 2. An empty shelf
    // gives no line at all.
    EXPECT_EQ(LibraryShelfView::knowsLine({entry("a"), entry("b")}, {"b", "z"}), "Moxel knows 1 of 2");
    EXPECT_EQ(LibraryShelfView::knowsLine({}, {"b"}), "");
    EXPECT_FALSE(LibraryShelfView::querying(" \t "));
    EXPECT_TRUE(LibraryShelfView::querying(" a "));
}

TEST(LibraryResults, StatusLineInItsOrder) {
    using F = LibraryShelfView::StatusFacts;
    struct Case {
        F facts;
        std::string text;
        bool spinner;
    };
    const std::string none = "No template pack in the library matches.";
    // Facts a row doesn't name keep their defaults; `resultsEmpty` is true unless set. Loading
    // wins over a failure, a failure wins over the empty-result sentences, and templates still
    // being read for a search hold back the "matches" sentence.
    const std::vector<Case> cases{
        {{.loading = true, .shelfEmpty = true}, "Loading the library\u2026", true},
        {{.loading = true, .failed = true, .shelfEmpty = true}, "Loading the library\u2026", true},
        {{.failed = true, .shelfEmpty = false, .loaded = true}, "Couldn\u2019t reach the library. Check your connection, then choose Refresh.", false},
        {{.shelfEmpty = false, .loaded = true, .typed = true}, none, false},
        {{.shelfEmpty = false, .loaded = true, .typed = true, .topic = false}, none, false},
        {{.shelfEmpty = false, .loaded = true, .topic = true}, none, false},
        {{.shelfEmpty = false, .loaded = true}, "Moxel knows every template pack in the library.", false},
        {{.shelfEmpty = true, .loaded = true}, "The library has no template packs yet.", false},
        {{.shelfEmpty = false, .loaded = true, .readingForSearch = true, .typed = true}, "", false},
        {{.shelfEmpty = false, .loaded = true, .resultsEmpty = false}, "", false},
        {{.shelfEmpty = false, .loaded = false}, "", false},
    };
    for (const auto& c : cases) {
        auto status = LibraryShelfView::status(c.facts);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.spinner, c.spinner) << c.text;
    }
}

TEST(LinkedPicksTest, SentencesCountTemplatesAndNames) {
    EXPECT_EQ(LinkedPicks::subtitle(1, 12, "Fernhill"), "by Fernhill \u00b7 1 of its 12 templates");
    // The noun follows the pack's total, not the number picked.
    EXPECT_EQ(LinkedPicks::subtitle(1, 1, "Fernhill"), "by Fernhill \u00b7 1 of its 1 template");
    EXPECT_EQ(LinkedPicks::leftOut(1, "Sales"), "The link also picked a template Sales doesn\u2019t have, so Moxel leaves it out.");
    EXPECT_EQ(LinkedPicks::leftOut(3, "Sales"), "The link also picked 3 templates Sales doesn\u2019t have, so Moxel leaves them out.");
    EXPECT_EQ(LinkedPicks::teachName(1, "Sales"), "1 template from Sales");
    EXPECT_EQ(LinkedPicks::teachName(2, "Sales"), "2 templates from Sales");
}

TEST(LinkedPicksTest, KnownPicksFollowWholeAndPartLearnedPacks) {
    Template a = makeTemplate("a", "A", "ta"), b = makeTemplate("b", "B", "tb");
    TemplatePack part = makePack("lib.sales", "Sales", {a});
    // Maps a partly learned pack's id to its full number of templates: here one of three is
    // learned.
    std::map<std::string, int64_t> partial{{"lib.sales", 3}};
    EXPECT_FALSE(LinkedPicks::knows(a, std::nullopt, {}));
    // With no entry in the partial map the pack counts as learned whole, so even a template its
    // learned copy doesn't hold is known.
    EXPECT_TRUE(LinkedPicks::knows(b, part, {}));          // learned whole
    EXPECT_TRUE(LinkedPicks::knows(a, part, partial));     // by id
    EXPECT_FALSE(LinkedPicks::knows(b, part, partial));
    // Three templates now equal the recorded size of 3, so the pack counts as whole and "b" is
    // known without being in it.
    TemplatePack grown = makePack("lib.sales", "Sales", {a, makeTemplate("x", "X", "tx"), makeTemplate("y", "Y", "ty")});
    EXPECT_TRUE(LinkedPicks::knows(b, grown, partial));    // grown to the full size

    EXPECT_EQ(LinkedPicks::state({a}, part, partial, false), LearnState::knows());
    // Every pick has to be known: "a" is, "b" isn't, so the link can still teach. The learning
    // flag then overrides that answer on the next line.
    EXPECT_EQ(LinkedPicks::state({a, b}, part, partial, false), LearnState::canLearn());
    EXPECT_EQ(LinkedPicks::state({a, b}, part, partial, true), LearnState::learning());
    // With no picks there is nothing left to teach, so the state is known even without a learned
    // pack.
    EXPECT_EQ(LinkedPicks::state({}, std::nullopt, {}, false), LearnState::knows());
}

TEST(LinkedPicksTest, NamesPickByTriggerWithoutRegardToCase) {
    TemplatePack pack = makePack("lib.sales", "Sales", {makeTemplate("intro", "I", "t1"), makeTemplate("thx", "T", "t2"),
                                                        makeTemplate("bye", "B", "t3")});
    // The names come in a different order and case from the pack's triggers, and one matches
    // nothing; it is only counted as missing.
    auto picked = pack.picked({"bye", "INTRO", "nothere"});
    ASSERT_EQ(picked.templates.size(), 2u);
    EXPECT_EQ(picked.templates[0].trigger, "intro");  // the pack's order
    EXPECT_EQ(picked.templates[1].trigger, "bye");
    EXPECT_EQ(picked.missing, 1);
}

}  // namespace
}  // namespace moxel
