// A model download started from the app model on a disk whose free space cannot be read: the
// download ends with a problem and nothing is fetched.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "App/AppModel.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelFiles.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"

namespace fs = std::filesystem;
using namespace moxel;

namespace {

// A disk whose free-space lookup fails, as statvfs does on a volume that went away.
struct UnreadableDisk final : DiskSpace {
    mutable int asked = 0;
    std::optional<int64_t> available(const fs::path& path) const override {
        ++asked;
        throw fs::filesystem_error("statvfs", path, std::make_error_code(std::errc::io_error));
    }
};

}  // namespace

TEST(AppModelDownloads, UnreadableFreeSpaceEndsTheDownload) {
    std::string pattern = (fs::temp_directory_path() / "appmodel-download-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path root = pattern;
    auto disk = std::make_shared<UnreadableDisk>();
    auto previous = Platform::disk();
    Platform::setDisk(disk);

    // A small model served from a loopback address nothing listens on: a download that went on
    // would fail there instead.
    BuiltInModel record;
    record.id = "road-writer";
    record.name = "Road Writer";
    record.repository = "maker/road-writer";
    record.revision = std::string(40, '1');
    record.file = "road-writer.gguf";
    record.bytes = 4096;
    record.sha256 = std::string(64, 'a');
    record.source = ModelSource::gateway("http://127.0.0.1:9/");

    moxel::testing::DesktopFakes fakes;
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
    fakes.fill(options);
    InferenceCenter::Dependencies c;
    c.preferences = fakes.inferenceStore;
    c.mainQueue = fakes.queue;
    c.clock = fakes.continuous;
    c.stamps = root / "stamps";
    c.hub = root / "hub";
    c.catalogue = {record};
    c.underTests = true;
    c.builtInRuntime = nullptr;
    options.seams.inference = std::make_shared<InferenceCenter>(std::move(c));
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));

    auto& downloads = *model->inference().downloads();
    model->inference().builtInDownloads().download(record);
    for (int step = 0; step < 20000 && !downloads.problems().count(record.id); ++step) {
        fakes.queue->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(downloads.problems().count(record.id)) << "the download never ended";
    EXPECT_EQ(downloads.problems().at(record.id), ModelDownloads::genericProblem);
    EXPECT_GT(disk->asked, 0);
    EXPECT_FALSE(downloads.downloading());
    EXPECT_FALSE(ModelFiles::isInstalled(record, root / "hub"));
    EXPECT_FALSE(fs::exists(ModelFiles::blobPath(record, root / "hub")));

    model.reset();
    Platform::setDisk(previous);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
