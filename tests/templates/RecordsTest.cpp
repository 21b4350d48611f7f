// The records: a template's JSON and derived values, the pack writer (read back by Python's
// json), a pack's categories and selections, the writer's details and the language tag.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Templates/MeProfile.h"
#include "Templates/Template.h"
#include "Templates/TemplatePack.h"
#include "Fill/WritingLanguage.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::test::makeTemplate;
using moxel::test::PinnedMoment;

namespace {
const std::string recordID = "0c1f7a1e-5b6d-4c3a-9f0e-2a7b8c9d0e1f";
// Lets a test write the details as a braced list.
MeProfile profile(std::map<std::string, std::string> values) { return MeProfile(std::move(values)); }
}

TEST(TemplateRecord, CodesJSONAndDerivesValues) {
    PinnedMoment pinned;
    // A null kind reads as no kind and is then left out when written, so the null doesn't survive
    // a round trip.
    auto t = Template::fromJSON(nlohmann::json::parse(R"({"id":"x","trigger":"sig","text":"Hi","kind":null})"));
    EXPECT_FALSE(t.kind);
    EXPECT_EQ(t.toJSON(), nlohmann::json::parse(R"({"id":"x","trigger":"sig","text":"Hi"})"));
    // An unknown kind is an error, not treated as missing.
    EXPECT_THROW(Template::fromJSON(nlohmann::json::parse(R"({"id":"x","trigger":"sig","text":"Hi","kind":"Reply"})")),
                 DecodingError);

    struct Label {
        std::optional<std::string> title;
        std::string text;
        std::string label;
    };
    // A title that isn't empty is used untouched, spaces included. Otherwise the label is the
    // first line holding any character, trimmed: for "   \nsecond" that is the line of spaces, so
    // the label is empty and "second" isn't reached. Text made of newlines alone is given back
    // whole.
    const Label labels[] = {
        {std::string(""), "\n\n  First line  \nsecond", "First line"},
        {std::nullopt, "   \nsecond", ""},
        {std::string("  Spaced  "), "x", "  Spaced  "},
        {std::nullopt, "\n\n", "\n\n"},
    };
    for (const auto& l : labels) {
        Template x = makeTemplate("a", l.text);
        x.title = l.title;
        EXPECT_EQ(x.label(), l.label) << l.text;
    }

    // With no kind set, the text decides: one line without placeholders is a fact, and a line
    // break or a placeholder makes it a reply, even one such as me.name that a profile can fill.
    EXPECT_EQ(makeTemplate("a", "One line, no blank").effectiveKind(), Template::Kind::fact);
    EXPECT_EQ(makeTemplate("a", "Two\nlines").effectiveKind(), Template::Kind::reply);
    EXPECT_EQ(makeTemplate("a", "Hi ${1}").effectiveKind(), Template::Kind::reply);
    EXPECT_EQ(makeTemplate("a", "Hi ${me.name}").effectiveKind(), Template::Kind::reply);
    // Blanks are counted by number, so the two uses of 2 are one blank.
    EXPECT_EQ(makeTemplate("a", "${1} ${2:x} ${2}").blankCount(), 2);

    Template r = makeTemplate("a", "${1} ${2}");
    // The last field is the blank's own choice about remembering. Blank 2 says no and wins over
    // the default of true passed in; blank 1 has no entry and follows that default until the whole
    // template says no.
    r.blanks = std::map<std::string, Template::Blank>{{"2", {std::nullopt, std::nullopt, std::nullopt, false}}};
    EXPECT_FALSE(r.remembers(2, true));
    EXPECT_TRUE(r.remembers(1, true));
    r.remember = false;
    EXPECT_FALSE(r.remembers(1, true));

    Template c = makeTemplate("a", "A");
    c.kind = Template::Kind::comment;
    c.variants = std::vector<std::string>{"B", "C"};
    std::string turns;
    // The text and its two variants make three wordings, and the turn wraps round them both ways:
    // 3 is back at A, and -1 is the last, C. A plain remainder would give a negative index there.
    for (int turn : {0, 1, 2, 3, -1}) turns += c.wording("en", std::nullopt, std::nullopt, turn);
    EXPECT_EQ(turns, "ABCAC");
    c.kind.reset();
    // Variants take turns for a comment; with the kind cleared, turn 1 gives the text itself.
    EXPECT_EQ(c.wording("en", std::nullopt, std::nullopt, 1), "A");

    Template w = makeTemplate("a", "Hello");
    w.locales = std::map<std::string, std::string>{{"de-DE", "Hallo"}, {"fr", "Bonjour"}};
    // There is no de-CH wording, so the one for de-DE stands in, but just when the third argument
    // names a different language. If it is German too, or isn't given, no locale is chosen.
    EXPECT_EQ(w.locale("de", std::string("CH"), std::string("en")), "de-DE");
    EXPECT_EQ(w.locale("de", std::string("CH"), std::string("de")), std::nullopt);
    EXPECT_EQ(w.locale("de", std::string("CH"), std::nullopt), std::nullopt);
    EXPECT_EQ(w.wording("fr", std::nullopt, std::string("en"), 0), "Bonjour");
    // Both separators split a tag, empty pieces are dropped and letter case is kept.
    EXPECT_EQ(Template::subtags("zh_Hant-TW"), (std::vector<std::string>{"zh", "Hant", "TW"}));
    EXPECT_EQ(Template::subtags("en__GB"), (std::vector<std::string>{"en", "GB"}));

    Date when = dateFromSeconds(1792242300.75);
    // The fraction is dropped, not rounded: .75 of a second still writes 13:05:00. Reading back
    // therefore gives the whole second, not the instant that was written.
    EXPECT_EQ(Template::timestamp(when), "2026-10-17T13:05:00Z");
    EXPECT_EQ(makeTemplate("a", "x").touched(when).updated, "2026-10-17T13:05:00Z");
    EXPECT_EQ(Template::date(std::string("2026-10-17T13:05:00Z")), dateFromSeconds(1792242300));
    // The offset is applied, so 14:05 at +01:00 is the same instant as 13:05 UTC.
    EXPECT_EQ(Template::date(std::string("2026-10-17T14:05:00+01:00")), dateFromSeconds(1792242300));
    EXPECT_TRUE(Template::date(std::string("2026-10-17T13:05:00.5Z")));
    // A day without a time is refused, and so is a well-formed time on a day that doesn't exist.
    EXPECT_FALSE(Template::date(std::string("2026-10-17")));
    EXPECT_FALSE(Template::date(std::string("2026-02-30T00:00:00Z")));
    EXPECT_TRUE(Template::isValid(Template::newID()));
    EXPECT_NE(Template::newID(), Template::newID());
}

