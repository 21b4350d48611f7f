// The application with the built-in source on the real model server: the model host runs
// llama-server with a tiny random-weight model in place of the catalogue's writing model. The
// model's words are gibberish, so the checks are that a suggestion shows at the caret, that the
// accept keys type it into the field, and that the program ends with its server.
#include <csignal>

#include "MainRoadFixture.h"

namespace moxel::test::mainroad {
namespace {

class MainRoadRealServer : public MainRoad {
protected:
    void SetUp() override { use(HostKind::qt, SourceKind::builtIn); }
};

TEST_F(MainRoadRealServer, ASuggestionShowsAndWholeAcceptTypesIt) {
    typeUntilSuggested("single");
    ASSERT_FALSE(HasFatalFailure());
    key("ctrl+f");
    // Whatever the model said now follows the typed words in the field.
    EXPECT_TRUE(eventually([&] {
        const std::string now = text("single");
        return now.size() > typed.size() && now.starts_with(typed);
    })) << "the field holds \"" << text("single") << "\"" << diagnostics();
    EXPECT_TRUE(suggestionGone("single")) << diagnostics();
}

TEST_F(MainRoadRealServer, WordAcceptTakesAWord) {
    typeUntilSuggested("single");
    ASSERT_FALSE(HasFatalFailure());
    key("Tab");
    EXPECT_TRUE(eventually([&] {
        const std::string now = text("single");
        return now.size() > typed.size() && now.starts_with(typed);
    })) << "the field holds \"" << text("single") << "\"" << diagnostics();
}

// Last in the suite: the program ends cleanly on SIGTERM, and the real server with it.
TEST_F(MainRoadRealServer, EndsWithItsServer) {
    std::vector<pid_t> servers;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
        if (!error && exe.parent_path() == app().hostFolder() && exe.filename() == "llama-server")
            servers.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    EXPECT_FALSE(servers.empty()) << "no llama-server of the program runs" << diagnostics();
    expectCleanStop();
    for (pid_t pid : servers)
        EXPECT_TRUE(eventually([&] { return ::kill(pid, 0) != 0; })) << "llama-server " << pid << " outlived the program";
    endStage();
}

}  // namespace
}  // namespace moxel::test::mainroad
