/*
 * Exercises a preferences store that loads a JSON file when constructed, answers from memory and
 * writes the file again on each change. Each test gets its own temporary folder and captures the
 * log, then compares three views: the live store, the text on disk, and a second store built from
 * the same file. Wherever persistence is the point, the second store is what proves it, since the
 * first would answer from memory. The later tests cover damaged, unreadable, read-only, linked and
 * deeply nested files, and writers killed part way.
 */
#include "Platform/FilePreferences.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include "support/SourceTree.h"

using namespace moxel;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

class FilePreferencesTest : public ::testing::Test {
protected:
    // The process id, a counter shared by the tests of this process, and a random number keep the
    // folders of parallel or repeated runs apart. The "settings" folder is deliberately absent
    // from disk at this point: writeFile or the store's first write has to make it.
    void SetUp() override {
        static std::atomic<int> counter = 0;
        folder = fs::temp_directory_path() /
                 ("moxel-fileprefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                  std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        file = folder / "settings" / "preferences.json";
        // The sink captures this fixture, so it must not outlive it. Lines are kept as "area:
        // message", which is the form the tests search; the level is dropped.
        Log::setSink([this](Log::Level level, std::string_view area, std::string_view message) {
            std::lock_guard guard(logMutex);
            logLines.push_back(std::string(area) + ": " + std::string(message));
        });
    }
    // The sink goes first because it points into this object. Permissions are widened before the
    // removal so that a restricted folder can be emptied, and both calls take an error code so
    // that a test without a "settings" folder does not throw here.
    void TearDown() override {
        Log::setSink(nullptr);
        std::error_code error;
        fs::permissions(folder / "settings", fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(folder, error);
    }

    // Overwrites the file in place, without going through a store. The stream is a temporary, so
    // it is flushed and closed by the end of the statement and a store built next sees the whole
    // text.
    void writeFile(const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A file that can't be opened reads as an empty string, so tests that care about the
    // difference check that the file exists first.
    static std::string readText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    // Parsing throws on text that is not whole JSON, which fails the calling test, so each use
    // also checks that the file was left complete.
    json fileJSON() const { return json::parse(readText(file)); }

    fs::path folder;
    fs::path file;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

TEST_F(FilePreferencesTest, MissingFileIsEmptyAndFirstChangeCreatesFolderAndFile) {
    FilePreferences store(file);
    EXPECT_TRUE(store.dictionaryRepresentation().empty());
    // Loading must not create anything: the file appears only with the first change.
    EXPECT_FALSE(fs::exists(file));

    store.set(true, "countThisMac");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fileJSON(), json::parse(R"({"countThisMac": {"bool": true}})"));
    EXPECT_FALSE(fs::exists(file.string() + ".corrupt"));
    EXPECT_TRUE(logLines.empty());
    // Only the settings file is left in the folder: the temporary file was renamed.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(FilePreferencesTest, WritesSortedPrettyTaggedJSON) {
    FilePreferences store(file);
    store.set(std::vector<std::string>{"org.example.Mail", "org.example.Notes"}, "excludedApps");
    store.set(true, "countThisMac");
    // The whole text is compared, which pins the key order, the two-space indent, the tag around
    // each value and the final newline. The keys were set in the opposite order, so the sorting is
    // visible.
    EXPECT_EQ(readText(file),
              "{\n"
              "  \"countThisMac\": {\n"
              "    \"bool\": true\n"
              "  },\n"
              "  \"excludedApps\": {\n"
              "    \"list\": [\n"
              "      {\n"
              "        \"text\": \"org.example.Mail\"\n"
              "      },\n"
              "      {\n"
              "        \"text\": \"org.example.Notes\"\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "}\n");

    store.set(PreferenceTable{{"zeta", 1}, {"alpha", PreferenceTable{{"y", 2}, {"b", 3}}}}, "nested");
    std::string text = readText(file);
    // The closing quote is part of the search, so looking for "b" does not stop at the tag "bool",
    // which comes earlier in the text.
    auto position = [&](const std::string& s) { return text.find("\"" + s + "\""); };
    EXPECT_LT(position("countThisMac"), position("excludedApps"));
    EXPECT_LT(position("excludedApps"), position("nested"));
    EXPECT_LT(position("alpha"), position("zeta"));
    EXPECT_LT(position("b"), position("y"));
}

TEST_F(FilePreferencesTest, EveryKindRoundTripsThroughTheFile) {
    auto date = PreferenceDate(std::chrono::seconds(978307200 + 1000)) + std::chrono::milliseconds(250);
    // The values are chosen to expose lossy paths. -9007199254740993 is one past the range where a
    // double holds every integer, so passing it through one would give ...992. 2.0 must not return
    // as the integer 2, and the empty text, bytes and table must not vanish or change kind.
    PreferenceTable entries = {
        {"text", "héllo \"quoted\"\n"},
        {"integer", int64_t{-9007199254740993}},
        {"max", std::numeric_limits<int64_t>::max()},
        {"min", std::numeric_limits<int64_t>::min()},
        {"real", 0.1},
        {"wholeReal", 2.0},
        {"bool", false},
        {"date", date},
        {"bytes", PreferenceBytes{0, 1, 2, 253, 254, 255, 'a'}},
        {"emptyBytes", PreferenceBytes{}},
        {"list", PreferenceList{1, "two", PreferenceList{3.5}}},
        {"table", PreferenceTable{{"a", PreferenceBytes{9}}, {"b", PreferenceTable{}}}},
        {"emptyText", ""},
    };
    {
        // The scope ends this store before the file is read again, so the comparison below rests
        // on the file alone.
        FilePreferences store(file);
        for (const auto& [key, value] : entries) store.set(value, key);
    }
    FilePreferences reloaded(file);
    EXPECT_EQ(reloaded.dictionaryRepresentation(), entries);

    json document = fileJSON();
    // The date was built as 1000 seconds plus 250 milliseconds after the start of 2001, so the
    // file holds 1000.25. A quarter is exact in binary, which is why the value can be compared
    // without a tolerance.
    EXPECT_EQ(document["date"], json::parse(R"({"date": 1000.25})"));
    // Seven bytes make two full groups of three and one byte over, hence twelve characters ending
    // in "==". The bytes 253 to 255 also bring out the "/" of the standard alphabet.
    EXPECT_EQ(document["bytes"]["data"], "AAEC/f7/YQ==");
    EXPECT_EQ(document["emptyBytes"]["data"], "");
    EXPECT_TRUE(document["wholeReal"]["real"].is_number_float());
    EXPECT_TRUE(document["integer"]["integer"].is_number_integer());
    EXPECT_EQ(reloaded.string("bytes"), std::nullopt);  // bytes come back as bytes, not text
}

TEST_F(FilePreferencesTest, DatesAreSecondsSince2001KeptToRealPrecision) {
    // One day and half a second before 2001 gives -86400.5, so this covers both a negative value
    // and a fraction below zero.
    auto before2001 = PreferenceDate(std::chrono::seconds(978307200 - 86400)) - std::chrono::milliseconds(500);
    auto now = std::chrono::system_clock::now();
    {
        FilePreferences store(file);
        store.set(before2001, "old");
        store.set(now, "now");
    }
    EXPECT_EQ(fileJSON()["old"]["date"].get<double>(), -86400.5);
    FilePreferences reloaded(file);
    auto read = reloaded.object("now");
    ASSERT_TRUE(read && read->date());
    // The current time is compared with a tolerance because the file holds a double. At this
    // distance from 2001 neighbouring doubles lie about 0.12 microseconds apart, so finer clock
    // ticks are rounded. The old date falls on an exact half and is compared exactly.
    EXPECT_LE(std::chrono::abs(*read->date() - now), std::chrono::microseconds(1));
    EXPECT_EQ(reloaded.object("old"), PreferenceValue(before2001));
}

TEST_F(FilePreferencesTest, NarrowNumbersAreStoredInTheirWideKinds) {
    {
        FilePreferences store(file);
        store.set(int32_t{-7}, "int32");
        store.set(uint16_t{65535}, "uint16");
        // 1.5 is exact as both float and double, so widening leaves the same number to compare.
        store.set(1.5f, "float");
    }
    json document = fileJSON();
    EXPECT_EQ(document["int32"], json::parse(R"({"integer": -7})"));
    EXPECT_EQ(document["uint16"], json::parse(R"({"integer": 65535})"));
    EXPECT_EQ(document["float"], json::parse(R"({"real": 1.5})"));
    FilePreferences reloaded(file);
    EXPECT_EQ(reloaded.object("int32"), PreferenceValue(int64_t{-7}));
    EXPECT_EQ(reloaded.object("float")->kind(), PreferenceValue::Kind::real);
}

TEST_F(FilePreferencesTest, ValuesTheFileCannotHoldStayInMemoryOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no form for NaN or infinity, and a 0xff byte never occurs in UTF-8. One such value
    // inside a list or table keeps that whole entry out of the file, while the finite entry beside
    // them is still written.
    FilePreferences store(file);
    store.set(nan, "nan");
    store.set(PreferenceList{1, inf}, "listWithInfinity");
    store.set(PreferenceTable{{"a", -inf}}, "tableWithInfinity");
    store.set(std::string("bad \xff utf8"), "badText");
    store.set(2.5, "finite");

    // NaN is unequal to itself, so it is tested with isnan, and the dictionary below is only
    // counted: five entries in memory against one in the file.
    EXPECT_TRUE(std::isnan(*store.object("nan")->real()));
    EXPECT_EQ(store.dictionaryRepresentation().size(), 5u);
    EXPECT_EQ(fileJSON(), json::parse(R"({"finite": {"real": 2.5}})"));
    FilePreferences reloaded(file);
    EXPECT_EQ(reloaded.dictionaryRepresentation(), (PreferenceTable{{"finite", 2.5}}));
}

TEST_F(FilePreferencesTest, RemovingAKeyRemovesItFromMemoryAndFile) {
    FilePreferences store(file);
    store.set("a", "first");
    store.set("b", "second");
    // Setting no value removes the key, with the same result as removeObject below.
    store.set(std::nullopt, "first");
    EXPECT_EQ(store.object("first"), std::nullopt);
    EXPECT_FALSE(fileJSON().contains("first"));
    store.removeObject("second");
    // Removing the last key leaves an empty object in the file; the file itself stays.
    EXPECT_EQ(fileJSON(), json::object());

    // Removing an absent key still rewrites the file.
    fs::remove(file);
    store.removeObject("never");
    EXPECT_EQ(fileJSON(), json::object());
}

// A file edited by hand keeps every value: what is not a setting object is read as the kind it
// plainly is; only a null costs its entry (and makes the file damaged, so it is kept aside).
TEST_F(FilePreferencesTest, HandWrittenValuesReadAsTheirPlainKinds) {
    writeFile(R"({
        "good": {"text": "kept"},
        "extraMember": {"integer": 4, "note": "ignored"},
        "plainText": "builtIn",
        "plainInteger": 5,
        "plainReal": 2.5,
        "integralFloat": 3.0,
        "plainTrue": true,
        "plainList": ["gedit", 2, {"text": "tagged"}],
        "plainTable": {"a": 1, "b": [true]},
        "twoTags": {"text": "a", "integer": 1},
        "wrongPayload": {"bool": "yes"},
        "listWithNumber": {"list": [{"text": "a"}, 5]},
        "taggedInteger": {"integer": 3.0},
        "hugeInteger": 18446744073709551615,
        "goodBase64": {"data": "QUJD"},
        "realFromInteger": {"real": 3}
    })");
    FilePreferences store(file);
    // A single known tag with a fitting payload is unwrapped, even beside an unknown member:
    // "extraMember" gives 4. Two tags, or a payload of the wrong type, make the object a plain
    // table instead. A tagged 3.0 becomes the integer 3, while a bare 3.0 stays real.
    // 18446744073709551615 is above the largest int64_t, so it is read as a real.
    EXPECT_EQ(store.dictionaryRepresentation(),
              (PreferenceTable{
                  {"good", "kept"},
                  {"extraMember", 4},
                  {"plainText", "builtIn"},
                  {"plainInteger", 5},
                  {"plainReal", 2.5},
                  {"integralFloat", 3.0},
                  {"plainTrue", true},
                  {"plainList", PreferenceList{"gedit", 2, "tagged"}},
                  {"plainTable", PreferenceTable{{"a", 1}, {"b", PreferenceList{true}}}},
                  {"twoTags", PreferenceTable{{"text", "a"}, {"integer", 1}}},
                  {"wrongPayload", PreferenceTable{{"bool", "yes"}}},
                  {"listWithNumber", PreferenceList{"a", 5}},
                  {"taggedInteger", 3},
                  {"hugeInteger", 18446744073709551615.0},
                  {"goodBase64", PreferenceBytes{'A', 'B', 'C'}},
                  {"realFromInteger", 3.0},
              }));
    EXPECT_TRUE(logLines.empty());

    // Written back in the tagged form; nothing is kept aside.
    store.set(true, "x");
    EXPECT_EQ(fileJSON()["plainList"], json::parse(R"({"list": [{"text": "gedit"}, {"integer": 2}, {"text": "tagged"}]})"));
    EXPECT_EQ(fileJSON()["plainText"], json::parse(R"({"text": "builtIn"})"));
    EXPECT_FALSE(fs::exists(file.string() + ".corrupt"));

    // A null has no kind: its entry is dropped and the file counts as damaged.
    writeFile(R"({"a": {"text": "kept"}, "b": null, "c": [1, null]})");
    FilePreferences nulls(file);
    // The null inside "c" costs the whole list, not just that element, so only "a" is left.
    EXPECT_EQ(nulls.dictionaryRepresentation(), (PreferenceTable{{"a", "kept"}}));
    // The damaged file is put aside by the write, not by the load, so a change is needed before
    // the copy can be looked for.
    nulls.set(1, "y");
    EXPECT_TRUE(fs::exists(file.string() + ".corrupt"));
}

// The settings lines of the README, taken as written, make a settings file that reads as meant.
TEST_F(FilePreferencesTest, TheReadmeSettingsExamplesWorkAsWritten) {
    std::ifstream readme(moxel::test::sourceDir() + "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::stringstream text;
    text << readme.rdbuf();
    // Every `"key": value` in backticks.
    std::vector<std::string> lines;
    const std::string all = text.str();
    // Looks for a backtick followed directly by a quote and takes the text up to the next
    // backtick. The search then goes on after that closing backtick, so it can't be mistaken for
    // the start of another snippet.
    for (std::size_t at = all.find("`\""); at != std::string::npos; at = all.find("`\"", at + 1)) {
        std::size_t end = all.find('`', at + 1);
        if (end == std::string::npos) break;
        std::string snippet = all.substr(at + 1, end - at - 1);
        // A key named alone in backticks has no colon and is passed over.
        if (snippet.find("\": ") != std::string::npos) lines.push_back(snippet);
        at = end;
    }
    // Guards against a README whose formatting no longer matches the search: with no lines found,
    // the loop below would pass without checking anything.
    ASSERT_GE(lines.size(), 6u);
    // Each example on its own, as a user would put it into the file.
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        fs::remove_all(file.parent_path());
        writeFile("{\n  " + line + "\n}\n");
        // The same line parsed as plain JSON gives the value a reader of the README would expect,
        // independently of the store's own reading.
        json plain = json::parse("{" + line + "}");
        FilePreferences store(file);
        const auto& [key, value] = *plain.items().begin();
        auto stored = store.object(key);
        ASSERT_TRUE(stored.has_value());
        if (value.is_string()) EXPECT_EQ(store.string(key), value.get<std::string>());
        if (value.is_boolean()) EXPECT_EQ(store.boolValue(key), value.get<bool>());
        if (value.is_array()) EXPECT_EQ(store.stringArray(key), value.get<std::vector<std::string>>());
        // Changing another key rewrites the example in the tagged form. The fresh store below must
        // still read the value that the handwritten form gave.
        store.set(1, "another");
        EXPECT_FALSE(fs::exists(file.string() + ".corrupt"));
        EXPECT_EQ(FilePreferences(file).object(key), stored);
    }
}

// A file that is not a JSON object loads as an empty store; before the first write it is kept
// aside so that the user's settings are never silently replaced by empty ones.
TEST_F(FilePreferencesTest, DamagedFileIsKeptAsideBeforeTheFirstWrite) {
    // The last text is valid JSON and holds a good entry, but its null makes the file count as
    // damaged, so it must be kept aside like the ones that don't parse.
    const std::vector<std::string> damaged = {"[1, 2]", "{\"a\": ", "\"text\"", "42", "not json at all",
                                              "{\"good\": {\"bool\": true}, \"bad\": null}"};
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        fs::remove_all(file.parent_path());
        // Cleared for each case so that the log checks below can't be met by a message from the
        // case before.
        logLines.clear();
        writeFile(text);

        FilePreferences store(file);
        EXPECT_EQ(readText(file), text);  // loading alone changes nothing on disk
        store.set(1, "fresh");

        fs::path aside = file.string() + ".corrupt";
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(readText(aside), text);
        EXPECT_TRUE(fileJSON().contains("fresh"));
        ASSERT_FALSE(logLines.empty());
        // A result of 0 from rfind starting at 0 means the line begins with this prefix. The line
        // must also name the kept copy, so that the user can find it.
        EXPECT_EQ(logLines.back().rfind("PREFS: ", 0), 0u);
        EXPECT_NE(logLines.back().find(aside.string()), std::string::npos);

        // Kept once: later writes do not copy again.
        store.set(2, "again");
        EXPECT_EQ(readText(aside), text);
        EXPECT_FALSE(fs::exists(file.string() + ".corrupt.2"));
    }
}

TEST_F(FilePreferencesTest, EarlierKeptFilesAreNotOverwritten) {
    writeFile("first damage");
    // A store that lives for one statement: it loads the damaged text, and its first write puts
    // that text aside and leaves a good file. The second round does the same and must choose a new
    // name, ".corrupt.2", since the first is taken.
    FilePreferences(file).set(1, "a");
    writeFile("second damage");
    FilePreferences(file).set(1, "a");
    EXPECT_EQ(readText(file.string() + ".corrupt"), "first damage");
    EXPECT_EQ(readText(file.string() + ".corrupt.2"), "second damage");
}

TEST_F(FilePreferencesTest, EmptyFileIsSimplyEmpty) {
    // Neither text is a JSON document, yet a file with nothing but white space has no settings to
    // lose, so it is not treated as damage.
    for (const std::string text : {"", "  \n"}) {
        fs::remove_all(file.parent_path());
        writeFile(text);
        FilePreferences store(file);
        EXPECT_TRUE(store.dictionaryRepresentation().empty());
        store.set(true, "x");
        EXPECT_FALSE(fs::exists(file.string() + ".corrupt"));
        EXPECT_EQ(fileJSON(), json::parse(R"({"x": {"bool": true}})"));
    }
}

TEST_F(FilePreferencesTest, UnreadableFileIsMovedAsideNotReplaced) {
    // Permission bits don't stop root from reading, so the condition under test can't be set up
    // for it.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    writeFile(R"({"secret": {"text": "kept"}})");
    // Only the file is closed off. Its folder stays writable, so it can still be moved aside
    // although its contents can't be read.
    fs::permissions(file, fs::perms::none);
    FilePreferences store(file);
    EXPECT_TRUE(store.dictionaryRepresentation().empty());
    store.set(1, "fresh");
    fs::path aside = file.string() + ".corrupt";
    ASSERT_TRUE(fs::exists(aside));
    // The moved file still has no permissions, so the test grants itself read access before
    // comparing the contents.
    fs::permissions(aside, fs::perms::owner_read);
    EXPECT_EQ(readText(aside), R"({"secret": {"text": "kept"}})");
}

TEST_F(FilePreferencesTest, FailedWriteKeepsTheChangeInMemory) {
    // The folder cannot be made: a plain file stands where it should be.
    std::ofstream(folder / "blocker") << "x";
    FilePreferences store(folder / "blocker" / "preferences.json");
    store.set("after", "k");
    // The failure must reach the log and not the caller: the value stays readable for as long as
    // this store lives.
    EXPECT_EQ(store.object("k"), PreferenceValue("after"));
    EXPECT_EQ(readText(folder / "blocker"), "x");
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find("Could not write"), std::string::npos);
}

