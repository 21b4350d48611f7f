// The extensions shelf and the phrasebook shelf made from installed packages, files that cannot
// run and library entries.
#include <gtest/gtest.h>

#include "ExtensionStore/ExtensionShelf.h"
#include "ExtensionStore/PhraseShelf.h"

namespace moxel {
namespace {

using Entry = ExtensionRegistry::Entry;

// The description is made from the name, which is what the search for "about zeta" relies on.
// Phrasebooks are made with the same helper by passing schema 3.
ExtensionPackage package(const std::string& id, const std::string& name, const std::string& version = "1.0",
                         int64_t schema = ExtensionPackage::extensionSchema) {
    ExtensionPackage p;
    p.schemaVersion = schema;
    p.id = id;
    p.name = name;
    p.version = version;
    p.author = "Ana";
    p.description = "About " + name;
    return p;
}

// The word "listed" in the name and description shows whether a text on the shelf came from the
// library entry or from the installed package. Empty tags leave the member unset.
Entry entry(const std::string& id, const std::string& version = "1.0", std::vector<std::string> tags = {},
            ExtensionRegistry::Source source = ExtensionRegistry::Source::library) {
    Entry e;
    e.id = id;
    e.name = id + " listed";
    e.description = "Listed " + id;
    e.author = "Lib";
    e.version = version;
    e.path = "extensions/library/extensions/" + id + ".js";
    if (!tags.empty()) e.tags = tags;
    e.source = source;
    return e;
}

std::vector<std::string> ids(const std::vector<ExtensionShelf::Item>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.id);
    return result;
}

TEST(ExtensionShelfMaking, GroupsOrderAndWhatLibraryEntriesLend) {
    ExtensionShelf::Inputs inputs;
    // The names mix case and numbers to test the sorting: comparing plain text would put "Zeta 10"
    // before "zeta 9".
    inputs.installed = {package("b", "Zeta 10"), package("a", "zeta 9"), package("off", "Alpha"),
                        package("mine", "Mine"), package("own", "Own")};
    inputs.off = {"off"};
    // The order of entries matters: b has two newer versions and must take the first, and gone and
    // fresh must keep this order on the shelf.
    inputs.library = {entry("b", "2.0.0", {"writing"}), entry("b", "3.0.0"), entry("gone", "1.0", {"writing", "fun"}),
                      entry("fresh", "1.0", {"fun"}), entry("fresh", "1.0", {}, ExtensionRegistry::Source::community),
                      entry("a", "0.5", {"writing"}),
                      // Newer, but no package can carry a version of two numbers: never an update.
                      entry("a", "2.0")};
    // Being in fromLibrary or builtIn decides who a package comes from; "mine" is in neither and
    // so counts as made by others.
    inputs.fromLibrary = {"b", "a"};
    inputs.builtIn = {"own"};
    inputs.broken = {UnloadableFile{"gone", std::nullopt, "The file could not be read."}};
    ExtensionShelf::Shelf shelf = ExtensionShelf::make(inputs, "");

    // Names in the file browser's order: "zeta 9" before "Zeta 10", case ignored.
    EXPECT_EQ(ids(shelf.knows), (std::vector<std::string>{"mine", "own", "a", "b"}));
    // Packages that are switched off come first, then files that cannot run, then library entries
    // not installed, in the library's order. The entry for gone is not shown a second time, while
    // fresh appears twice because two sources offer it.
    EXPECT_EQ(ids(shelf.canLearn), (std::vector<std::string>{"off", "gone", "fresh", "fresh"}));
    const auto& b = shelf.knows[3];
    ASSERT_TRUE(b.update());
    EXPECT_EQ(b.update()->version, "2.0.0");  // the first newer entry
    EXPECT_EQ(b.tags, std::vector<std::string>{"writing"});
    EXPECT_FALSE(shelf.knows[2].update());  // the library's is older, or no version a package has
    EXPECT_TRUE(shelf.knows[0].byOthers);   // from a file
    EXPECT_FALSE(shelf.knows[1].byOthers);  // built in
    const auto& gone = shelf.canLearn[1];
    // The file itself could not be read, so its name and version are lent by the library entry
    // with the same id.
    EXPECT_EQ(gone.name, "gone listed");
    EXPECT_EQ(gone.line(), "Can’t run");
    EXPECT_EQ(gone.summary, "Can’t run: The file could not be read.");
    EXPECT_EQ(gone.version, "1.0");
    EXPECT_TRUE(shelf.canLearn[3].byOthers);  // the community's entry

    // Chips: the three fixed ones, then tags that not every tile carries, most common first.
    auto chips = ExtensionShelf::chips(shelf, ExtensionShelf::Filter::all());
    ASSERT_EQ(chips.size(), 5u);
    EXPECT_EQ(chips[3].title, "Writing");
    // The three are a, b and gone. The tag of a comes from its 0.5 entry, so an entry lends its
    // tags even when it offers no update.
    EXPECT_EQ(chips[3].count, 3);
    EXPECT_EQ(chips[4].title, "Fun");
    EXPECT_EQ(ids(ExtensionShelf::filtered(shelf, ExtensionShelf::Filter::ofKind("fun"))),
              (std::vector<std::string>{"gone", "fresh"}));
    // A filter that finds nothing falls back to all.
    auto searched = ExtensionShelf::make(inputs, "Mine");
    // The search leaves only "mine", which has no such tag, so the filter gives way. The empty
    // shelf in the next check keeps the chosen filter.
    EXPECT_EQ(ExtensionShelf::effective(ExtensionShelf::Filter::ofKind("fun"), searched), ExtensionShelf::Filter::all());
    EXPECT_EQ(ExtensionShelf::effective(ExtensionShelf::Filter::ofKind("fun"), ExtensionShelf::Shelf{}),
              ExtensionShelf::Filter::ofKind("fun"));
    // The query is trimmed, runs of spaces count as one and case is ignored. Both packages match
    // through their descriptions.
    EXPECT_EQ(ids(ExtensionShelf::make(inputs, "  ABOUT   zeta ").knows), (std::vector<std::string>{"a", "b"}));
}

TEST(ExtensionShelfDemos, TypedExamplesGiveCommandAndArgument) {
    auto use = [](std::string text) {
        ExtensionUse u;
        u.text = std::move(text);
        return u;
    };
    // Text around the marked example is ignored. The command ends at the first space, and the
    // argument loses its outer spaces but keeps the one between its words.
    auto demo = ExtensionShelf::demo(use("Hi [[/shout  two words  => TWO WORDS]] end"));
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->command, "/shout");
    EXPECT_EQ(demo->argument, "two words");
    EXPECT_EQ(demo->typed(), "/shout two words");
    // "//" is a command of its own that needs no space after it, so "//note" splits into "//" and
    // "note" and is not read as one command.
    EXPECT_EQ(ExtensionShelf::demo(use("[[//note => Done]]"))->command, "//");
    EXPECT_EQ(ExtensionShelf::demo(use("[[//note => Done]]"))->argument, "note");
    auto alone = ExtensionShelf::demo(use("[[/date => today]]"));
    EXPECT_EQ(alone->argument, "");
    EXPECT_EQ(alone->typed(), "/date");
    EXPECT_FALSE(ExtensionShelf::demo(use("[[shout => SHOUT]]")));
    // The text alone would give a demo, as "/date" does above; having choose set is what rules it
    // out.
    ExtensionUse chosen = use("[[/a => b]]");
    chosen.choose = "x";
    EXPECT_FALSE(ExtensionShelf::demo(chosen));
}

