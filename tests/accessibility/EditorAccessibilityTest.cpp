/*
 * Runs EditorAccessibility on real files in a throwaway home folder. The fixture writes product
 * files for made-up applications, and make() hands the class a lookup that finds them by id. Tests
 * then ask for the settings path, check whether support is disabled and enable it, comparing the
 * settings file and its backup byte for byte. The last test takes the other way in, from a desktop
 * entry to the install folder. The settings, the backup and the lookup count belong to the
 * fixture, so they outlast a single EditorAccessibility object within a test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "Accessibility/EditorAccessibility.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string,
// just like an empty file, so tests that care about absence ask fs::exists.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces what the file held and creates missing parent folders, so a test can write deep paths
// into an empty home.
void spit(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A temporary home with a configuration folder and installed applications.
class EditorSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/moxel-editor-XXXXXX";
        root = mkdtemp(pattern);
        config = root / ".config";
        fs::create_directories(config);
    }
    void TearDown() override { fs::remove_all(root); }

    // An application installed under apps/<id> with the given product.json (none when empty).
    void install(const std::string& id, const std::string& product) {
        // The folder is created even without a product file. That keeps "installed, but no editor"
        // apart from "not installed", where the lookup finds no folder.
        fs::path folder = root / "apps" / id;
        fs::create_directories(folder);
        if (!product.empty()) spit(folder / "resources" / "app" / "product.json", product);
    }
    // The lookup captures the fixture, so the returned object must not outlive the test. Each call
    // gives an object with no stored answers, while the count of lookups carries on in the
    // fixture.
    EditorAccessibility make() {
        return EditorAccessibility(config, [this](const std::string& id) -> std::optional<fs::path> {
            ++lookups;
            fs::path folder = root / "apps" / id;
            if (!fs::exists(folder)) return std::nullopt;
            return folder;
        });
    }
    // The folder under the configuration folder is the nameShort of the product file, here "Code",
    // and not its dataFolderName.
    fs::path settings(const std::string& name = "Code") { return config / name / "User" / "settings.json"; }
    fs::path backup(const std::string& name = "Code") { return config / name / "User" / "settings.json.amber-moxel-backup"; }

    fs::path root, config;
    int lookups = 0;
    const std::string editor = R"({"nameShort": "Code", "dataFolderName": ".code", "version": "1"})";
};

// An editor needs both nameShort and dataFolderName. The refused products each break this in
// another way: one key missing, no file, an array that merely contains both words, or values that
// are not strings.
TEST_F(EditorSettings, RecognisesEditorsByTheirProductFileAndRemembersTheAnswer) {
    install("editor", editor);
    install("named-only", R"({"nameShort": "Other"})");
    install("no-product", "");
    install("not-object", R"(["nameShort", "dataFolderName"])");
    install("number-name", R"({"nameShort": 7, "dataFolderName": null})");
    auto ea = make();
    EXPECT_EQ(ea.settingsFile("editor"), settings());
    EXPECT_EQ(ea.settingsFile("named-only"), std::nullopt);
    EXPECT_EQ(ea.settingsFile("no-product"), std::nullopt);
    EXPECT_EQ(ea.settingsFile("not-object"), std::nullopt);
    EXPECT_EQ(ea.settingsFile("number-name"), std::nullopt);
    EXPECT_EQ(ea.settingsFile("missing"), std::nullopt);
    // Six ids were asked for once each, and the ones without an answer count too.
    EXPECT_EQ(lookups, 6);
    // Stored answers, including "no such editor", are not looked up again.
    install("named-only", R"({"nameShort": "Other", "dataFolderName": ".other"})");
    EXPECT_EQ(ea.settingsFile("named-only"), std::nullopt);
    EXPECT_EQ(ea.settingsFile("editor"), settings());
    EXPECT_EQ(lookups, 6);
    // The product file is valid by now, yet the stored refusal still decides. For an id that is no
    // editor both calls return false, so false from isDisabled does not mean that support is on.
    EXPECT_FALSE(ea.enable("named-only"));
    EXPECT_FALSE(ea.isDisabled("named-only"));
}

// nameShort becomes part of a path that is later written to, so a name that is empty, a dot entry,
// absolute or holds a slash must be refused.
TEST_F(EditorSettings, AFolderNameFromAnotherAppCannotLeaveTheConfigurationFolder) {
    const std::vector<std::string> names = {"..", ".", "../../evil", "a/b", "", "/abs"};
    auto ea = make();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A new id for each name, because answers are stored by id and one object serves the whole
        // loop.
        std::string id = "bad" + std::to_string(i);
        // dataFolderName is present, so the name is the only reason left for a refusal.
        install(id, nlohmann::json{{"nameShort", names[i]}, {"dataFolderName", ".x"}}.dump());
        EXPECT_EQ(ea.settingsFile(id), std::nullopt) << names[i];
        EXPECT_FALSE(ea.enable(id)) << names[i];
    }
    EXPECT_FALSE(fs::exists(root / "evil"));
    // This is where the names "" and "." would have put the User folder.
    EXPECT_FALSE(fs::exists(config / "User"));
}

TEST_F(EditorSettings, EnableWithoutASettingsFileWritesTheMinimalFileAndItsBackup) {
    install("editor", editor);
    auto ea = make();
    EXPECT_FALSE(ea.isDisabled("editor"));  // nothing to read yet
    ASSERT_TRUE(ea.enable("editor"));
    // The result of adding the setting to the minimal document: the new line goes straight after
    // the opening brace of "{\n}\n" and ends in a comma even though nothing follows it.
    EXPECT_EQ(slurp(settings()), "{\n    \"editor.accessibilitySupport\": \"on\",\n}\n");
    // With no earlier file to copy, the backup holds the minimal document without the setting.
    EXPECT_EQ(slurp(backup()), "{\n}\n");
    EXPECT_FALSE(ea.isDisabled("editor"));
}

TEST_F(EditorSettings, ChangesOnlyTheValueAndKeepsEverythingElse) {
    install("editor", editor);
    // `disabled` is the answer before the change. It is true for a readable document whose top
    // level lacks the setting as well as for one with a value other than "on".
    struct Case {
        std::string before;
        std::string after;
        bool disabled;
    };
    // Comments, spacing and trailing commas must survive, so the text is edited in place. A
    // missing setting is inserted right after the opening brace of the top object as a line break,
    // four spaces, the pair and a comma: {"x": ...} becomes {, the new line, then "x" directly
    // behind the comma.
    const std::vector<Case> cases = {
        {"{\n  // my settings\n  \"editor.fontSize\": 14,\n  \"editor.accessibilitySupport\"  :\t\"off\", /* keep */\n}\n",
         "{\n  // my settings\n  \"editor.fontSize\": 14,\n  \"editor.accessibilitySupport\"  :\t\"on\", /* keep */\n}\n", true},
        {"{\"editor.accessibilitySupport\":\"auto\"}", "{\"editor.accessibilitySupport\":\"on\"}", true},
        // Values the plain pattern would miss: capitals, a Boolean.
        {"{ \"editor.accessibilitySupport\": \"Off\" }", "{ \"editor.accessibilitySupport\": \"on\" }", true},
        {"{ \"editor.accessibilitySupport\": false }", "{ \"editor.accessibilitySupport\": \"on\" }", true},
        // Already on: written back unchanged.
        {"{\n\t\"editor.accessibilitySupport\": \"on\"\n}", "{\n\t\"editor.accessibilitySupport\": \"on\"\n}", false},
        // The key inside a comment is no setting: the real one is added.
        {"{\n  // \"editor.accessibilitySupport\": \"off\",\n  \"a\": 1\n}\n",
         "{\n    \"editor.accessibilitySupport\": \"on\",\n  // \"editor.accessibilitySupport\": \"off\",\n  \"a\": 1\n}\n", true},
        // A comment before the object holding a brace: the line goes into the object.
        {"// settings {for} me\n{\n  \"a\": [1, {\"b\": 2},],\n}\n",
         "// settings {for} me\n{\n    \"editor.accessibilitySupport\": \"on\",\n  \"a\": [1, {\"b\": 2},],\n}\n", true},
        // A nested key of the same name is not the setting.
        {"{\"x\": {\"editor.accessibilitySupport\": \"off\"}}",
         "{\n    \"editor.accessibilitySupport\": \"on\",\"x\": {\"editor.accessibilitySupport\": \"off\"}}", true},
        // Duplicates: every one is set, so the one the editor obeys says "on".
        {"{\"editor.accessibilitySupport\": \"off\", \"editor.accessibilitySupport\": \"auto\"}",
         "{\"editor.accessibilitySupport\": \"on\", \"editor.accessibilitySupport\": \"on\"}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Also removes the backup of the previous case. An existing backup is kept, so it would
        // fail the comparison with `before`.
        fs::remove_all(config);
        spit(settings(), c.before);
        auto ea = make();
        EXPECT_EQ(ea.isDisabled("editor"), c.disabled);
        ASSERT_TRUE(ea.enable("editor"));
        EXPECT_EQ(slurp(settings()), c.after);
        // The backup is expected in the already "on" case too, where the settings text does not
        // change.
        EXPECT_EQ(slurp(backup()), c.before);
        EXPECT_FALSE(ea.isDisabled("editor"));
    }
}