TEST(PackFile, WritesWhatPythonReadsBack) {
    PinnedMoment pinned;
    // The quotes and the slash are there to test escaping on the way out and back.
    Template t = makeTemplate("sig", "Thanks, ${1:Ned}/${date|\"d MMM\"}", recordID);
    t.title = "Sign-off";
    t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::text, std::string("Your name")}}};
    t.locales = std::map<std::string, std::string>{{"fr", "Merci"}, {"de", "Danke"}};
    t.updated = "2026-10-17T13:05:00Z";
    TemplatePack pack = moxel::test::makePack("library.support", "Support / Help", {t});
    pack.tags = std::vector<std::string>{"support"};
    std::string bytes = pack.encoded();
    // Fields that aren't set must be left out, not written as null. The search covers all the
    // bytes, so no sample text in this pack may contain that word.
    EXPECT_EQ(bytes.find("null"), std::string::npos);
    EXPECT_EQ(TemplatePack::decode(bytes), pack);
    // Encoding what was decoded must give the same bytes, so key order and spacing have to be
    // stable as well as the values.
    EXPECT_EQ(TemplatePack::decode(bytes).encoded(), bytes);

    // The process ID in the name keeps test runs going on at the same time from overwriting each
    // other's file.
    auto file = std::filesystem::temp_directory_path() / ("moxel-pack-" + std::to_string(::getpid()) + ".json");
    moxel::test::writeText(file, bytes);
    auto read = moxel::test::pythonReads(file);
    // EXPECT, unlike ASSERT, carries on after a failure, so the file is still removed below.
    EXPECT_TRUE(read);
    EXPECT_NE(std::string(read.message()).find("\"Support / Help\""), std::string::npos);
    std::filesystem::remove(file);

    TemplatePack mine = TemplatePack::mine({}, std::nullopt);
    EXPECT_TRUE(mine.isMine());
    // Comparing parsed JSON ignores key order and spacing. An empty list of templates is still
    // written, but categories that were never given are not.
    EXPECT_EQ(nlohmann::json::parse(mine.encoded()),
              nlohmann::json::parse(R"({"schemaVersion":2,"id":"local.mine","name":"My templates","version":"1.0.0",
                  "author":"You","description":"Templates you wrote.","templates":[]})"));
    EXPECT_TRUE(TemplatePack::isValidID("team.support"));
    // An ID needs a dot, lower-case letters and no empty part or slash. The one ending in a line
    // break guards against a match that stops just before it.
    for (const char* bad : {"team", "../x", "a..b", "a.b/c", "a.b\n", "A.b"}) EXPECT_FALSE(TemplatePack::isValidID(bad)) << bad;
}

