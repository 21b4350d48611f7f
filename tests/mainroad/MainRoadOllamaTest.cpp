// The application with an Ollama server (our stand-in on loopback) as the model source, over
// the Qt host's fields.
#include "MainRoadFixture.h"

namespace moxel::test::mainroad {
namespace {

class MainRoadOllama : public MainRoad {
protected:
    void SetUp() override { use(HostKind::qt, SourceKind::ollama); }
};

TEST_F(MainRoadOllama, GreySuggestionAtTheCaretAndWholeAcceptTypesIt) {
    showsThenTakesWhole("single");
    if (HasFailure()) return;
    // The inline request streams from the chosen model.
    auto bodies = stage_->ollama->bodies(OllamaStandIn::chat);
    bool streamed = false;
    for (const auto& body : bodies)
        if (body.is_object() && body.value("stream", false)) {
            streamed = true;
            EXPECT_EQ(body.value("model", std::string()), "moxel-writer:1b");
        }
    EXPECT_TRUE(streamed);
}

TEST_F(MainRoadOllama, WordAcceptTakesOneWordAndLeavesTheRestShown) { takesOneWord("single"); }

TEST_F(MainRoadOllama, TypingTheNextLettersKeepsTheRest) { typingThroughKeepsTheRest("single"); }

TEST_F(MainRoadOllama, EscapeDismissesAndLeavesTheFieldAsTyped) { escapeDismisses("single"); }

TEST_F(MainRoadOllama, TextReplacedByTheApplicationIsReadAfresh) {
    replacedByTheApplicationIsReadAfresh("single");
}

TEST_F(MainRoadOllama, PasswordFieldIsNeitherReadNorSuggested) { passwordNeverRead("password", "single"); }

TEST_F(MainRoadOllama, EndsWithStatusZeroOnTerminate) {
    expectCleanStop();
    endStage();
}

}  // namespace
}  // namespace moxel::test::mainroad
