// The records and sentences of the Add-ons tab: which extension cards show and in which order
// and state, the first sentence, the command and use of library examples, the library note,
// examples written with renamed commands, list sentences, a model's size line and the
// phrasebook note.
#include <gtest/gtest.h>

#include "AddOns/AddOnsTexts.h"

namespace moxel {
namespace {

using AddOnsCard = AddOns::Card;
using Use = AddOnsCard::Use;
using CardState = AddOnsCard::State;

// Sets just three fields; a test that needs more, such as a phrasebook's terms, adds them to the
// returned package.
ExtensionPackage package(const std::string& id, const std::string& name, const std::string& description = "Does it.") {
    ExtensionPackage p;
    p.id = id;
    p.name = name;
    p.description = description;
    return p;
}

// An empty name falls back to the id. The description has two sentences on purpose: a card that
// shows "From the library." proves it was cut after the first.
ExtensionRegistry::Entry entry(const std::string& id, const std::string& name = "", std::vector<std::string> capabilities = {}) {
    ExtensionRegistry::Entry e;
    e.id = id;
    e.name = name.empty() ? id : name;
    e.description = "From the library. More words.";
    e.capabilities = std::move(capabilities);
    return e;
}

ExtensionUse typed(const std::string& text) {
    ExtensionUse use;
    use.text = text;
    return use;
}

// Built from AddOns::featured() itself, so the tests that use it compare against the current
// featured order.
std::vector<ExtensionRegistry::Entry> featuredLibrary() {
    std::vector<ExtensionRegistry::Entry> library;
    for (const auto& id : AddOns::featured()) library.push_back(entry(id));
    return library;
}

// The inputs of AddOns::cards, all empty at first, so a test fills in just what its case depends
// on. The two callbacks read commands and acting when asked, so both can be set at any time before
// cards() is called.
struct CardShelf {
    std::vector<ExtensionPackage> installed;
    std::set<std::string> builtIn;
    std::set<std::string> off;
    std::vector<ExtensionRegistry::Entry> library;
    std::map<std::string, ExtensionUses> uses;
    std::map<std::string, std::vector<std::string>> commands;
    std::set<std::string> acting;

    std::vector<AddOnsCard> cards(int count = 6) const {
        return AddOns::cards(
            installed, builtIn, off, library, uses,
            [this](const ExtensionPackage& p) {
                // A package without an entry counts as having no commands, which is how the Timer
                // card below ends up with no use.
                auto found = commands.find(p.id);
                return found == commands.end() ? std::vector<std::string>{} : found->second;
            },
            [this](const ExtensionPackage& p) { return acting.count(p.id) > 0; }, count);
    }
};

std::vector<std::string> cardIds(const std::vector<AddOnsCard>& cards) {
    std::vector<std::string> out;
    for (const auto& card : cards) out.push_back(card.id);
    return out;
}

TEST(AddOnsCards, FeaturedFromTheLibraryComeInTheirOrder) {
    CardShelf shelf;
    shelf.library = featuredLibrary();
    const auto cards = shelf.cards();
    // Comparing the whole list checks order and number together: a missing, doubled or misplaced
    // card fails it.
    EXPECT_EQ(cardIds(cards), AddOns::featured());
    for (const auto& card : cards) EXPECT_EQ(card.state, CardState::add) << card.id;

    CardShelf none;
    none.library = {entry("someone.else")};
    EXPECT_TRUE(none.cards().empty()) << "a non-featured library entry never becomes a card";
}

TEST(AddOnsCards, OwnExtensionsDisplaceTheLastLibraryOnlyFeaturedOnesInNameOrder) {
    CardShelf shelf;
    shelf.library = featuredLibrary();
    // Two own extensions leave 6 - 2 = 4 places for featured ones. They are installed in reverse
    // order, and "alpha" is lower case, so a plain byte comparison, which puts "Z" before "a",
    // would also fail.
    shelf.installed = {package("me.zeta", "Zeta"), package("me.alpha", "alpha")};
    const std::vector<std::string> expected{"community.date", "community.money", "community.timer",
                                            "community.calculator", "me.alpha", "me.zeta"};
    EXPECT_EQ(cardIds(shelf.cards()), expected);

    // Numbers by their value: "Tool 9" before "Tool 10".
    CardShelf numbered;
    // Compared as plain text, "Tool 10" would come first, because "1" sorts before "9".
    numbered.installed = {package("me.ten", "Tool 10"), package("me.nine", "Tool 9")};
    EXPECT_EQ(cardIds(numbered.cards()), (std::vector<std::string>{"me.nine", "me.ten"}));
}

TEST(AddOnsCards, AllFeaturedOwnedLeaveNoPlaceForMore) {
    CardShelf shelf;
    // Installed featured extensions keep their places, unlike those that are only listed in the
    // library, so these fill all six and "Extra" gets none.
    for (const auto& id : AddOns::featured()) shelf.installed.push_back(package(id, id));
    shelf.installed.push_back(package("me.extra", "Extra"));
    EXPECT_EQ(cardIds(shelf.cards()), AddOns::featured());
}

TEST(AddOnsCards, StateAndUseOfInstalledAndLibraryCards) {
    CardShelf shelf;
    shelf.installed = {package("community.date", "Dates", "  Writes dates. Any format.  "),
                       package("community.money", "Money"), package("community.timer", "Timer")};
    // Money is both off and acting, which shows that the two are independent: the state says off
    // while the use still says actions.
    shelf.off = {"community.money"};
    // Of several commands the card names the first, here "date". The spaces around the package's
    // description and its second sentence must go too.
    shelf.commands = {{"community.date", {"date", "day"}}};
    shelf.acting = {"community.money"};
    shelf.library = {entry("community.unit", "Units", {"actions"}), entry("community.translate", "Translate")};
    ExtensionUses uses;
    // The first slash marks a command and the second is its name, so this example gives the
    // command "/".
    uses.uses = {typed("Try [[//2+2 => 4]] now")};
    shelf.uses["community.translate"] = uses;

    const auto cards = shelf.cards();
    // The calculator is neither installed nor listed, so five cards remain of six. The check must
    // stop the test on failure, since the lines below index up to cards[4].
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[0], (AddOnsCard{"community.date", "Dates", "Writes dates.", Use::slash("date"), CardState::added}));
    EXPECT_EQ(cards[1].state, CardState::off);
    EXPECT_EQ(cards[1].use, Use::actions());
    EXPECT_EQ(cards[2].use, Use::none());
    EXPECT_EQ(cards[3], (AddOnsCard{"community.unit", "Units", "From the library.", Use::actions(), CardState::add}));
    EXPECT_EQ(cards[4].use, Use::slash("/"));
}

TEST(AddOnsCards, ABuiltInFeaturedPackageShowsOnlyWhileTheLibraryListsIt) {
    CardShelf shelf;
    shelf.installed = {package("community.date", "Built-in dates")};
    shelf.builtIn = {"community.date"};
    // Being installed is not enough for a built-in package; without a library entry it gets no
    // card.
    EXPECT_TRUE(shelf.cards().empty());
    shelf.library = {entry("community.date", "Library dates")};
    const auto cards = shelf.cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].name, "Built-in dates") << "the card shows the installed package";
    EXPECT_EQ(cards[0].state, CardState::added);
}

