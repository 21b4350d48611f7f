// The texts of a pack file: why a file offered as a template pack is none (an extension, a
// phrasebook, anything else), and the first-use tip of a pack just learned, in the user's template
// prefix and accept key; both through the real app model when a pack file is taught.
#include <gtest/gtest.h>

#include <fstream>

#include "App/AppModel.h"
#include "App/PackageFile.h"
#include "ExtensionStore/ExtensionServices.h"
#include "LibraryBrowser/LibraryTeaching.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "kit/KitScene.h"
#include "library/StoreFixtures.h"
#include "templates/TemplateTestSupport.h"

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
    EXPECT_FALSE(model->installNotice.has_value());

    const auto file = storage.path() / "pack.json";
    std::ofstream(file, std::ios::binary)
        << test::makePack("test.pack", "Replies", {test::makeTemplate("dear", "Dear ${1:name},"),
                                                    test::makeTemplate("thx", "Thanks!")})
               .encoded();
    refusal = LibraryTeaching::learnFile(*model, file.string());
    ASSERT_FALSE(refusal) << *refusal;
    ASSERT_TRUE(model->installNotice);
    EXPECT_EQ(model->installNotice->id, "test.pack");
    EXPECT_EQ(model->installNotice->shelf, LibraryLink::Shelf::templatePacks);
    EXPECT_EQ(model->installNotice->hint, std::optional<std::string>("2 templates. Type " + model->templatePrefix() +
                                                                     "thx, then press " + model->wordAccept().label + "."));
    model->inference().stop();
}

}  // namespace
}  // namespace moxel