// A failed write is told, with the file, until a write succeeds; each change of that answer
// reaches the watchers once. Both ways a write fails: a folder that can't be made, and a file
// the user marked read-only, which the rename would otherwise replace (as it would for root).
TEST_F(FilePreferencesTest, AFailedWriteIsToldUntilAWriteSucceeds) {
    // One way for a write to fail. The block function makes writing to the path fail and unblock
    // undoes it. Both run twice for each case, so block has to work from whatever the previous
    // round left behind.
    struct Case {
        const char* name;
        std::function<void()> block, unblock;
        fs::path at;
        const char* reason;  // a part of it
    };
    const fs::path blocked = folder / "blocker" / "preferences.json";
    const std::vector<Case> cases = {
        {"read-only file",
         [&] {
             // By the second round the file exists and writeFile overwrites it in place, so the
             // owner's write permission is ensured first.
             if (fs::exists(file)) fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
             writeFile(R"({"k": {"text": "before"}})" "\n");
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         [&] { fs::permissions(file, fs::perms::owner_write, fs::perm_options::add); }, file, "read-only"},
        {"folder not made",
         [&] {
             fs::remove_all(folder / "blocker");
             std::ofstream(folder / "blocker") << "x";
         },
         [&] { fs::remove(folder / "blocker"); }, blocked, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.block();
        // Recorded after blocking, so that the check below shows the failed write left the file as
        // it was. In the folder case there is no file at the path, and both this and the later
        // check allow for that.
        const std::string before = fs::exists(c.at) ? readText(c.at) : "";
        FilePreferences store(c.at);
        // Only a write can set the failure: building a store on a blocked path reports nothing.
        EXPECT_EQ(store.writeFailure(), std::nullopt);  // nothing was written yet
        int told = 0;
        const int watch = store.watchWriteFailure([&] {
            ++told;
            // Calling back into the store from the watcher would deadlock if it were told while a
            // lock that writeFailure also takes was held.
            store.writeFailure();  // the store may be read from here
        });

        store.set("after", "k");
        EXPECT_EQ(store.object("k"), PreferenceValue("after"));
        auto failure = store.writeFailure();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->file, c.at.string());
        EXPECT_NE(failure->reason.find(c.reason), std::string::npos) << failure->reason;
        EXPECT_EQ(told, 1);
        if (fs::exists(c.at)) {
            EXPECT_EQ(readText(c.at), before);  // not replaced
            // The file must keep its read-only mark too, since a replacement with the same text
            // could have lost it.
            EXPECT_EQ(fs::status(c.at).permissions() & fs::perms::owner_write, fs::perms::none);
        }
        store.set("again", "k");  // still failing: told already
        EXPECT_TRUE(store.writeFailure().has_value());
        EXPECT_EQ(told, 1);

        c.unblock();
        store.set("saved", "k");
        EXPECT_EQ(store.writeFailure(), std::nullopt);
        // Two calls in all: one when writing began to fail and one when it recovered. The second
        // failing write in between added none.
        EXPECT_EQ(told, 2);
        EXPECT_EQ(FilePreferences(c.at).object("k"), PreferenceValue("saved"));
        store.unwatchWriteFailure(watch);
        // Blocks the path again after the watcher is removed: the store still records the failure,
        // but the count must stay at 2.
        c.block();
        store.set("blocked again", "k");
        EXPECT_TRUE(store.writeFailure().has_value());
        EXPECT_EQ(told, 2);  // no longer watched
        c.unblock();
    }
}

TEST_F(FilePreferencesTest, LaterChangesOfTheFileByOthersAreNotSeen) {
    FilePreferences store(file);
    store.set("mine", "a");
    // Replaces the file behind the store's back. The store read it only at construction, so "b" is
    // unknown to it, and its next write puts out its own entries in place of this text.
    writeFile(R"({"b": {"text": "theirs"}})");
    EXPECT_EQ(store.object("b"), std::nullopt);
    store.set("again", "c");
    EXPECT_FALSE(fileJSON().contains("b"));
}

TEST_F(FilePreferencesTest, ConcurrentWritersLeaveAWholeFile) {
    FilePreferences store(file);
    std::vector<std::jthread> writers;
    // Four threads write 25 keys each, and no two share a key, so 100 entries must remain. A lost
    // update would lower the count, and a torn write would not parse.
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) store.set(i, "w" + std::to_string(t) + "-" + std::to_string(i));
        });
    }
    // Destroying a jthread joins it, so every write has finished before the file is read.
    writers.clear();
    EXPECT_EQ(fileJSON().size(), 100u);
    EXPECT_EQ(FilePreferences(file).dictionaryRepresentation(), store.dictionaryRepresentation());
}