TEST(AddOnsTexts, FirstSentence) {
    // A mark ends the sentence when a space or the end of the text follows. So "1.2" does not end
    // it, "e.g." followed by a space does, and a full stop before a line break does not.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  Adds numbers. Then more.  ", "Adds numbers."},
        // White space and line breaks beyond ASCII go too.
        {"\u00A0Adds numbers.\u2028", "Adds numbers."},
        {"\u3000\u2029No mark at all\u00A0", "No mark at all"},
        {"Version 1.2 is here. Yes", "Version 1.2 is here."},
        {"Use e.g. this. Later", "Use e.g."},
        {"Ends here.\nSecond line", "Ends here.\nSecond line"},
        {"Really? Yes!", "Really?"},
        {"No mark at all", "No mark at all"},
        {"Wow!", "Wow!"},
        {"", ""},
    };
    for (const auto& [text, first] : cases) EXPECT_EQ(AddOns::firstSentence(text), first) << text;
}

TEST(AddOnsTexts, TheCommandOfLibraryExamples) {
    EXPECT_EQ(AddOns::command(nullptr), std::nullopt);
    // The command is read from the typed part, before "=>", and needs a leading slash: "/calc 2+2"
    // gives "calc", while "calc 2" gives nothing.
    const std::vector<std::pair<std::vector<ExtensionUse>, std::optional<Use>>> cases{
        {{typed("Type [[/calc 2+2 => 4]]")}, Use::slash("calc")},
        {{typed("Type [[//2+2 => 4]]")}, Use::slash("/")},
        {{typed("Type [[calc 2 => 4]]")}, std::nullopt},
        // The first typed example has no typed part: later ones are not looked at.
        {{typed("Just words"), typed("Type [[/calc 2 => 4]]")}, std::nullopt},
        {{[] {
              // An example with a choose value is not a typed one, so it is passed over despite
              // its "/no", and the next example supplies "calc".
              auto use = typed("Pick [[/no => x]]");
              use.choose = "Fix";
              return use;
          }(),
          typed("Type [[/calc 2 => 4]]")},
         Use::slash("calc")},
    };
    for (const auto& [examples, expected] : cases) {
        ExtensionUses uses;
        uses.uses = examples;
        // Calling front() on an empty list is undefined, so a case added here needs at least one
        // example.
        EXPECT_EQ(AddOns::command(&uses), expected) << examples.front().text;
    }
    ExtensionUses choosing;
    auto use = typed("Select [[it => x]]");
    use.choose = "Shorten";
    choosing.uses = {use};
    // The entry has no capabilities, so the choose example alone leads to actions; the next line
    // shows a capability doing so without examples.
    EXPECT_EQ(AddOns::use(entry("x"), &choosing), Use::actions());
    EXPECT_EQ(AddOns::use(entry("x", "", {"selection-actions"}), nullptr), Use::actions());
    EXPECT_EQ(AddOns::use(entry("x", "", {"Action"}), nullptr), Use::none()) << "case-sensitive";
    EXPECT_EQ(AddOns::use(entry("x"), nullptr), Use::none());
}

