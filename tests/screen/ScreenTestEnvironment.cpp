// Every screen test runs with web fonts pointed at a closed loopback port and a scratch folder:
// nothing is fetched from outside, nothing lands in the user's caches. Tests that fetch set a
// stand-in of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "Screen/WebFonts.h"

namespace moxel {
namespace {

class NoOutsideFonts final : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("moxel-webfonts-" + std::to_string(::getpid()));
        WebFonts::Service closed;
        closed.address = "https://127.0.0.1:9";
        closed.directory = folder_;
        WebFonts::setService(closed);
    }
    void TearDown() override {
        WebFonts::reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path folder_;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new NoOutsideFonts);

}  // namespace
}  // namespace moxel
