// Teaching from the Add-ons pages over a real app model and its store: an installed extension
// turned off is switched back on without a download; one made by other people only while their
// extensions are allowed (else the user is told how to allow them); one already on stays as it
// is; the gallery's shelf carries the capability lines in the user's keys.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AddOnWords/InstallBannerWords.h"
#include "AddOns/ExtensionTeaching.h"
#include "App/AppModel.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionPackage.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "kit/KitScene.h"
#include "library/StoreFixtures.h"
#include "Inference/InferenceCenter.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

struct TeachingRig {
    test::TemporaryFolder storage;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;

    TeachingRig() {
        kittest::kitApp();
        for (const char* id : {"community.timer", "me.notes", "community.date"}) {
            std::filesystem::create_directories(storage.path() / "Extensions");
            std::ofstream(storage.path() / "Extensions" / (std::string(id) + ".js"), std::ios::binary)
                << test::script(id, "1.0.0", "commands: { go: { title: 'Go', run: () => 'done' } }");
        }
        store->set(PreferenceValue(std::vector<std::string>{"community.timer", "me.notes"}), ExtensionStore::disabledKey);
        store->set(PreferenceValue(std::vector<std::string>{"community.timer"}), ExtensionStore::communityKey);
        store->set(PreferenceValue(std::vector<std::string>{"community.timer", "me.notes", "community.date"}),
                   ExtensionStore::libraryKey);
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.storageRoot = storage.path();
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        bool loaded = false;
        model->extensions().start([&] { loaded = true; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!loaded && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ~TeachingRig() {
        model->inference().stop();
        model->extensions().stop();
    }
    ExtensionStore& extensions() { return model->extensions().store(); }
};

TEST(ExtensionTeaching, TeachingTurnsAnInstalledExtensionBackOn) {
    TeachingRig rig;
    ASSERT_EQ(rig.extensions().installed().size(), 4u);  // the test's three and the program's writing checker
    auto& teaching = ExtensionTeaching::of(*rig.model);
    EXPECT_EQ(&teaching, &ExtensionTeaching::of(*rig.model)) << "one per app model";

    teaching.teach("me.notes");
    EXPECT_FALSE(rig.extensions().disabled().count("me.notes"));
    EXPECT_TRUE(teaching.installing().empty()) << "no download for an installed one";
    teaching.teach("community.date");
    EXPECT_FALSE(rig.extensions().disabled().count("community.date")) << "one already on stays on";
    teaching.teach("nobody.knows");
    EXPECT_TRUE(teaching.installing().empty());
}

TEST(ExtensionTeaching, OneByOtherPeopleComesBackOnlyWhileTheirsAreAllowed) {
    TeachingRig rig;
    ASSERT_TRUE(rig.extensions().isByOthers("community.timer"));
    ASSERT_FALSE(rig.extensions().othersAllowed());
    auto& teaching = ExtensionTeaching::of(*rig.model);
    teaching.teach("community.timer");
    EXPECT_TRUE(rig.extensions().disabled().count("community.timer")) << "stays off while others' are not allowed";
    EXPECT_EQ(rig.model->errorMessage(), std::optional<std::string>(OthersPermission::toTeach));

    rig.extensions().setAllowThirdParty(true);
    ASSERT_TRUE(rig.extensions().othersAllowed());
    teaching.teach("community.timer");
    EXPECT_FALSE(rig.extensions().disabled().count("community.timer"));
}

TEST(ExtensionTeaching, TheShelfCarriesCapabilityLinesInTheUsersKeys) {
    TeachingRig rig;
    const auto shelf = ExtensionTeaching::shelf(*rig.model, "");
    ASSERT_EQ(shelf.items().size(), 4u);  // with the program's own writing checker
    for (const auto& item : shelf.items()) {
        if (rig.extensions().isBuiltIn(item.id)) continue;
        EXPECT_TRUE(item.local) << item.id;
        EXPECT_EQ(item.command, std::optional<std::string>("/go")) << item.id;
    }
    EXPECT_EQ(ExtensionTeaching::shelf(*rig.model, "community.timer").items().size(), 1u) << "the search text narrows it";
}

TEST(ExtensionTeaching, TheInstallBannersHeadline) {
    struct Case {
        bool updated;
        std::optional<int> picked;
        bool phrasebook;
        std::string title;
    };
    for (const Case& c : {Case{false, std::nullopt, false, "Moxel knows Dates now"},
                          Case{true, std::nullopt, false, "Moxel learned what’s new in Dates"},
                          Case{true, 1, false, "Moxel knows 1 template from Dates now"},
                          Case{false, 0, false, "Moxel knows 0 templates from Dates now"},
                          Case{false, 3, false, "Moxel knows 3 templates from Dates now"},
                          Case{true, std::nullopt, true, "Dates updated"},
                          Case{false, 2, true, "Using Dates"}})
        EXPECT_EQ(InstallBannerWords::title("Dates", c.updated, c.picked, c.phrasebook), c.title);
}

// "Teach from File…" keeps to the size limit in the read itself: a file that holds more than
// its size attribute says (/proc/self/maps says it is empty; a few thousand mappings make it
// larger than any package) is refused as it is read and never reaches the store, as is one a
// byte past the limit and one whose size cannot be learned; a pipe is told for what it is
// (nothing waits for a writer).
TEST(ExtensionTeaching, AFileLargerThanAPackageIsRefusedByItsRead) {
    TeachingRig rig;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const int count = 6000;  // neighbours of other protections stay apart: a line each
    void* area = ::mmap(nullptr, page * count, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    for (int i = 0; i < count; i += 2) ::mprotect(static_cast<char*>(area) + page * i, page, PROT_NONE);
    const std::filesystem::path big = rig.storage.path() / "big.js";
    std::ofstream(big, std::ios::binary) << std::string(ExtensionPackage::byteLimit + 1, ' ');
    const std::string tooLarge = "Package exceeds 256 KB.";
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string error;
    };
    const Case cases[] = {
        {"holds more than its size says", "/proc/self/maps", tooLarge},
        {"one byte past the limit", big, tooLarge},
        {"its size cannot be learned", rig.storage.path() / "missing.js", tooLarge},
        {"a pipe, which is no file", rig.storage.path() / "pipe.js", "\u201Cpipe.js\u201D is a named pipe, not a file."},
    };
    ASSERT_EQ(::mkfifo((rig.storage.path() / "pipe.js").c_str(), 0600), 0);
    const std::size_t installed = rig.extensions().scripts().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.model->setErrorMessage(std::nullopt);
        ExtensionTeaching::of(*rig.model).installFile(c.file.string());
        // Refused at once, before any of it is handed on.
        EXPECT_EQ(rig.model->errorMessage(), std::optional<std::string>(c.error));
    }
    ::munmap(area, page * count);
    EXPECT_EQ(rig.extensions().scripts().size(), installed);
    EXPECT_FALSE(rig.model->installNotice.has_value());
}

// Teach from File reads a script as a script: one without its header is told what it lacks
// (never that it isn't JSON); a byte order mark before the header is no refusal; a JSON package
// keeps its own refusals.
TEST(ExtensionTeaching, AScriptFileIsReadAsAScriptAndARefusalSaysWhatItLacks) {
    TeachingRig rig;
    const std::string noHeader = "has no // moxel header. A script\u2019s first line is \u201C// moxel \u201D and its id, "
                                 "name, version, author and description as JSON; moxel.define follows it.";
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> error;  // none: not refused for its form
    };
    const std::string good = test::script("me.greeting");
    const Case cases[] = {
        {"plain.js", "moxel.define({ id: 'me.plain', name: 'Plain' });\n", "plain.js " + noHeader},
        {"comment-first.js", "// my greeting\n" + good, "comment-first.js " + noHeader},
        {"noname", "function go() { return 1 }\n", "noname " + noHeader},
        {"empty.js", "", "empty.js " + noHeader},
        {"thin-header.js", "// moxel {\"id\": \"me.thin\"}\nmoxel.define({});\n",
         "The // moxel header needs an id, name, version, author and description."},
        {"marked.js", "\xEF\xBB\xBF" + good, std::nullopt},
        {"extension.json", R"({"schemaVersion": 4, "id": "me.json", "name": "J", "version": "1.0.0", "author": "A", "description": "D"})",
         "The extension declares nothing to do."},  // read as a JSON package, by its rules
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = rig.storage.path() / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        rig.model->setErrorMessage(std::nullopt);
        ExtensionTeaching::of(*rig.model).installFile(file.string());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (c.error) {
            EXPECT_EQ(rig.model->errorMessage(), c.error);
        } else if (const auto said = rig.model->errorMessage()) {
            EXPECT_EQ(said->find("header"), std::string::npos) << *said;
            EXPECT_EQ(said->find("JSON"), std::string::npos) << *said;
        }
    }
}

}  // namespace
}  // namespace moxel
