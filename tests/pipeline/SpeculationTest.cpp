#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;

// The text the second key of typeAfterAKnownField makes, and only that.
bool madeBySecondKey(const std::string& prefix) { return prefix == "Thanks for the "; }

class Speculation : public PipelineFixture {
protected:
    void build(const std::function<void(Hooks&)>& more = nullptr) {
        extend([this, more](Hooks& s) {
            s.usesRemote = [this] { return remote; };
            if (more) more(s);
        });
    }
    // Reads "Thanks for the" once so that the pipeline knows the field, then types " " with the
    // read held back: a speculation may start before the read answers.
    void typeAfterAKnownField() {
        field.prefix = "Thanks for th";
        type("e");
        tick(0);
        ASSERT_EQ(calls.size(), 1u);
        field.holdReads = true;
        type(" ");
        tick(0);
    }
    bool remote = false;
};

TEST_F(Speculation, AVerifiedMatchingReadAdoptsTheEarlyRequestAndAsksNothingMore) {
    streaming = true;
    build();
    typeAfterAKnownField();
    ASSERT_EQ(calls.size(), 2u) << "the model is asked while the field is read";
    EXPECT_TRUE(calls[0].cancelled);
    EXPECT_EQ(calls[1].request.prefix, "Thanks for the ");
    EXPECT_TRUE(pipeline().speculating());
    stream("lovely");
    EXPECT_TRUE(shown.empty()) << "not drawn before the read proves the guess";

    field.release();
    EXPECT_EQ(calls.size(), 2u) << "adopted: no second request";
    ASSERT_EQ(shown.size(), 1u) << "its partial reply is drawn at once";
    EXPECT_EQ(shown[0].text, "lovely");
    answer("lovely dinner", 1);
    EXPECT_EQ(pipeline().session().suggestion, "lovely dinner");
    EXPECT_EQ(pipeline().stats().displayed, 1);
}

TEST_F(Speculation, ReadsThatDisproveTheGuessCancelItAndAskAfresh) {
    struct Case {
        const char* name;
        std::function<void(FakeField&)> change;
        bool adopted;
    };
    const std::vector<Case> cases = {
        {"same text", [](FakeField&) {}, true},
        {"text after the caret changed", [](FakeField& f) { f.suffix = " soon"; }, false},
        {"text far before the caret differs",
         [](FakeField& f) { f.prefix[0] = 'X'; }, true},
    };
    for (const Case& c : cases) {
        SetUp();
        build();
        field.prefix = std::string(300, 'a') + " Thanks for th";
        type("e");
        tick(0);
        field.holdReads = true;
        type(" ");
        tick(0);
        ASSERT_EQ(calls.size(), 2u) << c.name;
        c.change(field);
        field.holdReads = false;
        field.release();
        EXPECT_EQ(calls[1].cancelled, !c.adopted) << c.name;
        EXPECT_EQ(calls.size(), c.adopted ? 2u : 3u) << c.name;
        answer(" lovely dinner");
        EXPECT_FALSE(shown.empty()) << c.name;
    }
}

TEST_F(Speculation, NoEarlyRequestWhereTheRequestWouldNotGoToTheModel) {
    struct Case {
        const char* name;
        std::function<void(Hooks&)> services;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"remote source", nullptr, [this] { remote = true; }},
        {"caret inside a line", nullptr, [this] { field.suffix = " tomorrow"; }},
        {"caret menu open", [](auto& s) { s.menusQuiet = [] { return false; }; }, nullptr},
        {"slash command or expansion", [](auto& s) { s.takesOtherPath = [](const std::string&) { return true; }; },
         nullptr},
        // The text the keys will make is taken by another path than the model's.
        {"finished line command", [](auto& s) { s.slashCommand = madeBySecondKey; }, nullptr},
        {"typed expansion trigger",
         [](auto& s) {
             s.expansion = [](const std::string& prefix, bool) -> std::optional<SuggestionPipeline::Expansion> {
                 if (!madeBySecondKey(prefix)) return std::nullopt;
                 return SuggestionPipeline::Expansion{};
             };
         },
         nullptr},
        {"template offered for the words",
         [](auto& s) {
             s.templateOffer = [](const std::string& prefix) -> std::optional<TemplateOffer> {
                 if (!madeBySecondKey(prefix)) return std::nullopt;
                 return TemplateOffer{};
             };
         },
         nullptr},
        {"emoji query or slash word", [](auto& s) { s.menuTyping = madeBySecondKey; }, nullptr},
        // The walk begins after the field is known (a key typed into a walked stop asks nothing).
        {"template walk", [this](auto& s) { s.templateWalking = [this] { return !calls.empty(); }; }, nullptr},
        {"excluded application", [](auto& s) { s.excluded = [](const std::string&) { return true; }; }, nullptr},
        {"input method composing", [](auto& s) { s.inputMethodActive = [] { return true; }; }, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        remote = false;
        if (c.prepare) c.prepare();
        build(c.services);
        typeAfterAKnownField();
        EXPECT_EQ(calls.size(), 1u) << c.name;
        EXPECT_FALSE(pipeline().speculating()) << c.name;
    }
    remote = false;
}

