// The texts of a pack file: why a file offered as a template pack is none (an extension, a
// phrasebook, anything else), and the first-use tip of a pack just learned, in the user's template
// prefix and accept key; both through the real app model when a pack file is taught.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QCoreApplication>

#include "AddOns/ExtensionTeaching.h"
#include "App/AppModel.h"
#include "App/PackageFile.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "LibraryBrowser/LibraryTeaching.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "TemplateStore/TemplateStore.h"
#include "kit/KitScene.h"
#include "library/StoreFixtures.h"
#include "templates/TemplateTestSupport.h"
#include "Inference/InferenceCenter.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

TEST(PackFileTexts, NotATemplatePackSaysWhatTheFileIs) {
    const std::string extension = nlohmann::json{{"schemaVersion", 4}, {"id", "test.words"}, {"name", "Words"},
                                                 {"version", "1.0.0"}, {"author", "Ana"}, {"description", "Words."}}
                                      .dump();
    struct Case {
        const char* name;
        std::string bytes;
        std::string sentence;
    };
    const Case cases[] = {
        {"an extension script", test::script("test.words"),
         "\u201Cfile.json\u201D is an extension, not a template pack. Teach it from Add-ons \u203A Extensions."},
        {"a phrasebook", test::phrasebook("test.law"),
         "\u201Cfile.json\u201D is a phrasebook, not a template pack. Add it from Add-ons \u203A Phrasebooks."},
        {"an extension package", extension, "\u201Cfile.json\u201D isn\u2019t a template pack."},
        {"a phrasebook that breaks a rule", nlohmann::json{{"schemaVersion", 3}, {"id", "x"}}.dump(),
         "\u201Cfile.json\u201D isn\u2019t a template pack."},
        {"some other JSON", "{\"hello\": 1}", "\u201Cfile.json\u201D isn\u2019t a template pack."},
        {"not JSON", "hello", "\u201Cfile.json\u201D isn\u2019t a template pack."},
        {"a script header after a blank line", "\n" + test::script("test.words"),
         "\u201Cfile.json\u201D isn\u2019t a template pack."},
    };
    for (const Case& c : cases) EXPECT_EQ(PackageFile::notATemplatePack(c.bytes, "file.json"), c.sentence) << c.name;
}

TEST(PackFileTexts, APacksTipNamesATriggerWithoutBlanksAndTheRestOfAPickedPack) {
    using test::makeTemplate;
    const Template blank = makeTemplate("dear", "Dear ${1:name},"), plain = makeTemplate("thx", "Thanks!"),
                   other = makeTemplate("bye", "Bye ${1}");
    using Tip = PackageFile::PackTip;
    struct Case {
        const char* name;
        std::vector<Template> templates;
        std::optional<int64_t> whole;
        Tip tip;
    };
    const Case cases[] = {
        {"the first without blanks", {blank, plain}, std::nullopt, {"2 templates. Type ;thx, then press Tab.", std::nullopt}},
        {"every one with blanks: the first", {blank, other}, std::nullopt,
         {"2 templates. Type ;dear, then press Tab.", std::nullopt}},
        {"one template, a plain number", {plain}, std::nullopt, {"1 templates. Type ;thx, then press Tab.", std::nullopt}},
        {"no templates", {}, std::nullopt, {"0 templates. Type ;, then press Tab.", std::nullopt}},
        {"a picked part of a larger pack", {plain}, 5, {"Type ;thx, then press Tab. Teach the other 4 from its page.", 1}},
        {"a picked part that is the whole pack", {blank, plain}, 2,
         {"2 templates. Type ;thx, then press Tab.", std::nullopt}},
    };
    for (const Case& c : cases) {
        TemplatePack pack = test::makePack("test.pack", "Pack", c.templates);
        EXPECT_EQ(PackageFile::packTip(pack, ";", "Tab", c.whole), c.tip) << c.name;
    }
}

