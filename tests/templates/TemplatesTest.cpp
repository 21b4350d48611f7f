// Templates from several packs: ranking by source, clashes and picks, the expansion table, the
// slash menu's rows, use weights, shipped packs; merging two copies of the own pack and of the
// learned packs; offers while typing; comparison words and suggested triggers.
#include <gtest/gtest.h>

#include <cmath>

#include "Templates/TemplateOffers.h"
#include "Templates/TemplateSync.h"
#include "Templates/Templates.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::test::makePack;
using moxel::test::makeTemplate;
using moxel::test::PinnedMoment;
using moxel::test::sampleMoment;

namespace {

// A null stamp leaves the template as makeTemplate made it, which the merge tests use as a copy
// without a time of change.
Template stamped(const char* trigger, const char* text, const char* id, const char* updated) {
    Template t = makeTemplate(trigger, text, id);
    if (updated) t.updated = updated;
    return t;
}

// Keeps the pack's order, so a comparison with this list checks the order as well as the content.
std::vector<std::string> triggers(const TemplatePack& pack) {
    std::vector<std::string> out;
    for (const auto& t : pack.templates) out.push_back(t.trigger);
    return out;
}

}  // namespace

TEST(Templates, RanksSourcesAndResolvesClashes) {
    auto own = makePack("local.mine", "My templates", {makeTemplate("sig", "own sig"), makeTemplate("hi", "own hi")});
    auto libraryA = makePack("library.a", "Pack A", {makeTemplate("sig", "lib sig"), makeTemplate("addr", "A addr")});
    auto libraryB = makePack("library.b", "Pack B", {makeTemplate("addr", "B addr")});
    auto teamA = makePack("team.a", "Team A", {makeTemplate("hi", "team hi")});
    // The library pack comes first and the own pack second, so the order expected below can come
    // only from the sources and not from the list.
    std::vector<SourcedPack> packs = {{libraryA, TemplateSource::library}, {own, TemplateSource::mine},
                                      {libraryB, TemplateSource::library}, {teamA, TemplateSource::team}};
    // With false the own pack leads, then the team's, then the library's. True puts the team in
    // front of the own pack.
    auto ordered = Templates::ordered(packs, false);
    EXPECT_EQ(ordered[0].id, "local.mine");
    EXPECT_EQ(ordered[1].id, "team.a");
    EXPECT_EQ(Templates::ordered(packs, true)[0].id, "team.a");

    auto clashes = Templates::clashes(packs, false);
    // Only holders within the strongest source can clash. The own pack outranks the library on
    // "sig" and the team on "hi", so both are settled, while "addr" stands in two library packs of
    // equal rank.
    EXPECT_FALSE(clashes.count("sig"));
    EXPECT_FALSE(clashes.count("hi"));
    // Has to end the test on failure: the lookups below would otherwise add an empty entry to the
    // map and then read its first element.
    ASSERT_TRUE(clashes.count("addr"));
    EXPECT_EQ(clashes["addr"].size(), 2u);
    EXPECT_EQ(clashes["addr"][0].pack, "Pack A");

    auto table = Templates::table(ordered, {});
    EXPECT_EQ(table["sig"], "own sig");
    EXPECT_EQ(table["hi"], "own hi");
    // Without a pick, the first pack in the ordered list gives the text, so Pack A wins here.
    EXPECT_EQ(table["addr"], "A addr");
    Templates::Picks saved = {{"addr", libraryB.templates[0].id}, {"sig", "whatever"}};
    auto picks = Templates::picks(saved, clashes);
    // A saved pick counts only while its trigger clashes. "sig" has a single winner, so its entry
    // is dropped.
    EXPECT_EQ(picks, (Templates::Picks{{"addr", libraryB.templates[0].id}}));
    EXPECT_EQ(Templates::table(ordered, picks)["addr"], "B addr");
    EXPECT_EQ(Templates::table(Templates::ordered(packs, true), {})["hi"], "team hi");

    Date now = sampleMoment().now;
    std::map<std::string, TemplateUsage> usage = {{own.templates[0].id, {3, now - std::chrono::hours(24 * 14)}}};
    // The last argument makes the text shown for each template; here it is the plain label.
    auto rows = Templates::menuEntries(ordered, usage, now, clashes, [](const Template& t) { return t.label(); });
    int addrRows = 0;
    for (const auto& row : rows) {
        if (row.name == "~addr") {
            ++addrRows;
            // Each holder of a clashing trigger has a row of its own, marked as a pick. The pack's
            // name stands in the usage column, since the trigger alone could not tell the rows
            // apart.
            EXPECT_TRUE(row.pick);
            EXPECT_TRUE(row.usage == "Pack A" || row.usage == "Pack B");
        }
        if (row.name == "~sig") {
            // Three uses give ln(3 + 1), and a last use 14 days ago leaves 2 / e of the bonus of
            // 2, about 2.122 together.
            EXPECT_NEAR(row.weight, std::log(4.0) + 2.0 / std::exp(1.0), 1e-9);
            EXPECT_EQ(row.text, " own sig");
        }
    }
    EXPECT_EQ(addrRows, 2);
    // The library's "sig" lost to the own one and gets no row, so the menu offers just what typing
    // the trigger would give.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const SlashEntry& r) { return r.name == "~sig"; }), 1);

    // Two team packs and the own pack on one trigger with team first: only the team templates clash.
    auto teamB = makePack("team.b", "Team B", {makeTemplate("hi", "team B hi")});
    auto teamClash = Templates::clashes({{own, TemplateSource::mine}, {teamA, TemplateSource::team}, {teamB, TemplateSource::team}}, true);
    // The own "hi" is weaker than the team's in this order, so it is left out of the clash instead
    // of being a third holder.
    EXPECT_EQ(teamClash["hi"].size(), 2u);
    // One template in two packs of the winning source is one holder.
    auto same = makePack("library.c", "Pack C", {libraryB.templates[0]});
    EXPECT_FALSE(Templates::clashes({{libraryB, TemplateSource::library}, {same, TemplateSource::library}}, false).count("addr"));

    EXPECT_EQ(Templates::labels(ordered)["sig"], "own sig");
    // A pack is not shadowed by itself. For the library pack the answer names the stronger pack
    // that holds the same trigger.
    EXPECT_FALSE(Templates::shadow("sig", own, ordered));
    EXPECT_EQ(Templates::shadow("sig", libraryA, ordered)->id, "local.mine");
}

