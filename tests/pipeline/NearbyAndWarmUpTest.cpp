/*
 * Checks when text from around the field is read, kept and sent with a request, and when the
 * focused field is sent to the model ahead of a request. The hooks note each nearby read and hold
 * its callback until the test calls answerNearby, so a test decides how long a refresh runs.
 * Warm-up requests are collected in a list instead of reaching a model. The flags for source,
 * remote and system model are not put back by SetUp or build, so a looping test sets those it
 * uses.
 */
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

using Input = KeyboardTap::Input;

class NearbyAndWarmUp : public PipelineFixture {
protected:
    // Clears its own lists because SetUp knows only the fixture's members and may run several
    // times in one test. The hooks read source, remote and systemAnswers at each call, so those
    // may change after the build.
    void build() {
        nearbyReads.clear();
        pendingNearby.clear();
        warmed.clear();
        extend([this](Hooks& s) {
            s.inferenceSource = [this] { return source; };
            s.usesRemote = [this] { return remote; };
            s.systemModelAnswers = [this] { return systemAnswers; };
            s.readNearby = [this](const FieldSnapshot& f, std::function<void(std::string)> done) {
                nearbyReads.push_back(f.pid);
                pendingNearby.push_back(std::move(done));
                // Nothing to cancel with: the callback stays in the list, and the test can still
                // call it after the pipeline has lost interest.
                return SuggestionPipeline::Cancel{};
            };
            s.warmModel = [this](const CompletionRequest& request) { warmed.push_back(request); };
            // The field's application has a directive of its own.
            s.directive = [](const TextContext&, const std::optional<std::string>& bundleID) {
                return bundleID == "org.example.editor" ? std::optional<PromptDirective>(PromptDirective{"Be brief.", {}, {}})
                                                        : std::nullopt;
            };
        });
    }
    void answerNearby(const std::string& text) {
        ASSERT_FALSE(pendingNearby.empty());
        // Taken off the list before it runs, so the callback may start another read and add to the
        // list.
        auto done = std::move(pendingNearby.front());
        pendingNearby.erase(pendingNearby.begin());
        done(text);
    }
    FieldSnapshot fieldOf(pid_t pid) {
        FieldSnapshot s = field.snapshot();
        s.pid = pid;
        return s;
    }

    std::string source = "builtIn";
    bool remote = false;
    bool systemAnswers = false;
    std::vector<pid_t> nearbyReads;
    std::vector<std::function<void(std::string)>> pendingNearby;
    std::vector<CompletionRequest> warmed;
};

TEST_F(NearbyAndWarmUp, KeptTextIsFreshFor15SecondsAndOneRefreshRunsAtATime) {
    settings.useNearbyText = true;
    build();
    FieldSnapshot a = fieldOf(42), b = fieldOf(77);
    EXPECT_EQ(pipeline().nearbyText(a), "") << "nothing kept yet";
    EXPECT_EQ(nearbyReads, std::vector<pid_t>{42});
    EXPECT_EQ(pipeline().nearbyText(b), "") << "A's refresh runs: B gets nothing";
    EXPECT_EQ(nearbyReads.size(), 1u) << "no second refresh while one runs";
    answerNearby("Invoice 12");
    EXPECT_FALSE(pipeline().refreshingNearby());

    // 14 seconds after the answer the text is within its 15; two more make 16, so it is stale:
    // still returned, but a new read starts.
    tick(14);
    EXPECT_EQ(pipeline().nearbyText(a), "Invoice 12");
    EXPECT_EQ(nearbyReads.size(), 1u) << "fresh: answered from what is kept";
    tick(2);
    EXPECT_EQ(pipeline().nearbyText(a), "Invoice 12") << "stale text is answered while it is read again";
    EXPECT_EQ(nearbyReads.size(), 2u);
    answerNearby("Invoice 13");
    EXPECT_EQ(pipeline().nearbyText(a), "Invoice 13");

    EXPECT_EQ(pipeline().nearbyText(b), "") << "another field";
    EXPECT_EQ(nearbyReads.back(), 77);

    // Turned off while a refresh runs: what it read is dropped.
    settings.useNearbyText = false;
    // This ends the refresh that the lookup for B started. What is kept stays A's text from the
    // earlier read.
    answerNearby("Other window");
    settings.useNearbyText = true;
    ASSERT_TRUE(pipeline().nearby());
    EXPECT_EQ(pipeline().nearby()->text, "Invoice 13");
    EXPECT_EQ(pipeline().nearby()->pid, 42);
}

TEST_F(NearbyAndWarmUp, NoNearbyTextForARemoteSourceOrWithTheSettingOff) {
    // Either reason is enough on its own: the setting off with a local source, and the setting on
    // with a remote one.
    for (auto [on, isRemote] : {std::pair{false, false}, std::pair{true, true}}) {
        SetUp();
        settings.useNearbyText = on;
        remote = isRemote;
        build();
        EXPECT_EQ(pipeline().nearbyText(field.snapshot()), "");
        EXPECT_TRUE(nearbyReads.empty());
    }
}

