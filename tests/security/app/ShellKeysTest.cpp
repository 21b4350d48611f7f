// The shell start-up files hold the user's keys of other services: the program reads them only
// when the cloud source is being set up or used, through the real app model.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Inference/RemoteSources.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"

namespace moxel::test {
namespace {

TEST(ShellKeys, StartupFilesAreReadOnlyForTheCloudSource) {
    struct Case {
        const char* source;
        bool reads;
    };
    for (const Case c : {Case{"builtIn", false}, Case{"ollama", false}, Case{"cloud", true}}) {
        SCOPED_TRACE(c.source);
        moxel::testing::DesktopFakes fakes;
        // The fakes' inference center keeps its settings in a store of its own.
        fakes.inferenceStore->set(PreferenceValue(std::string(c.source)), "inferenceSource");
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
        fakes.fill(options);
        addDesktopServices(options);
        AppModel model(std::move(options));
        model.start();
        RemoteSources& remote = model.inference().remoteSources();
        EXPECT_EQ(remote.environmentKeysScanned(), c.reads);
        if (!c.reads) {
            // Setting up a provider reads them.
            remote.setCloudProviderText(remote.cloudProvider() == CloudProvider::openai ? "anthropic" : "openai");
            EXPECT_TRUE(remote.environmentKeysScanned());
        }
        model.stop();
    }
}

}  // namespace
}  // namespace moxel::test
