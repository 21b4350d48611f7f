// The store inside the real app model: built with the model, loaded off the main thread when
// the model starts, its refusals shown as the model's error message, stopped with the model.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "Shell/Composition/DesktopServices.h"
#include "TemplateStore/TemplateExport.h"
#include "appmodel/AppModelFakes.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using namespace moxel::test;
namespace fs = std::filesystem;

namespace {

// The real app model over a storage folder, its services faked; `loaded` starts it and runs the
// main queue until the store has read the folder.
struct ModelOver {
    PinnedMoment pinned;
    moxel::testing::DesktopFakes fakes;
    std::unique_ptr<AppModel> model;

    explicit ModelOver(const fs::path& folder) {
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        fakes.fill(options);
        options.seams.storageRoot = folder;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
    ~ModelOver() { model->stop(); }
    ::testing::AssertionResult loaded() {
        model->start();
        for (int i = 0; i < 1000 && !model->templates().loaded(); ++i) fakes.queue->runNext();
        if (model->templates().loaded()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the store did not load";
    }
};

}  // namespace

TEST(AppModelTemplates, LoadsTheStoreWhenTheModelStarts) {
    TemporaryFolder folder;
    writeText(folder.path() / "MyTemplates.json", TemplatePack::mine({makeTemplate("sig", "Thanks, Ned")}, std::nullopt).encoded());
    ModelOver over(folder.path());
    AppModel& model = *over.model;
    EXPECT_FALSE(model.templates().loaded());
    EXPECT_EQ(model.templates().storageRoot(), folder.path());

    ASSERT_TRUE(over.loaded());
    EXPECT_EQ(triggersOf(model.templates().mine()), std::vector<std::string>{"sig"});
    EXPECT_EQ(model.templates().expanding("sig")->template_.text, "Thanks, Ned");

    EXPECT_FALSE(model.templates().save(makeTemplate("sig", "again"), std::nullopt));
    EXPECT_EQ(model.errorMessage(), "You already have a template named \xE2\x80\x9Csig\xE2\x80\x9D.");
}

// A category of the user's own templates written out from the model's store: the author from
// the user's details, a failed write shown as the model's error message.
TEST(AppModelTemplates, ExportsACategoryOfTheModelsStore) {
    TemporaryFolder folder;
    Template reply = makeTemplate("reply2", "Thanks");
    reply.category = "Caf\xC3\xA9";
    Template later = makeTemplate("reply10", "Later");
    later.category = "cafe";
    writeText(folder.path() / "MyTemplates.json",
              TemplatePack::mine({later, makeTemplate("loose", "x"), reply}, std::nullopt).encoded());
    writeText(folder.path() / "Me.json", MeProfile(std::map<std::string, std::string>{{"name", "Ned"}}).encoded());
    ModelOver over(folder.path());
    AppModel& model = *over.model;
    ASSERT_TRUE(over.loaded());

    auto pack = TemplateExport::categoryPack("CAFE", model.templates());
    ASSERT_TRUE(pack);
    EXPECT_EQ(triggersOf(*pack), (std::vector<std::string>{"reply2", "reply10"}));
    EXPECT_EQ(pack->author, "Ned");
    EXPECT_FALSE(TemplateExport::categoryPack("Nothing", model.templates()));

    fs::path chosen = folder.path() / "Exports" / TemplateExport::fileName("Caf\xC3\xA9");
    EXPECT_TRUE(TemplateExport::save(*pack, chosen, model.templates()));
    EXPECT_EQ(TemplatePack::decode(fileText(chosen)), *pack);
    EXPECT_FALSE(model.errorMessage());

    fs::create_directories(folder.path() / "Exports" / "Taken.json");
    EXPECT_FALSE(TemplateExport::save(*pack, folder.path() / "Exports" / "Taken.json", model.templates()));
    ASSERT_TRUE(model.errorMessage());
    EXPECT_EQ(model.errorMessage()->rfind("Couldn\xE2\x80\x99t save Taken.json: ", 0), 0u) << *model.errorMessage();
    EXPECT_EQ(TemplatePack::decode(fileText(chosen)), *pack);
}