TEST(Templates, WeighsUseAndShipsPacks) {
    Date now = sampleMoment().now;
    // No uses give ln(1) = 0, leaving the full bonus of 2 for a last use right now.
    EXPECT_DOUBLE_EQ((TemplateUsage{0, now}.weight(now)), 2.0);
    EXPECT_NEAR((TemplateUsage{3, now - std::chrono::hours(24 * 14)}.weight(now)), 2.122, 0.001);
    // A last use in the future, as a clock that was set back can leave, earns no more than one
    // right now.
    EXPECT_DOUBLE_EQ((TemplateUsage{0, now + std::chrono::hours(5)}.weight(now)), 2.0);
    // Recording a use adds one to the count and moves the last use to the given time, leaving the
    // original as it was.
    EXPECT_EQ((TemplateUsage{1, now}.used(now + std::chrono::hours(1))), (TemplateUsage{2, now + std::chrono::hours(1)}));

    Template old = makeTemplate("a", "x");
    old.updated = Template::timestamp(now - std::chrono::hours(24 * 91));
    // A count of 0 is no use, whatever its time says, so only the last change 91 days ago matters.
    // In the next case a use 89 days ago is recent enough to keep the template, so the limit lies
    // between the two.
    EXPECT_TRUE(Templates::isUnused(old, TemplateUsage{0, now}, now));
    EXPECT_FALSE(Templates::isUnused(old, TemplateUsage{5, now - std::chrono::hours(24 * 89)}, now));
    // With neither a stamp nor a record of use there is nothing to show that the template is in
    // use.
    EXPECT_TRUE(Templates::isUnused(makeTemplate("b", "y"), std::nullopt, now));

    // Version parts are compared as numbers: 1.10.0 is newer than 1.9.0, though as text it would
    // sort before it.
    auto shipped = makePack("library.a", "A", {makeTemplate("a", "x")}, "1.10.0");
    EXPECT_EQ(Templates::shipped(shipped, std::nullopt, false), Templates::Shipped::install);
    // When the last argument is true, a pack that is not there is not installed. One that is there
    // still gets its update, as the next case shows.
    EXPECT_EQ(Templates::shipped(shipped, std::nullopt, true), std::nullopt);
    EXPECT_EQ(Templates::shipped(shipped, makePack("library.a", "A", {}, "1.9.0"), true), Templates::Shipped::update);
    EXPECT_EQ(Templates::shipped(shipped, makePack("library.a", "A", {}, "1.10.0"), false), std::nullopt);

    std::map<std::string, TemplateUsage> usage = {{"id", {2, now}}};
    auto decoded = decodeUsage(encodeUsage(usage));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->at("id").count, 2);
    // Compared with a small tolerance, because the time goes through a decimal number in the JSON.
    EXPECT_NEAR(secondsSince1970(decoded->at("id").last), secondsSince1970(now), 0.001);
    // The file holds the last use as the moment's seconds less 978307200, here 813935100. Writing
    // the plain seconds would make saved records read as a different time.
    EXPECT_EQ(nlohmann::json::parse(encodeUsage(usage))["id"]["last"].get<double>(), 1792242300.0 - 978307200.0);
    // One entry of the wrong shape makes the whole text fail, instead of being skipped.
    EXPECT_FALSE(decodeUsage("{\"id\": 3}"));
}

