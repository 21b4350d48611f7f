/*
 * Checks the facts the app reads as it starts: its configuration from an information file and the
 * environment, the boot time from the text of /proc/stat, and the autostart entry that starts it
 * at login. Several tests run a table of inputs through one call, where an empty optional stands
 * for a value that is absent or unreadable. Tests that write files do so in a TempFolder, which
 * removes them when the test ends. Environments are passed in as maps, except in the one test that
 * sets a real variable and takes it out again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Shell/LaunchFacts.h"
#include "Shell/ShellConfiguration.h"

namespace moxel {
namespace {

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp writes the name it chose over the six X characters, so the pattern has to be a
        // writable string of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "moxel-shell-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code remove_all reports a failure here instead of throwing
        // filesystem_error, which would end the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Replaces whatever the file held before; nothing is appended.
void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Answers an empty string when the file cannot be opened.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShellConfiguration, InformationFileLaysKeysOverTheBuiltInOnes) {
    TempFolder folder;
    struct Case {
        std::optional<std::string> file;  // nothing: no file
        std::optional<std::string> library;
        std::optional<std::string> community;
        // A missing version keeps the built one, but a version of the wrong type gives "1".
        std::string version;
    };
    const std::string built = ShellConfiguration::builtVersion();
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, built},
        {R"({"AMShelfLibraryPublicKey": "lib", "AMShelfCommunityPublicKey": "com"})", "lib", "com", built},
        {R"({"CFBundleShortVersionString": "2.5"})", std::nullopt, std::nullopt, "2.5"},
        // A number where a text belongs: no version ("1"), no key; the other fields stand.
        {R"({"CFBundleShortVersionString": 3, "AMShelfLibraryPublicKey": 7, "AMShelfCommunityPublicKey": "com"})",
         std::nullopt, "com", "1"},
        {R"(["not", "an", "object"])", std::nullopt, std::nullopt, built},
        {"{ torn", std::nullopt, std::nullopt, built},
    };
    for (const auto& c : cases) {
        std::optional<std::filesystem::path> file;
        if (c.file) {
            file = folder.path / "info.json";
            // Each case overwrites the same file, so no key from an earlier case can linger.
            write(*file, *c.file);
        }
        auto shell = ShellConfiguration::read({}, file);
        EXPECT_EQ(shell.configuration.shelfLibraryPublicKey, c.library) << c.file.value_or("(none)");
        EXPECT_EQ(shell.configuration.shelfCommunityPublicKey, c.community) << c.file.value_or("(none)");
        EXPECT_EQ(shell.configuration.version, c.version) << c.file.value_or("(none)");
        // Holds for the torn text and the array as well: the built-in entries remain when the file
        // gives nothing usable.
        EXPECT_EQ(shell.info.value("CFBundleName", ""), "Amber Moxel");
    }
    // A path with no file behind it reads like no path at all.
    auto missing = ShellConfiguration::read({}, folder.path / "absent.json");
    EXPECT_EQ(missing.configuration.version, built);
}

TEST(ShellConfiguration, TestSwitchAndLatencyLogComeFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> environment;
        // Of the values in the table only "1" turns this on; "0", "yes" and the empty text leave
        // it off.
        bool underTests;
        // An empty variable counts as no log, not as an empty path.
        std::optional<std::filesystem::path> latencyLog;
    };
    const Case cases[] = {
        {{}, false, std::nullopt},
        {{{"MOXEL_UNDER_TESTS", "1"}}, true, std::nullopt},
        {{{"MOXEL_UNDER_TESTS", "0"}}, false, std::nullopt},
        {{{"MOXEL_UNDER_TESTS", ""}}, false, std::nullopt},
        {{{"MOXEL_UNDER_TESTS", "yes"}}, false, std::nullopt},
        {{{"MOXEL_LATENCY_LOG", "/tmp/records.jsonl"}}, false, std::filesystem::path("/tmp/records.jsonl")},
        {{{"MOXEL_LATENCY_LOG", ""}}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto shell = ShellConfiguration::read(c.environment, std::nullopt);
        EXPECT_EQ(shell.runningUnderTests, c.underTests);
        EXPECT_EQ(shell.latencyLog, c.latencyLog);
        EXPECT_EQ(shell.environment, c.environment);
    }
}

TEST(ShellConfiguration, ProcessEnvironmentIsReadWhole) {
    ::setenv("MOXEL_SHELL_PROBE_VALUE", "a=b", 1);
    // The value contains "=" itself. Entries have the form NAME=value, so the split must be at the
    // first "="; a split at the last would give a name ending in "=a" and the value "b".
    auto environment = ShellConfiguration::processEnvironment();
    ::unsetenv("MOXEL_SHELL_PROBE_VALUE");
    EXPECT_EQ(environment["MOXEL_SHELL_PROBE_VALUE"], "a=b");
}

TEST(ShellBootTime, ReadsTheBootLineOfProcStat) {
    struct Case {
        std::string text;
        std::optional<int64_t> boot;
    };
    // The last line may lack its newline, but the name must begin the line ("xbtime 5" is refused)
    // and the number must fill the rest of it ("12x" is refused, not read as 12).
    const Case cases[] = {
        {"cpu  1 2 3\nctxt 99\nbtime 1765600000\nprocesses 12\n", 1765600000},
        {"btime 1765600000", 1765600000},
        {"cpu 1\nprocesses 12\n", std::nullopt},
        {"btime \n", std::nullopt},
        {"btime 12x\n", std::nullopt},
        {"xbtime 5\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BootTime::parse(c.text), c.boot) << c.text;
    EXPECT_TRUE(BootTime::read().has_value());  // every Linux kernel writes it
}

TEST(ShellLoginItem, AutostartEntryIsWrittenWholeAndRemoved) {
    TempFolder folder;
    // XDG_CONFIG_HOME is used as the configuration folder when given; with only HOME, the entry
    // goes under its .config folder.
    auto entry = AutostartLoginItem::standardEntry({{"XDG_CONFIG_HOME", folder.path.string()}}, "app.ambermoxel");
    EXPECT_EQ(entry, folder.path / "autostart" / "app.ambermoxel.desktop");
    EXPECT_EQ(AutostartLoginItem::standardEntry({{"HOME", "/home/u"}}, "app.ambermoxel"),
              std::filesystem::path("/home/u/.config/autostart/app.ambermoxel.desktop"));

    AutostartLoginItem item(entry, "/opt/Amber Moxel/bin/ambermoxel");
    EXPECT_FALSE(item.enabled());
    // An empty answer means success. The autostart folder does not exist yet in the fresh
    // TempFolder, so this call has to create it too.
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.enabled());
    std::string text = readAll(entry);
    EXPECT_NE(text.find("Exec=\"/opt/Amber Moxel/bin/ambermoxel\" --login-item\n"), std::string::npos) << text;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()), {}), 1);  // no temporary left

    write(entry, text + "Hidden=true\n");  // switched off by the desktop's own settings
    // The file still exists, so enabled() must look at its content each time and not merely at its
    // presence or at what setEnabled last did.
    EXPECT_FALSE(item.enabled());

    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(item.setEnabled(false), std::nullopt);  // already off

    // Without a program to start there is nothing to write: the call answers an error and the item
    // stays off.
    AutostartLoginItem nowhere(entry, "");
    EXPECT_TRUE(nowhere.setEnabled(true).has_value());
    EXPECT_FALSE(nowhere.enabled());
}

TEST(ShellLoginItem, ExecQuotingEscapesSpecialCharacters) {
    AutostartLoginItem item("/tmp/x.desktop", "/a/$b\"c");
    // Two layers of escaping meet here. Quoting the argument puts one backslash before $ and
    // before the quote mark, and the desktop file's string rules then double each backslash. In
    // the file, $b therefore appears with two backslashes in front of it.
    EXPECT_NE(item.contents().find("Exec=\"/a/\\\\$b\\\\\"c\" --login-item\n"), std::string::npos) << item.contents();
}

}  // namespace
}  // namespace moxel
