// Fonts of host applications: fonts inside asar archives (one made by npm's @electron/asar, the
// others written here in the documented layout), font files mapped by a running process, the
// evidence they give and fonts registered for this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QFontDatabase>

#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Screen/AppFaces.h"
#include "Screen/Asar.h"
#include "Screen/FaceMatcher.h"
#include "Screen/HostFonts.h"
#include "Typeface/Faces.h"
#include "support/QtTestApp.h"
#include "support/SourceTree.h"
#include "support/SpawnedProgram.h"

// Builds small font fixtures in a temporary folder and checks what is found in them: entries of
// asar archives, files mapped by a live process, fonts shipped in an application's folder, and the
// hints and registered faces that follow. The archive tests write raw bytes and read them back
// through Asar::fonts and then Asar::extract. The HostFonts tests pass plain numbers as the
// current time, so expiry is tested without waiting. Scan results are kept in memory and in a
// support folder, so a test that plays a restart must call forgetThisRun between scans. Tests that
// need DejaVu fonts skip themselves when the files are missing.
extern char** environ;

namespace fs = std::filesystem;

namespace moxel {
namespace {

// Copies the raw bytes through stream buffer iterators, so whitespace and zero bytes survive. A
// file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The folder lives as long as the object. Its name holds the process id, which keeps test
// processes running side by side apart; two objects alive at once in one process would share the
// folder, and the first destroyed would empty it for both.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("moxel-hostfonts-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
};

// Appends the number lowest byte first whatever the machine's own order: 0x1234 becomes 34 12 00
// 00.
void put(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

// An archive in the documented layout: the header pickle, then the files' bytes.
void writeArchive(const fs::path& file, const std::string& json, const std::string& data, uint32_t length = 0) {
    // A nonzero length replaces the stored text length and leaves the rest of the layout right, so
    // a test can lie about that one field. Zero means the real length, so a stored zero has to be
    // patched in afterwards.
    const uint32_t L = length ? length : uint32_t(json.size());
    // The text is padded to a multiple of four. For 30 bytes of JSON, padded is 32 and H is 40;
    // the text starts at byte 16 and the data at 16 + 32 = 48, which is also 8 + H. File offsets
    // in the JSON count from there.
    const uint32_t padded = (uint32_t(json.size()) + 3) / 4 * 4;
    const uint32_t H = 8 + padded;  // header pickle: its size, the text's length, the text
    std::string out;
    put(out, 4);
    put(out, H);
    put(out, H - 4);
    put(out, L);
    out += json;
    out.append(padded - json.size(), '\0');
    out += data;
    std::ofstream(file, std::ios::binary) << out;
}

TEST(Asar, ReadsWhatTheArchiverWrites) {
    const fs::path archive = fs::path(moxel::test::sourceDir()) / "tests/screen/fixtures/app.asar";
    auto entries = Asar::fonts(archive);
    // Keyed by path so that the checks do not depend on the order in which entries are returned.
    std::map<std::string, Asar::Entry> byPath;
    for (const auto& e : entries) byPath[e.path] = e;
    ASSERT_EQ(byPath.size(), 3u);  // no svg, no script
    ASSERT_TRUE(byPath.count("/fonts/Mono.ttf"));
    // The upper-case ending shows that font files are recognised whatever the case of their
    // extension.
    ASSERT_TRUE(byPath.count("/css/Title.TTF"));
    ASSERT_TRUE(byPath.count("/node_modules/x/a.woff"));
    EXPECT_TRUE(byPath["/node_modules/x/a.woff"].unpacked);
    EXPECT_FALSE(byPath["/fonts/Mono.ttf"].unpacked);

    Scratch scratch;
    auto mono = Asar::extract(byPath["/fonts/Mono.ttf"], archive, scratch.dir / "out");
    ASSERT_TRUE(mono);
    EXPECT_EQ(slurp(*mono), "MONO-A-0123456789");
    // The copy lies directly in the output folder, without the archive's own "fonts" folder. Equal
    // file names from different folders therefore need telling apart, which is tested further
    // down.
    EXPECT_EQ(mono->parent_path(), scratch.dir / "out");
    auto unpacked = Asar::extract(byPath["/node_modules/x/a.woff"], archive, scratch.dir / "out");
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(slurp(*unpacked), "WOFF-UNPACKED-42");
}

TEST(Asar, HeaderRulesAndNamesThatClimbOut) {
    Scratch scratch;
    const fs::path a = scratch.dir / "a.asar";
    struct Case {
        const char* name;
        std::string json;
        uint32_t length;  // 0: the text's own
        std::vector<std::string> paths;
    };
    // Each case gives the whole header and the exact paths expected. The first claims a text
    // length far beyond the file's end, which must give no entries rather than a huge read. A
    // refused folder name such as ".." takes everything below it along, while a good sibling in
    // the same header is still listed. In the last case "b.ttc" is listed though it has neither
    // size nor offset.
    const std::vector<Case> cases = {
        {"no header length", R"({"files":{"a.ttf":{"size":1,"offset":"0"}}})", 0xffffffffu, {}},
        {"not an object", R"([1,2])", 0, {}},
        {"files not an object", R"({"files":3})", 0, {}},
        {"root and folder members", R"({"files":{"a.ttf":{"size":1,"offset":"0"},"fonts":{"files":{"b.otf":{"size":1,"offset":"1"}}}}})", 0,
         {"/a.ttf", "/fonts/b.otf"}},
        {"climbing and absolute names refused",
         R"({"files":{"..":{"files":{"x.ttf":{"size":1}}},"../y.ttf":{"size":1},"/etc/z.ttf":{"size":1},".":{"files":{"w.ttf":{}}},"ok.woff2":{"size":1}}})", 0,
         {"/ok.woff2"}},
        {"non-object members skipped", R"({"files":{"a.ttf":3,"b.ttc":{}}})", 0, {"/b.ttc"}},
    };
    for (const Case& c : cases) {
        // One path is rewritten for every case, so entries remembered by archive name alone would
        // fail here.
        writeArchive(a, c.json, "ABCDEFGH", c.length);
        std::vector<std::string> paths;
        for (const auto& e : Asar::fonts(a)) paths.push_back(e.path);
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.paths) << c.name;
    }
    // An archive with length 0 in bytes 12-15 has no entries.
    writeArchive(a, R"({"files":{"a.ttf":{"size":1}}})", "", 0);
    {
        std::string bytes = slurp(a);
        // Bytes 12 to 15 are the fourth number written by writeArchive, the text length. The JSON
        // itself stays intact, so the empty result comes from the length alone.
        bytes[12] = bytes[13] = bytes[14] = bytes[15] = 0;
        std::ofstream(a, std::ios::binary) << bytes;
    }
    EXPECT_TRUE(Asar::fonts(a).empty());

    // Offsets and sizes: absent offset reads from the data base, absent size is 0.
    writeArchive(a, R"({"files":{"a.ttf":{"size":3},"b.ttf":{"offset":"+4"}}})", "ABCDEFGH");
    auto entries = Asar::fonts(a);
    ASSERT_EQ(entries.size(), 2u);
    std::sort(entries.begin(), entries.end(), [](auto& x, auto& y) { return x.path < y.path; });
    // The two are compared by difference because the data base moves with the header's length. The
    // offset text "+4" must be read as 4 in spite of its sign.
    EXPECT_EQ(entries[1].offset - entries[0].offset, 4u);
    EXPECT_EQ(entries[1].size, 0);
    auto first = Asar::extract(entries[0], a, scratch.dir / "out");
    ASSERT_TRUE(first);
    EXPECT_EQ(slurp(*first), "ABC");

    // A short read writes nothing; entries whose path climbs out are never written.
    Asar::Entry tooLong = entries[0];
    // The offset stays valid and the archive holds 8 data bytes, so asking for 100 runs past the
    // end.
    tooLong.size = 100;
    tooLong.path = "/long.ttf";
    EXPECT_FALSE(Asar::extract(tooLong, a, scratch.dir / "out"));
    Asar::Entry climbing = entries[0];
    climbing.path = "/../../evil.ttf";
    EXPECT_FALSE(Asar::extract(climbing, a, scratch.dir / "out"));
    // This path would still end inside the output folder once resolved, yet it is refused: a ".."
    // anywhere in the path is enough.
    climbing.path = "/x/../evil.ttf";
    EXPECT_FALSE(Asar::extract(climbing, a, scratch.dir / "out"));
    // An unpacked entry takes its bytes from a file beside the archive instead of from inside it,
    // so the path rule has to hold on that route too.
    climbing.unpacked = true;
    EXPECT_FALSE(Asar::extract(climbing, a, scratch.dir / "out"));

    // Two fonts of one name and one size in different folders are kept apart; an extracted
    // file of the right size is reused without reading the archive.
    writeArchive(a, R"({"files":{"a":{"files":{"Mono.ttf":{"size":4,"offset":"0"}}},"b":{"files":{"Mono.ttf":{"size":4,"offset":"4"}}}}})",
                 "AAAABBBB");
    auto two = Asar::fonts(a);
    ASSERT_EQ(two.size(), 2u);
    auto x = Asar::extract(two[0], a, scratch.dir / "same");
    auto y = Asar::extract(two[1], a, scratch.dir / "same");
    ASSERT_TRUE(x && y);
    EXPECT_NE(*x, *y);
    EXPECT_NE(slurp(*x), slurp(*y));
    // With the archive gone, the next call can succeed only from the copy already written.
    fs::remove(a);
    EXPECT_EQ(Asar::extract(two[0], a, scratch.dir / "same"), x);
    // An updated archive: a font of the same name and size with other bytes replaces the copy.
    writeArchive(a, R"({"files":{"a":{"files":{"Mono.ttf":{"size":4,"offset":"0"}}}}})", "CCCC");
    auto updated = Asar::extract(Asar::fonts(a).at(0), a, scratch.dir / "same");
    ASSERT_TRUE(updated);
    // The new archive holds just folder a's font, so this compares with two[0] as that same font.
    // The copy keeps its path while its four bytes go from AAAA to CCCC.
    EXPECT_EQ(*updated, *x);
    EXPECT_EQ(slurp(*updated), "CCCC") << "told apart by content, not by size";
}

// A child process that maps the given files and waits.
pid_t mapping(const std::vector<fs::path>& files) {
    // The list "keep" holds on to the maps, since a map that Python frees would vanish from the
    // process. The sleep of 60 s outlasts the caller's 30 s of polling.
    std::string script = "import mmap,sys,time\nkeep=[]\nfor p in sys.argv[1:]:\n f=open(p,'rb'); keep.append(mmap.mmap(f.fileno(),0,access=mmap.ACCESS_READ))\nprint('ready',flush=True)\ntime.sleep(60)\n";
    std::vector<std::string> args{"python3", "-c", script};
    for (const auto& f : files) args.push_back(f.string());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so they are taken once args is complete; a later
    // push_back could move the strings and leave them dangling.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns 0 when the program cannot be started, which the caller's check for a pid above 0
    // catches. On success the caller has to end the child and wait for it.
    if (::posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

TEST(HostFontsLoaded, FontsMappedByARunningProcess) {
    testing::qtApp();
    const fs::path serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    if (!fs::exists(serif) || ::system("command -v python3 >/dev/null") != 0) GTEST_SKIP() << "DejaVu Serif or python3 missing";
    Scratch scratch;
    fs::create_directories(scratch.dir / "App/Fonts");
    fs::create_directories(scratch.dir / "App/other");
    fs::copy_file(serif, scratch.dir / "App/Fonts/Serif.ttf");
    // The same font bytes as in App/Fonts, so only the folder can explain why this file is left
    // out.
    fs::copy_file(serif, scratch.dir / "App/other/Hidden.ttf");
    pid_t child = mapping({scratch.dir / "App/Fonts/Serif.ttf", scratch.dir / "App/other/Hidden.ttf"});
    ASSERT_GT(child, 0);
    std::set<std::string> files;
    // Python needs a moment to start and map the files, so the process is asked every 50 ms until
    // something shows up or 30 s have passed.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline && files.empty();) {
        files = HostFonts::mappedFontFiles(child);
        if (files.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(files, (std::set<std::string>{(scratch.dir / "App/Fonts/Serif.ttf").string()}));
    // Seen from the parent: the child's fonts count as the application's.
    auto viaParent = HostFonts::loadedFamilies(::getpid(), 1000);
    EXPECT_NE(std::find(viaParent.begin(), viaParent.end(), "DejaVu Serif"), viaParent.end());
    const auto descendants = HostFonts::descendants(::getpid(), 2);
    EXPECT_NE(std::find(descendants.begin(), descendants.end(), child), descendants.end());

    auto families = HostFonts::loadedFamilies(child, 1000);
    EXPECT_EQ(families, std::vector<std::string>{"DejaVu Serif"});
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    // Within 30 s the answer is the stored one; later the process is read again.
    EXPECT_EQ(HostFonts::loadedFamilies(child, 1029), families);
    // The reading was made at 1000. At 1029 it is 29 s old and still answers, though the process
    // has ended; at 1031 it is 31 s old, and a fresh look at the ended process finds nothing.
    EXPECT_TRUE(HostFonts::loadedFamilies(child, 1031).empty());

    // The evidence: a few loaded families give their installed faces; five are ignored.
    auto faces = HostFonts::evidence({}, {"DejaVu Serif"});
    ASSERT_FALSE(faces.empty());
    for (const QFont& f : faces) EXPECT_EQ(Faces::familyName(f), "DejaVu Serif");
    // Both DejaVu families may well be installed, but a process with five loaded families says too
    // little about which one the field uses.
    EXPECT_TRUE(HostFonts::evidence({}, {"DejaVu Serif", "DejaVu Sans", "A", "B", "C"}).empty());
    EXPECT_TRUE(HostFonts::evidence({}, {"No Such Family"}).empty());
}

TEST(HostFontsShipped, AnApplicationFolderIsScannedOnceAndRemembered) {
    testing::qtApp();
    const fs::path serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    if (!fs::exists(serif)) GTEST_SKIP() << "DejaVu Serif missing";
    Scratch scratch;
    const fs::path app = scratch.dir / "Editor", support = scratch.dir / "support";
    fs::create_directories(app / "resources" / "share" / "type");
    fs::copy_file(serif, app / "resources" / "share" / "type" / "Body.ttf");
    fs::create_directories(app / "Fonts");
    // A readable font in the application's top-level "Fonts" folder, which the scan is expected to
    // pass over: Body.ttf must be the one file it lists.
    fs::copy_file(serif, app / "Fonts" / "Skipped.ttf");
    fs::path deep = app;
    // Eight nested folders put the font one level deeper than the scan goes.
    for (int level = 1; level <= 8; ++level) deep /= "d" + std::to_string(level);  // a file here is at level 9
    fs::create_directories(deep);
    fs::copy_file(serif, deep / "Deep.ttf");
    // An unreadable .ttf leaves no trace in the result, while an unreadable .woff2 is reported by
    // its file name.
    std::ofstream(app / "resources" / "broken.ttf") << "not a font";
    std::ofstream(app / "resources" / "web.woff2") << "not a font either";
    fs::copy_file(fs::path(moxel::test::sourceDir()) / "tests/screen/fixtures/app.asar", app / "resources" / "app.asar");

    auto found = HostFonts::scan(app, support);
    EXPECT_EQ(found.families, std::vector<std::string>{"DejaVu Serif"});
    ASSERT_EQ(found.files.size(), 1u);
    EXPECT_EQ(fs::path(found.files[0]).filename(), "Body.ttf");
    std::vector<std::string> web = found.webFiles;
    std::sort(web.begin(), web.end());
    EXPECT_EQ(web, (std::vector<std::string>{"a.woff", "web.woff2"})) << "unreadable web fonts by name, archived ones too";
    EXPECT_TRUE(fs::exists(support / "shipped-fonts.json"));
    EXPECT_TRUE(fs::is_directory(support / "Bundled" / "Editor")) << "archived fonts are written out";

    auto shippedFaces = HostFonts::shippedFaces(app, support);
    const auto& faces = shippedFaces.faces;
    ASSERT_FALSE(faces.empty());
    for (const QFont& f : faces) EXPECT_EQ(Faces::familyName(f), "DejaVu Serif");
    EXPECT_EQ(shippedFaces.webFiles.size(), 2u);
    EXPECT_EQ(HostFonts::scan(app, support), found) << "scanned once a run";
}

TEST(HostFontsShipped, TheStoredScanIsReusedAfterARestart) {
    testing::qtApp();
    const fs::path serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    const fs::path mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!fs::exists(serif) || !fs::exists(mono)) GTEST_SKIP() << "DejaVu fonts missing";
    Scratch scratch;
    const fs::path app = scratch.dir / "Viewer", support = scratch.dir / "support";
    const fs::path type = app / "resources" / "share" / "type";
    fs::create_directories(type);
    fs::copy_file(serif, type / "Body.ttf");
    HostFonts::forgetThisRun();
    const auto first = HostFonts::scan(app, support);
    ASSERT_EQ(first.families, std::vector<std::string>{"DejaVu Serif"});

    // A font added deep inside leaves the stamp (program folder, resources, archive) as it was.
    fs::copy_file(mono, type / "Code.ttf");
    // The steps build on each other: each change is made to the folder and stored scan left by the
    // step before. Removing Body.ttf in the last step touches only the deep folder, so the missing
    // file, not the stamp, must cause the new scan.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> families;
    };
    const Step steps[] = {
        {"unchanged stamp, files there: the stored scan", [] {}, {"DejaVu Serif"}},
        {"the resources folder changed a second later: scanned afresh",
         [&] { fs::last_write_time(app / "resources", fs::last_write_time(app / "resources") + std::chrono::seconds(1)); },
         {"DejaVu Sans Mono", "DejaVu Serif"}},
        {"a listed file gone: scanned afresh", [&] { fs::remove(type / "Body.ttf"); }, {"DejaVu Sans Mono"}},
    };
    for (const Step& step : steps) {
        step.change();
        HostFonts::forgetThisRun();  // as a new run starts: nothing in memory, the stored file stays
        auto again = HostFonts::scan(app, support);
        // Sorted because the order of families from a scan is not part of what is tested.
        std::sort(again.families.begin(), again.families.end());
        EXPECT_EQ(again.families, step.families) << step.name;
    }
}

TEST(HostFontsHints, ASettledFaceComesFirstAndWebContentNever) {
    testing::qtApp();
    auto saved = Platform::preferences();
    Platform::setPreferences(std::make_shared<MemoryPreferences>());
    AppFaces::reload();
    // A host whose program lies among the system's commands: no folder of its own.
    test::SpawnedProgram::Launch launch;
    launch.program = "/bin/sleep";
    launch.arguments = {"30"};
    test::SpawnedProgram host(launch);
    FieldSnapshot field;
    field.pid = host.pid();
    field.bundleID = "org.example.Term";
    // (A face other tests here do not register from files of their own.)
    for (int i = 0; i < 3; ++i) AppFaces::record(AppFaces::identity(field.bundleID, field.pid), "DejaVu Sans", false);

    auto hints = HostFonts::hints(field, 1000);
    // The three recordings above, made under this host's identity, are enough for the face to
    // count as settled.
    ASSERT_TRUE(hints.known);
    EXPECT_EQ(Faces::name(*hints.known), "DejaVu Sans");
    EXPECT_TRUE(hints.settled);
    EXPECT_TRUE(hints.faces.empty());

    // The recordings are still there, so the empty answer comes from the web content flag alone.
    field.webContent = true;
    hints = HostFonts::hints(field, 1000);
    EXPECT_FALSE(hints.known);
    EXPECT_FALSE(hints.settled);

    // Cleared again so that the named family is the only reason left for having no hint.
    field.webContent = false;
    field.typeface = HostTypeface{std::nullopt, std::string("DejaVu Sans"), 12};
    hints = HostFonts::hints(field, 1000);
    EXPECT_FALSE(hints.known) << "a field that names its family needs no hints";
    // The preferences go back before the reload, so that AppFaces does not carry this test's
    // recordings into later tests.
    Platform::setPreferences(saved);
    AppFaces::reload();
}

TEST(ApplicationFonts, RegisteredFilesJoinThePool) {
    testing::qtApp();
    const fs::path mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!fs::exists(mono)) GTEST_SKIP() << "DejaVu Sans Mono missing";
    Scratch scratch;
    fs::copy_file(mono, scratch.dir / "Registered.ttf");
    const size_t before = FaceMatcher::faces().size();
    // The missing path is passed over without spoiling the result for the good file beside it.
    auto families = ApplicationFonts::registerFiles({(scratch.dir / "Registered.ttf").string(), "/no/such/file.ttf"});
    EXPECT_EQ(families, std::vector<std::string>{"DejaVu Sans Mono"});
    // Not strictly greater, because the family may already be installed and then need not add a
    // face.
    EXPECT_GE(FaceMatcher::faces().size(), before);
    // Registering the same file again must still name its family, not return an empty list.
    EXPECT_EQ(ApplicationFonts::registerFiles({(scratch.dir / "Registered.ttf").string()}), families);
}

}  // namespace
}  // namespace moxel