TEST(Templates, ComparesWordsAndSuggestsTriggers) {
    PinnedMoment pinned;
    // Letters are lowered and lose their accents, signs such as "#" fall away, and the words that
    // remain are joined by hyphens.
    EXPECT_EQ(Templates::suggestedTrigger("Caf\xC3\xA9 au lait \xE2\x80\x93 order #12"), "cafe-au-lait-order-12");
    // A first word that is too long gives no suggestion at all, since cutting it would leave a
    // broken word. A text without letters or digits gives none either.
    EXPECT_EQ(Templates::suggestedTrigger("Supercalifragilisticexpialidocious day"), "");
    EXPECT_EQ(Templates::suggestedTrigger("\xE2\x9C\x93 \xE2\x9C\x93"), "");
    // A long text is cut between words: eight of the ten fit, making 23 characters.
    EXPECT_EQ(Templates::suggestedTrigger("aa bb cc dd ee ff gg hh ii j"), "aa-bb-cc-dd-ee-ff-gg-hh");

    // The words of a blank are left out, because they change with each use, while those of every
    // arm count. Case is ignored, and as a set "sir" counts once.
    EXPECT_EQ(Templates::comparisonWords("Hi ${1:Marisol}, ${2=a:yes sir|b:no sir}"),
              (std::set<std::string>{"hi", "yes", "sir", "no"}));
    auto words = [](const Template& t) { return Templates::comparisonWords(t.text); };
    std::vector<Template> list = {makeTemplate("a", "one two three four five six seven eight nine ten", "a1"),
                                  makeTemplate("b", "one two three four five six seven eight x y", "b1")};
    EXPECT_FALSE(Templates::nearDuplicate("one two three", list, std::nullopt, words));
    // The nine words share nine of the ten in "a1" but only eight with "b1", so the closest
    // template is returned. Three shared words were too few above.
    EXPECT_EQ(Templates::nearDuplicate("one two three four five six seven eight nine", list, std::nullopt, words)->id,
              "a1");
    // The given id is left out of the search, so that a template being edited does not match
    // itself. What "b1" shares is not enough to take its place.
    EXPECT_FALSE(Templates::nearDuplicate("one two three four five six seven eight nine", list, std::string("a1"), words));
}