// Reading nests once per level: a deep file would crash every start. Past the bound it is
// damaged and kept aside like any other; the administrator's file is read the same way.
TEST_F(FilePreferencesTest, DeeplyNestedFilesAreDamagedNotACrash) {
    const int levels = 20000;
    std::string deep = "{\"x\": {\"list\": ";
    for (int i = 0; i < levels; ++i) deep += "[";
    for (int i = 0; i < levels; ++i) deep += "]";
    // The second key is an escaped backslash followed by a bracket, and its text is made of
    // brackets. Both put brackets inside strings, next to an escape that has to be skipped as a
    // pair.
    deep += "}, \"\\\\[\": {\"text\": \"[[[\"}}";
    writeFile(deep);
    FilePreferences store(file);
    EXPECT_TRUE(store.dictionaryRepresentation().empty());
    store.set(1, "fresh");
    EXPECT_EQ(readText(file.string() + ".corrupt"), deep);
    // The replacement written by the change above must itself read as complete, so the next start
    // finds nothing damaged.
    EXPECT_EQ(FilePreferences::read(file).state, FilePreferences::Contents::State::complete);

    // Up to the bound reads; brackets inside strings do not count.
    std::string nested = "{\"x\": ";
    // Counting from 1 adds one bracket fewer than the bound, and the outer brace makes up the
    // difference, so the nesting is exactly maxNesting. If the brackets in the string below were
    // counted, the file would be past the bound.
    for (int i = 1; i < FilePreferences::maxNesting; ++i) nested += "[";
    nested += "\"[{[\"";
    for (int i = 1; i < FilePreferences::maxNesting; ++i) nested += "]";
    nested += "}";
    writeFile(nested);
    EXPECT_EQ(FilePreferences::read(file).state, FilePreferences::Contents::State::complete);

    // A value nested past the bound is never written, so the file stays readable.
    PreferenceValue value = 1;
    // Wraps the number in maxNesting lists. The object around the whole file adds at least one
    // more level, so the value can't fit within the bound.
    for (int i = 0; i < FilePreferences::maxNesting; ++i) value = PreferenceList{value};
    FilePreferences writer(file);
    writer.set(value, "tooDeep");
    writer.set(2, "shallow");
    EXPECT_EQ(FilePreferences::read(file).state, FilePreferences::Contents::State::complete);
    EXPECT_FALSE(fileJSON().contains("tooDeep"));
}