TEST(AddOnsTexts, LibraryNoteAndSentences) {
    EXPECT_EQ(AddOns::addedNote({"a"}, {}), std::nullopt);
    std::vector<ExtensionRegistry::Entry> five{entry("a"), entry("b"), entry("c"), entry("d"), entry("e")};
    // "z" is known but not listed, so it does not count: "a" and "c" make 2 of 5.
    EXPECT_EQ(AddOns::addedNote({"a", "c", "z"}, five), "Moxel knows 2 of 5");

    EXPECT_EQ(AddOns::sentence({}), "");
    EXPECT_EQ(AddOns::sentence({"A"}), "A");
    EXPECT_EQ(AddOns::sentence({"A", "B"}), "A and B");
    EXPECT_EQ(AddOns::sentence({"A", "B", "C"}), "A, B and C");
}

TEST(AddOnsTexts, ExamplesWrittenWithTheCommandsCurrentNames) {
    using Names = std::vector<std::string>;
    // A command still among the current names stays; otherwise a current name replaces it.
    // Replacing "/" adds a space, so "//2+2" becomes "/sum 2+2". With no names at all, "/calc"
    // stays as written but "//" yields nothing.
    const std::vector<std::tuple<std::string, Names, std::optional<std::string>>> cases{
        {"/calc 2+2", {"sum"}, "/sum 2+2"},
        {"/calc 2+2", {"calc", "sum"}, "/calc 2+2"},
        {"/calc 2+2", {}, "/calc 2+2"},
        {"//2+2", {"sum"}, "/sum 2+2"},
        {"//2+2", {"/", "sum"}, "//2+2"},
        {"//2+2", {}, std::nullopt},
        {"calc 2+2", {"sum"}, std::nullopt},
        {"", {"sum"}, std::nullopt},
        // Leading spaces do not cut into the name.
        {" /calc 2", {"sum"}, "/sum 2"},
    };
    for (const auto& [typedText, names, expected] : cases) EXPECT_EQ(AddOns::renamed(typedText, names), expected) << typedText;
}

TEST(AddOnsTexts, SizesOfABuiltInModel) {
    BuiltInModel model;
    model.id = "test-model";
    // Sizes are in decimal units: 1,200,000,000 bytes read as 1.2 GB, where binary units would
    // give about 1.1.
    model.bytes = 1'200'000'000;
    model.memoryGB = 8;
    EXPECT_EQ(AddOns::sizes(model, " · "), "1.2 GB");
    model.memoryGB = 16;
    EXPECT_EQ(AddOns::sizes(model, " · "), "1.2 GB · needs 16 GB of memory");
    // The memory is still 16 GB here, yet the text about the instructions model takes the place of
    // the memory note.
    model.instructionsID = "no-such-part";
    EXPECT_EQ(AddOns::sizes(model, " · "), "1.2 GB, plus a 1.2 GB model for instructions")
        << "the model itself when no part has the id";
}

TEST(AddOnsTexts, ThePhrasebookNote) {
    EXPECT_EQ(AddOns::phrasebookNote({}).text,
              "Moxel tells its model your field, and its suggestions use a phrasebook\u2019s words when they fit.");
    auto bare = package("p.bare", "Bare");
    // Without terms there are no words to offer, so the sentence stops after the name.
    EXPECT_EQ(AddOns::phrasebookNote({bare}), (AddOns::PhrasebookNote{"Using Bare.", {}}));

    auto law = package("p.law", "Law");
    law.terms = std::vector<std::string>{"tort", "lien"};
    auto medicine = package("p.med", "Medicine");
    medicine.terms = std::vector<std::string>{"HbA1c"};
    // Words are taken in turn from each phrasebook: "tort" from Law, "HbA1c" from Medicine, then
    // "lien" from Law again.
    const auto note = AddOns::phrasebookNote({law, medicine});
    EXPECT_EQ(note.text, "Using Law and Medicine, so suggestions use words like tort, HbA1c and lien when they fit.");
    EXPECT_EQ(note.words, (std::vector<std::string>{"tort", "HbA1c", "lien"}));

    auto many = package("p.many", "Many");
    many.terms = std::vector<std::string>{"a1", "a2", "a3", "a4"};
    // Six terms are on offer, four from Many and two from Law.
    EXPECT_EQ(AddOns::phrasebookNote({many, law}).words.size(), 3u) << "at most three words";
}

}  // namespace
}  // namespace moxel