TEST(TemplateSync, MergesTwoCopiesOfTheOwnPack) {
    auto mine = TemplatePack::mine({stamped("sig", "mine", "1", "2026-01-01T00:00:00Z"),
                                    stamped("only-mine", "x", "2", nullptr)},
                                   std::vector<std::string>{"Work"});
    auto other = TemplatePack::mine({stamped("sig", "theirs", "1", "2026-02-01T00:00:00Z"),
                                     stamped("new", "y", "3", nullptr)},
                                    std::vector<std::string>{"work", "Priv\xC3\xA9"});
    auto merged = TemplateSync::merge(mine, other);
    // The same id on both sides is one template, and the later stamp decides which text stays.
    EXPECT_EQ(merged.templates[0].text, "theirs");
    // The templates of mine keep their order and places, even where the other copy's text won, and
    // new ones follow.
    EXPECT_EQ(triggers(merged), (std::vector<std::string>{"sig", "only-mine", "new"}));
    // "work" and "Work" are one category, and the spelling of mine stays.
    EXPECT_EQ(merged.categories, (std::vector<std::string>{"Work", "Priv\xC3\xA9"}));

    // Equal stamps, or an unstamped other copy: mine stays. Unstamped mine: theirs wins.
    EXPECT_EQ(TemplateSync::merge(TemplatePack::mine({stamped("a", "m", "1", "2026-01-01T00:00:00Z")}, std::nullopt),
                                  TemplatePack::mine({stamped("a", "o", "1", nullptr)}, std::nullopt))
                  .templates[0].text,
              "m");
    EXPECT_EQ(TemplateSync::merge(TemplatePack::mine({stamped("a", "m", "1", nullptr)}, std::nullopt),
                                  TemplatePack::mine({stamped("a", "o", "1", "2026-01-01T00:00:00Z")}, std::nullopt))
                  .templates[0].text,
              "o");

    // Shared triggers: the newest keeps it; a 40-character trigger is cut to 36 before "-2".
    std::string long40(40, 'x');
    // Three templates want "sig" or a name made from it. The March one is newest and keeps "sig".
    // The January one would become "sig-2", but that is taken, so it gets "sig-3". Of the two
    // 40-character triggers the stamped one stays whole, and the other becomes 36 characters plus
    // "-2", leaving room for longer numbers within 40.
    auto clash = TemplateSync::merge(
        TemplatePack::mine({stamped("sig", "a", "1", "2026-01-01T00:00:00Z"), stamped("sig-2", "b", "2", "2026-02-01T00:00:00Z"),
                            stamped(long40.c_str(), "c", "4", nullptr)},
                           std::nullopt),
        TemplatePack::mine({stamped("sig", "d", "3", "2026-03-01T00:00:00Z"), stamped(long40.c_str(), "e", "5", "2026-01-01T00:00:00Z")},
                           std::nullopt));
    EXPECT_EQ(triggers(clash), (std::vector<std::string>{"sig-3", "sig-2", std::string(36, 'x') + "-2", "sig", long40}));
    auto plainMerge = TemplateSync::merge(TemplatePack::mine({}, std::nullopt), TemplatePack::mine({}, std::nullopt));
    // When neither copy has a list of categories the result has none either, which is not the same
    // as an empty list.
    EXPECT_FALSE(plainMerge.categories);
    auto tagged = TemplatePack::mine({stamped("a", "x", "1", nullptr)}, std::nullopt);
    tagged.templates[0].category = "work";
    // The template's category takes on the spelling in the merged list, so that it still belongs
    // to an entry there.
    EXPECT_EQ(TemplateSync::merge(TemplatePack::mine({}, std::vector<std::string>{"Work"}), tagged).templates[0].category,
              "Work");
}

