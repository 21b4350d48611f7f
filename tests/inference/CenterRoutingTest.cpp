// Routing of inline completions and instruction requests to the answering source, the built-in
// instruction request against a stand-in model server, and the wait for a loading model.
#include <gtest/gtest.h>

#include "CenterOutcome.h"
#include "CenterRig.h"
#include "Completion/ModelErrors.h"
#include "support/ModelServerStandIn.h"
#include "support/OllamaStandIn.h"

namespace moxel::test {
namespace {

using Availability = SystemModelAvailability;

class CenterRoutingTest : public CenterRig {
protected:
    InferenceCenter::Answer into(Outcome& outcome) {
        return [&outcome](std::optional<std::string> text, std::exception_ptr error) {
            outcome.answered = true;
            outcome.text = std::move(text);
            outcome.error = error;
        };
    }
    Outcome completion(const std::string& prefix, double remaining = 2) {
        Outcome outcome;
        center->complete(CompletionRequest{.context = TextContext(prefix, "", "", ""), .remaining = remaining},
                         into(outcome));
        EXPECT_TRUE(settle([&] { return outcome.answered; }));
        return outcome;
    }
    Outcome send(bool fill, double seconds = 5) {
        Outcome outcome;
        ComposePrompt prompt;
        prompt.system = "Fix the spelling.";
        prompt.examples = {{"teh cat", "the cat"}};
        prompt.user = "a smal dog";
        center->send(prompt, 64, seconds, fill, into(outcome));
        EXPECT_TRUE(settle([&] { return outcome.answered; }));
        return outcome;
    }
    void connectCloud() {
        auto& remote = center->remoteSources();
        remote.setCloudConsent(true);
        remote.setCloudModel("test-model");
        remote.setCloudAddress("http://127.0.0.1:9");
        remote.setCloudKeyDraft("sk-routing");
        ASSERT_TRUE(remote.connectCloud());
        ASSERT_TRUE(settle([&] { return remote.configuredCloud().has_value(); }));
    }
};

TEST_F(CenterRoutingTest, CompletionsGoToTheSourceThatAnswers) {
    const BuiltInModel model = installed("writer", "weights");
    preferences->set(PreferenceValue("writer"), "builtInModel");
    make({model}, true);

    // The built-in model serves.
    writing->serveNow(model);
    center->configure();
    ASSERT_TRUE(center->ready());
    Outcome built = completion("Thank");
    EXPECT_EQ(built.text, " you for the help");
    EXPECT_EQ(writing->lastSeconds(), 2) << "the remaining time passes unchanged";

    // While the system model stands in, it answers whatever the source.
    center->standIn(model, std::nullopt);
    EXPECT_EQ(completion("Dear").text, "system completes Dear");
    EXPECT_EQ(writing->count("completion"), 1);

    // The system source without an available system model.
    system->availability_ = Availability::turnedOff;
    center->setSource(InferenceSource::system);
    Outcome refused = completion("Dear");
    EXPECT_EQ(errorText(refused.error), "Turn on Apple Intelligence in System Settings to use Apple\u2019s model.");

    // The cloud without a tested configuration, then with one.
    center->setSource(InferenceSource::cloud);
    Outcome unconfigured = completion("Dear");
    EXPECT_EQ(errorText(unconfigured.error), "Check the model ID and the provider's HTTPS address.");
    connectCloud();
    Outcome cloud = completion("Dear");
    EXPECT_EQ(cloud.text, "cloud completes Dear");
    EXPECT_EQ(cloudKeys.back(), "sk-routing");
}

TEST_F(CenterRoutingTest, TheSystemSourceWithoutASystemModelSaysItNeedsANewerSystem) {
    make({});
    center->setSource(InferenceSource::system);
    try {
        std::rethrow_exception(completion("Dear").error);
    } catch (const SystemModelError& error) {
        EXPECT_EQ(error.availability(), Availability::olderSystem);
        EXPECT_STREQ(error.what(), "Apple\u2019s model needs macOS 26 or later.");
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
}

TEST_F(CenterRoutingTest, ARequestKeepsTheEngineItStartedWith) {
    const BuiltInModel model = installed("writer", "weights");
    preferences->set(PreferenceValue("writer"), "builtInModel");
    make({model}, true);
    writing->serveNow(model);
    center->configure();
    const auto job = center->completionJob(CompletionRequest{.context = TextContext("Thanks", "", "", ""), .remaining = 1});
    center->standIn(model, std::nullopt);  // the source changes after the request started
    EXPECT_EQ(job({}), " you for the help");
}

TEST_F(CenterRoutingTest, BuiltInInstructionsGoToTheServerWithTheFillTemperature) {
    ModelServerStandIn server("instruction-key");
    server.on(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"A small", " dog"}));
    const BuiltInModel model = installed("writer", "weights");
    preferences->set(PreferenceValue("writer"), "builtInModel");
    make({model});
    writing->serveNow(model, server.base(), "instruction-key");
    center->configure();

