// The extension store on real folders with real scripts (JavaScriptCore): loading, the derived
// lists, switching, option values, removal, the two questions and network grants.
#include <gtest/gtest.h>

#include <algorithm>

#include "library/StoreFixtures.h"

namespace moxel {
namespace {

using test::StoreBench;
using Origin = ExtensionStore::Origin;

// Members for scripts that want the network. The command gives the package something to run, and
// the hosts are named separately in the header of each script that uses this.
const std::string networkMembers = "network: true, commands: { go: { title: 'Go', run: () => 'done' } }";

// One load over a mixed set of files. Each has its own fate: loaded, deleted, listed as unreadable
// or passed over, and the checks at the end account for all four.
TEST(ExtensionStoreLoading, FoldersGiveInstalledScriptsPhrasebooksAndUnreadableFiles) {
    StoreBench bench;
    // The withApp mark in the header is what lets a script from the application's folder load. The
    // analyze function is there for the last checks, which look for a writing checker.
    bench.builtIn("checker.js", test::script("moxel.checker", "1.0.0",
                                             "analyze: () => [], commands: { go: { title: 'Go', run: () => 'done' } }",
                                             {{"withApp", true}}));
    bench.builtIn("loose.js", test::script("moxel.loose"));  // without withApp: never loaded from here
    // File name and declared id are checked separately. This file declares a harmless id under a
    // built-in's name, the next one does the opposite, and either is enough for deletion.
    bench.user("moxel.checker.js", test::script("test.other"));    // named after a built-in id: deleted
    bench.user("claims.js", test::script("moxel.checker"));   // declares a built-in id: deleted
    // Two files declare one id. The names start with a and b to fix the order in which they are
    // read, which decides whose script is kept.
    bench.user("a-first.js", test::script("test.twin", "1.0.0"));
    bench.user("b-second.js", test::script("test.twin", "2.0.0"));
    bench.user("no-header.js", "moxel.define({});\n");
    bench.user("throws.js", test::script("test.throws", "1.0.0", "", {}, "throw new Error('boom');\n"));
    bench.user("stray.json", test::phrasebook("test.stray"));  // not a script: ignored where it is
    std::string padded = test::script("test.exact");
    // Fills the script up to the limit with a comment. The three bytes subtracted are the two
    // slashes and the line break, so the size comes out at exactly the limit.
    padded += "//" + std::string(ExtensionStore::fileLimit - padded.size() - 3, 'x') + "\n";
    ASSERT_EQ(padded.size(), ExtensionStore::fileLimit);
    bench.user("exact.js", padded);
    // One byte above the limit, next to a file exactly at it, so an error of one in the comparison
    // would show in either direction.
    bench.user("over.js", padded + "x");
    bench.phrases("law.json", test::phrasebook("test.law"));
    bench.phrases("ext.json", nlohmann::json{{"schemaVersion", 4}, {"id", "test.ext"}}.dump());

    EXPECT_FALSE(bench.store->loadedFromDisk());
    bench.load();
    EXPECT_TRUE(bench.store->loadedFromDisk());
    EXPECT_EQ(bench.store->builtIn(), (std::set<std::string>{"moxel.checker"}));
    // Built-ins come first, then the user's files by file name: a-first, b-second, exact. Sorting
    // by id would put test.exact before test.twin. Both twins are listed, although only one script
    // can be held under their id.
    EXPECT_EQ(bench.ids(), (std::vector<std::string>{"moxel.checker", "test.twin", "test.twin", "test.exact"}));
    EXPECT_EQ(bench.store->scripts().at("test.twin")->package().version, "2.0.0");  // the later file's script
    EXPECT_FALSE(std::filesystem::exists(bench.root / "Extensions" / "moxel.checker.js"));
    EXPECT_FALSE(std::filesystem::exists(bench.root / "Extensions" / "claims.js"));
    EXPECT_TRUE(std::filesystem::exists(bench.root / "Extensions" / "stray.json"));
    ASSERT_EQ(bench.store->phrasebooks().size(), 1u);
    EXPECT_EQ(bench.store->phrasebooks()[0].id, "test.law");

    // A file that cannot be read is listed under its name without the ending, as there may be no
    // id to take from it.
    std::map<std::string, std::string> reasons;
    for (const auto& file : bench.store->unloadable()) reasons[file.id] = file.reason;
    EXPECT_EQ(reasons.at("no-header"), "It isn’t an extension this version of Amber Moxel can read.");
    EXPECT_EQ(reasons.at("over"), "The file is larger than 256 KB.");
    EXPECT_NE(reasons.at("throws"), "");
    // The exact count matters: deleted files, the stray JSON in the scripts folder and the
    // extension among the phrasebooks are not reported as unreadable.
    EXPECT_EQ(reasons.size(), 3u);
    // The writing checker is the built-in one that analyses, also while it is off.
    bench.store->toggle("moxel.checker");
    // Asserted first because the next line dereferences the result.
    ASSERT_TRUE(bench.store->writingChecker());
    EXPECT_EQ(bench.store->writingChecker()->id, "moxel.checker");
    EXPECT_TRUE(bench.errors.empty());
}

// Scripts whose declaration nests without end, fans out or claims millions of items: each is
// set aside with its reason, the others load, and the program goes on.
TEST(ExtensionStoreLoading, HostileDeclarationsAreSetAsideWithTheirReason) {
    StoreBench bench;
    // Each round wraps the last object in a new one, giving 20000 levels. Code that walked this by
    // calling itself for each level could run out of stack.
    const std::string deep = "var deep = {}; for (var i = 0; i < 20000; i++) deep = { a: deep };\n";
    bench.user("deep.js", test::script("test.deep", "1.0.0", "compose: deep", {}, deep));
    bench.user("deep-setting.js", test::script("test.setting", "1.0.0", "settings: [deep]", {}, deep));
    // Both members point to the same object, so 40 rounds make only about 40 objects. Written out
    // as a tree, though, they double each time, to 2^40 or about 1.1 trillion ends. A limit on
    // depth alone would not catch this.
    bench.user("fan.js", test::script("test.fan", "1.0.0", "compose: fan", {},
                                      "var fan = {}; for (var i = 0; i < 40; i++) fan = { l: fan, r: fan };\n"));
    // The same deep value, but in a member of the command that the store has no use for. It does
    // no harm there, so the script is expected to load.
    bench.user("unread.js", test::script("test.unread", "1.0.0",
                                         "commands: { go: { title: 'Go', run: () => 'done', extra: deep } }", {}, deep));
    bench.user("fine.js", test::script("test.fine"));
    bench.load();
    EXPECT_EQ(bench.ids(), (std::vector<std::string>{"test.fine", "test.unread"}));
    std::map<std::string, std::string> reasons;
    for (const auto& file : bench.store->unloadable()) reasons[file.id] = file.reason;
    // The fan-out is stopped by its budget or, on a busy machine, by the load's time limit.
    ASSERT_TRUE(reasons.count("fan"));
    // Either reason is correct for the fan, so the one that depends on the machine's speed is
    // replaced by the other and the whole map can be compared at once.
    if (reasons["fan"] == "test.fan name did not answer in time.") reasons["fan"] = "Package exceeds 256 KB.";
    EXPECT_EQ(reasons, (std::map<std::string, std::string>{
                           {"deep", "The extension declares something that is not plain data."},
                           {"deep-setting", "The extension declares something that is not plain data."},
                           {"fan", "Package exceeds 256 KB."}}));
}

TEST(ExtensionStoreLoading, OnlyTheFirstFiftyScriptsAreRead) {
    StoreBench bench;
    for (int i = 0; i < 51; ++i) {
        char name[16];
        // The two digits keep file names in counting order, s00 to s50. With plain numbers s10
        // would sort before s2, and the file left out would not be the last one.
        std::snprintf(name, sizeof name, "s%02d", i);
        bench.user(std::string(name) + ".js", test::script(std::string("p.") + (name + 1)));
    }
    bench.load();
    EXPECT_EQ(bench.store->installed().size(), 50u);
    // Counting starts at zero, so the fiftieth script is p.49. The fifty-first, p.50, is left out
    // silently and does not appear among the unreadable files either.
    EXPECT_EQ(bench.store->installed().back().id, "p.49");
    EXPECT_TRUE(bench.store->unloadable().empty());
}

TEST(ExtensionStoreLoading, StorageThatCannotBeMadeIsReported) {
    StoreBench bench;
    // A plain file takes the place of the storage folder, so no folder can be created there.
    bench.write(bench.root, "a file where the storage folder should be");
    bench.load();
    EXPECT_EQ(bench.errors, std::vector<std::string>{"Could not open extension storage."});
    // The store must not claim to have loaded after a failure, or an empty list would look like a
    // user without extensions.
    EXPECT_FALSE(bench.store->loadedFromDisk());
}

TEST(ExtensionStoreLoading, UngrantedNetworkIsWithheldOnceAndUnknownIdsStayOff) {
    StoreBench bench;
    // Stored before make(), so that the store made there starts with it. No package has this id;
    // the entry must outlive the load in case the package returns.
    bench.preferences->set(PreferenceValue(std::vector<std::string>{"gone"}), "disabledExtensions");
    bench.make();
    bench.user("fetcher.js", test::script("test.fetcher", "1.0.0", networkMembers, {{"hosts", {"api.example.com"}}}));
    bench.load();
    EXPECT_EQ(bench.store->disabled(), (std::set<std::string>{"test.fetcher", "gone"}));
    // The stored list is sorted, and "gone" is written back along with the newly withheld id.
    EXPECT_EQ(bench.preferences->stringArray("disabledExtensions"), (std::vector<std::string>{"gone", "test.fetcher"}));
    EXPECT_EQ(bench.edits, 1);
    EXPECT_FALSE(bench.store->scripts().at("test.fetcher")->networkAllowed());
    // The hosts come from the script's header and are known while the network is still withheld,
    // so they can be named before anything is allowed.
    EXPECT_EQ(bench.store->askedHosts().at("test.fetcher"), (std::set<std::string>{"api.example.com"}));
    bench.load();
    EXPECT_EQ(bench.edits, 1);  // nothing new to withhold: nothing written
}

TEST(ExtensionStoreState, OriginsValuesAndOthers) {
    StoreBench bench;
    // The stored values contain an entry under the application's own name app.tone. It is there to
    // lose against the value the application supplies below.
    const std::string stored = R"({"p": {"app.tone": "Stored", "size": 3}})";
    bench.preferences->set(PreferenceValue(PreferenceBytes(stored.begin(), stored.end())), "extensionValues");
    bench.make();
    EXPECT_EQ(bench.store->options().at("p").at("size"), SettingValue::number(3));
    bench.store->appValues = [] {
        return std::map<std::string, SettingValue>{{"app.tone", SettingValue::text("Warm")}};
    };
    // A community package counts as coming from the library as well, since both shelves are
    // reached through it. What sets it apart is the second set, and that makes it one by others.
    bench.store->noteInstalled("x", Origin::community);
    EXPECT_TRUE(bench.store->fromLibrary().count("x"));
    EXPECT_TRUE(bench.store->fromCommunity().count("x"));
    EXPECT_TRUE(bench.store->isByOthers("x"));
    // The latest origin replaces the earlier one: noting the maker's library takes the id out of
    // the community set again.
    bench.store->noteInstalled("x", Origin::library);
    EXPECT_TRUE(bench.store->fromLibrary().count("x"));
    EXPECT_FALSE(bench.store->fromCommunity().count("x"));
    EXPECT_FALSE(bench.store->isByOthers("x"));
    EXPECT_EQ(bench.preferences->stringArray("libraryPackages"), std::vector<std::string>{"x"});
    // A package from a file is in neither set, and exactly that makes it one by others.
    bench.store->noteInstalled("x", Origin::file);
    EXPECT_TRUE(bench.store->fromLibrary().empty());
    EXPECT_TRUE(bench.store->isByOthers("x"));

    ExtensionPackage package;
    package.id = "p";
    package.settings = std::vector<ExtensionPackage::Setting>{};
    // The application's "Warm" wins over the stored "Stored", so a package cannot carry its own
    // version of an application value.
    auto values = bench.store->values(package);
    EXPECT_EQ(values.at("app.tone"), SettingValue::text("Warm"));
}

TEST(ExtensionStoreState, SwitchingAcceptedWordsAndRemoval) {
    StoreBench bench;
    bench.builtIn("checker.js",
                  test::script("moxel.checker", "1.0.0",
                               "analyze: () => [], settings: [{ id: 'accepted', title: 'Accepted', type: 'list', "
                               "columns: [{ id: 'word', title: 'Word' }], value: [] }], "
                               "commands: { go: { title: 'Go', run: () => 'done' } }",
                               {{"withApp", true}}));
    bench.user("plain.js", test::script("test.plain"));
    bench.phrases("test.law.json", test::phrasebook("test.law"));
    bench.load();
    // Taken after loading, as a load may itself write preferences. From here on, each switch must
    // count as one edit.
    const int edits = bench.edits;
    bench.store->toggle("test.plain");
    bench.store->toggle("test.plain");
    EXPECT_TRUE(bench.store->disabled().empty());
    EXPECT_EQ(bench.edits, edits + 2);

    EXPECT_TRUE(bench.store->accept("Moxel", "moxel.checker"));
    // A word that is already known is a success and adds nothing, which the single row below
    // confirms. Case is ignored when looking for it.
    EXPECT_TRUE(bench.store->accept("moxel", "moxel.checker"));  // already there in another case
    auto accepted = bench.store->acceptedWords(std::string("moxel.checker"));
    ASSERT_TRUE(accepted);
    auto rows = bench.store->values(accepted->package).at("accepted").rowsValue();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);
    // Without a checker to keep the word there is no list to add it to, so the answer is no.
    EXPECT_FALSE(bench.store->accept("word", std::nullopt));
    bench.store->toggle("moxel.checker");
    EXPECT_FALSE(bench.store->accept("word", "moxel.checker"));  // off

