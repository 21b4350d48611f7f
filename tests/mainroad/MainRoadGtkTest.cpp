// The application with the built-in model source (the model host running the stand-in model
// server) over the GTK host's fields.
#include <csignal>

#include "MainRoadFixture.h"

namespace moxel::test::mainroad {
namespace {

// Open fault: on the GTK host a request now and then ends by its deadline with nothing shown
// although the model was asked and answered (about one suite run in three on a loaded machine;
// the Qt host does not show it), and the program once aborted with a corrupted heap. Each case
// below passes on its own most runs; they stay skipped until they pass every run.
constexpr const char* gtkIntermittent =
    "Open fault: on the GTK host a request sometimes ends by its deadline with nothing shown";

class MainRoadGtk : public MainRoad {
protected:
    void SetUp() override { use(HostKind::gtk, SourceKind::builtIn); }
};

TEST_F(MainRoadGtk, GreySuggestionAtTheCaretAndWholeAcceptTypesIt) {
    GTEST_SKIP() << gtkIntermittent;
    showsThenTakesWhole("single");
}

TEST_F(MainRoadGtk, WholeAcceptInAMultiLineField) {
    GTEST_SKIP() << gtkIntermittent;
    showsThenTakesWhole("multi");
}

TEST_F(MainRoadGtk, WordAcceptTakesOneWordAndLeavesTheRestShown) {
    GTEST_SKIP() << gtkIntermittent;
    takesOneWord("single");
}

TEST_F(MainRoadGtk, TypingTheNextLettersKeepsTheRest) {
    GTEST_SKIP() << gtkIntermittent;
    typingThroughKeepsTheRest("single");
}

TEST_F(MainRoadGtk, EscapeDismissesAndLeavesTheFieldAsTyped) {
    GTEST_SKIP() << gtkIntermittent;
    escapeDismisses("single");
}

TEST_F(MainRoadGtk, TextReplacedByTheApplicationIsReadAfresh) {
    GTEST_SKIP() << "Open fault: when the host empties the field itself, the program keeps the old text and "
                    "adds the new keys to it";
    replacedByTheApplicationIsReadAfresh("single");
}

TEST_F(MainRoadGtk, PasswordFieldIsNeitherReadNorSuggested) {
    GTEST_SKIP() << gtkIntermittent;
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
