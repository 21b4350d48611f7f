// Model downloads from a server that sends more than the file it lists: the transfer stops at the
// listed size, the partial file goes, and after a few fresh starts the download gives up instead
// of fetching the file again and again. Over the real libcurl transport against the hub stand-in.
#include <gtest/gtest.h>

#include "models/HubTestSupport.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

using Kind = ModelDownloadError::Kind;

class HostileDownload : public HubFolderTest {
protected:
    void SetUp() override {
        HubFolderTest::SetUp();
        options_.clock = std::make_shared<RecordingClock>();
        options_.configuration.token = nullptr;
        options_.configuration.forgetToken = nullptr;
    }

    std::optional<Kind> run(const BuiltInModel& model) {
        try {
            ModelFiles::download(model, hub_, stamps_, options_, nullptr);
            return std::nullopt;
        } catch (const ModelDownloadError& error) {
            return error.kind();
        }
    }

    ModelFiles::DownloadOptions options_;
};

TEST_F(HostileDownload, BodiesLongerThanTheListedSizeStopThereAndGiveUpAfterAFewRestarts) {
    HubFile content = HubFile::generated(1'048'576 + 17, 40);
    // Bodies without end are cut by the stand-in far past the file, so a download that does not
    // stop on its own still ends (and the count of requests shows it).
    const int64_t guard = 16 * 1'048'576;
    struct Case {
        const char* name;
        HubStandIn::Behaviour behaviour;
        int64_t kept;  // bytes of the file already on disk
    };
    const Case cases[] = {
        {"one byte more than listed", {.extraBytes = 1}, 0},
        {"a body without end", {.dropAfter = guard, .endless = true}, 0},
        {"a resumed body without end", {.dropAfter = guard, .endless = true}, 300'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HubStandIn gateway;
        BuiltInModel model = modelFor(content, gateway.url("/gw/"));
        const std::string path = "/gw/m/" + model.sha256 + "/" + model.file;
        gateway.serve(path, content, {.status = 404});
        for (int i = 0; i < 20; ++i) gateway.once(path, c.behaviour);
        fs::remove_all(hub_);
        if (c.kept > 0) writeFile(ModelFiles::partialPath(model, hub_), content.bytes(0, c.kept));

        EXPECT_EQ(run(model), Kind::unavailable);
        EXPECT_EQ(gateway.requestCount(), static_cast<size_t>(ModelFiles::maxRestarts + 1));
        EXPECT_FALSE(fs::exists(ModelFiles::partialPath(model, hub_))) << "nothing of another file is kept";
        EXPECT_FALSE(fs::exists(ModelFiles::blobPath(model, hub_)));
    }
}

TEST_F(HostileDownload, AnOverlongBodyOnceDoesNotStopTheDownload) {
    HubStandIn gateway;
    HubFile content = HubFile::generated(600'000, 41);
    BuiltInModel model = modelFor(content, gateway.url("/gw/"));
    const std::string path = "/gw/m/" + model.sha256 + "/" + model.file;
    gateway.serve(path, content);
    gateway.once(path, {.extraBytes = 5});

    EXPECT_EQ(run(model), std::nullopt);
    EXPECT_TRUE(readFile(ModelFiles::blobPath(model, hub_)) == content.bytes());
    EXPECT_EQ(gateway.requestCount(), 2u);
}

}  // namespace
}  // namespace moxel::test