TEST_F(EditorSettings, TheBackupKeepsTheFileAsItWasBeforeTheFirstChange) {
    install("editor", editor);
    const std::string original = "{ \"editor.accessibilitySupport\": \"off\" }";
    spit(settings(), original);
    auto ea = make();
    ASSERT_TRUE(ea.enable("editor"));
    // Stands for an edit made after the first enable. The second enable has to work on this new
    // text, keeping "b", without copying it over the backup.
    spit(settings(), "{ \"editor.accessibilitySupport\": \"auto\", \"b\": 2 }");
    ASSERT_TRUE(ea.enable("editor"));
    EXPECT_EQ(slurp(settings()), "{ \"editor.accessibilitySupport\": \"on\", \"b\": 2 }");
    EXPECT_EQ(slurp(backup()), original);
}

TEST_F(EditorSettings, AFileThatIsNoSettingsDocumentIsNeverReplaced) {
    install("editor", editor);
    // An empty file is treated differently from a missing one: the missing file is created, the
    // empty one refused. In the unterminated comment the closing brace belongs to the comment, so
    // the object never ends.
    const std::vector<std::string> texts = {
        "",                                       // no brace at all
        "// only a comment\n",
        "{ \"a\": 1, ",                           // cut short
        "{ \"a\": 1 } trailing",
        "{ /* unterminated comment }",
        "[1, 2]",
        std::string("{ \"a\": \"\xff\xfe\" }"),   // not UTF-8
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        fs::remove_all(config);
        spit(settings(), text);
        auto ea = make();
        // False here means that the state cannot be told, not that the setting is on.
        EXPECT_FALSE(ea.isDisabled("editor"));
        EXPECT_FALSE(ea.enable("editor"));
        EXPECT_EQ(slurp(settings()), text);
        // No backup either, so the document has to be checked before anything is written.
        EXPECT_FALSE(fs::exists(backup()));
    }
}

