/*
 * Checks a preference store that lays an administrator's file over the user's own. Each test gets
 * a fresh temporary folder holding both paths, writes the managed file if it needs one, and then
 * builds the store on the two. Keys in the managed file are forced: reads answer from there, while
 * writes still land in the user file. A managed file that is absent, malformed or nested too
 * deeply must leave a store that works as if nothing were forced.
 */
#include "Linux/ManagedPreferences.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

using namespace moxel;
namespace fs = std::filesystem;

namespace {

class ManagedPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter separates tests within one process; the process id and the random number
        // separate test processes that run at the same time.
        static std::atomic<int> counter = 0;
        folder = fs::temp_directory_path() /
                 ("moxel-managedprefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                  std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        // Only `folder` itself exists after SetUp. The directories below it are left out, so the
        // store has to cope with a user file whose parents are absent.
        userFile = folder / "config" / "ambermoxel" / "preferences.json";
        managedFile = folder / "etc" / "managed.json";
    }
    void TearDown() override {
        // The overload with an error code does not throw on a failed removal, so cleanup cannot
        // fail a test.
        std::error_code error;
        fs::remove_all(folder, error);
    }
    void writeManaged(const std::string& text) {
        fs::create_directories(managedFile.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before a store opens it.
        std::ofstream(managedFile) << text;
    }

    fs::path folder, userFile, managedFile;
};

TEST_F(ManagedPreferencesTest, ForcedKeysReadTheManagedValueWhateverIsWritten) {
    // Each managed entry names its type around the value: {"integer": 5} is read as the integer 5.
    writeManaged(R"({"SUEnableAutomaticChecks": {"bool": false}, "limit": {"integer": 5}})");
    ManagedPreferences store(userFile, managedFile);

    EXPECT_TRUE(store.objectIsForced("SUEnableAutomaticChecks"));
    EXPECT_TRUE(store.objectIsForced("limit"));
    EXPECT_FALSE(store.objectIsForced("free"));
    EXPECT_EQ(store.object("SUEnableAutomaticChecks"), PreferenceValue(false));

    store.set(true, "SUEnableAutomaticChecks");
    store.set(9, "limit");
    // Removing a forced key changes nothing for readers: limit still reads 5 below, neither the 9
    // just written nor absent.
    store.removeObject("limit");
    store.set("mine", "free");
    EXPECT_EQ(store.object("SUEnableAutomaticChecks"), PreferenceValue(false));
    EXPECT_FALSE(store.boolValue("SUEnableAutomaticChecks"));
    EXPECT_EQ(store.integer("limit"), 5);
    EXPECT_EQ(store.string("free"), "mine");
    // The merged table holds forced and free keys together, and the managed value wins where both
    // files have the key.
    EXPECT_EQ(store.dictionaryRepresentation(),
              (PreferenceTable{{"SUEnableAutomaticChecks", false}, {"limit", 5}, {"free", "mine"}}));

    // The user's own file keeps the user's writes; the managed file is never written.
    FilePreferences userEntries(userFile);
    // The same key reads false through the managed store and true here, so the user's choice is
    // kept underneath the forced value.
    EXPECT_EQ(userEntries.object("SUEnableAutomaticChecks"), PreferenceValue(true));
    std::ifstream managed(managedFile);
    std::string managedText((std::istreambuf_iterator<char>(managed)), std::istreambuf_iterator<char>());
    EXPECT_EQ(managedText, R"({"SUEnableAutomaticChecks": {"bool": false}, "limit": {"integer": 5}})");
}

TEST_F(ManagedPreferencesTest, WithoutAManagedFileNothingIsForced) {
    // The empty string means that no file is written at all; the other two are text that is not
    // JSON, and JSON whose top level is not a table.
    for (const std::string managed : {"", "not json", "[1]"}) {
        // Clears the file of the previous round, so that each case starts without one.
        fs::remove_all(folder / "etc");
        if (!managed.empty()) writeManaged(managed);
        ManagedPreferences store(userFile, managedFile);
        store.set(true, "k");
        EXPECT_FALSE(store.objectIsForced("k"));
        EXPECT_EQ(store.object("k"), PreferenceValue(true));
        // Bad managed text must not produce a ".corrupt" copy beside the administrator's file.
        EXPECT_FALSE(fs::exists(managedFile.string() + ".corrupt"));
    }
    // A later store on the same user file reads the entries back.
    EXPECT_EQ(ManagedPreferences(userFile, managedFile).object("k"), PreferenceValue(true));
}

TEST_F(ManagedPreferencesTest, UserFileFollowsXdgConfigHome) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate the pointers from getenv. Afterwards the
    // pointers only tell whether each variable was set.
    std::string xdg = savedXdg ? savedXdg : "";
    std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ManagedPreferences::defaultUserFile(), fs::path("/somewhere/config/ambermoxel/preferences.json"));
    ::setenv("XDG_CONFIG_HOME", "", 1);
    // An empty or relative XDG_CONFIG_HOME counts as unset, so the path falls back to .config
    // under HOME.
    EXPECT_EQ(ManagedPreferences::defaultUserFile(), fs::path("/home/someone/.config/ambermoxel/preferences.json"));
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ(ManagedPreferences::defaultUserFile(), fs::path("/home/someone/.config/ambermoxel/preferences.json"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ManagedPreferences::defaultUserFile(), fs::path("/home/someone/.config/ambermoxel/preferences.json"));

    // XDG_CONFIG_HOME needs no else branch, since it was unset just above; HOME still holds the
    // test's value and must be restored or removed.
    if (savedXdg) ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    if (savedHome) ::setenv("HOME", home.c_str(), 1); else ::unsetenv("HOME");
}

// The administrator's file is read with the same bound: a deeply nested one forces nothing and
// does not stop the program from starting.
TEST_F(ManagedPreferencesTest, DeeplyNestedManagedFileForcesNothing) {
    // The braces are balanced, 20001 opened and 20001 closed, so the text is well-formed JSON and
    // its depth is what the reader has to refuse.
    std::string deep = "{\"updates\": ";
    for (int i = 0; i < 20000; ++i) deep += "{\"a\": ";
    deep += "1";
    for (int i = 0; i < 20000; ++i) deep += "}";
    deep += "}";
    writeManaged(deep);
    ManagedPreferences store(userFile, managedFile);
    EXPECT_FALSE(store.objectIsForced("updates"));
    // With nothing forced, the written value is the one that comes back.
    store.set(true, "updates");
    EXPECT_EQ(store.object("updates"), PreferenceValue(true));
}

}  // namespace
