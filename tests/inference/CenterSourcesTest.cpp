// A source the center is given through its makers, beside the application's own: chosen by its id,
// restored from the settings, started, asked, admitted and told of a lost server like the others.
#include <gtest/gtest.h>

#include "CenterOutcome.h"
#include "CenterRig.h"
#include "Completion/ModelErrors.h"

namespace moxel::test {
namespace {

constexpr InferenceSource lantern{"lantern", "Lantern server"};

// What the lantern engine was asked, and how it answers.
struct LanternLog {
    std::vector<std::string> calls;
    bool allowed = true;
    bool remote = false;
    bool consent = true;
    bool unreachable = false;
};

class LanternSource final : public SourceEngine {
public:
    LanternSource(InferenceCenter& center, LanternLog& log) : center_(center), log_(log) {}

    InferenceSource kind() const override { return lantern; }

    void start() override {
        log_.calls.push_back("start");
        center_.setStatus("Lantern is ready.");
        center_.setReady(true);
        center_.reportReady(lantern);
    }
    void reload() override { log_.calls.push_back("reload"); }
    void browsed() override { log_.calls.push_back("browsed"); }
    void connectionLost() override { log_.calls.push_back("connectionLost"); }

    Job completion(const CompletionRequest& request) const override {
        if (log_.unreachable) return failingJob(HTTPError(HTTPError::Kind::cannotConnect, "refused"));
        const std::string prefix = request.context.prefix;
        return [prefix](std::stop_token) { return "lantern completes " + prefix; };
    }
    void instruct(const std::shared_ptr<CenterTask>& task, const ComposePrompt& prompt, int maxTokens, double,
                  bool fill, Answer done) override {
        const std::string text = "lantern " + std::string(fill ? "fills" : "answers") + " " + prompt.user + " in " +
                                 std::to_string(maxTokens);
        center_.runRequest(task, [text](std::stop_token) { return text; }, std::move(done));
    }
    std::optional<std::string> unreachableSentence() const override {
        return "Could not connect to the lantern server.";
    }

    std::string activeName() const override { return "Lantern model"; }
    std::string servingModel() const override { return "lantern-7b"; }

    bool allowedBy(const CompanyPolicy&) const override { return log_.allowed; }
    bool usesRemote() const override { return log_.remote; }
    std::optional<std::string> remoteRecipient() const override {
        return log_.remote ? std::optional<std::string>("Lantern") : std::nullopt;
    }
    std::optional<std::string> allowListKey() const override {
        return log_.remote ? std::optional<std::string>("lanternApps.") : std::nullopt;
    }
    std::optional<bool> remoteConsent() const override { return log_.consent; }

private:
    InferenceCenter& center_;
    LanternLog& log_;
};

class CenterSourcesTest : public CenterRig {
protected:
    // The application's sources and the lantern after them.
    InferenceCenter& makeWithLantern() {
        sources = standardSources();
        sources.push_back([this](InferenceCenter& center) { return std::make_unique<LanternSource>(center, log); });
        return make({}, true);
    }
    InferenceCenter::Answer into(Outcome& outcome) {
        return [&outcome](std::optional<std::string> text, std::exception_ptr error) {
            outcome.answered = true;
            outcome.text = std::move(text);
            outcome.error = error;
        };
    }
    Outcome completion(const std::string& prefix) {
        Outcome outcome;
        center->complete(CompletionRequest{.context = TextContext(prefix, "", "", ""), .remaining = 2}, into(outcome));
        EXPECT_TRUE(settle([&] { return outcome.answered; }));
        return outcome;
    }