TEST_F(EditorSettings, AnUnreadableFileIsLeftAlone) {
    // Mode 0 does not stop root from reading, so the refusal could not be seen.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    install("editor", editor);
    spit(settings(), "{ \"editor.accessibilitySupport\": \"off\" }");
    ::chmod(settings().c_str(), 0);
    auto ea = make();
    EXPECT_FALSE(ea.isDisabled("editor"));
    EXPECT_FALSE(ea.enable("editor"));
    ::chmod(settings().c_str(), 0644);
    // The mode is restored before this, since slurp would give an empty string for a file it may
    // not open.
    EXPECT_EQ(slurp(settings()), "{ \"editor.accessibilitySupport\": \"off\" }");
}

TEST_F(EditorSettings, ALinkedSettingsFileIsWrittenWhereItPointsAndKeepsItsMode) {
    install("editor", editor);
    fs::path real = root / "dotfiles" / "settings.json";
    spit(real, "{\"a\": 1}");
    ::chmod(real.c_str(), 0600);
    // spit only created the folder of the real file, and create_symlink needs the folder of the
    // link to exist.
    fs::create_directories(settings().parent_path());
    fs::create_symlink(real, settings());
    auto ea = make();
    ASSERT_TRUE(ea.enable("editor"));
    // Writing a new file over the link path would leave a plain file here and the real one
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(settings()));
    EXPECT_EQ(slurp(real), "{\n    \"editor.accessibilitySupport\": \"on\",\"a\": 1}");
    // The backup lies beside the link in the configuration folder, not beside the file it points
    // to.
    EXPECT_EQ(slurp(backup()), "{\"a\": 1}");
    // fs::status follows links, and the mask leaves only the read, write and execute bits to
    // compare.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(EditorSettings, FindsTheInstallFolderThroughTheDesktopEntry) {
    // bin/editor is a link into the install folder, as packages lay it out.
    fs::path install = root / "opt" / "editor";
    spit(install / "resources" / "app" / "product.json", editor);
    spit(install / "bin" / "editor", "#!/bin/sh\n");
    ::chmod((install / "bin" / "editor").c_str(), 0755);
    fs::create_directories(root / "bin");
    fs::create_symlink(install / "bin" / "editor", root / "bin" / "editor");
    fs::path data = root / "share";
    // The Exec value has quotes and a %F field code to strip, and its program is a link to
    // resolve: root/bin/editor leads to opt/editor/bin/editor, from where the folder above bin is
    // the answer. The Exec of the second group must not replace the first.
    spit(data / "applications" / "org.example.Editor.desktop",
         "[Desktop Entry]\nName=Editor\nExec=\"" + (root / "bin" / "editor").string() + "\" %F\n"
         "[Desktop Action new]\nExec=/nowhere\n");
    spit(data / "applications" / "plain.desktop", "[Desktop Entry]\nExec=/bin/true\n");
    EXPECT_EQ(EditorAccessibility::installFolder("org.example.Editor", {data}), install);
    // The id may come with or without the .desktop ending.
    EXPECT_EQ(EditorAccessibility::installFolder("org.example.Editor.desktop", {data}), install);
    // The entry exists, but its program leads to no editor folder.
    EXPECT_EQ(EditorAccessibility::installFolder("plain", {data}), std::nullopt);
    EXPECT_EQ(EditorAccessibility::installFolder("missing", {data}), std::nullopt);
    // The path would reach plain.desktop, but an id that holds path parts gives no result.
    EXPECT_EQ(EditorAccessibility::installFolder("../applications/plain", {data}), std::nullopt);
}

}  // namespace
}  // namespace moxel