TEST(PhraseShelfMaking, InstalledSortedLibraryInItsOrder) {
    // Law 9 must come before Law 10, so the order of the ids in use is law1, law2 although law2 is
    // given first.
    std::vector<ExtensionPackage> installed = {package("law2", "Law 10", "1.0", 3), package("law1", "Law 9", "1.0", 3),
                                               package("med", "Medicine", "1.0", 3)};
    installed[0].terms = std::vector<std::string>{"tort"};
    Entry newer = entry("law1", "2.0.0");
    Entry later = entry("law1", "3.0.0");
    // Packages already downloaded are looked up here by id. They lend domain and terms to entries
    // that are not installed, so zoo has both and zeb has none.
    std::map<std::string, ExtensionPackage> read;
    ExtensionPackage downloaded = package("zoo", "Zoo", "1.0", 3);
    downloaded.domain = "zoology";
    downloaded.terms = std::vector<std::string>{"okapi"};
    read.emplace("zoo", downloaded);
    PhraseShelf::Shelf shelf =
        PhraseShelf::make(installed, {"med"}, {entry("zeb"), newer, later, entry("zoo")}, {"law1"}, read, "");
    std::vector<std::string> inUse, notInUse;
    for (const auto& item : shelf.inUse) inUse.push_back(item.id);
    for (const auto& item : shelf.notInUse) notInUse.push_back(item.id);
    EXPECT_EQ(inUse, (std::vector<std::string>{"law1", "law2"}));
    // The installed phrasebook that is switched off comes first, and the library entries follow in
    // their given order.
    EXPECT_EQ(notInUse, (std::vector<std::string>{"med", "zeb", "zoo"}));
    EXPECT_EQ(shelf.inUse[0].update, newer);  // only the first entry with the id counts
    EXPECT_FALSE(shelf.notInUse[1].terms);    // not downloaded yet
    EXPECT_EQ(shelf.notInUse[2].domain, "zoology");
    // The word occurs only in the terms of the downloaded package, so the search reaches into
    // those. The last check matches an entry by its listed text, with nothing downloaded.
    auto found = PhraseShelf::make(installed, {}, {entry("zoo")}, {}, read, "OKAPI");
    EXPECT_TRUE(found.inUse.empty());
    ASSERT_EQ(found.notInUse.size(), 1u);
    EXPECT_EQ(PhraseShelf::make(installed, {}, {entry("zeb")}, {}, {}, "listed").notInUse.size(), 1u);
}

}  // namespace
}  // namespace moxel