    // Removing: built-ins never; a phrasebook and an extension by their files.
    bench.store->remove("moxel.checker");
    // Asking to remove a built-in is ignored without a message, unlike the unknown id at the end
    // of this test.
    EXPECT_TRUE(bench.errors.empty());
    bool removed = false;
    // Removal finishes later and reports through the callback, so the list of phrasebooks is read
    // only after waiting for it.
    bench.store->remove("test.law", [&] { removed = true; });
    bench.wait([&] { return removed; });
    EXPECT_TRUE(bench.store->phrasebooks().empty());
    bench.store->remove("test.law");
    // The second removal finds no such package any more. The message is there at once, without
    // waiting.
    EXPECT_EQ(bench.errors, std::vector<std::string>{"Could not unlearn that extension."});
}

// A network grant belongs to the package that was granted it: the same id with other bytes, or
// a package removed and brought back, asks again.
TEST(ExtensionStoreGrants, GrantsHoldForTheGrantedFileOnly) {
    // Follows one file through being withheld, granted, replaced, restored and removed. The bytes
    // in `first` are reused throughout, because the grant is tied to them and not to the id alone.
    StoreBench bench;
    const std::string first = test::script("test.fetcher", "1.0.0", networkMembers, {{"hosts", {"api.example.com"}}});
    bench.user("test.fetcher.js", first);
    bench.load();
    ASSERT_TRUE(bench.store->disabled().count("test.fetcher"));

    // Switching it on asks; allowed, it runs with the network.
    bench.store->toggle("test.fetcher");
    // The question reaches the user through the queue, so the queue has to be emptied before there
    // is anything to check.
    bench.queue->drain();
    ASSERT_EQ(bench.asked.size(), 1u);
    EXPECT_EQ(bench.asked[0].title, "Allow test.fetcher name to use the network?");
    EXPECT_EQ(bench.asked[0].refuse, "Don't Allow");
    EXPECT_FALSE(bench.store->disabled().count("test.fetcher"));
    EXPECT_TRUE(bench.store->scripts().at("test.fetcher")->networkAllowed());
    // The grant must survive a new load of the same file, or the user would be asked again each
    // time.
    bench.load();
    EXPECT_TRUE(bench.store->scripts().at("test.fetcher")->networkAllowed());
    EXPECT_FALSE(bench.store->disabled().count("test.fetcher"));

    // Another file under the same id does not inherit the grant.
    bench.user("test.fetcher.js", test::script("test.fetcher", "1.0.1", networkMembers, {{"hosts", {"api.example.com"}}}));
    // Only the version differs, 1.0.1 for 1.0.0, but that changes the bytes. The package is back
    // to being withheld and switched off.
    bench.load();
    EXPECT_FALSE(bench.store->granted("test.fetcher"));
    EXPECT_FALSE(bench.store->scripts().at("test.fetcher")->networkAllowed());
    EXPECT_TRUE(bench.store->disabled().count("test.fetcher"));

    // The first file again: its grant holds again; removed, the grant goes with it.
    bench.user("test.fetcher.js", first);
    bench.load();
    // Loading the other file did not erase the grant; it merely did not apply to it.
    EXPECT_TRUE(bench.store->granted("test.fetcher"));
    bool removed = false;
    bench.store->remove("test.fetcher", [&] { removed = true; });
    bench.wait([&] { return removed; });
    // Both the grant and the record that ties it to the file have to go. If they stayed, bringing
    // back the same bytes below would restore the permission without a question.
    EXPECT_FALSE(bench.store->networkGrants().count("test.fetcher"));
    EXPECT_FALSE(bench.preferences->dictionary("networkGrantBindings")->count("test.fetcher"));
    bench.user("test.fetcher.js", first);
    bench.load();
    EXPECT_TRUE(bench.store->disabled().count("test.fetcher"));
}

TEST(ExtensionStoreGrants, OneQuestionAtATimeAndRefusalsSwitchOff) {
    StoreBench bench;
    // With no answer set, the bench keeps each question's callback in `held`, and the test decides
    // when it is answered.
    bench.answer.reset();  // hold the questions
    ExtensionPackage a;
    a.id = "a";
    a.name = "A";
    a.network = true;
    // The second package is a copy, so it asks for the network as well and differs only in its id.
    ExtensionPackage b = a;
    b.id = "b";
    std::vector<std::pair<std::string, bool>> answers;
    bench.store->confirmNetwork(a, std::nullopt, [&](bool allowed) { answers.push_back({"a", allowed}); });
    bench.store->confirmNetwork(b, std::nullopt, [&](bool allowed) { answers.push_back({"b", allowed}); });
    ASSERT_EQ(bench.held.size(), 1u);
    EXPECT_TRUE(answers.empty()) << "b waits its turn";
    // A refusal switches the package off and leaves no grant behind.
    bench.held[0](false);
    EXPECT_TRUE(bench.store->disabled().count("a"));
    EXPECT_FALSE(bench.store->networkGrants().count("a"));
    // Then b's question comes.
    for (int i = 0; i < 100 && bench.held.size() < 2; ++i) bench.queue->runNext();
    // The next question is not put up inside the answer to the first but through the queue, so the
    // queue has to be run before the second callback exists.
    ASSERT_EQ(bench.held.size(), 2u);
    bench.held[1](true);
    // Each answer reaches the callback of its own package, in the order the questions were asked.
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, bool>>{{"a", false}, {"b", true}}));
    EXPECT_TRUE(bench.store->networkGrants().count("b"));

    ExtensionPackage offline = a;
    offline.network.reset();
    // Switched off beforehand, to show that a yes for a package without network use does not
    // switch it on.
    bench.store->toggle("offline");
    bool allowed = false;
    // Nothing needs to be asked for a package that does not use the network, so the callback is
    // told yes at once.
    bench.store->confirmNetwork(offline, std::nullopt, [&](bool answer) { allowed = answer; });
    EXPECT_TRUE(allowed);
    EXPECT_TRUE(bench.store->disabled().count("offline"));  // stays as it was
}

