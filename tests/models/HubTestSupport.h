#pragma once
// Shared pieces of the hub cache and download tests: a private hub folder, model records
// that point at a stand-in, a settable disk, and a clock that records pauses without waiting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Models/BuiltInModel.h"
#include "Models/ModelFiles.h"
#include "Platform/Clock.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "support/HubStandIn.h"

namespace moxel::test {


inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A model record for `content` in repository owner/name, from a gateway at `base`.
inline BuiltInModel modelFor(const HubFile& content, const std::string& base = "https://gateway.invalid/",
                             const std::string& repository = "larkspindle/quenta-test") {
    BuiltInModel model;
    model.id = "test-model";
    model.name = "Test";
    model.summary = "A file for tests";
    model.repository = repository;
    model.sha256 = content.sha256();
    model.revision = model.sha256.substr(0, 40);
    model.file = "test-Q4_K_M.gguf";
    model.bytes = content.size();
    model.source = ModelSource::gateway(base);
    return model;
}

class FixedDisk final : public DiskSpace {
public:
    std::optional<int64_t> available(const std::filesystem::path& path) const override {
        std::lock_guard lock(mutex_);
        asked_.push_back(path);
        if (failing_) throw std::filesystem::filesystem_error("statvfs", path, std::make_error_code(std::errc::io_error));
        return free_;
    }
    void setFree(std::optional<int64_t> free) {
        std::lock_guard lock(mutex_);
        free_ = free;
    }
    // The lookup itself fails, as statvfs does on a folder that is not there yet.
    void setFailing(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    std::vector<std::filesystem::path> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    mutable std::mutex mutex_;
    bool failing_ = false;
    std::optional<int64_t> free_;
    mutable std::vector<std::filesystem::path> asked_;
};

// Pauses pass at once; each is recorded in seconds.
class RecordingClock final : public Clock {
public:
    Instant now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    bool sleepUntil(Instant deadline, std::stop_token stop) override {
        std::lock_guard lock(mutex_);
        pauses_.push_back(seconds(deadline - now_));
        now_ = std::max(now_, deadline);
        return !stop.stop_requested();
    }
    std::vector<double> pauses() const {
        std::lock_guard lock(mutex_);
        return pauses_;
    }

private:
    mutable std::mutex mutex_;
    Instant now_{0};
    std::vector<double> pauses_;
};

// A private hub folder, stamps folder and disk for each test; HF_HUB_CACHE points at the hub.
class HubFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        root_ = std::filesystem::temp_directory_path() / ("moxel-hub-test-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        hub_ = root_ / "hub";
        stamps_ = root_ / "stamps";
        ::setenv("HF_HUB_CACHE", hub_.c_str(), 1);
        previousDisk_ = Platform::disk();
        disk_ = std::make_shared<FixedDisk>();
        Platform::setDisk(disk_);
    }
    void TearDown() override {
        Platform::setDisk(previousDisk_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path root_;
    std::filesystem::path hub_;
    std::filesystem::path stamps_;
    std::shared_ptr<FixedDisk> disk_;
    std::shared_ptr<DiskSpace> previousDisk_;
};

}  // namespace moxel::test