// A pack nesting values deeper than a pack can is refused with a sentence before it is read:
// reading copies a template level by level, and a value nested 127,000 deep (within the size
// limit) would run out of stack.
TEST(PackFile, RefusesValuesNestedDeeperThanAPackCan) {
    Template t = makeTemplate("sig", "Thanks, $1", recordID);
    t.blanks = std::map<std::string, Template::Blank>{{"1", {Template::Blank::Kind::text, std::string("Your name")}}};
    const std::string bytes = moxel::test::makePack("library.support", "Support", {t}).encoded();
    // The deepest a pack nests: its object, the templates, a template, its blanks, a blank.
    EXPECT_NO_THROW(TemplatePack::decode(bytes));
    // Puts the nested arrays in front of the first "trigger" key, which places them inside the
    // template, and leaves the shared bytes unchanged by working on a copy.
    auto withVariants = [&](std::size_t depth) {
        std::string text = bytes;
        const std::string key = "\"trigger\"";
        const std::string value = std::string(depth, '[') + std::string(depth, ']');
        return text.insert(text.find(key), "\"variants\": " + value + ", ");
    };
    const std::string tooDeep = "Package nests its values more than 32 deep.";
    struct Case {
        const char* what;
        std::string bytes;
        // An empty sentence means the pack must be accepted.
        std::string says;
    } cases[] = {
        {"one level past the limit", withVariants(TemplatePack::maximumNesting - 2), tooDeep},
        {"a thousand levels", withVariants(1000), tooDeep},
        {"127,000 levels", withVariants(127000), tooDeep},
        {"brackets in a text are words",
         std::string(bytes).replace(bytes.find("Thanks"), 6, std::string(3000, '[')), ""},
    };
    // If the largest case were over the size limit it could be refused for its size, and the
    // nesting check would go untested.
    ASSERT_LE(cases[2].bytes.size(), TemplatePack::maximumBytes);
    for (const Case& c : cases) {
        std::string said;
        try {
            TemplatePack::decode(c.bytes);
        } catch (const std::exception& e) {
            said = e.what();
        }
        EXPECT_EQ(said, c.says) << c.what;
    }
}