// Deleted templates stay deleted when another copy still holds them; a merge never gives a
// pack the decoder refuses: what does not fit is left out and said.
TEST(TemplateSync, KeepsDeletionsAndLimits) {
    auto mine = TemplatePack::mine({stamped("keep", "k", "1", nullptr)}, std::nullopt);
    auto other = TemplatePack::mine({stamped("keep", "k", "1", nullptr), stamped("gone", "g", "2", "2026-01-01T00:00:00Z"),
                                     stamped("edited-later", "e", "3", "2026-03-01T00:00:00Z")},
                                    std::nullopt);
    // Ids with the time of their deletion. "gone" was last changed in January, before that time,
    // and stays deleted; "edited-later" was changed in March, after it, and comes back.
    std::map<std::string, std::string> deleted = {{"2", "2026-02-01T00:00:00Z"}, {"3", "2026-02-01T00:00:00Z"}};
    EXPECT_EQ(triggers(TemplateSync::merge(mine, other, deleted)), (std::vector<std::string>{"keep", "edited-later"}));

    std::vector<Template> many;
    // With 290 of mine and 20 of theirs the merge holds 310, ten over the limit. The 45 categories
    // are five over theirs.
    for (int i = 0; i < 290; ++i) many.push_back(makeTemplate("m" + std::to_string(i), "x"));
    std::vector<Template> theirs;
    for (int i = 0; i < 20; ++i) theirs.push_back(makeTemplate("t" + std::to_string(i), "y"));
    std::vector<std::string> categories;
    for (int i = 0; i < 30; ++i) categories.push_back("a" + std::to_string(i));
    std::vector<std::string> otherCategories;
    for (int i = 0; i < 15; ++i) otherCategories.push_back("b" + std::to_string(i));
    auto capped = TemplateSync::capped(
        TemplateSync::merge(TemplatePack::mine(many, categories), TemplatePack::mine(theirs, otherCategories)));
    EXPECT_EQ(capped.pack.templates.size(), 300u);
    EXPECT_EQ(capped.leftOut.size(), 10u);
    // Mine come first, so they fill 290 places and "t0" to "t9" the last ten. What is left out
    // comes from the other copy.
    EXPECT_EQ(capped.leftOut.front(), "t10");
    EXPECT_EQ(capped.pack.categories->size(), 40u);
    EXPECT_EQ(capped.leftOutCategories.size(), 5u);
    // The point of the cut: the decoder must be able to read back what a merge writes.
    EXPECT_NO_THROW(TemplatePack::decode(capped.pack.encoded()));
    ASSERT_TRUE(capped.sentence());
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // sentence begins and leaves its end open.
    EXPECT_EQ(capped.sentence()->rfind("You can keep up to 300 templates of your own, so these from another copy were left out: \xE2\x80\x9Ct10\xE2\x80\x9D", 0), 0u);
}

TEST(TemplateSync, MergesPackListsAndReadsState) {
    auto merged = TemplateSync::merge({makePack("b.pack", "B", {}, "1.2.0"), makePack("a.pack", "A1", {}, "1.0.0")},
                                      {makePack("b.pack", "B2", {}, "1.10.0"), makePack("a.pack", "A2", {}, "1.0.0"),
                                       makePack("c.pack", "C", {})});
    std::vector<std::string> order;
    for (const auto& p : merged) order.push_back(p.id + ":" + p.name);
    // The result is sorted by id. The higher version wins, again by number (1.10.0 over 1.2.0);
    // with equal versions mine stays, and a pack on one side only is added.
    EXPECT_EQ(order, (std::vector<std::string>{"a.pack:A1", "b.pack:B2", "c.pack:C"}));

    auto state = TemplateSync::State::decode(R"({"partial":"x","sources":{"a":"library","b":"marvel"},"fromLibrary":["a"]})");
    ASSERT_TRUE(state);
    // The two lists of faults are treated differently. A "partial" that is not the expected type
    // and a source with an unknown name are dropped and the rest is kept, but the texts below,
    // with a number for "disabled" or for a source, are refused whole.
    EXPECT_TRUE(state->partial.empty());
    EXPECT_EQ(state->sources, (std::map<std::string, TemplateSource>{{"a", TemplateSource::library}}));
    EXPECT_FALSE(TemplateSync::State::decode(R"({"disabled":3})"));
    EXPECT_FALSE(TemplateSync::State::decode(R"({"sources":{"a":1}})"));
    auto written = nlohmann::json::parse(state->encoded());
    // All four members are written even when they are empty.
    for (const char* key : {"disabled", "sources", "fromLibrary", "partial"}) EXPECT_TRUE(written.contains(key)) << key;
}