    Outcome plain = send(false);
    EXPECT_EQ(plain.text, "A small dog");
    Outcome fill = send(true);
    EXPECT_EQ(fill.text, "A small dog");
    const auto bodies = server.bodies(ModelServerStandIn::chat);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_NE(bodies[0].value("temperature", -1.0), 0.0);
    EXPECT_EQ(bodies[1].value("temperature", -1.0), 0.0);
    EXPECT_EQ(bodies[1].value("max_tokens", 0), 64);
    EXPECT_TRUE(bodies[1].value("stream", false));
    const auto requests = server.requests(ModelServerStandIn::chat);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer instruction-key");
}

TEST_F(CenterRoutingTest, InstructionRepliesStopAtTheirLimit) {
    ModelServerStandIn server("k");
    server.on(ModelServerStandIn::chat, ModelServerStandIn::chatReply({std::string(3000, 'a'), std::string(3000, 'b')}));
    const BuiltInModel model = installed("writer", "weights");
    preferences->set(PreferenceValue("writer"), "builtInModel");
    make({model});
    writing->serveNow(model, server.base(), "k");
    center->configure();
    Outcome outcome = send(false);
    ASSERT_TRUE(outcome.text) << errorText(outcome.error);
    EXPECT_EQ(outcome.text->size(), 4000u);
}

TEST_F(CenterRoutingTest, AnInstructionWithNoTimeLeftStillGoesOutWithTheShortestLimit) {
    for (double seconds : {0.0, -3.0, std::nan("")}) {
        SCOPED_TRACE(seconds);
        ModelServerStandIn server("k");
        server.on(ModelServerStandIn::chat, ModelServerStandIn::chatReply({"Late"}));
        const BuiltInModel model = installed("writer", "weights");
        preferences->set(PreferenceValue("writer"), "builtInModel");
        make({model});
        writing->serveNow(model, server.base(), "k");
        center->configure();
        Outcome outcome = send(false, seconds);
        if (outcome.error) {
            // It may not make the 0.01 s; then it ends as a deadline, never as anything else.
            try {
                std::rethrow_exception(outcome.error);
            } catch (const InferenceError& error) {
                EXPECT_EQ(error.kind(), InferenceError::Kind::deadline);
            } catch (const HTTPError& error) {
                EXPECT_EQ(error.kind(), HTTPError::Kind::timedOut);
            }
        } else {
            EXPECT_EQ(outcome.text, "Late");
        }
        center.reset();
    }
    // Every engine is given the shortest limit, never nothing and never no limit.
    make({}, true);
    center->useSystemModel();
    for (double seconds : {0.0, -3.0, std::nan("")}) {
        EXPECT_EQ(send(true, seconds).text, "system: Fix the spelling. / a smal dog");
        EXPECT_EQ(system->lastSeconds, InferenceCenter::shortestSeconds) << seconds;
    }
}

TEST_F(CenterRoutingTest, AnInstructionToAStoppedServerFailsWithTheRuntimeSentence) {
    const BuiltInModel model = installed("writer", "weights");
    make({model});
    Outcome outcome = send(false);
    EXPECT_EQ(errorText(outcome.error), "The built-in model could not start. Try loading it again.");
}

TEST_F(CenterRoutingTest, AnInstructionThroughTheInstructionRuntimeRestartsItsReleaseEvenWhenItFails) {
    // A writing model with an instruction part of its own: instructions go to the second runtime.
    BuiltInModel model = modelRecord("writer", "weights");
    model.instructionsID = "derure-8b-q1";
    preferences->set(PreferenceValue("writer"), "builtInModel");
    make({model}, false, true);
    instruction->allow();
    Outcome outcome = send(false);
    EXPECT_TRUE(outcome.error) << "nothing listens at the fake runtime's address";
    EXPECT_EQ(instruction->count("start:derure-8b-q1"), 1);
    EXPECT_EQ(writing->count("start"), 0);
    EXPECT_TRUE(center->engines().instructionReleasePending());
}

TEST_F(CenterRoutingTest, AnInstructionThroughTheWritingRuntimeReleasesNothing) {
    const BuiltInModel model = installed("writer", "weights");
    preferences->set(PreferenceValue("writer"), "builtInModel");
    make({model}, false, true);
    writing->serveNow(model);
    Outcome outcome = send(false);
    EXPECT_TRUE(outcome.error);
    EXPECT_EQ(instruction->count("start"), 0);
    EXPECT_FALSE(center->engines().instructionReleasePending());
}

TEST_F(CenterRoutingTest, InstructionsGoToTheActiveRemoteOrSystemSource) {
    OllamaStandIn ollama;
    ollama.on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({"From", " Ollama"}));
    preferences->set(PreferenceValue(ollama.base()), "ollamaAddress");
    preferences->set(PreferenceValue("llama3:8b"), "model");
    make({}, true);