TEST_F(NearbyAndWarmUp, ARequestWaitsAtMost80MillisecondsForARunningRefresh) {
    struct Case {
        std::optional<double> answerAfter;  // nothing: the refresh does not end in time
        std::string sent;
    };
    for (const Case& c : {Case{0.05, "Re: dinner"}, Case{std::nullopt, ""}}) {
        SetUp();
        settings.useNearbyText = true;
        build();
        field.prefix = "Thanks for th";
        type("e");
        tick(0);
        EXPECT_TRUE(calls.empty()) << "the request waits for the nearby text";
        // An answer after 50 ms lets the request go with its text. Without one it still waits at
        // 79 ms and has gone by 79 + 2 = 81, past the limit of 80, with empty nearby text.
        if (c.answerAfter) {
            tick(*c.answerAfter);
            answerNearby("Re: dinner");
            queue->drain();
        } else {
            tick(0.079);
            EXPECT_TRUE(calls.empty());
            tick(0.002);
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].request.nearby, c.sent);
        EXPECT_EQ(pipeline().counting().lastNearbyCharacters, static_cast<int>(c.sent.size()));
        answer(" lovely dinner");
        EXPECT_FALSE(shown.empty());
    }
}

TEST_F(NearbyAndWarmUp, WarmUpSendsTheFieldToTheBuiltInModelOnlyWhenItIsWorthIt) {
    struct Case {
        const char* name;
        std::string source;
        bool remote;
        bool nearby;
        bool systemAnswers;
        std::size_t prefixLength;
        bool starts;      // a warm-up task starts
        bool refreshes;   // nearby text is read
        bool warms;       // the text reaches the model
    };
    const std::vector<Case> cases = {
        {"cloud", "cloud", true, true, false, 2000, false, false, false},
        {"ollama with nearby text", "ollama", false, true, false, 2000, true, true, false},
        {"ollama without nearby text", "ollama", false, false, false, 2000, false, false, false},
        {"built-in, 1000 units", "builtIn", false, false, false, 1000, true, false, true},
        {"built-in, 999 units", "builtIn", false, false, false, 999, true, false, false},
        {"built-in with nearby text", "builtIn", false, true, false, 1000, true, true, true},
        {"system model stands in", "builtIn", false, false, true, 2000, true, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        source = c.source;
        remote = c.remote;
        systemAnswers = c.systemAnswers;
        settings.useNearbyText = c.nearby;
        settings.size = SuggestionSize(SuggestionSize::Phrase::paragraph, SuggestionSize::Context::two);
        build();
        // One-byte letters, so the length is the same in bytes and UTF-16 units: 1000 is enough to
        // warm the model and 999 is not, though both start a task and read the field.
        field.prefix = std::string(c.prefixLength, 'a');
        pipeline().warmFocusedField();
        EXPECT_EQ(pipeline().warming(), c.starts) << c.name;
        // The read comes 0.3 seconds after the call: none at 0.29, one when the last 0.01 has
        // passed.
        tick(0.29);
        EXPECT_EQ(field.reads, 0) << c.name;
        tick(0.01);
        EXPECT_EQ(field.reads, c.starts ? 1 : 0) << c.name;
        EXPECT_EQ(nearbyReads.size(), c.refreshes ? 1u : 0u) << c.name;
        // An empty answer is enough to end the refresh; where the model is warmed as well, its
        // request is checked after this.
        if (c.refreshes) answerNearby("");
        ASSERT_EQ(warmed.size(), c.warms ? 1u : 0u) << c.name;
        if (!c.warms) continue;
        // The warm-up sends the prompt the field's next request will send: its size and directive.
        EXPECT_EQ(warmed[0].context.prefix, field.prefix) << c.name;
        EXPECT_EQ(warmed[0].size, settings.size) << c.name;
        EXPECT_EQ(warmed[0].directive, (PromptDirective{"Be brief.", {}, {}})) << c.name;
    }
}

TEST_F(NearbyAndWarmUp, NothingIsWarmedWhilePausedOrWhileARequestRuns) {
    settings.paused = true;
    build();
    field.prefix = std::string(1200, 'a');
    pipeline().warmFocusedField();
    EXPECT_FALSE(pipeline().warming());

    SetUp();
    build();
    field.prefix = std::string(1200, 'a');
    pipeline().warmFocusedField();
    // The warm-up reads only after its 0.3 seconds, so holding set here, after the call, still
    // catches that read.
    field.holdReads = true;
    tick(0.3);
    type("b");  // a request starts while the warm-up reads
    field.holdReads = false;
    field.release();
    tick(0);
    // The warm-up's read was answered, yet nothing was sent because a request had started
    // meanwhile.
    EXPECT_TRUE(warmed.empty());
}

}  // namespace
}  // namespace moxel::test