TEST(TemplateOffers, OffersTheRestOfALine) {
    PinnedMoment pinned;
    Template help = makeTemplate("help", "Thank you so much for your help.\nBest, ${me.first}", "help");
    Template cafe = makeTemplate("cafe", "Caf\xC3\xA9 au lait tous les matins", "cafe");
    Template quiet = makeTemplate("quiet", "Thank you so much for nothing at all", "quiet");
    // Its line starts like the one of "help" but goes on differently, so a text that fits only
    // this template shows whether the setting is obeyed.
    quiet.suggest = false;
    Template hi = makeTemplate("hi", "Hi ${1} and welcome to the team", "hi");
    TemplateOffers offers({makePack("local.mine", "Mine", {help, cafe, quiet, hi})}, {}, sampleMoment().now);
    auto moment = sampleMoment();

    auto offer = offers.offer("Thank you so much fo", moment);
    ASSERT_TRUE(offer);
    // The preview goes on from the middle of the word and ends with a mark for the line that
    // follows in the template.
    EXPECT_EQ(offer->preview, "r your help. \xE2\x80\xA6");
    // All 20 typed characters are replaced and not just added to, so the final text has the
    // template's own case and accents.
    EXPECT_EQ(offer->replace, 20);
    EXPECT_EQ(offer->source, help.text);
    offer = offers.offer("Line one\n  thank you so MUCH for ", moment);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->preview, "your help. \xE2\x80\xA6");
    // Only the last typed line is matched, and its indent is not counted: 22 characters, including
    // the space at the end. Since that space is already typed, the preview starts with "your".
    EXPECT_EQ(offer->replace, 22);
    offer = offers.offer("cafe  au LAIT tous les", moment);
    ASSERT_TRUE(offer);
    // Here no space was typed at the end, so the preview brings its own.
    EXPECT_EQ(offer->preview, " matins");
    EXPECT_FALSE(offers.offer("a b c dd", moment));
    // Three words are not enough to offer anything, even though they match the start of a line.
    EXPECT_FALSE(offers.offer("Thank you so", moment));
    EXPECT_FALSE(offers.offer("", moment));
    EXPECT_FALSE(offers.offer("Thank you so much for nothing", moment));
    // The line is typed in full, so nothing is left to offer.
    EXPECT_FALSE(offers.offer("Caf\xC3\xA9 au lait tous les matins", moment));

    // A later line can match; its source starts there.
    Template two = makeTemplate("two", "Hello there\nPlease find attached the report for ${1:May}", "two");
    TemplateOffers second({makePack("local.mine", "Mine", {two})}, {}, moment.now);
    EXPECT_FALSE(second.offer("please find attached", moment));
    offer = second.offer("please find attached the", moment);
    ASSERT_TRUE(offer);
    // The source starts at the matched line, without "Hello there", and keeps the blank so that it
    // can still be filled. The preview shows the blank's words instead.
    EXPECT_EQ(offer->source, "Please find attached the report for ${1:May}");
    EXPECT_EQ(offer->preview, " report for May");

    // The most used line wins; equal weights go to the key that sorts first.
    Template a = makeTemplate("a", "We will be in touch soon about it", "a");
    Template b = makeTemplate("b", "We will be in touch shortly", "b");
    TemplateOffers weighed({makePack("local.mine", "Mine", {a, b})}, {{"a", {5, moment.now}}}, moment.now);
    // Five uses outweigh the order of the lines. Without any, "shortly" sorts before "soon" and
    // "b" wins.
    EXPECT_EQ(weighed.offer("we will be in touch", moment)->template_.id, "a");
    TemplateOffers unweighed({makePack("local.mine", "Mine", {a, b})}, {}, moment.now);
    EXPECT_EQ(unweighed.offer("we will be in touch", moment)->template_.id, "b");
    // The shortest prefix of the line that folds to the typed words; runs of white space, case
    // and accents on either side do not matter, however long the line.
    std::string tail(6000, 'x');
    // The rest is cut from the line as written, so its case and accents stay. A space at the end
    // of the typed text takes all the white space at that place in the line: "dear sam, " leaves
    // "thanks", but "dear sam," leaves " thanks". A backslash is an ordinary character, so two
    // typed ones do not match one. An empty rest here means that the typed text does not fit.
    struct Case {
        std::string line, typed, rest;
    } cases[] = {
        {"Hello World", "hello  wor", "ld"},
        {"Hello World", "nope", ""},
        {"Caf\xC3\xA9 au lait", "CAFE AU L", "ait"},
        {"Dear  \t   Sam, thanks", "dear sam, ", "thanks"},
        {"Dear" + std::string(300, ' ') + "Sam, thanks", "dear sam,", " thanks"},
        {"Use the \\ key " + tail, "use the \\ key x", tail.substr(1)},
        {"Use the \\ key " + tail, "use the \\\\ key", ""},
    };
    // The long rows also keep the cost in view: a search that folded the line again for each
    // possible prefix would do so thousands of times.
    for (const auto& c : cases) EXPECT_EQ(TemplateOffers::remainder(c.line, c.typed), c.rest) << c.typed;
}