TEST(PackCategories, ListsEditsAndSelects) {
    auto in = [](const char* trigger, std::optional<std::string> category) {
        Template t = makeTemplate(trigger, "x");
        t.category = std::move(category);
        return t;
    };
    // Templates "a" and "c" spell their categories unlike the list, and Travel is used twice but
    // not listed. The names below therefore show the listed order and spelling first, then Travel
    // once.
    TemplatePack pack = TemplatePack::mine(
        {in("a", "home"), in("b", "Travel"), in("c", "work"), in("d", "Travel"), in("e", std::nullopt)},
        std::vector<std::string>{"Work", "Home"});
    EXPECT_EQ(pack.categoryNames(), (std::vector<std::string>{"Work", "Home", "Travel"}));
    EXPECT_EQ(pack.templatesIn(std::string("travel")).size(), 2u);
    EXPECT_EQ(pack.templatesIn(std::nullopt).size(), 1u);
    // The bytes are a UTF-8 é, found below by a plain e: matching ignores accents as well as case.
    Template cafe = in("f", std::string("Caf\xC3\xA9"));
    TemplatePack withCafe = TemplatePack::mine({cafe}, std::nullopt);
    EXPECT_EQ(withCafe.templatesIn(std::string("cafe")).size(), 1u);

    // "A" and "a" count as one pick, which leaves just "nope" missing.
    auto picked = pack.picked({"A", "a", "nope"});
    EXPECT_EQ(picked.templates.size(), 1u);
    EXPECT_EQ(picked.missing, 1);

    // Keeping nothing gives no pack at all, not an empty one.
    EXPECT_FALSE(pack.keeping({"nothing"}));
    auto kept = pack.keeping({pack.templates[4].id});
    ASSERT_TRUE(kept);
    // The one template kept has no category, so the list goes altogether instead of staying empty.
    EXPECT_FALSE(kept->categories);
    kept = pack.keeping({pack.templates[2].id});
    EXPECT_EQ(kept->categories, std::vector<std::string>{"Work"});

    // The edits below build on one another, so their order matters; pack itself stays as it was.
    TemplatePack edit = pack;
    // The name is trimmed, and Travel, until now known just from its templates, joins the list
    // ahead of it.
    EXPECT_TRUE(edit.addCategory(" Lists "));
    EXPECT_EQ(edit.categories, (std::vector<std::string>{"Work", "Home", "Travel", "Lists"}));
    EXPECT_FALSE(edit.renameCategory("Nope", "X"));
    // Taking another category's name is refused whatever its case, but respelling a category's own
    // name is allowed.
    EXPECT_FALSE(edit.renameCategory("Home", "travel"));
    EXPECT_TRUE(edit.renameCategory("Work", "work"));
    EXPECT_EQ(edit.categories->front(), "work");
    EXPECT_EQ(edit.templates[2].category, "work");
    // A move past either end is refused, not cut short. Lists, at index 3, can go up by exactly
    // three.
    EXPECT_FALSE(edit.moveCategory("work", -1));
    EXPECT_FALSE(edit.moveCategory("Lists", 1));
    EXPECT_TRUE(edit.moveCategory("Lists", -3));
    EXPECT_EQ(edit.categories->front(), "Lists");
    edit.deleteCategory("WORK");
    EXPECT_EQ(edit.categories, (std::vector<std::string>{"Lists", "Home", "Travel"}));
    // Deleting a category keeps its templates and clears the category they named.
    EXPECT_FALSE(edit.templates[2].category);
    // A blank name is a valid move: it takes the template out of its category.
    EXPECT_TRUE(edit.move("a", std::string("  ")));
    EXPECT_FALSE(edit.templates[0].category);
    EXPECT_TRUE(edit.move("a", std::string("travel")));
    // The template takes the list's spelling, not the one passed in.
    EXPECT_EQ(edit.templates[0].category, "Travel");
    EXPECT_FALSE(edit.move("zzz", std::string("x")));
    std::vector<std::string> forty;
    for (int i = 0; i < 40; ++i) forty.push_back("c" + std::to_string(i));
    TemplatePack full = TemplatePack::mine({in("a", std::nullopt)}, forty);
    // With forty categories the list is full, so a move that needs another is refused and the
    // template is left as it was.
    EXPECT_FALSE(full.move("a", std::string("new")));
    EXPECT_FALSE(full.templates[0].category);
}

