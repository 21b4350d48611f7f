// The application with the built-in model source (the model host running the stand-in model
// server) over the Qt host's fields.
#include <csignal>

#include "MainRoadFixture.h"

namespace moxel::test::mainroad {
namespace {

class MainRoadQt : public MainRoad {
protected:
    void SetUp() override { use(HostKind::qt, SourceKind::builtIn); }
};

TEST_F(MainRoadQt, GreySuggestionAtTheCaretAndWholeAcceptTypesIt) { showsThenTakesWhole("single"); }

TEST_F(MainRoadQt, WholeAcceptInAMultiLineField) {
    showsThenTakesWhole("multi");
}

TEST_F(MainRoadQt, WordAcceptTakesOneWordAndLeavesTheRestShown) { takesOneWord("single"); }

TEST_F(MainRoadQt, TypingTheNextLettersKeepsTheRest) { typingThroughKeepsTheRest("single"); }

TEST_F(MainRoadQt, EscapeDismissesAndLeavesTheFieldAsTyped) { escapeDismisses("single"); }

TEST_F(MainRoadQt, TextReplacedByTheApplicationIsReadAfresh) {
    replacedByTheApplicationIsReadAfresh("single");
}

TEST_F(MainRoadQt, PasswordFieldIsNeitherReadNorSuggested) { passwordNeverRead("password", "single"); }

// Last in the suite: the program ends cleanly on SIGTERM and its model host with it.
TEST_F(MainRoadQt, EndsWithStatusZeroOnTerminate) {
    auto servers = app().standInServers();
    expectCleanStop();
    for (const auto& server : servers) {
        pid_t pid = server.value("pid", 0);
        EXPECT_TRUE(eventually([&] { return pid <= 0 || ::kill(pid, 0) != 0; }))
            << "the model server " << pid << " outlived the program";
    }
    endStage();
}

}  // namespace
}  // namespace moxel::test::mainroad