// A settings file kept in a dotfiles folder through a symbolic link stays a link: writes replace
// the file it leads to, atomically there.
TEST_F(FilePreferencesTest, SymbolicLinksAreWrittenThrough) {
    fs::create_directories(file.parent_path());
    fs::path dotfiles = folder / "dotfiles";
    fs::create_directories(dotfiles / "moxel");
    std::ofstream(dotfiles / "moxel" / "prefs.json") << R"({"old": {"text": "kept"}})";
    // The second link is relative, so it is resolved from the folder that holds it, dotfiles, and
    // not from the settings folder or the working directory. Following the chain has to allow for
    // that at each step.
    fs::create_symlink(dotfiles / "link.json", file);  // a link to a link
    fs::create_symlink("moxel/prefs.json", dotfiles / "link.json");

    FilePreferences store(file);
    EXPECT_EQ(store.object("old"), PreferenceValue("kept"));
    store.set(true, "new");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_TRUE(fs::is_symlink(dotfiles / "link.json"));
    EXPECT_EQ(json::parse(readText(dotfiles / "moxel" / "prefs.json")),
              json::parse(R"({"new": {"bool": true}, "old": {"text": "kept"}})"));
    // The temporary file was made beside the target and renamed there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles / "moxel"), fs::directory_iterator()), 1);
    // The settings folder holds just the link, so nothing was left behind on this side either.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// A writer killed between making its temporary file and renaming it leaves that file; the next
// store removes temporaries of its own naming, never a live writer's or anyone else's file.
TEST_F(FilePreferencesTest, StaleTemporariesAreRemovedOnStart) {
    fs::create_directories(file.parent_path());
    const fs::path dir = file.parent_path();
    // These match the store's own naming: a dot, the file name, another dot and six letters or
    // digits. With no lock on them they count as left behind.
    for (const char* name : {".preferences.json.a1B2c3", ".preferences.json.ZZZZZZ"})
        std::ofstream(dir / name) << "{\"half";
    // Near misses that must survive: a longer ending, no leading dot, a hyphen among the six
    // characters, another file's name, and an unrelated file.
    const std::vector<std::string> others = {".preferences.json.toolong1", "preferences.json.a1B2c3",
                                             ".preferences.json.ab-cd1", ".other.json.a1B2c3", "notes.txt"};
    for (const auto& name : others) std::ofstream(dir / name) << "x";
    // A temporary whose writer is still at work holds a lock on it.
    const fs::path live = dir / ".preferences.json.L1ve00";
    std::ofstream(live) << "{";
    int locked[2];
    ASSERT_EQ(::pipe(locked), 0);
    // The child plays the live writer. It locks the file, reports that through the pipe and then
    // waits to be killed.
    pid_t holder = ::fork();
    if (holder == 0) {
        int fd = ::open(live.c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        char held = 'L';
        if (::write(locked[1], &held, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(locked[1]);
    char held = 0;
    // Blocks until the child holds the lock, so the store below can't start too early. The parent
    // has closed its own write end, so a child that fails ends the read with 0 and does not leave
    // it waiting.
    EXPECT_EQ(::read(locked[0], &held, 1), 1) << "the lock holder took the lock";
    ::close(locked[0]);

    // Constructing the store is what clears the leftovers; no change is needed.
    FilePreferences store(file);
    EXPECT_FALSE(fs::exists(dir / ".preferences.json.a1B2c3"));
    EXPECT_FALSE(fs::exists(dir / ".preferences.json.ZZZZZZ"));
    EXPECT_TRUE(fs::exists(live));
    for (const auto& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    // Killed writers at random moments leave a whole file, and no temporary once a store has
    // started again.
    FilePreferences(file).set(0, "count");
    // The wait before each kill varies from 1000 to 6982 microseconds, so that the kills fall at
    // different points of a write.
    for (int round = 0; round < 20; ++round) {
        pid_t writer = ::fork();
        if (writer == 0) {
            FilePreferences child(file);
            // Has no end condition: the child writes until it is killed and so never returns into
            // the test framework.
            for (int i = 0;; ++i) child.set(i, "count");
        }
        ::usleep(1000 + 997 * (round % 7));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
    }
    // Read before another store is built, so this judges the file just as the last killed writer
    // left it.
    EXPECT_EQ(FilePreferences::read(file).state, FilePreferences::Contents::State::complete);
    FilePreferences after(file);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        ++files;
        // Some of the near misses share the prefix and are meant to stay, so they are exempt here.
        EXPECT_FALSE(entry.path().filename().string().starts_with(".preferences.json.") &&
                     std::find(others.begin(), others.end(), entry.path().filename().string()) == others.end())
            << entry.path();
    }
    EXPECT_EQ(files, others.size() + 1);  // and the settings file: the lock holder has ended too
    EXPECT_NE(after.object("count"), std::nullopt);
}

}  // namespace