TEST(MeProfile, GivesDetailsAndValues) {
    PinnedMoment pinned;
    MeProfile me = profile({{"role", "Head of Support"}, {"name", "  Ned Farrow "}});
    std::string bytes = me.encoded();
    EXPECT_LT(bytes.find("\"name\""), bytes.find("\"role\""));
    EXPECT_EQ(MeProfile::decode(bytes), me);
    // Damaged input gives an empty profile and doesn't throw. One value that isn't a string is
    // enough to discard the rest, while an unknown key beside the values does no harm.
    for (const char* bad : {"{}", "[]", R"({"values": 3})", R"({"values": {"a": 1}})", "nope"})
        EXPECT_EQ(MeProfile::decode(bad), MeProfile()) << bad;
    EXPECT_EQ(MeProfile::decode(R"({"values": {"a": "b"}, "other": 1})").values.at("a"), "b");
    EXPECT_EQ(me.value("name"), "Ned Farrow");
    // With no first name given, it is the first word of the name. One made of spaces counts as not
    // given; a real one wins.
    EXPECT_EQ(me.value("first"), "Ned");
    EXPECT_EQ(profile({{"name", "Ned Farrow"}, {"first", "  "}}).value("first"), "Ned");
    EXPECT_EQ(profile({{"name", "Ned Farrow"}, {"first", "Eddie"}}).value("first"), "Eddie");
    EXPECT_EQ(profile({{"role", " \n "}}).value("role"), std::nullopt);
    // A detail without a value has no key here, so callers must look before using at().
    EXPECT_FALSE(MeProfile().snippetValues().count("me.first"));
    EXPECT_EQ(me.snippetValues().at("me.first"), "Ned");

    MeProfile signed_ = profile({{"signature", "**Ned Farrow**\n[Book a call](https://book.fernhill.example/ned)"}});
    ASSERT_TRUE(signed_.styledSignature());
    // The plain form drops the bold marks and keeps a link's address in brackets after its words.
    // A signature without any styling has no styled form.
    EXPECT_EQ(signed_.value("signature"), "Ned Farrow\nBook a call (https://book.fernhill.example/ned)");
    EXPECT_FALSE(profile({{"signature", "Ned"}}).styledSignature());
    EXPECT_EQ(profile({{"signature", "   "}}).value("signature"), std::nullopt);

    EXPECT_EQ(MeProfile::label("booking-link"), "Your booking link");
    EXPECT_EQ(MeProfile::label("shoe-size"), "Your shoe size");
    EXPECT_EQ(MeProfile::multiline(), (std::set<std::string>{"address", "signature"}));

    CompanyDetails company{{{"name", "Fernhill"}, {"address", "4 Mill Lane"}}, 1, std::nullopt};
    // The company's name fills me.company when the writer gave none; the writer's own entry wins.
    // With neither, the key is absent.
    EXPECT_EQ(MeProfile().snippetValues(company).at("me.company"), "Fernhill");
    EXPECT_EQ(profile({{"company", "Northwind"}}).snippetValues(company).at("me.company"), "Northwind");
    EXPECT_EQ(MeProfile().snippetValues(company).at("company.address"), "4 Mill Lane");
    EXPECT_FALSE(MeProfile().snippetValues(std::nullopt).count("me.company"));
    // The value passed in already covers me.name, so no blank is left to ask about, and the source
    // keeps its placeholder.
    auto asked = me.asking("${me.name}", {{"me.name", "Lia"}}, moxel::test::sampleMoment());
    EXPECT_EQ(asked.source, "${me.name}");
    EXPECT_TRUE(asked.blanks.empty());
}

TEST(WritingLanguage, JoinsARegion) {
    // A region is added when it is two letters or three digits, so CHE is dropped. A region
    // already in the tag stays, and an empty language stays empty instead of becoming "-GB".
    EXPECT_EQ(WritingLanguage::tag("de", std::string("CH")), "de-CH");
    EXPECT_EQ(WritingLanguage::tag("de-AT", std::string("CH")), "de-AT");
    EXPECT_EQ(WritingLanguage::tag("es", std::string("419")), "es-419");
    EXPECT_EQ(WritingLanguage::tag("de", std::string("CHE")), "de");
    EXPECT_EQ(WritingLanguage::tag("de", std::nullopt), "de");
    EXPECT_EQ(WritingLanguage::tag("", std::string("GB")), "");
}