    center->setSource(InferenceSource::ollama);
    EXPECT_EQ(send(false).text, "From Ollama");
    const auto bodies = ollama.bodies(OllamaStandIn::compatible);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].value("model", ""), "llama3:8b");

    center->useSystemModel();
    Outcome system = send(true, 4);
    EXPECT_EQ(system.text, "system: Fix the spelling. / a smal dog");
    EXPECT_TRUE(this->system->lastExact) << "fill requests sample greedily";
    EXPECT_EQ(this->system->lastSeconds, 4);

    center->setSource(InferenceSource::cloud);
    EXPECT_EQ(errorText(send(false).error), "Check the model ID and the provider's HTTPS address.");
}

TEST_F(CenterRoutingTest, ACompletionThatFindsNoServerNamesTheSourceAndReadinessFollows) {
    auto ollama = std::make_unique<OllamaStandIn>();
    ollama->on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("llama3:8b", 5'000'000'000)}));
    ollama->on(OllamaStandIn::chat, OllamaStandIn::chatReply({"Ready"}));
    const std::string address = ollama->base();
    preferences->set(PreferenceValue(address), "ollamaAddress");
    preferences->set(PreferenceValue("llama3:8b"), "model");
    make({}, true);
    center->setSource(InferenceSource::ollama);
    center->configure();
    ASSERT_TRUE(settle([&] { return center->ready(); }))
        << center->status() << " / " << center->remoteSources().ollamaStatus();

    // Ollama quits: its port refuses from now on.
    ollama.reset();
    Outcome lost = completion("Dear");
    ASSERT_TRUE(lost.error);
    EXPECT_EQ(errorText(lost.error), "Could not connect to Ollama at " + center->remoteSources().ollamaAddress() +
                                         ". Open Ollama on this computer, check the address, then try again.");
    // The listing runs again and finds nothing: the source no longer reads as ready.
    EXPECT_TRUE(settle([&] { return !center->ready() && !center->remoteSources().ollamaConnecting(); }));
    EXPECT_EQ(center->status(), "Ollama unavailable");

    // The other sources name themselves too.
    center->setSource(InferenceSource::builtIn);
    EXPECT_EQ(center->unreachableSentence(),
              "Could not connect to the built-in model. Choose it again in Models to restart it.");
}

TEST_F(CenterRoutingTest, WaitingForReadiness) {
    const BuiltInModel model = installed("writer", "weights");
    preferences->set(PreferenceValue("writer"), "builtInModel");
    make({model});

    auto wait = [&](double seconds) {
        auto result = std::make_shared<std::optional<std::string>>();
        auto done = std::make_shared<bool>(false);
        center->requireReady(seconds, [result, done](std::exception_ptr error) {
            *done = true;
            *result = error ? std::optional<std::string>(errorText(error)) : std::nullopt;
        });
        return std::make_pair(result, done);
    };

    // Nothing loading: the status at once.
    center->setStatus("Ollama unavailable");
    auto [idle, idleDone] = wait(20);
    queue->drain();
    ASSERT_TRUE(*idleDone);
    EXPECT_EQ(*idle, "Ollama unavailable");

    // Loading, then ready.
    center->configure();
    ASSERT_TRUE(center->loading());
    auto [zero, zeroDone] = wait(0);
    queue->drain();
    ASSERT_TRUE(*zeroDone);
    EXPECT_EQ(*zero, InferenceCenter::stillLoading);
    auto [loads, loadsDone] = wait(20);
    queue->drain();
    EXPECT_FALSE(*loadsDone);
    writing->allow();
    ASSERT_TRUE(settle([&, &loadsDone = loadsDone] { return *loadsDone; }));
    EXPECT_FALSE(*loads) << **loads;

    // Ready: at once.
    auto [now, nowDone] = wait(20);
    queue->drain();
    ASSERT_TRUE(*nowDone);
    EXPECT_FALSE(*now);
}

TEST_F(CenterRoutingTest, WaitingEndsAtTheDeadlineOrWhenTheLoadFails) {
    const BuiltInModel model = installed("writer", "weights");
    preferences->set(PreferenceValue("writer"), "builtInModel");
    make({model});
    center->configure();
    std::optional<std::string> first;
    bool firstDone = false;
    center->requireReady(20, [&](std::exception_ptr error) {
        firstDone = true;
        first = errorText(error);
    });
    clock->waitForSleepers(1);
    clock->advance(duration(19.9));
    queue->drain();
    EXPECT_FALSE(firstDone);
    clock->advance(duration(0.2));
    ASSERT_TRUE(settle([&] { return firstDone; }));
    EXPECT_EQ(first, InferenceCenter::stillLoading);

    // A caller that gives up ends its wait with the cancellation.
    std::exception_ptr given;
    bool givenDone = false;
    auto waiting = center->requireReady(20, [&](std::exception_ptr error) {
        givenDone = true;
        given = error;
    });
    waiting->cancel();
    ASSERT_TRUE(settle([&] { return givenDone; }));
    try {
        std::rethrow_exception(given);
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.kind(), HTTPError::Kind::cancelled);
    } catch (...) {
        ADD_FAILURE() << "not a cancellation: " << errorText(given);
    }

    // A load that fails answers the waiter with the failure at once.
    std::optional<std::string> second;
    bool secondDone = false;
    center->requireReady(20, [&](std::exception_ptr error) {
        secondDone = true;
        second = errorText(error);
    });
    writing->script(std::make_exception_ptr(BuiltInRuntime::RuntimeError::missing()));
    writing->allow();
    ASSERT_TRUE(settle([&] { return secondDone; }));
    EXPECT_EQ(second, "The built-in engine is missing. Rebuild or reinstall Amber Moxel.");
}

}  // namespace
}  // namespace moxel::test
