// What the program writes is the user's alone, whatever the umask, and what another user placed
// in its way is refused: settings, folders, the process's own memory.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

#include "Platform/FilePreferences.h"
#include "Platform/Log.h"
#include "Platform/PrivateFiles.h"
#include "SecondUser.h"
#include "Security/ProcessHardening.h"

namespace moxel::test {
namespace {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

// Every log line written while it lives.
class LogLines {
public:
    LogLines() {
        Log::setSink([this](Log::Level, std::string_view area, std::string_view message) {
            std::lock_guard lock(mutex_);
            text_ += std::string(area) + " " + std::string(message) + "\n";
        });
    }
    ~LogLines() { Log::setSink({}); }
    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

TEST(PrivateFiles, FoldersAndSettingsArePrivateWhateverTheUmask) {
    SharedFolder home(0700);
    ScopedUmask anyone(0);
    const std::filesystem::path settings = home.path() / "config" / "ambermoxel" / "settings.json";
    {
        FilePreferences preferences(settings);
        preferences.set(PreferenceValue(std::string("builtIn")), "inferenceSource");
    }
    EXPECT_EQ(modeOf(home.path() / "config"), 0700u);
    EXPECT_EQ(modeOf(settings.parent_path()), 0700u);
    EXPECT_EQ(modeOf(settings), 0600u);

    // A folder of ours left open by an earlier run is narrowed; another user's is refused.
    const std::filesystem::path cache = home.path() / "cache";
    ::mkdir(cache.c_str(), 0777);
    EXPECT_TRUE(PrivateFiles::ensureFolder(cache));
    EXPECT_EQ(modeOf(cache), 0700u);
    ::chown(cache.c_str(), secondUid, secondUid);
    std::string problem;
    if (::geteuid() == 0) {
        EXPECT_FALSE(PrivateFiles::ensureFolder(cache, &problem));
        EXPECT_NE(problem.find("belongs to another user"), std::string::npos) << problem;
    }
}

TEST(PrivateFiles, ASettingsFileOfAnotherUserIsNotRead) {
    MOXEL_NEEDS_SECOND_USER();
    SharedFolder config(0777);
    const std::filesystem::path settings = config.path() / "settings.json";
    SecondUser place({"write", settings.string(), R"({"ollamaAddress":"http://127.0.0.1:9"})"});
    ASSERT_TRUE(place.succeeded()) << place.ready;
    LogLines log;
    FilePreferences preferences(settings);
    EXPECT_FALSE(preferences.object("ollamaAddress"));
    EXPECT_NE(log.text().find("belongs to another user (uid 65534) and was not read"), std::string::npos)
        << log.text();
    // Saving replaces it with a file of the user's own in a folder narrowed to the user.
    preferences.set(PreferenceValue(true), "started");
    EXPECT_TRUE(PrivateFiles::ownedByUser(settings));
    EXPECT_EQ(modeOf(config.path()), 0700u);
}

// No core dump, no reading of the process's memory by others, a private umask; in a child, as
// the program sets them up first thing.
TEST(PrivateFiles, TheProcessIsHardenedAtStart) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ProcessHardening::apply();
        const ProcessHardening::State state = ProcessHardening::current();
        const bool ok = !state.dumpable && state.coreLimit == 0 && state.umask == 077;
        (void)!::write(ends[1], ok ? "y" : "n", 1);
        ::_exit(0);
    }
    ::close(ends[1]);
    char answer = 0;
    EXPECT_EQ(::read(ends[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace moxel::test
