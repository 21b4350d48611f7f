// The Ollama source on a manual main queue with scripted listings and warm-ups.
#include <gtest/gtest.h>

#include "Inference/RemoteSources.h"
#include "Completion/ModelErrors.h"
#include "Providers/OllamaEndpoint.h"
#include "support/RemoteSourcesFakes.h"

using namespace moxel;
using namespace moxel::test;

namespace {

// A size and no remote address make a model local. The default of 2,000,000,000 bytes is large
// enough to be counted; a test that passes 1000 gets an entry that is listed but neither counted
// nor selectable.
LocalModel local(std::string name, int64_t size = 2'000'000'000) { return LocalModel{std::move(name), size, {}, {}}; }
// No size, but the Ollama Cloud address as its third value: this is what gets the entry counted as
// cloud and puts it behind the consent check.
LocalModel cloud(std::string name) {
    return LocalModel{std::move(name), std::nullopt, "https://ollama.com:443", "gpt-oss:120b"};
}
// Remote like cloud(), but on another host, so it falls in neither group and useOllamaNamed()
// ignores it.
LocalModel foreign(std::string name) {
    return LocalModel{std::move(name), std::nullopt, "https://models.example.net", "other"};
}

// Plays the server's side by hand. A listing or warm-up stays open until a test answers it, and
// its result reaches the sources only when the test runs the queue, so each state in between can
// be checked.
class RemoteOllama : public ::testing::Test {
protected:
    RemoteBed bed;

    // Must come before sources(), connect() or any other helper that uses the sources, since
    // sources() dereferences what this builds. Preferences that construction should read have to
    // be set earlier still.
    RemoteSources& make() { return bed.make(); }
    RemoteSources& sources() { return *bed.sources; }

    // Answers the listing under way (the newest call) and applies its result.
    void answerListing(std::vector<LocalModel> models) {
        // Calls are numbered from 0, so answering call 0 first waits until 1 call has been made.
        // Without the wait the worker might not have asked yet. A failed ASSERT here leaves only
        // this helper, not the test.
        ASSERT_TRUE(bed.listing.waitForCalls(listings + 1));
        bed.listing.answer(listings++, std::move(models));
        bed.queue->runNext();
        bed.queue->drain();
    }
    template <class E>
    void failListing(E error) {
        ASSERT_TRUE(bed.listing.waitForCalls(listings + 1));
        bed.listing.fail(listings++, std::move(error));
        bed.queue->runNext();
        bed.queue->drain();
    }
    // Connects to the address shown and lists these models.
    void connect(std::vector<LocalModel> models) {
        sources().connectOllama();
        bed.queue->drain();  // the posted refresh starts the listing
        answerListing(std::move(models));
    }
    // Expects a warm-up already started, by useOllamaNamed() or by a listing that loads the chosen
    // model, and lets it succeed.
    void answerWarm() {
        ASSERT_TRUE(bed.warming.waitForCalls(warms + 1));
        bed.warming.answer(warms++, true);
        bed.queue->runNext();
        bed.queue->drain();
    }
    template <class E>
    void failWarm(E error) {
        ASSERT_TRUE(bed.warming.waitForCalls(warms + 1));
        bed.warming.fail(warms++, std::move(error));
        bed.queue->runNext();
        bed.queue->drain();
    }

    // Index of the next call the helpers will answer. Answering bed.listing or bed.warming
    // directly does not move these counters, so after doing that a test must not go back to the
    // helper for the same script.
    int listings = 0;
    int warms = 0;
};

}  // namespace

TEST_F(RemoteOllama, StartsFromTheSavedAddressModelAndConsent) {
    struct Case {
        std::optional<std::string> savedAddress;
        std::string expectedAddress;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "http://127.0.0.1:11434"},
        {"http://localhost:8080/", "http://127.0.0.1:8080"},
        {"ftp://127.0.0.1:11434", "http://127.0.0.1:11434"},
        {"http://192.168.1.5:11434", "http://127.0.0.1:11434"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedAddress.value_or("(none)"));
        RemoteBed fresh;
        if (c.savedAddress) fresh.preferences->set(PreferenceValue(*c.savedAddress), "ollamaAddress");
        fresh.preferences->set(PreferenceValue(true), "ollamaCloudConsent." + c.expectedAddress);
        RemoteSources& s = fresh.make();
        EXPECT_EQ(s.ollamaAddress(), c.expectedAddress);
        EXPECT_EQ(s.client()->endpoint().url(), c.expectedAddress);
        EXPECT_TRUE(s.ollamaCloudConsent());
        EXPECT_EQ(s.ollamaModel(), "qwen2.5:0.5b");
        // Nothing has been asked of the server yet, so the status is still the initial one and the
        // state is not connected.
        EXPECT_EQ(s.ollamaStatus(), "Checking Ollama");
        EXPECT_FALSE(s.ollamaConnected());
    }
    RemoteBed saved;
    saved.preferences->set(PreferenceValue("llama3:8b"), "model");
    EXPECT_EQ(saved.make().ollamaModel(), "llama3:8b");
    EXPECT_TRUE(saved.host.statuses.empty()) << "construction leaves the center alone";
}