TEST_F(Speculation, AKeyTypedMeanwhileCancelsItAndANewOneMayStart) {
    build();
    typeAfterAKnownField();
    ASSERT_EQ(calls.size(), 2u);
    type("l");
    EXPECT_TRUE(calls[1].cancelled);
    tick(0);
    ASSERT_EQ(calls.size(), 3u) << "the field is still known from the first read";
    EXPECT_EQ(calls[2].request.prefix, "Thanks for the l");
}

TEST_F(Speculation, AHostStillBehindAfterSixRereadsEndsTheRequestAsBehind) {
    build();
    typeAfterAKnownField();
    // The host never applies the space.
    field.prefix = "Thanks for the";
    field.holdReads = false;
    field.release();
    for (double wait : {0.020, 0.028, 0.036, 0.044, 0.052, 0.060}) tick(wait);
    EXPECT_EQ(field.reads, 1 + 7);
    EXPECT_EQ(outcomes().back(), "behind");
    EXPECT_TRUE(calls[1].cancelled);
    EXPECT_EQ(calls.size(), 2u) << "an unverified read is never adopted nor asked again";
}


TEST_F(Speculation, KeysTypedAfterFocusMovedToAnotherElementAreNeverGuessedOntoTheOldText) {
    build();
    field.prefix = "Thanks for th";
    type("e");
    tick(0);
    ASSERT_EQ(calls.size(), 1u);
    // Focus moves to a password field of the same application: its reads answer nothing, and
    // the keys typed there never reach the old field's text.
    pipeline().focusShifted();
    field.frozen = true;
    for (int i = 0; i < 32; ++i) field.scripted.push_back(FieldRead::blocked("Secure input is on"));
    for (char c : std::string("Hunter")) {
        type(std::string(1, c));
        tick(0);
        EXPECT_FALSE(pipeline().speculating()) << c;
    }
    EXPECT_EQ(calls.size(), 1u);
    for (const auto& call : calls) EXPECT_EQ(call.request.prefix.find("Hunter"), std::string::npos);

    // Back in a field whose read is accepted, early requests start again.
    pipeline().focusShifted();
    field.scripted.clear();
    field.frozen = false;
    field.prefix = "Thanks for th";
    type("e");
    tick(0);
    ASSERT_EQ(calls.size(), 2u);
    field.holdReads = true;
    type(" ");
    tick(0);
    EXPECT_TRUE(pipeline().speculating());
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].request.prefix, "Thanks for the ");
}

// Focus can move before its notice comes (into a password field, say): after a pause, keys are
// not guessed onto the field as last read.
TEST_F(Speculation, OnlyAFieldReadMomentsAgoTakesGuessedKeys) {
    struct Case {
        double pause;
        bool early;
    };
    for (const Case& c : {Case{0.1, true}, Case{0.45, true}, Case{0.6, false}, Case{5.0, false}}) {
        SCOPED_TRACE(c.pause);
        build();
        calls.clear();
        field.prefix = "Thanks for th";
        type("e");
        tick(0);
        ASSERT_EQ(calls.size(), 1u);
        answer("lovely", 0);
        field.holdReads = true;
        uptime->advance(duration(c.pause));
        continuous->advance(duration(c.pause));
        type(" ");
        tick(0);
        EXPECT_EQ(calls.size(), c.early ? 2u : 1u);
        field.holdReads = false;
        field.release();
        tick(0);
    }
}

// Keys that never showed in the field read (focus moved before its notice came) are not guessed
// onto it again with the next key.
TEST_F(Speculation, AfterReadsThatNeverShowedTheKeysTheNextKeyIsNotGuessedOntoTheField) {
    build();
    typeAfterAKnownField();
    ASSERT_EQ(calls.size(), 2u);
    field.prefix = "Thanks for the";
    field.holdReads = false;
    field.release();
    for (double wait : {0.020, 0.028, 0.036, 0.044, 0.052, 0.060}) tick(wait);
    ASSERT_EQ(outcomes().back(), "behind");
    ASSERT_TRUE(pipeline().tracker().elsewhere) << "the reads never showed the typed space";
    const std::size_t before = calls.size();
    field.holdReads = true;
    type("H");
    tick(0);
    EXPECT_EQ(calls.size(), before) << "no early request from the field the keys did not reach";
    field.holdReads = false;
    field.release();
    tick(0);
}

}  // namespace
}  // namespace moxel::test