TEST(ExtensionStoreConsent, QuestionTextsAndTheCompanyPolicy) {
    ExtensionPackage package;
    package.id = "weather";
    package.name = "Weather";
    // The three parts of the account are set into the sentence in order: who is asked, what is
    // sent and a closing remark.
    Consent own = Consent::network(package, ExtensionNetworkUse{"the forecast service", "the city you name", "Daily."},
                                   "computer");
    EXPECT_EQ(own.detail,
              "Weather asks the forecast service, sending the city you name. Daily. If you don’t allow it, Weather stays off.");
    // Without an account the text cannot say where the data goes, so it warns in general terms and
    // names the device passed in.
    Consent plain = Consent::network(package, std::nullopt, "computer");
    EXPECT_EQ(plain.detail, "Weather will make network calls from this computer. Amber Moxel does not review where they "
                            "go. If you allow it, that is your responsibility. If you don’t, Weather stays off.");
    EXPECT_EQ(OthersPermission::detail(true, true), "Your company has turned off extensions from other people.");

    StoreBench bench;
    // The user has already said yes, so the refusal below can only come from the policy.
    bench.store->setAllowThirdParty(true);
    bench.policy = CompanyPolicy{.communityExtensions = false};
    // Starts as true, so that finding false proves the callback has run and carried a refusal.
    bool answer = true;
    bench.store->confirmThirdParty([&](bool allowed) { answer = allowed; });
    EXPECT_FALSE(answer);
    EXPECT_TRUE(bench.asked.empty());
    EXPECT_EQ(OthersPermission::gate(*bench.store), OthersPermission::Gate::turnedOff);
    bench.policy.reset();
    // The policy only covered the user's own permission and did not erase it: once it is gone, the
    // gate is open again.
    EXPECT_EQ(OthersPermission::gate(*bench.store), OthersPermission::Gate::allowed);
}