// Teaching a pack file through the app model: a file that is no pack is refused with its
// sentence and nothing is learned; a pack is learned and announced with its tip in the user's
// prefix and accept key.
TEST(PackFileTexts, TeachingAPackFileTellsWhatItIsOrHowToUseIt) {
    kittest::kitApp();
    test::TemporaryFolder storage;
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    options.seams.storageRoot = storage.path();
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));

    const auto script = storage.path() / "words.js";
    std::ofstream(script, std::ios::binary) << test::script("test.words");
    const auto book = storage.path() / "law.json";
    std::ofstream(book, std::ios::binary) << test::phrasebook("test.law");
    auto refusal = LibraryTeaching::learnFile(*model, script.string());
    EXPECT_EQ(refusal, std::optional<std::string>(
                           "\u201Cwords.js\u201D is an extension, not a template pack. Teach it from Add-ons \u203A Extensions."));
    refusal = LibraryTeaching::learnFile(*model, book.string());
    EXPECT_EQ(refusal, std::optional<std::string>(
                           "\u201Claw.json\u201D is a phrasebook, not a template pack. Add it from Add-ons \u203A Phrasebooks."));
    // Past the size a pack can have (256,000 bytes): the sentence an extension file gets.
    const auto large = storage.path() / "large.json";
    std::ofstream(large, std::ios::binary) << std::string(256001, ' ');
    EXPECT_EQ(LibraryTeaching::learnFile(*model, large.string()), std::optional<std::string>("Package exceeds 256 KB."));
    std::filesystem::resize_file(large, 256000);
    EXPECT_NE(LibraryTeaching::learnFile(*model, large.string()), std::optional<std::string>("Package exceeds 256 KB."))
        << "256,000 bytes are within bounds";
    EXPECT_FALSE(model->installNotice.has_value());

    // A pack in a folder of the user's own: learned, and nothing is left beside it.
    std::filesystem::create_directories(storage.path() / "Downloads");
    const auto file = storage.path() / "Downloads" / "pack.json";
    std::ofstream(file, std::ios::binary)
        << test::makePack("test.pack", "Replies", {test::makeTemplate("dear", "Dear ${1:name},"),
                                                    test::makeTemplate("thx", "Thanks!")})
               .encoded();
    refusal = LibraryTeaching::learnFile(*model, file.string());
    ASSERT_FALSE(refusal) << *refusal;
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(storage.path() / "Downloads"))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"pack.json"});
    ASSERT_TRUE(model->installNotice);
    EXPECT_EQ(model->installNotice->id, "test.pack");
    EXPECT_EQ(model->installNotice->shelf, LibraryLink::Shelf::templatePacks);
    // The accept key in this desktop's words, never its glyph.
    EXPECT_EQ(model->wordAccept().label, "\u21E5");
    EXPECT_EQ(model->installNotice->hint,
              std::optional<std::string>("2 templates. Type " + model->templatePrefix() + "thx, then press Tab."));
    model->inference().stop();
}