// A rejected address must not cost the user the working connection, so the test first builds one
// with a listed model and then checks after each attempt that client, models and saved address are
// as before.
TEST_F(RemoteOllama, InvalidAddressIsReportedAndChangesNothing) {
    RemoteSources& s = make();
    connect({local("a")});
    auto client = s.client();
    // One reason for refusal each: wrong scheme, a host that is not loopback, a path, a user name,
    // and a port above 65535.
    for (std::string address : {"ftp://localhost:11434", "http://10.0.0.2:11434", "http://127.0.0.1:11434/api",
                                "http://user@localhost:11434", "http://localhost:99999"}) {
        SCOPED_TRACE(address);
        s.setOllamaAddress(address);
        s.connectOllama();
        bed.queue->drain();
        // ASSERT rather than EXPECT, because back() on an empty vector is undefined.
        ASSERT_FALSE(bed.host.errors.empty());
        EXPECT_EQ(bed.host.errors.back(), std::string(OllamaEndpoint::EndpointError().what()));
        EXPECT_EQ(s.client(), client);
        EXPECT_EQ(s.ollamaModels().size(), 1u);
        EXPECT_TRUE(s.ollamaConnected());
        EXPECT_EQ(bed.preferences->string("ollamaAddress"), "http://127.0.0.1:11434");
    }
    // The single call is the one made by connect() above; none of the five refused addresses
    // started a listing.
    EXPECT_EQ(bed.listing.calls(), 1);
}

// Consent is stored under a key that ends in the normalised address, so agreeing for one server
// never carries over to another.
TEST_F(RemoteOllama, ConnectNormalisesTheAddressAndReadsThatAddressesConsent) {
    bed.preferences->set(PreferenceValue(true), "ollamaCloudConsent.http://127.0.0.1:8080");
    RemoteSources& s = make();
    // Consent exists for port 8080 only, while the sources start on the default port 11434.
    EXPECT_FALSE(s.ollamaCloudConsent());
    s.setOllamaAddress("http://localhost:8080");
    connect({});
    EXPECT_EQ(s.ollamaAddress(), "http://127.0.0.1:8080");
    EXPECT_EQ(bed.preferences->string("ollamaAddress"), "http://127.0.0.1:8080");
    EXPECT_EQ(s.client()->endpoint().url(), "http://127.0.0.1:8080");
    EXPECT_TRUE(s.ollamaCloudConsent());

    s.setOllamaCloudConsent(false);  // stored for this address only
    // Without a port the address gets Ollama's default, 11434, not HTTP's port 80.
    s.setOllamaAddress("http://localhost");
    connect({});
    EXPECT_EQ(s.ollamaAddress(), "http://127.0.0.1:11434");
    EXPECT_FALSE(s.ollamaCloudConsent());
    s.setOllamaCloudConsent(true);
    // Consent has just been given for 11434. A single shared flag would therefore read true after
    // this move; the false stored earlier for 8080 must win.
    s.setOllamaAddress("http://127.0.0.1:8080");
    connect({});
    EXPECT_FALSE(s.ollamaCloudConsent()) << "moving back restores that address's own consent";
    EXPECT_EQ(bed.preferences->boolValue("ollamaCloudConsent.http://127.0.0.1:11434"), true);
}

