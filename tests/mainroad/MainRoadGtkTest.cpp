// The application with the built-in model source (the model host running the stand-in model
// server) over the GTK host's fields.
#include <csignal>

#include "MainRoadFixture.h"

namespace moxel::test::mainroad {
namespace {

class MainRoadGtk : public MainRoad {
protected:
    void SetUp() override { use(HostKind::gtk, SourceKind::builtIn); }
};

TEST_F(MainRoadGtk, GreySuggestionAtTheCaretAndWholeAcceptTypesIt) {
    showsThenTakesWhole("single");
}

TEST_F(MainRoadGtk, WholeAcceptInAMultiLineField) {
    showsThenTakesWhole("multi");
}

TEST_F(MainRoadGtk, WordAcceptTakesOneWordAndLeavesTheRestShown) {
    takesOneWord("single");
}

TEST_F(MainRoadGtk, TypingTheNextLettersKeepsTheRest) {
    typingThroughKeepsTheRest("single");
}

TEST_F(MainRoadGtk, EscapeDismissesAndLeavesTheFieldAsTyped) {
    escapeDismisses("single");
}

TEST_F(MainRoadGtk, TextReplacedByTheApplicationIsReadAfresh) {
    replacedByTheApplicationIsReadAfresh("single");
}

TEST_F(MainRoadGtk, PasswordFieldIsNeitherReadNorSuggested) {
    passwordNeverRead("password", "single");
}

// Last in the suite: the program ends cleanly on SIGTERM and its model host with it.
TEST_F(MainRoadGtk, EndsWithStatusZeroOnTerminate) {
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