// The company's policy decides what runs at all: extensions from the community shelf stay
// unloaded while extensions by other people are turned off, and an allow-list lets only the
// identifiers on it load, the application's own included. What is held back is listed with why.
TEST(ExtensionStoreLoading, TheCompanysPolicyHoldsBackWhatItDoesNotAllow) {
    const std::string off = OthersPermission::turnedOff;
    const std::string unlisted = "Your company doesn\u2019t allow this extension on this computer.";
    using List = std::vector<std::string>;
    // `loaded` has to be in alphabetical order, since the ids found are sorted before they are
    // compared with it.
    struct Case {
        const char* name;
        std::optional<CompanyPolicy> policy;
        List loaded;
        std::map<std::string, std::string> held;
    };
    // No list at all lets everything load, while an empty list lets nothing load. With others
    // turned off and a list as well, test.shelf is on the list and still held back as a community
    // package, while test.mine is held back because it is not listed. Entries are compared letter
    // by letter, without ignoring case or trimming spaces.
    const std::vector<Case> cases = {
        {"no membership", std::nullopt, {"moxel.checker", "test.mine", "test.shelf"}, {}},
        {"open policy", CompanyPolicy::open(), {"moxel.checker", "test.mine", "test.shelf"}, {}},
        {"extensions by others off", CompanyPolicy{.communityExtensions = false},
         {"moxel.checker", "test.mine"}, {{"test.shelf", off}}},
        {"allow-list", CompanyPolicy{.allowedExtensions = List{"test.mine", "test.other"}},
         {"test.mine"}, {{"moxel.checker", unlisted}, {"test.shelf", unlisted}}},
        {"allow-list with others off", CompanyPolicy{.communityExtensions = false, .allowedExtensions = List{"test.shelf", "moxel.checker"}},
         {"moxel.checker"}, {{"test.mine", unlisted}, {"test.shelf", off}}},
        {"empty allow-list", CompanyPolicy{.allowedExtensions = List{}},
         {}, {{"moxel.checker", unlisted}, {"test.mine", unlisted}, {"test.shelf", unlisted}}},
        {"entries compared as written", CompanyPolicy{.allowedExtensions = List{"TEST.MINE", " test.shelf"}},
         {}, {{"moxel.checker", unlisted}, {"test.mine", unlisted}, {"test.shelf", unlisted}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreBench bench;
        bench.builtIn("checker.js", test::script("moxel.checker", "1.0.0",
                                                 "analyze: () => [], commands: { go: { title: 'Go', run: () => 'done' } }",
                                                 {{"withApp", true}}));
        bench.user("mine.js", test::script("test.mine"));
        bench.user("shelf.js", test::script("test.shelf"));
        // The origin is noted before loading because the policy is applied during the load. The
        // script test.mine has no origin noted, and turning off the community shelf does not
        // affect it.
        bench.store->noteInstalled("test.shelf", Origin::community);
        bench.policy = c.policy;
        bench.load();
        List ids = bench.ids();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.loaded);
        List running;
        // The list of installed packages and the scripts able to run are checked separately, so a
        // package that is held back must not leave a running script behind.
        for (const auto& [id, script] : bench.store->scripts()) running.push_back(id);
        EXPECT_EQ(running, c.loaded);
        std::map<std::string, std::string> held;
        // Packages held back are listed under their declared ids, test.mine and not mine, unlike
        // files whose header cannot be read.
        for (const auto& file : bench.store->unloadable()) held[file.id] = file.reason;
        EXPECT_EQ(held, c.held);
    }
}

TEST(ExtensionStoreConsent, TheLibrarysAccountOnlyForTheMakersPackagesNamingItsHosts) {
    StoreBench bench;
    // The account is the same for any id, so the differences below come from the origin and the
    // hosts alone.
    bench.store->networkUse = [](const std::string&) {
        return std::optional<ExtensionNetworkUse>(ExtensionNetworkUse{"example.com and maps.test", "words", {}});
    };
    // Both hosts lie below names in the account: api.example.com below example.com and
    // tiles.maps.test below maps.test. That is enough for the account to cover them.
    bench.user("one.js", test::script("test.one", "1.0.0", networkMembers, {{"hosts", {"api.example.com", "tiles.maps.test"}}}));
    bench.user("two.js", test::script("test.two", "1.0.0", networkMembers, {{"hosts", {"elsewhere.org"}}}));
    bench.user("three.js", test::script("test.three", "1.0.0", networkMembers, {{"hosts", nlohmann::json::array()}}));
    bench.load();
    // Looks a package up by its id. An id that was not loaded gives an empty package instead of
    // stopping the test.
    auto package = [&](const std::string& id) {
        for (const auto& p : bench.store->installed())
            if (p.id == id) return p;
        return ExtensionPackage{};
    };
    EXPECT_TRUE(bench.store->ownNetworkUse(package("test.one"), Origin::library));
    EXPECT_FALSE(bench.store->ownNetworkUse(package("test.one"), Origin::file));
    EXPECT_FALSE(bench.store->ownNetworkUse(package("test.one"), std::nullopt));  // no recorded origin: by others
    // The account does not mention elsewhere.org, so it cannot be shown for this package even
    // though the maker's library is the origin.
    EXPECT_FALSE(bench.store->ownNetworkUse(package("test.two"), Origin::library));
    // An empty list of hosts leaves nothing to compare with the account, and this counts as not
    // covered.
    EXPECT_FALSE(bench.store->ownNetworkUse(package("test.three"), Origin::library));
}

}  // namespace
}  // namespace moxel