    LanternLog log;
};

TEST_F(CenterSourcesTest, ASourceGivenToTheCenterIsChosenStartedAndAsked) {
    makeWithLantern();
    const std::vector<InferenceSource> expected{InferenceSource::builtIn, InferenceSource::ollama,
                                                InferenceSource::cloud, InferenceSource::system, lantern};
    EXPECT_EQ(center->sources(), expected);
    EXPECT_EQ(center->sourceNamed("lantern"), lantern);
    EXPECT_EQ(center->sourceNamed("Lantern"), std::nullopt) << "ids compare exactly";

    // Chosen by its id, as the views do; the id is what the settings keep.
    center->setSourceName("lantern");
    EXPECT_EQ(center->source(), lantern);
    EXPECT_EQ(center->sourceName(), "lantern");
    EXPECT_EQ(preferences->string("inferenceSource"), "lantern");
    center->setBrowserSourceName("lantern");
    EXPECT_EQ(center->browserSourceName(), "lantern");

    center->configure();
    EXPECT_TRUE(center->ready());
    EXPECT_EQ(center->status(), "Lantern is ready.");
    EXPECT_EQ(calls.readies, std::vector<InferenceSource>{lantern});
    center->reload();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"browsed", "start", "reload"}));

    // What the user is told comes from the lantern's engine.
    EXPECT_EQ(center->activeName(), "Lantern model");
    EXPECT_EQ(center->servingModel(), "lantern-7b");
    EXPECT_FALSE(center->usesRemote());
    EXPECT_EQ(center->unreachableSentence(), "Could not connect to the lantern server.");

    // Both kinds of request go to it.
    EXPECT_NO_THROW(center->admit(std::string("org.example.mail")));
    EXPECT_EQ(completion("Dear").text, "lantern completes Dear");
    Outcome sent;
    ComposePrompt prompt;
    prompt.user = "a smal dog";
    center->send(prompt, 64, 5, true, into(sent));
    ASSERT_TRUE(settle([&] { return sent.answered; }));
    EXPECT_EQ(sent.text, "lantern fills a smal dog in 64");
    EXPECT_EQ(writing->count("completion"), 0) << "the built-in model was not asked";

    // A lost server is told with the lantern's sentence and the lantern hears of it.
    log.unreachable = true;
    Outcome lost = completion("Dear");
    EXPECT_EQ(errorText(lost.error), "Could not connect to the lantern server.");
    EXPECT_EQ(center->lostConnection(), "Could not connect to the lantern server.");
    EXPECT_EQ(log.calls.back(), "connectionLost");
}

TEST_F(CenterSourcesTest, TheStoredChoiceOfAnAddedSourceHoldsOnlyWhileItIsGiven) {
    preferences->set(PreferenceValue("lantern"), "inferenceSource");
    makeWithLantern();
    EXPECT_EQ(center->source(), lantern);
    EXPECT_EQ(center->browserSource(), lantern);

    // Without the lantern the stored id names no source: the built-in models answer.
    center.reset();
    sources.clear();
    make({});
    EXPECT_EQ(center->source(), InferenceSource::builtIn);
    center->setSourceName("lantern");
    EXPECT_EQ(center->source(), InferenceSource::builtIn) << "an unknown name changes nothing";
    EXPECT_THROW(center->setSource(lantern), std::invalid_argument);
    EXPECT_EQ(center->source(), InferenceSource::builtIn);
    EXPECT_EQ(preferences->string("inferenceSource"), "lantern") << "the stored choice is left for a later run";
}

TEST_F(CenterSourcesTest, TheCompanyPolicyAndTheAllowListApplyToAnAddedSource) {
    makeWithLantern();
    center->setSource(lantern);
    center->configure();
    log.allowed = false;
    EXPECT_FALSE(center->sourceAllowed());
    EXPECT_THROW(center->admit(std::string("org.example.mail")), InferenceCenter::TurnedOffByCompany);

    // Text that leaves the machine goes only for the applications allowed under its key.
    log.allowed = true;
    log.remote = true;
    EXPECT_TRUE(center->usesRemote());
    EXPECT_EQ(center->remoteRecipient(), "Lantern");
    EXPECT_THROW(center->admit(std::string("org.example.mail")), ProviderError);
    center->allowCloudApp(std::string("org.example.mail"), true);
    EXPECT_EQ(preferences->stringArray("lanternApps."), std::vector<std::string>{"org.example.mail"});
    EXPECT_NO_THROW(center->admit(std::string("org.example.mail")));
    EXPECT_NO_THROW(center->admit(std::nullopt));  // the program's own request
    log.consent = false;
    EXPECT_THROW(center->admit(std::string("org.example.mail")), ProviderError) << "consent withdrawn";
}

TEST_F(CenterSourcesTest, TheCenterRefusesSourcesItCannotRouteTo) {
    LanternLog second;
    auto lanternMaker = [this](InferenceCenter& center) { return std::make_unique<LanternSource>(center, log); };
    auto secondMaker = [&second](InferenceCenter& center) { return std::make_unique<LanternSource>(center, second); };
    struct Case {
        const char* what;
        std::vector<SourceMaker> sources;
    };
    std::vector<SourceMaker> twoLanterns = standardSources();
    twoLanterns.push_back(lanternMaker);
    twoLanterns.push_back(secondMaker);
    std::vector<SourceMaker> withoutOwn = standardSources();
    withoutOwn.pop_back();
    withoutOwn.push_back(lanternMaker);
    std::vector<SourceMaker> emptyMaker = standardSources();
    emptyMaker.push_back(SourceMaker());
    const Case cases[] = {
        {"two engines for one id", twoLanterns},
        {"one of the application's own sources missing", withoutOwn},
        {"a maker that is empty", emptyMaker},
    };
    for (const Case& c : cases) {
        sources = c.sources;
        EXPECT_THROW(make({}), std::invalid_argument) << c.what;
    }
}

}  // namespace
}  // namespace moxel::test
