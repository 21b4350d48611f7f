// The store inside the real app model: built with the model, loaded off the main thread when
// the model starts, its refusals shown as the model's error message, stopped with the model.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "appmodel/AppModelFakes.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using namespace moxel::test;

TEST(AppModelTemplates, LoadsTheStoreWhenTheModelStarts) {
    PinnedMoment pinned;
    moxel::testing::DesktopFakes fakes;
    TemporaryFolder folder;
    writeText(folder.path() / "MyTemplates.json", TemplatePack::mine({makeTemplate("sig", "Thanks, Ned")}, std::nullopt).encoded());
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    fakes.fill(options);
    options.seams.storageRoot = folder.path();
    AppModel model(std::move(options));
    EXPECT_FALSE(model.templates().loaded());
    EXPECT_EQ(model.templates().storageRoot(), folder.path());

    model.start();
    for (int i = 0; i < 1000 && !model.templates().loaded(); ++i) fakes.queue->runNext();
    ASSERT_TRUE(model.templates().loaded());
    EXPECT_EQ(triggersOf(model.templates().mine()), std::vector<std::string>{"sig"});
    EXPECT_EQ(model.templates().expanding("sig")->template_.text, "Thanks, Ned");

    EXPECT_FALSE(model.templates().save(makeTemplate("sig", "again"), std::nullopt));
    EXPECT_EQ(model.errorMessage(), "You already have a template named \xE2\x80\x9Csig\xE2\x80\x9D.");
    model.stop();
}