// Runs the event loop until the check holds, for at most twenty seconds.
bool runEventsUntil(const std::function<bool()>& check) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A real app model over a storage folder of the test's.
struct Model {
    test::TemporaryFolder storage;
    std::unique_ptr<AppModel> model;
    Model() {
        kittest::kitApp();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.seams.storageRoot = storage.path();
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
    ~Model() { model->inference().stop(); }
};

// The first use of an extension or phrasebook, decided in order: a phrasebook; its first slash
// entry (the compose feature's "//", one that takes text, a plain one); its first selection
// action; without expansions, what it marks or styles; its expansions, typed or after the prefix.
// A package whose network calls wait for the user's leave says that instead.
TEST(PackFileTexts, AnInstalledPackagesFirstUseInTheUsersKeys) {
    Model m;
    const ExtensionStore& store = m.model->extensions().store();
    const PackageFile::Keys keys{";", "Tab", "Ctrl+J"};
    auto package = [](auto&& change) {
        ExtensionPackage p;
        p.id = "test.pkg";
        p.name = "Pkg";
        change(p);
        return p;
    };
    using Commands = std::vector<ExtensionPackage::Command>;
    using Actions = std::vector<ExtensionPackage::Action>;
    ExtensionPackage::Command go;
    go.name = "go";
    go.title = "Go";
    ExtensionPackage::Command say = go;
    say.name = "say";
    say.usage = "<text>";
    ExtensionPackage::Action tidy;
    tidy.id = "tidy";
    tidy.title = "Tidy up";
    tidy.instruction = "Tidy it.";
    struct Case {
        const char* name;
        ExtensionPackage package;
        std::optional<std::string> tip;
    };
    const Case cases[] = {
        {"a phrasebook", package([&](auto& p) { p.schemaVersion = 3; p.commands = Commands{go}; }),
         "It\u2019s in use now, so Moxel\u2019s suggestions use its words when they fit."},
        {"compose", package([&](auto& p) { p.compose = ExtensionPackage::Compose{"Write it."}; p.commands = Commands{go}; }),
         "Type // and an instruction or question, then press Tab."},
        {"a command that takes text", package([&](auto& p) { p.commands = Commands{say, go}; }),
         "Type /say and some text, then press Tab."},
        {"a plain command", package([&](auto& p) { p.commands = Commands{go, say}; p.actions = Actions{tidy}; }),
         "Type /go, then press Tab."},
        {"a selection action", package([&](auto& p) { p.actions = Actions{tidy}; p.analyzes = true; }),
         "Select text and press Ctrl+J for Tidy up."},
        {"it marks writing", package([&](auto& p) { p.analyzes = true; p.prompt = ExtensionPackage::Prompt{"Be brief."}; }),
         "Mistakes are marked as you write. Point at one to see why."},
        {"a style", package([&](auto& p) { p.prompt = ExtensionPackage::Prompt{"Be brief."}; }),
         "Suggestions follow its style from now on."},
        {"nothing to point at", package([&](auto&) {}), std::nullopt},
        {"expansions after the prefix", package([&](auto& p) { p.expansionsFrom = "list"; p.analyzes = true; }),
         "Type ; and an abbreviation, then press Tab."},
        {"typed expansions", package([&](auto& p) { p.expansionsFrom = "list"; p.typedExpansions = true; }),
         "Type an abbreviation, then press Tab."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackageFile::firstUse(c.package, store, keys), c.tip) << c.name;
        EXPECT_EQ(PackageFile::installHint(c.package, store, keys), c.tip) << c.name << ": no network";
    }
    ExtensionPackage online = package([&](auto& p) { p.commands = Commands{go}; p.network = true; });
    EXPECT_EQ(PackageFile::installHint(online, store, keys),
              std::optional<std::string>("It stays off until you allow its network calls."));
}

// A phrasebook taught from a file is announced with its first use.
TEST(PackFileTexts, TeachingFromAFileAnnouncesTheFirstUse) {
    Model m;
    bool loaded = false;
    m.model->extensions().start([&] { loaded = true; });
    ASSERT_TRUE(runEventsUntil([&] { return loaded; }));
    const auto book = m.storage.path() / "law.json";
    std::ofstream(book, std::ios::binary) << test::phrasebook("test.law");
    ExtensionTeaching::of(*m.model).installFile(book.string());
    ASSERT_TRUE(runEventsUntil([&] { return m.model->installNotice.has_value() || m.model->errorMessage(); }));
    ASSERT_TRUE(m.model->installNotice) << m.model->errorMessage().value_or("");
    EXPECT_EQ(m.model->installNotice->id, "test.law");
    EXPECT_EQ(m.model->installNotice->hint,
              std::optional<std::string>("It\u2019s in use now, so Moxel\u2019s suggestions use its words when they fit."));
    m.model->extensions().stop();
}

// Teach from File on the Extensions page takes every kind a file can be to the store that owns
// it, and announces it on that kind's shelf: a template pack is learned as a pack by other
// people (not from the library), a phrasebook is a phrasebook's notice, a script an extension's.
TEST(PackFileTexts, TeachingFromAFileTakesEachKindToItsShelf) {
    Model m;
    bool loaded = false;
    m.model->extensions().start([&] { loaded = true; });
    ASSERT_TRUE(runEventsUntil([&] { return loaded; }));
    m.model->extensions().store().setAllowThirdParty(true);
    struct Case {
        const char* file;
        std::string bytes;
        std::string id;
        LibraryLink::Shelf shelf;
        std::string hint;
    };
    const std::string prefix = m.model->templatePrefix();
    const Case cases[] = {
        {"replies.json",
         test::makePack("test.replies", "Replies", {test::makeTemplate("thx", "Thanks!")}).encoded(), "test.replies",
         LibraryLink::Shelf::templatePacks, "1 templates. Type " + prefix + "thx, then press Tab."},
        {"law.json", test::phrasebook("test.law"), "test.law", LibraryLink::Shelf::phrasebooks,
         "It\u2019s in use now, so Moxel\u2019s suggestions use its words when they fit."},
        {"words.js", test::script("test.words"), "test.words", LibraryLink::Shelf::extensions,
         "Type /go, then press Tab."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m.model->installNotice.reset();
        m.model->setErrorMessage(std::nullopt);
        const auto file = m.storage.path() / c.file;
        std::ofstream(file, std::ios::binary) << c.bytes;
        ExtensionTeaching::of(*m.model).installFile(file.string());
        ASSERT_TRUE(runEventsUntil([&] { return m.model->installNotice.has_value() || m.model->errorMessage(); }));
        if (!m.model->installNotice) {
            ADD_FAILURE() << "not installed: " << m.model->errorMessage().value_or("");
            continue;
        }
        EXPECT_EQ(m.model->installNotice->id, c.id);
        EXPECT_EQ(m.model->installNotice->shelf, c.shelf);
        EXPECT_EQ(m.model->installNotice->hint, std::optional<std::string>(c.hint));
    }
    const TemplateStore& templates = m.model->templates();
    ASSERT_TRUE(templates.sources().count("test.replies"));
    EXPECT_EQ(templates.sources().at("test.replies"), TemplateSource::community);
    EXPECT_FALSE(templates.fromLibrary().count("test.replies"));
    m.model->extensions().stop();
}

}  // namespace
}  // namespace moxel
