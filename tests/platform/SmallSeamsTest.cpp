/*
 * Tests several small platform services directly: resource and cache folders, free disk space,
 * network addresses, the background start decision, cursor and icon lookup, and application names.
 * Where files matter, a test builds a little tree in a TempFolder and hands its path to the class
 * as a root, so the results do not depend on what is installed. Some tests use the real system
 * instead, namely the disk, the resolver and the process environment, and one of them changes a
 * variable and puts it back. The last test checks that the platform's default objects exist.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Linux/DesktopAppDirectory.h"
#include "Linux/IconThemeCursors.h"
#include "Linux/PosixNetworkAddresses.h"
#include "Linux/StatvfsDiskSpace.h"
#include "Linux/XdgFolders.h"
#include "Platform/ExtensionCursor.h"
#include "Platform/ExtensionCursorMake.h"
#include "Platform/LaunchStart.h"
#include "Platform/Platform.h"

using namespace moxel;
namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // Built as a string because mkdtemp writes the final name into the buffer itself.
        std::string pattern = (fs::temp_directory_path() / "moxel-seams-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code remove_all reports trouble without throwing, and an exception leaving
        // a destructor would end the program.
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const fs::path& path() const { return path_; }
    // Creates the folders on the way first, since opening a stream does not. The stream closes at
    // the end of its statement, so the text can be read as soon as this returns.
    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative) << text;
    }

private:
    // Removed by the destructor, so an object has to outlive everything that reads its files.
    fs::path path_;
};

}  // namespace

TEST(XdgFolders, FindsExistingResourcesOnlyInsideTheFolder) {
    TempFolder root;
    root.write("resources/Extensions/shipped.json", "{}");
    root.write("resources/uses.json", "[]");
    // This file really exists, so a lookup that gives nothing below proves a refusal and not just
    // a missing file.
    root.write("outside.txt", "secret");
    XdgFolders folders(root.path() / "resources");

    EXPECT_EQ(folders.resource("uses.json"), root.path() / "resources" / "uses.json");
    EXPECT_EQ(folders.resource("Extensions"), root.path() / "resources" / "Extensions");  // a folder
    EXPECT_EQ(folders.resource("Extensions/shipped.json"), root.path() / "resources" / "Extensions/shipped.json");
    // One name is missing, and the others point to the existing outside file: directly, by way of
    // a real subfolder, and as an absolute path. The last needs its own check, because joining an
    // absolute path to a folder with the path operator drops the folder.
    for (const std::string& name : std::vector<std::string>{"missing.json", "../outside.txt", "Extensions/../../outside.txt",
                             (root.path() / "outside.txt").string()})
        EXPECT_EQ(folders.resource(name), std::nullopt) << name;

    EXPECT_EQ(XdgFolders(std::nullopt).resource("uses.json"), std::nullopt);
}

TEST(XdgFolders, StandardFoldersFollowTheEnvironment) {
    // Whether there is a standard folder depends on the machine, so only a result that is given
    // gets checked.
    if (auto resources = XdgFolders::standardResources()) { EXPECT_TRUE(fs::is_directory(*resources)); }

    const char* saved = std::getenv("XDG_CACHE_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    std::string keep = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", "/tmp/moxel-cache-home", 1);
    EXPECT_EQ(XdgFolders::caches(), fs::path("/tmp/moxel-cache-home/ambermoxel"));
    ::setenv("XDG_CACHE_HOME", "relative/ignored", 1);
    // A relative value is ignored and a default takes its place, which depends on the user, so
    // only its last part and its being absolute are tested.
    EXPECT_EQ(XdgFolders::caches().filename(), "ambermoxel");
    EXPECT_TRUE(XdgFolders::caches().is_absolute());
    // Only the null check matters here, and it separates an unset variable from an empty one.
    // Without the restoring, later tests in this process would see the changed value.
    if (saved) {
        ::setenv("XDG_CACHE_HOME", keep.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
}

TEST(StatvfsDiskSpace, GivesFreeBytesAndThrowsForAMissingPath) {
    TempFolder root;
    StatvfsDiskSpace disk;
    auto free = disk.available(root.path());
    ASSERT_TRUE(free);
    // Zero is allowed, as a full disk is a valid answer.
    EXPECT_GE(*free, 0);
    // A path that does not exist throws and does not come back as an empty optional.
    EXPECT_THROW(disk.available(root.path() / "no" / "such" / "file"), fs::filesystem_error);
}

TEST(PosixNetworkAddresses, ParsesOnlyStrictNumericForms) {
    PosixNetworkAddresses addresses;
    using Bytes = NetworkAddresses::Bytes;
    // Sixteen bytes with only the last one set, the binary form of ::1.
    Bytes loopback6(16, 0);
    loopback6[15] = 1;
    EXPECT_EQ(addresses.parse("127.0.0.1"), (Bytes{127, 0, 0, 1}));
    EXPECT_EQ(addresses.parse("10.20.30.255"), (Bytes{10, 20, 30, 255}));
    EXPECT_EQ(addresses.parse("::1"), loopback6);
    // An IPv4 address in its IPv6 form keeps all 16 bytes and is not shortened to four.
    EXPECT_EQ(addresses.parse("::ffff:192.0.2.1"),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1}));
    // The last text is 11 characters long: a valid address of nine, a zero byte and an x. A parser
    // that stopped at the zero byte would accept it, so the full length has to be looked at.
    for (const std::string& text : std::vector<std::string>{"localhost", "127.0.1", "[::1]", "fe80::1%eth0", "127.0.0.1:80", "256.0.0.1", "",
                             " 127.0.0.1", std::string("127.0.0.1\0x", 11)})
        EXPECT_EQ(addresses.parse(text), std::nullopt) << text;
}

TEST(PosixNetworkAddresses, ResolvesLocalNames) {
    PosixNetworkAddresses addresses;
    auto local = addresses.resolve("localhost");
    ASSERT_TRUE(local);
    ASSERT_FALSE(local->empty());
    for (const auto& entry : *local) EXPECT_TRUE(entry.size() == 4 || entry.size() == 16);
    // Looks for the IPv4 address among the results and not for an exact list, since many systems
    // also give ::1 for this name.
    EXPECT_THAT(*local, ::testing::Contains(NetworkAddresses::Bytes{127, 0, 0, 1}));
    // A numeric address comes back as exactly one entry.
    EXPECT_EQ(addresses.resolve("127.0.0.1"), (std::vector<NetworkAddresses::Bytes>{{127, 0, 0, 1}}));
    EXPECT_EQ(addresses.resolve(""), std::nullopt);
}

TEST(LaunchStart, DecidesABackgroundStart) {
    using namespace std::chrono;
    using std::chrono::seconds;  // not the clock's moxel::seconds
    // A fixed time keeps the cases independent of the clock and of when the machine started.
    const LaunchStart::Time boot = system_clock::time_point(seconds(1'700'000'000));
    struct Case {
        bool background, loginEvent, loginEnabled;
        std::optional<LaunchStart::Time> last;
        bool expected;
    };
    // Either of the first two flags is enough alone, even when last equals boot. With only
    // loginEnabled, last must be missing or more than two seconds away from boot on either side:
    // 2000 milliseconds still gives false, 2500 gives true. With no flag set the answer is false,
    // even for a time five hours away.
    const std::vector<Case> cases = {
        {true, false, false, boot, true},
        {false, true, false, boot, true},
        {false, false, true, std::nullopt, true},
        {false, false, true, boot + milliseconds(1500), false},
        {false, false, true, boot - milliseconds(1500), false},
        {false, false, true, boot + milliseconds(2000), false},
        {false, false, true, boot + milliseconds(2500), true},
        {false, false, true, boot - milliseconds(2500), true},
        {false, false, false, boot + hours(5), false},
        {false, false, false, std::nullopt, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(LaunchStart::inBackground(c.background, c.loginEvent, c.loginEnabled, boot, c.last), c.expected)
            << "case " << i;
    }
}

TEST(IconThemeCursors, AcceptsShapeNamesAndInstalledSymbols) {
    TempFolder icons;
    icons.write("Theme/scalable/actions/document-save-symbolic.svg", "<svg/>");
    icons.write("Theme/16x16/status/starred.png", "");
    icons.write("other/pencil.xpm", "");
    icons.write("Theme/index.theme", "[Icon Theme]");
    // The second root does not exist, which must not disturb the lookup in the first.
    IconThemeCursors cursors({icons.path(), icons.path() / "missing-root"});

    // The two sizes are fixed here, so adding or removing a shape means changing these numbers
    // too.
    EXPECT_EQ(ExtensionCursor::system().size(), 13u);
    EXPECT_EQ(ExtensionCursor::newer().size(), 4u);
    const std::string longName = "a" + std::string(39, 'b');  // 40 characters
    struct Case {
        std::string name;
        bool accepted;
    };
    // Built-in shapes are accepted without any icon. Other names must match an image file, with a
    // full stop standing for the hyphen and "-symbolic" left out: "document.save" finds
    // document-save-symbolic.svg. Case matters, and "index" fails because index.theme is not an
    // image.
    const std::vector<Case> cases = {
        {"arrow", true},          {"wait", true},          {"iBeamVertical", true}, {"zoomIn", true},
        {"rowResize", true},      {"starred", true},       {"pencil", true},        {"document.save", true},
        {"document-save", false},  // not a symbol name
        {"Arrow", false},         {"Starred", false},      {"trash", false},        {"index", false},
        {longName, false},        {longName + "b", false}, {"", false},            {"9lives", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cursors.accepts(c.name), c.accepted) << c.name;

    TempFolder withLong;
    // The 40-character name was refused above for want of an icon; with a file of that name it is
    // accepted, so its length is no obstacle.
    withLong.write("t/" + longName + ".svg", "");
    EXPECT_TRUE(IconThemeCursors({withLong.path()}).accepts(longName));
}

// The picture the shell draws for a shape: theme cursors by name for the standard and newer
// shapes, a symbol's best icon file on a 28-point canvas with the hot spot at its centre.
TEST(ExtensionCursorMake, ThemeShapesAndDrawnSymbols) {
    TempFolder icons;
    icons.write("Theme/16x16/actions/document-save.png", "");
    icons.write("Theme/48x48/actions/document-save.png", "");
    icons.write("Theme/8x8/status/starred.png", "");
    icons.write("Theme/scalable/status/starred-symbolic.svg", "<svg/>");
    icons.write("Theme/16x16/status/starred.svg", "<svg/>");
    icons.write("Theme/24x24/apps/pencil.xpm", "");
    icons.write("Theme/scalable/apps/readme.txt", "");
    icons.write("Late/scalable/apps/pencil.svg", "<svg/>");
    // The order of the roots is the search order, yet a better file in a later one still wins, as
    // "pencil" shows.
    IconThemeCursors cursors({icons.path() / "Theme", icons.path() / "Late"});

    // A cursor from the theme has names only: no icon, and zeros for the sizes and the hot spot.
    auto themed = [](std::vector<std::string> names) {
        return ExtensionCursor::Made{std::move(names), std::nullopt, 0, 0, 0, 0};
    };
    // A drawn symbol has no theme names. The hot spot is 14, 14, half of the 28-point canvas.
    auto drawn = [](const fs::path& icon) { return ExtensionCursor::Made{{}, icon, 28, 4, 14, 14}; };
    struct Case {
        std::string name;
        std::optional<ExtensionCursor::Made> made;
    };
    // The theme names are compared in order, so changing their sequence fails a case. "starred"
    // also shows that an SVG counts as scalable whatever its folder is called: the one in 16x16
    // beats the symbolic file in the scalable folder.
    const std::vector<Case> cases = {
        {"arrow", themed({"default", "left_ptr", "arrow"})},
        {"iBeam", themed({"text", "xterm", "ibeam"})},
        {"pointingHand", themed({"pointer", "hand2", "pointing_hand"})},
        {"wait", themed({"progress", "left_ptr_watch", "half-busy", "watch"})},
        {"zoomIn", themed({"zoom-in"})},
        {"rowResize", themed({"row-resize", "sb_v_double_arrow", "split_v"})},
        // A bitmap of 48 points before one of 16; a scalable image before any bitmap, the
        // plain name's own before its "-symbolic" form; a later folder's better file wins.
        {"document.save", drawn(icons.path() / "Theme/48x48/actions/document-save.png")},
        {"starred", drawn(icons.path() / "Theme/16x16/status/starred.svg")},
        {"pencil", drawn(icons.path() / "Late/scalable/apps/pencil.svg")},
        {"readme", std::nullopt},
        {"trash", std::nullopt},
        {"Arrow", std::nullopt},
        {"document-save", std::nullopt},  // not a symbol name
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionCursor::make(c.name, cursors), c.made) << c.name;

    // Every shape a script may ask for has a picture.
    for (const auto* names : {&ExtensionCursor::system(), &ExtensionCursor::newer()}) {
        // Goes through the lists themselves, so a shape added there without theme names fails here
        // even if it has no row above.
        for (const auto& name : *names) {
            auto made = ExtensionCursor::make(name, cursors);
            ASSERT_TRUE(made.has_value()) << name;
            EXPECT_FALSE(made->themeNames.empty()) << name;
        }
    }
}

TEST(DesktopAppDirectory, NamesInstalledApplications) {
    TempFolder user, system;
    // Has the same id as an entry in the system folder below and must hide it, because the user's
    // folder is passed first.
    user.write("applications/org.example.Editor.desktop",
               "[Desktop Entry]\nType=Application\nName=Editor Override\n");
    system.write("applications/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    // Covers blanks around the equals sign, a comment line, translated names and a second group,
    // whose "New Window" must not replace the application's name.
    system.write("applications/viewer.desktop",
               "# comment\n[Desktop Entry]\nName = Viewer.app\nName[de]=Betrachter.app\nName[de_AT]=Schauer\n"
               "[Desktop Action New]\nName=New Window\n");
    // The subfolder becomes part of the id with a hyphen, which makes it kde-konsole;
    // "kde/konsole" is not an id.
    system.write("applications/kde/konsole.desktop", "[Desktop Entry]\nName=Konsole\n");
    system.write("applications/gone.desktop", "[Desktop Entry]\nName=Gone\nHidden=true\n");
    // The file contains \s, the desktop entry escape for a blank. The ending ".app" is removed
    // repeatedly, so the name comes out as "Two Words".
    system.write("applications/escaped.desktop", "[Desktop Entry]\nName=Two\\sWords.app.app\n");
    system.write("applications/noname.desktop", "[Desktop Entry]\nExec=true\n");
    // Lies beside the applications folder and really exists, so the id "../secret" has to be
    // refused for leaving that folder.
    system.write("secret.desktop", "[Desktop Entry]\nName=Outside\n");
    // Entries that start a program of another name than theirs.
    system.write("applications/org.example.aaa-preferences.desktop",
                 "[Desktop Entry]\nName=Pad Preferences\nExec=pad --preferences\nNoDisplay=true\n");
    // The preferences entry above also starts pad, and its file name sorts earlier, so neither the
    // program name nor the file order is enough to choose this one: NoDisplay has to count.
    system.write("applications/org.example.pad.desktop", "[Desktop Entry]\nName=Pad\nExec=pad %U\n");
    system.write("applications/org.example.Sheet.desktop",
                 "[Desktop Entry]\nName=Sheet\nExec=env GDK_BACKEND=x11 /usr/bin/sheet-app %F\n");
    // Can be found under two program names, notes-app from TryExec and launcher from Exec.
    system.write("applications/org.example.Notes.desktop",
                 "[Desktop Entry]\nName=Notes\nTryExec=/usr/bin/notes-app\nExec=launcher --app notes\n");
    system.write("applications/org.example.Tool.desktop", "[Desktop Entry]\nName=Tool\nExec=tool-helper\nNoDisplay=true\n");
    system.write("applications/org.example.Gone2.desktop", "[Desktop Entry]\nName=Gone Too\nExec=gone-app\nHidden=true\n");
    system.write("applications/org.example.Link.desktop", "[Desktop Entry]\nType=Link\nName=A Link\nExec=link-app\n");
    // No entry has a name for this locale, so the table tests the plain Name lines.
    DesktopAppDirectory apps({user.path(), system.path()}, "en_GB.UTF-8");

    struct Case {
        std::string id;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"org.example.Editor", "Editor Override"},  // the user's entry comes first
        {"org.example.Editor.desktop", "Editor Override"},
        {"viewer", "Viewer"},                       // ".app" removed
        {"kde-konsole.desktop", "Konsole"},         // an entry in a subfolder
        {"escaped", "Two Words"},
        {"gone", std::nullopt},
        {"noname", std::nullopt},
        {"org.example.Missing", std::nullopt},
        {"../secret", std::nullopt},
        {"kde/konsole", std::nullopt},
        {"", std::nullopt},
        // A running program's name finds the entry that starts it.
        {"pad", "Pad"},               // the entry shown in menus before the hidden one
        {"sheet-app", "Sheet"},       // past env, its assignments and the folder
        {"notes-app", "Notes"},       // by TryExec
        {"tool-helper", "Tool"},      // only an entry not shown in menus starts it
        {"gone-app", std::nullopt},   // a hidden entry names nothing
        {"link-app", std::nullopt},   // nor does an entry of another type
        {"launcher", "Notes"},        // and by its Exec line too
        {"nothing-starts-me", std::nullopt},
        {"org.example.pad-x", std::nullopt},  // a name with a full stop is an entry id only
    };
    for (const auto& c : cases) EXPECT_EQ(apps.name(c.id), c.name) << c.id;

    // The locale de_DE has no name of its own and falls back to "de", with the encoding ignored
    // and ".app" removed from the translated name as well. An exact match such as de_AT goes
    // before the language alone, and "C" takes the plain name.
    EXPECT_EQ(DesktopAppDirectory({system.path()}, "de_DE.UTF-8").name("viewer"), "Betrachter");
    EXPECT_EQ(DesktopAppDirectory({system.path()}, "de_AT").name("viewer"), "Schauer");
    EXPECT_EQ(DesktopAppDirectory({system.path()}, "C").name("viewer"), "Viewer");
}

TEST(SmallSeamDefaults, AreInPlace) {
    EXPECT_NE(platform_defaults::folders(), nullptr);
    EXPECT_NE(platform_defaults::disk(), nullptr);
    EXPECT_NE(platform_defaults::addresses(), nullptr);
    EXPECT_NE(platform_defaults::cursors(), nullptr);
    EXPECT_NE(platform_defaults::apps(), nullptr);
    EXPECT_NE(platform_defaults::http(), nullptr);
    // "arrow" is a built-in shape, so this holds on a machine without any icon theme.
    EXPECT_TRUE(platform_defaults::cursors()->accepts("arrow"));
}