// Counted and listed are different things: of six entries, three are local and one is cloud, while
// the foreign one and the 1000-byte one appear in the list but in neither count.
TEST_F(RemoteOllama, ListingCountsLocalAndCloudModels) {
    RemoteSources& s = make();
    s.connectOllama();
    bed.queue->drain();
    EXPECT_TRUE(s.ollamaConnecting());
    EXPECT_EQ(s.ollamaStatus(), "Looking for installed models…");
    answerListing({local("a"), local("b"), local("c"), cloud("gpt-oss:120b-cloud"), foreign("elsewhere"),
                   local("tiny", 1000)});
    EXPECT_FALSE(s.ollamaConnecting());
    EXPECT_TRUE(s.ollamaConnected());
    EXPECT_EQ(s.ollamaStatus(), "Connected. 3 local, 1 cloud.");
    EXPECT_EQ(s.ollamaModels().size(), 6u);

    s.useOllamaNamed("elsewhere");  // neither local nor Ollama Cloud: cannot be chosen
    s.useOllamaNamed("tiny");
    EXPECT_TRUE(bed.host.sourceAssignments.empty());
    EXPECT_EQ(bed.warming.calls(), 0);
}

// Listings can finish in any order, and only the newest may change the state. Otherwise a slow
// answer from an earlier request would replace the models of a later one.
TEST_F(RemoteOllama, OvertakenListingIsDropped) {
    RemoteSources& s = make();
    s.connectOllama();
    bed.queue->drain();
    // Waiting before the second connect fixes the numbering: the first listing is surely call 0
    // and the second call 1.
    ASSERT_TRUE(bed.listing.waitForCalls(1));
    s.connectOllama();
    bed.queue->drain();
    ASSERT_TRUE(bed.listing.waitForCalls(2));

    bed.listing.answer(0, {local("old-server")});  // the first listing ends late
    bed.queue->runNext();
    EXPECT_TRUE(s.ollamaModels().empty());
    EXPECT_TRUE(s.ollamaConnecting()) << "only the newer listing ends the connecting state";
    EXPECT_EQ(s.ollamaStatus(), "Looking for installed models…");

    bed.listing.answer(1, {local("new-server")});
    bed.queue->runNext();
    ASSERT_EQ(s.ollamaModels().size(), 1u);
    EXPECT_EQ(s.ollamaModels()[0].name, "new-server");
    EXPECT_FALSE(s.ollamaConnecting());

    // The same holds for a failure that comes after a newer success.
    s.refreshOllama(false);
    ASSERT_TRUE(bed.listing.waitForCalls(3));
    s.refreshOllama(false);
    ASSERT_TRUE(bed.listing.waitForCalls(4));
    bed.listing.answer(3, {local("x"), local("y")});
    bed.queue->runNext();
    // Call 2 is the older refresh and call 3 has already succeeded, so this error must not turn
    // the connected state off.
    bed.listing.fail(2, InferenceError::serviceUnavailable());
    bed.queue->runNext();
    EXPECT_TRUE(s.ollamaConnected());
    EXPECT_EQ(s.ollamaStatus(), "Connected. 2 local, 0 cloud.");
}

// When Ollama is the current source, a listing's outcome also reaches the host: it can report a
// problem, start the warm-up of the chosen model, or leave everything alone. The chosen model here
// is the default, qwen2.5:0.5b, which is why a list holding only "other" counts as gone.
TEST_F(RemoteOllama, ListingWhileOllamaIsTheSource) {
    struct Case {
        std::string name;
        std::optional<std::vector<LocalModel>> models;  // nothing: the listing fails
        bool loadSelection;
        std::string status;
        bool warms;
    };
    const std::vector<Case> cases = {
        {"empty list", std::vector<LocalModel>{}, true, "Add a model in Ollama to get started", false},
        {"chosen model gone", std::vector<LocalModel>{local("other")}, true, "Choose a model below to start writing",
         false},
        {"listed, no load asked", std::vector<LocalModel>{local("qwen2.5:0.5b")}, false, "unchanged", false},
        {"listed, load asked", std::vector<LocalModel>{local("qwen2.5:0.5b")}, true,
         "Loading into memory and preparing suggestions…", true},
        {"server unreachable", std::nullopt, true, "Ollama unavailable", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteBed fresh;
        fresh.host.currentSource = InferenceSource::ollama;
        fresh.host.status = "unchanged";
        RemoteSources& s = fresh.make();
        // Unlike connectOllama(), which posts its refresh, this starts the listing directly, so no
        // drain() is needed before waiting for the call.
        s.refreshOllama(c.loadSelection);
        ASSERT_TRUE(fresh.listing.waitForCalls(1));
        if (c.models) {
            fresh.listing.answer(0, *c.models);
        } else {
            fresh.listing.fail(0, HTTPError(HTTPError::Kind::cannotConnect, "Could not connect to the server."));
        }
        fresh.queue->runNext();
        EXPECT_EQ(fresh.host.status, c.status);
        EXPECT_EQ(fresh.host.loading(), c.warms);
        EXPECT_FALSE(fresh.host.ready());
        // The host is reset once whenever the result changes what it shows. Only the case that
        // lists the model without asking for a load leaves a possibly working model undisturbed.
        EXPECT_EQ(fresh.host.resets, c.status == "unchanged" ? 0 : 1);
        if (c.warms) {
            ASSERT_TRUE(fresh.warming.waitForCalls(1));
            fresh.warming.answer(0, true);
            fresh.queue->runNext();
            EXPECT_TRUE(fresh.host.ready());
            EXPECT_EQ(fresh.host.status, "qwen2.5:0.5b is loaded.");
        }
        EXPECT_EQ(fresh.warmedModels().size(), c.warms ? 1u : 0u);
        if (!c.models) {
            // Two texts for one failure: the host gets the short "Ollama unavailable", while the
            // Ollama status says what to do about it.
            EXPECT_EQ(s.ollamaStatus(), "Open Ollama on this computer, check the address, then try again.");
            EXPECT_FALSE(s.ollamaConnected());
        }
        EXPECT_FALSE(s.ollamaConnecting());
    }
}

TEST_F(RemoteOllama, UseWarmsALocalModelAndMakesItTheSource) {
    RemoteSources& s = make();
    // Starting from another source makes the switch to Ollama visible in sourceAssignments.
    bed.host.currentSource = InferenceSource::cloud;
    connect({local("llama3:8b"), local("qwen2.5:0.5b")});
    s.useOllamaNamed("llama3:8b");

    EXPECT_EQ(bed.host.sourceAssignments, std::vector<InferenceSource>{InferenceSource::ollama});
    EXPECT_EQ(bed.host.builtInStops, 1);
    EXPECT_EQ(s.ollamaModel(), "llama3:8b");
    // The choice is saved as soon as it is made, before the warm-up has succeeded.
    EXPECT_EQ(bed.preferences->string("model"), "llama3:8b");
    EXPECT_FALSE(s.activeOllamaCloud());
    EXPECT_TRUE(bed.host.loading());
    EXPECT_EQ(bed.host.status, "Loading into memory and preparing suggestions…");

    answerWarm();
    EXPECT_TRUE(bed.host.ready());
    EXPECT_FALSE(bed.host.loading());
    EXPECT_EQ(bed.host.status, "llama3:8b is loaded.");
    EXPECT_EQ(bed.host.readies, std::vector<InferenceSource>{InferenceSource::ollama});
    EXPECT_EQ(bed.warmedModels(), std::vector<std::string>{"llama3:8b"});

    s.useOllamaNamed("llama3:8b");  // already answering
    // Using the model that already answers is a no-op: still one warm-up and one source
    // assignment, so a working model is not unloaded by a second click.
    EXPECT_EQ(bed.warming.calls(), 1);
    EXPECT_EQ(bed.host.sourceAssignments.size(), 1u);
}

// An InferenceError shows its own sentence; anything else that is thrown, here a plain int, gets
// the general one. In each case loading ends and no ready notice is sent.
TEST_F(RemoteOllama, FailedWarmUpShowsTheErrorsSentence) {
    struct Case {
        // A function instead of a stored error, because the errors differ in type and the script's
        // fail() takes each as it is.
        std::function<void(Script<bool>&)> fail;
        std::string status;
    };
    const std::vector<Case> cases = {
        {[](Script<bool>& w) { w.fail(0, InferenceError::serviceUnavailable()); },
         "Start Ollama to use local AI suggestions."},
        {[](Script<bool>& w) { w.fail(0, InferenceError::nonLocalModel()); },
         "This model’s location changed or is unsupported. Refresh the list and choose it again."},
        {[](Script<bool>& w) { w.fail(0, 42); }, "Model could not load. Check Ollama and retry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        RemoteBed fresh;
        RemoteSources& s = fresh.make();
        s.connectOllama();
        fresh.queue->drain();
        ASSERT_TRUE(fresh.listing.waitForCalls(1));
        fresh.listing.answer(0, {local("m")});
        fresh.queue->runNext();
        s.useOllamaNamed("m");
        ASSERT_TRUE(fresh.warming.waitForCalls(1));
        c.fail(fresh.warming);
        fresh.queue->runNext();
        EXPECT_EQ(fresh.host.status, c.status);
        EXPECT_FALSE(fresh.host.loading());
        EXPECT_FALSE(fresh.host.ready());
        EXPECT_TRUE(fresh.host.readies.empty());
    }
}

TEST_F(RemoteOllama, ChoosingAnotherModelCancelsTheRunningWarmUp) {
    RemoteSources& s = make();
    connect({local("a"), local("b")});
    s.useOllamaNamed("a");
    // Ensures the warm-up of "a" has really begun and is call 0, so that "b" is call 1 below.
    ASSERT_TRUE(bed.warming.waitForCalls(1));
    const int resets = bed.host.resets;
    s.useOllamaNamed("a");  // same model while it warms: nothing
    EXPECT_EQ(bed.host.resets, resets);
    EXPECT_EQ(bed.warming.calls(), 1);

    s.useOllamaNamed("b");
    bed.queue->runNext();  // the first warm-up, stopped, comes back and is dropped
    EXPECT_EQ(bed.host.status, "Loading into memory and preparing suggestions…");
    EXPECT_TRUE(bed.host.loading());
    ASSERT_TRUE(bed.warming.waitForCalls(2));
    bed.warming.answer(1, true);
    bed.queue->runNext();
    EXPECT_EQ(bed.host.status, "b is loaded.");
    // One entry only: the dropped warm-up of "a" must not have announced itself as ready.
    EXPECT_EQ(bed.host.readies, std::vector<InferenceSource>{InferenceSource::ollama});
    EXPECT_TRUE(bed.host.ready());
    EXPECT_EQ(bed.warmedModels(), (std::vector<std::string>{"a", "b"}));
}

// A warm-up result counts only if its model is still the selected one. Here it is not, so "b" must
// not be declared ready on the strength of a test of "a", yet loading has to end or the host would
// stay busy for good.
TEST_F(RemoteOllama, WarmUpThatEndsAfterTheModelChangedOnlyStopsLoading) {
    RemoteSources& s = make();
    connect({local("a"), local("b")});
    s.useOllamaNamed("a");
    ASSERT_TRUE(bed.warming.waitForCalls(1));
    s.setOllamaModel("b");  // assigned without "Use": the warm-up of "a" no longer fits
    bed.warming.answer(0, true);
    bed.queue->runNext();
    EXPECT_FALSE(bed.host.loading());
    EXPECT_FALSE(bed.host.ready());
    EXPECT_TRUE(bed.host.readies.empty());
}

// Consent is checked at three points: when a cloud model is chosen, when consent is withdrawn
// while one answers, and when a warm-up starts.
TEST_F(RemoteOllama, OllamaCloudModelsNeedConsent) {
    RemoteSources& s = make();
    connect({local("a"), cloud("big-cloud")});
    s.useOllamaNamed("big-cloud");
    EXPECT_EQ(s.ollamaStatus(), "Allow the scratchpad to use Ollama Cloud first");
    EXPECT_TRUE(bed.host.sourceAssignments.empty());
    // A refused choice touches only the Ollama status. The host is not reset, so whatever source
    // was answering goes on.
    EXPECT_EQ(bed.host.resets, 0);
    EXPECT_EQ(bed.warming.calls(), 0);

    s.setOllamaCloudConsent(true);
    EXPECT_TRUE(bed.preferences->boolValue("ollamaCloudConsent.http://127.0.0.1:11434"));
    s.useOllamaNamed("big-cloud");
    EXPECT_TRUE(s.activeOllamaCloud());
    EXPECT_EQ(bed.host.status, "Connecting to Ollama Cloud and testing suggestions…");
    answerWarm();
    EXPECT_EQ(bed.host.status, "big-cloud is connected through Ollama Cloud.");
    EXPECT_TRUE(bed.host.ready());

    const int resets = bed.host.resets;
    s.setOllamaCloudConsent(false);  // withdrawn while it answers: stops at once
    EXPECT_FALSE(bed.host.ready());
    EXPECT_EQ(bed.host.resets, resets + 1);
    EXPECT_EQ(bed.host.status, "Allow the scratchpad to use Ollama Cloud, then choose Use");
    s.setOllamaCloudConsent(true);  // giving it again does not restart it
    EXPECT_FALSE(bed.host.ready());
    EXPECT_FALSE(bed.host.loading());

    // A cloud model chosen earlier but without consent at warm-up time.
    s.setOllamaCloudConsent(false);
    s.setOllamaModel("big-cloud");
    bed.host.isReady = false;
    // Called directly because useOllamaNamed() would already refuse the model. This reaches the
    // warm-up's own consent check, which reports to the host instead of the Ollama status.
    s.warmOllama();
    EXPECT_EQ(bed.host.status, "Allow the scratchpad to use Ollama Cloud, then choose Use");
    EXPECT_FALSE(bed.host.loading());
}

TEST_F(RemoteOllama, WithdrawingConsentWhileALocalModelAnswersOnlySavesIt) {
    RemoteSources& s = make();
    // Consent is switched on first so that the later call is a true withdrawal and not a repeat of
    // false.
    s.setOllamaCloudConsent(true);
    connect({local("a")});
    s.useOllamaNamed("a");
    answerWarm();
    const int resets = bed.host.resets;
    s.setOllamaCloudConsent(false);
    EXPECT_TRUE(bed.host.ready());
    EXPECT_EQ(bed.host.resets, resets);
    EXPECT_FALSE(bed.preferences->boolValue("ollamaCloudConsent.http://127.0.0.1:11434"));
}

// Connecting again, even to the same address, drops the old state at once: the checks before
// drain() run while the new listing has not yet started.
TEST_F(RemoteOllama, ConnectWhileOllamaAnswersResetsAndWarmsAgainAfterListing) {
    RemoteSources& s = make();
    connect({local("qwen2.5:0.5b")});
    s.useOllamaNamed("qwen2.5:0.5b");
    answerWarm();
    ASSERT_TRUE(bed.host.ready());

    s.connectOllama();
    EXPECT_FALSE(bed.host.ready()) << "the model of the old address no longer answers";
    EXPECT_TRUE(s.ollamaModels().empty());
    EXPECT_FALSE(s.ollamaConnected());
    bed.queue->drain();
    answerListing({local("qwen2.5:0.5b")});
    EXPECT_TRUE(bed.host.loading()) << "Ollama is the source: the listing warms the chosen model";
    answerWarm();
    EXPECT_TRUE(bed.host.ready());
    // One ready notice for each completed warm-up, the first one and the one after reconnecting.
    EXPECT_EQ(bed.host.readies.size(), 2u);
}

TEST_F(RemoteOllama, CenterCancellingTheLoadDropsTheWarmUp) {
    RemoteSources& s = make();
    connect({local("a")});
    s.useOllamaNamed("a");
    ASSERT_TRUE(bed.warming.waitForCalls(1));
    // The load must be held by the host before it can be cancelled there.
    ASSERT_TRUE(bed.host.modelLoad);
    bed.host.cancelModelLoad();  // e.g. configure() or another source chosen
    bed.queue->runNext();        // the cancelled call comes back
    EXPECT_FALSE(bed.host.ready());
    EXPECT_TRUE(bed.host.readies.empty());
    // The dropped result writes no status of its own, so the loading text stays until something
    // else replaces it.
    EXPECT_EQ(bed.host.status, "Loading into memory and preparing suggestions…");
}

TEST_F(RemoteOllama, ResultsArrivingAfterTheSourcesAreGoneAreDropped) {
    RemoteSources& s = make();
    s.connectOllama();
    bed.queue->drain();
    ASSERT_TRUE(bed.listing.waitForCalls(1));
    bed.sources.reset();  // stops and joins the listing; its result is posted but must not run
    // The count of 1 shows the result was posted and did run as a queue entry; it just has to
    // notice that its owner is gone. The reference s is dangling from the reset on and must not be
    // used.
    EXPECT_EQ(bed.queue->drain(), 1u);
    (void)s;
}

// A setter signals only a real change but still does its side work, such as saving or updating a
// status, when the value is equal.
TEST_F(RemoteOllama, PropertiesNotifyOnlyOnChangeButHooksAlwaysRun) {
    RemoteSources& s = make();
    int modelChanges = 0, consentChanges = 0, statusChanges = 0;
    QObject::connect(&s, &RemoteSources::ollamaModelChanged, [&] { ++modelChanges; });
    QObject::connect(&s, &RemoteSources::ollamaCloudConsentChanged, [&] { ++consentChanges; });
    QObject::connect(&s, &RemoteSources::cloudStatusChanged, [&] { ++statusChanges; });

    s.setOllamaModel("a");
    s.setOllamaModel("a");
    EXPECT_EQ(modelChanges, 1);
    EXPECT_EQ(s.property("ollamaModel").toString(), "a");

    // With the key removed, finding false there afterwards can only come from the setter's write.
    bed.preferences->removeObject("ollamaCloudConsent.http://127.0.0.1:11434");
    s.setOllamaCloudConsent(false);  // equal value: no notification, but written
    EXPECT_EQ(consentChanges, 0);
    EXPECT_EQ(bed.preferences->object("ollamaCloudConsent.http://127.0.0.1:11434"), PreferenceValue(false));

    s.setCloudKeyDraft("x");
    s.connectCloud();  // no consent: nothing
    s.setProperty("cloudModel", QString("gpt-6-luna"));  // equal model: the edit hook still runs
    EXPECT_EQ(s.cloudStatus(), "Choose Use Model to test and use these settings");
    // The status already held this text, so running the edit hook again signals nothing.
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(s.property("cloudKeyPlaceholder").toString(), "Paste your API key");
    EXPECT_TRUE(s.property("hasCloudKeyDraft").toBool());
    // Before a sample has run there is no time to show, and that reads as an invalid QVariant
    // rather than 0.
    EXPECT_FALSE(s.property("cloudSampleMilliseconds").isValid());
}
