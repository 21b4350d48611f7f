// The cloud source on a manual main queue and clock, with a scripted sample sentence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Inference/RemoteSources.h"
#include "Completion/ModelErrors.h"
#include "support/RemoteSourcesFakes.h"

using namespace moxel;
using namespace moxel::test;
using namespace std::chrono_literals;

namespace {

// Names the place in the keychain where the OpenAI key is kept; it is not a key itself. The tests
// use it to set and look up entries in the fake store.
const Secret openaiKey = Secret::apiKey(CloudProvider::openai);
// The status after loading the settings and after any edit that ends a test. Tests compare with it
// to show that no result was reported over it.
constexpr const char* edited = "Choose Use Model to test and use these settings";

// A home folder of its own for shell start-up files.
class TemporaryHome {
public:
    // The process ID separates test processes, and the counter separates homes within one process,
    // so each row of a table starts without the shell files of the row before.
    TemporaryHome() {
        path_ = std::filesystem::temp_directory_path() /
                ("remote-home-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // The stream is a temporary that is flushed and closed at the end of the statement, so a scan
    // started afterwards reads the whole text. Writing the same name again replaces the file.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path_ / name) << text; }
    std::string path() const { return path_.string(); }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

// Drives one cloud test at a time: start() begins it and waits for its sample request, then pass()
// or fail() answers that request and runs the result on the main queue. These helpers share
// samples, so tests that answer a request directly have to advance it themselves.
class RemoteCloud : public ::testing::Test {
protected:
    RemoteBed bed;

    RemoteSources& make() { return bed.make(); }
    RemoteSources& sources() { return *bed.sources; }

    // Starts a test and waits until the sample sentence is asked for.
    std::shared_ptr<RemoteTask> start() {
        auto task = sources().connectCloud();
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a task. The check below then avoids waiting for a call that will
        // not come.
        EXPECT_TRUE(task);
        if (task) {
            EXPECT_TRUE(bed.completion.waitForCalls(samples + 1));
        }
        return task;
    }
    // The answer alone changes nothing in the panel. The result arrives as work on the main queue,
    // and runNext() applies it.
    void pass() {
        bed.completion.answer(samples++, "you");
        bed.queue->runNext();
    }
    template <class E>
    void fail(E error) {
        bed.completion.fail(samples++, std::move(error));
        bed.queue->runNext();
    }
    // A configuration of the shown provider answering with the key in the keychain.
    void answering(const std::string& key = "sk-saved") {
        // The key and the consent come first, because connectCloud() needs both before it starts.
        // A failed ASSERT in this helper ends only the helper, and the calling test goes on.
        bed.keys->set(openaiKey, key);
        sources().setCloudConsent(true);
        start();
        pass();
        ASSERT_TRUE(sources().configuredCloud());
        ASSERT_TRUE(bed.host.ready());
    }
    void rescan() {
        sources().rescanEnvironmentKeys();
        // The scan delivers its keys through the main queue, so they are not in use until this has
        // run.
        bed.queue->runNext();
    }

    // Index of the next sample request to answer, and so also the number answered so far. With two
    // answered, start() waits for a third call and pass() answers index 2.
    int samples = 0;
};

}  // namespace

TEST_F(RemoteCloud, LoadsTheShownProvidersSettings) {
    // Settings are read when the sources are made, so they are stored first. Model, consent and
    // the saved-key mark are kept per provider under the provider's name.
    bed.preferences->set(PreferenceValue("anthropic"), "cloudProvider");
    bed.preferences->set(PreferenceValue("claude-other"), "cloudModel.anthropic");
    bed.preferences->set(PreferenceValue(true), "cloudConsent.anthropic");
    bed.preferences->set(PreferenceValue(true), "cloudKeySaved.anthropic");
    RemoteSources& s = make();
    EXPECT_EQ(s.cloudProvider(), CloudProvider::anthropic);
    EXPECT_EQ(s.cloudModel(), "claude-other");
    // No address was stored, so the provider's default is used.
    EXPECT_EQ(s.cloudAddress(), CloudProvider(CloudProvider::anthropic).defaultBaseURL());
    EXPECT_TRUE(s.cloudConsent());
    // This comes from the stored mark alone. The test puts no key in the keychain, so the panel
    // can show that a key is saved without reading it.
    EXPECT_TRUE(s.cloudKeySaved());
    EXPECT_EQ(s.cloudStatus(), edited);
    EXPECT_EQ(s.cloudKeyPlaceholder(), "Saved in the keyring. Enter a replacement.");

    s.setCloudKeyDraft("sk-half");
    s.setCloudProvider(CloudProvider::google);
    EXPECT_EQ(bed.preferences->string("cloudProvider"), "google");
    EXPECT_EQ(s.cloudModel(), "gemini-3.5-flash-lite");
    EXPECT_EQ(s.cloudAddress(), CloudProvider(CloudProvider::google).defaultBaseURL());
    // A half-typed key is dropped when the provider changes, so it cannot be sent to a different
    // provider. Consent does not carry over either.
    EXPECT_EQ(s.cloudKeyDraft(), "");
    EXPECT_FALSE(s.cloudConsent());
    EXPECT_FALSE(s.cloudKeySaved());
    EXPECT_EQ(s.cloudKeyPlaceholder(), "Paste your API key");
    EXPECT_FALSE(s.cloudKeyAvailable());

    RemoteBed unknown;
    unknown.preferences->set(PreferenceValue("OpenAI"), "cloudProvider");
    EXPECT_EQ(unknown.make().cloudProvider(), CloudProvider::openai);
}

TEST_F(RemoteCloud, WithoutConsentUseModelDoesNothing) {
    RemoteSources& s = make();
    s.setCloudKeyDraft("sk-typed");
    const std::string status = s.cloudStatus();
    // Without consent the attempt ends before anything happens: no task, no new status, no saved
    // key and no sample request.
    EXPECT_EQ(s.connectCloud(), nullptr);
    EXPECT_EQ(s.cloudStatus(), status);
    EXPECT_EQ(s.cloudKeyDraft(), "sk-typed");
    EXPECT_EQ((*bed.keys)[openaiKey], std::nullopt);
    EXPECT_EQ(bed.completion.calls(), 0);
}

TEST_F(RemoteCloud, KeysAreTakenFromPanelKeychainEnvironmentThenShellFiles) {
    struct Case {
        std::string name;
        std::string draft;
        std::optional<std::string> keychain;
        std::optional<std::string> environment;
        std::optional<std::string> shellFile;
        std::optional<std::string> used;  // nothing: no test starts
        bool savedAfter;
        std::string placeholder;
    };
    // Each row removes the source that won before it. White space around a typed key is cut off,
    // and a draft of white space alone counts as nothing typed, so " \n" lets the shell file's key
    // through.
    const std::vector<Case> cases = {
        {"typed wins", "  sk-typed \n", "sk-saved", "sk-env", "sk-shell", "sk-typed", true,
         "Saved in the keyring. Enter a replacement."},
        {"keychain over environment", "", "sk-saved", "sk-env", "sk-shell", "sk-saved", true,
         "Saved in the keyring. Enter a replacement."},
        {"environment over shell file", "", std::nullopt, "sk-env", "sk-shell", "sk-env", false,
         "Optional: enter a different API key"},
        {"shell file last", " \n", std::nullopt, std::nullopt, "sk-shell", "sk-shell", false,
         "Optional: enter a different API key"},
        {"no key anywhere", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, "Paste your API key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        RemoteBed fresh;
        if (c.environment) fresh.environment["OPENAI_API_KEY"] = *c.environment;
        fresh.currentEnvironment = fresh.environment;
        // HOME is set only in the environment that the rescan reads, and that is how the scan is
        // led to the .bashrc in the temporary folder.
        fresh.currentEnvironment["HOME"] = home.path();
        if (c.shellFile) home.write(".bashrc", "export OPENAI_API_KEY=" + *c.shellFile + "\n");
        if (c.keychain) {
            fresh.keys->set(openaiKey, *c.keychain);
            fresh.preferences->set(PreferenceValue(true), "cloudKeySaved.openai");
        }
        RemoteSources& s = fresh.make();
        s.rescanEnvironmentKeys();
        fresh.queue->runNext();
        s.setCloudConsent(true);
        s.setCloudKeyDraft(c.draft);

        auto task = s.connectCloud();
        if (!c.used) {
            EXPECT_EQ(task, nullptr);
            EXPECT_EQ(s.cloudStatus(), "Add an API key for this provider.");
            EXPECT_FALSE(s.cloudConnecting());
            // Without a key the attempt ends before the settings are saved, so no model is stored.
            EXPECT_EQ(fresh.preferences->string("cloudModel.openai"), std::nullopt);
            continue;
        }
        ASSERT_TRUE(task);
        EXPECT_TRUE(s.cloudConnecting());
        EXPECT_EQ(s.cloudStatus(), "Connecting and testing a sample sentence…");
        ASSERT_TRUE(fresh.completion.waitForCalls(1));
        fresh.completion.answer(0, "you");
        fresh.queue->runNext();

        const auto calls = fresh.completionCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].key, *c.used);
        EXPECT_EQ(calls[0].prefix, "Thank you for");
        EXPECT_EQ(calls[0].seconds, 15.0);
        // The key that was tested becomes the one that answers, wherever it came from.
        EXPECT_EQ(s.activeCloudKey(), c.used);
        EXPECT_EQ(s.cloudKeySaved(), c.savedAfter);
        EXPECT_EQ(fresh.preferences->boolValue("cloudKeySaved.openai"), c.savedAfter);
        EXPECT_EQ(s.cloudKeyPlaceholder(), c.placeholder);
        EXPECT_EQ(s.cloudKeyDraft(), "");
        const std::string typed = APIKey::trimmed(c.draft);
        // Only a typed key is written to the keychain. A key from the environment or a shell file
        // answers without being copied there, so the entry stays as it was.
        EXPECT_EQ((*fresh.keys)[openaiKey], typed.empty() ? c.keychain : std::optional<std::string>(typed));
        EXPECT_EQ(fresh.host.currentSource, InferenceSource::cloud);
    }
}

TEST_F(RemoteCloud, ProviderVariablesAreTriedInOrderAndTheEnvironmentBeatsShellFiles) {
    TemporaryHome home;
    home.write(".zshrc", "export GEMINI_API_KEY=g-shell\nexport GOOGLE_API_KEY=g-shell-google\n");
    // GEMINI_API_KEY stands first here and in the shell file, yet g-google is used. The order is
    // therefore the provider's own and not the order in which the variables are listed.
    bed.environment = {{"GEMINI_API_KEY", "g-gemini"}, {"GOOGLE_API_KEY", "g-google"}};
    bed.currentEnvironment = bed.environment;
    bed.currentEnvironment["HOME"] = home.path();
    bed.preferences->set(PreferenceValue("google"), "cloudProvider");
    RemoteSources& s = make();
    rescan();
    s.setCloudConsent(true);
    start();
    pass();
    EXPECT_EQ(s.activeCloudKey(), "g-google");

    // Only a shell file names it: used once no variable of the provider is set.
    bed.currentEnvironment = {{"HOME", home.path()}};
    rescan();
    EXPECT_EQ(s.environmentKeys().variable(CloudProvider::google), "GOOGLE_API_KEY");
    start();
    pass();
    EXPECT_EQ(s.activeCloudKey(), "g-shell-google");
}

TEST_F(RemoteCloud, SuccessfulTestMakesTheConfigurationAnswer) {
    RemoteSources& s = make();
    // Starts from another source so that the switch to cloud shows.
    bed.host.currentSource = InferenceSource::ollama;
    bed.keys->set(openaiKey, "sk-saved");
    s.setCloudConsent(true);
    s.setCloudModel("  gpt-6-luna\n");
    start();
    // Time passes between the request and its answer, so this has to stand between start() and
    // pass(). 1,234,500 µs are 1234.5 ms, and the half is dropped to give 1234.
    bed.clock->advance(std::chrono::microseconds(1'234'500));
    pass();

    EXPECT_EQ(bed.host.currentSource, InferenceSource::cloud);
    EXPECT_TRUE(bed.host.ready());
    EXPECT_FALSE(bed.host.loading());
    // The built-in model is stopped once when the cloud takes over.
    EXPECT_EQ(bed.host.builtInStops, 1);
    EXPECT_EQ(bed.host.readies, std::vector<InferenceSource>{InferenceSource::cloud});
    EXPECT_EQ(bed.host.status, "OpenAI, gpt-6-luna");
    EXPECT_EQ(s.cloudSampleMilliseconds(), 1234);
    EXPECT_EQ(s.cloudStatus(), "Active in the scratchpad. Sample took 1234 ms.");
    EXPECT_FALSE(s.cloudConnecting());
    ASSERT_TRUE(s.configuredCloud());
    EXPECT_EQ(s.configuredCloud()->model(), "gpt-6-luna");
    EXPECT_EQ(bed.preferences->string("cloudModel.openai"), "gpt-6-luna");
    EXPECT_EQ(bed.preferences->string("cloudAddress.openai"), s.configuredCloud()->baseURL());
    EXPECT_FALSE(s.activeOllamaCloud());
    EXPECT_TRUE(s.cloudSelectionIsActive());

    s.setCloudModel(s.cloudModel());  // any edit cancels: the panel no longer shows what answers
    EXPECT_FALSE(s.cloudSelectionIsActive());
    EXPECT_TRUE(s.configuredCloud()) << "editing never changes what answers";
    EXPECT_EQ(s.cloudStatus(), edited);
    EXPECT_EQ(s.cloudSampleMilliseconds(), std::nullopt);
}

TEST_F(RemoteCloud, FailedTypedKeyNeverReplacesTheWorkingSavedKey) {
    RemoteSources& s = make();
    answering("sk-working");
    // Kept to show after the failed test that the answering configuration is still equal to this
    // one.
    const auto configured = s.configuredCloud();

    s.setCloudKeyDraft(" sk-wrong ");
    // The typed key takes precedence over the saved one, so the sample is tried with sk-wrong
    // while sk-working goes on answering.
    start();
    EXPECT_EQ((*bed.keys)[openaiKey], "sk-working") << "nothing is saved before the key passes";
    fail(ProviderError::http(401));
    EXPECT_EQ(s.cloudStatus(), "The provider rejected access. Check your key, account and region.");
    EXPECT_EQ((*bed.keys)[openaiKey], "sk-working");
    EXPECT_EQ(s.activeCloudKey(), "sk-working");
    EXPECT_EQ(s.configuredCloud(), configured);
    EXPECT_TRUE(bed.host.ready());
    EXPECT_EQ(s.cloudKeyDraft(), " sk-wrong ") << "the typed key stays in the field to be corrected";
    EXPECT_TRUE(s.cloudKeySaved());
    EXPECT_FALSE(s.cloudConnecting());

    // The new draft is tested like the first. Only its success replaces both the saved key and the
    // active one, and only then is the field emptied.
    s.setCloudKeyDraft("sk-better\n");
    start();
    pass();
    EXPECT_EQ((*bed.keys)[openaiKey], "sk-better") << "saved trimmed once it passed";
    EXPECT_EQ(s.activeCloudKey(), "sk-better");
    EXPECT_EQ(s.cloudKeyDraft(), "");
    EXPECT_EQ(s.cloudKeyPlaceholder(), "Saved in the keyring. Enter a replacement.");
    EXPECT_TRUE(s.cloudSelectionIsActive());
}

TEST_F(RemoteCloud, AttemptsThatFailBeforeTheTestSaveNothing) {
    struct Case {
        std::string name;
        std::string model;
        std::string address;
        std::string draft;
        bool failReads;
        std::string status;
    };
    const std::string address(CloudProvider(CloudProvider::openai).defaultBaseURL());
    // Each row spoils one thing, and all are found before a sample is requested. The break inside
    // the two-line key survives trimming, so the key is refused and not shortened. The last row
    // leaves the draft empty, which forces a read of the locked keyring.
    const std::vector<Case> cases = {
        {"model id", "gpt 6", address, "sk-typed", false, "Check the model ID and the provider's HTTPS address."},
        {"plain http", "gpt-6-luna", "http://127.0.0.1:9/v1", "sk-typed", false,
         "Check the model ID and the provider's HTTPS address."},
        {"key of two lines", "gpt-6-luna", address, "sk-first\nsk-second", false,
         "The API key you entered holds a control character or a line break. Copy the key again and paste it on its "
         "own."},
        {"keyring locked", "gpt-6-luna", address, "", true, FailingSecretStore::sentence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteBed fresh;
        fresh.keys->set(openaiKey, "sk-old");
        RemoteSources& s = fresh.make();
        s.setCloudConsent(true);
        s.setCloudModel(c.model);
        s.setCloudAddress(c.address);
        s.setCloudKeyDraft(c.draft);
        // Reads fail only during the attempt. They work again afterwards so that the old key can
        // be looked up.
        fresh.keys->failReads = c.failReads;
        EXPECT_EQ(s.connectCloud(), nullptr);
        EXPECT_EQ(s.cloudStatus(), c.status);
        EXPECT_FALSE(s.cloudConnecting());
        EXPECT_EQ(s.cloudKeyDraft(), c.draft);
        fresh.keys->failReads = false;
        EXPECT_EQ((*fresh.keys)[openaiKey], "sk-old");
        EXPECT_EQ(fresh.preferences->string("cloudModel.openai"), std::nullopt);
        // Absent and not merely false: the attempt must not have written the mark at all.
        EXPECT_EQ(fresh.preferences->object("cloudKeySaved.openai"), std::nullopt);
        EXPECT_EQ(fresh.completion.calls(), 0);
    }
}

TEST_F(RemoteCloud, KeyThatPassesButCannotBeSavedChangesNothing) {
    RemoteSources& s = make();
    s.setCloudConsent(true);
    s.setCloudKeyDraft("sk-new");
    // The sample succeeds and only then does saving fail. The source is switched after the save,
    // so neither a source assignment nor a ready call may have happened.
    bed.keys->failSaves = true;
    start();
    pass();
    EXPECT_EQ(s.cloudStatus(), FailingSecretStore::sentence);
    EXPECT_FALSE(s.cloudConnecting());
    // The draft is kept, so the key can be tried again without being typed anew.
    EXPECT_EQ(s.cloudKeyDraft(), "sk-new");
    EXPECT_FALSE(s.cloudKeySaved());
    EXPECT_FALSE(s.configuredCloud());
    EXPECT_TRUE(bed.host.sourceAssignments.empty());
    EXPECT_TRUE(bed.host.readies.empty());
}

TEST_F(RemoteCloud, FailedTestShowsTheProvidersSentence) {
    struct Case {
        std::function<void(Script<std::string>&)> fail;
        std::string status;
    };
    // Known errors get their own sentence, and a thrown value of an unknown type, here the number
    // 7, gets the general one. A provider's message is shown with the key in use replaced wherever
    // it occurs, twice in the last row.
    const std::vector<Case> cases = {
        {[](Script<std::string>& c) { c.fail(0, ProviderError::http(404)); },
         "The provider could not find this model or endpoint."},
        {[](Script<std::string>& c) { c.fail(0, InferenceError::deadline()); },
         "The model did not answer in time. Try a smaller model."},
        {[](Script<std::string>& c) { c.fail(0, 7); }, "Connection failed. Check your key, model and network."},
        {[](Script<std::string>& c) { c.fail(0, ProviderError::vendor("Key sk-saved is not valid; sk-saved")); },
         "The provider reported: Key <redacted> is not valid; <redacted>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        RemoteBed fresh;
        fresh.keys->set(openaiKey, "sk-saved");
        RemoteSources& s = fresh.make();
        s.setCloudConsent(true);
        ASSERT_TRUE(s.connectCloud());
        ASSERT_TRUE(fresh.completion.waitForCalls(1));
        c.fail(fresh.completion);
        fresh.queue->runNext();
        EXPECT_EQ(s.cloudStatus(), c.status);
        EXPECT_FALSE(s.cloudConnecting());
        EXPECT_FALSE(fresh.host.ready());
        EXPECT_TRUE(fresh.host.sourceAssignments.empty());
        // The model is stored once the test starts, not once it passes. Attempts refused before
        // the test leave it unset.
        EXPECT_EQ(fresh.preferences->string("cloudModel.openai"), "gpt-6-luna") << "what was saved stays saved";
    }
}

TEST_F(RemoteCloud, LateResultsOfCancelledTestsAreDropped) {
    RemoteSources& s = make();
    bed.keys->set(openaiKey, "sk-saved");
    s.setCloudConsent(true);
    struct Edit {
        std::string name;
        std::function<void()> apply;
    };
    // Setting a field counts as an edit even when the value is unchanged, as with the address. The
    // new test comes last because it ends with a working configuration, which the earlier rows
    // require to be absent.
    const std::vector<Edit> edits = {
        {"model edited", [&] { s.setCloudModel("gpt-6-lunb"); }},
        {"address retyped", [&] { s.setCloudAddress(s.cloudAddress()); }},
        {"key typed", [&] { s.setCloudKeyDraft("sk-other"); }},
        {"new test", [&] { s.connectCloud(); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Undoes the edit of the row before, so each round tests the same model and uses the saved
        // key again.
        s.setCloudKeyDraft("");
        s.setCloudModel("gpt-6-luna");
        auto task = start();
        bed.completion.answer(samples++, "you");  // the success is on its way back...
        edit.apply();                              // ...when the test is cancelled
        // Only a new test may leave the panel connecting; the three edits end it at once, before
        // the queued result has run.
        EXPECT_FALSE(s.cloudConnecting() && edit.name != "new test");
        bed.queue->runNext();
        EXPECT_TRUE(task->isCancelled());
        EXPECT_FALSE(s.configuredCloud());
        EXPECT_FALSE(bed.host.ready());
        EXPECT_TRUE(bed.host.readies.empty());
        if (edit.name == "new test") {
            // The late answer has already advanced samples, so samples + 1 is the request of the
            // new test, and pass() answers that one.
            ASSERT_TRUE(bed.completion.waitForCalls(samples + 1));
            pass();
            EXPECT_TRUE(s.configuredCloud());
        } else {
            EXPECT_EQ(s.cloudStatus(), edited);
        }
    }
}

TEST_F(RemoteCloud, SuccessIsDroppedWhenTheSavedConsentWasWithdrawn) {
    RemoteSources& s = make();
    bed.keys->set(openaiKey, "sk-saved");
    s.setCloudConsent(true);
    start();
    // Written straight to the preferences, so the panel's own consent still stands. The stored
    // value has to be checked again when the result arrives, not only when the test starts.
    bed.preferences->set(PreferenceValue(false), "cloudConsent.openai");  // changed outside the panel
    pass();
    EXPECT_FALSE(s.configuredCloud());
    EXPECT_FALSE(bed.host.ready());
    // A dropped success still ends the test, so the panel does not stay in its connecting state.
    EXPECT_FALSE(s.cloudConnecting());
}

TEST_F(RemoteCloud, WithdrawingConsentSwitchesOffOnlyTheAnsweringProvider) {
    RemoteSources& s = make();
    answering();

    // Showing another provider changes the panel only. What answers and what is shown are
    // separate, hence a configured cloud with an inactive selection.
    s.setCloudProvider(CloudProvider::anthropic);  // the OpenAI model keeps answering
    EXPECT_TRUE(s.configuredCloud());
    EXPECT_FALSE(s.cloudSelectionIsActive());
    bed.keys->set(Secret::apiKey(CloudProvider::anthropic), "sk-ant");
    s.setCloudConsent(true);
    auto task = start();
    s.setCloudConsent(false);  // another provider: only its test stops
    EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(bed.host.ready());
    EXPECT_EQ(s.configuredCloud()->provider(), CloudProvider::openai);
    bed.queue->runNext();  // the stopped sample comes back and is dropped

    const int resets = bed.host.resets;
    s.setCloudProvider(CloudProvider::openai);
    // Consent is kept per provider, so withdrawing it for Anthropic left the one for OpenAI in
    // place. Withdrawing it now affects the provider that answers and switches it off.
    EXPECT_TRUE(s.cloudConsent());
    s.setCloudConsent(false);
    EXPECT_FALSE(s.configuredCloud());
    EXPECT_FALSE(s.activeCloudKey());
    EXPECT_FALSE(bed.host.ready());
    EXPECT_EQ(bed.host.resets, resets + 1);
    EXPECT_EQ(bed.host.currentSource, InferenceSource::cloud) << "the source stays, nothing answers";
    EXPECT_EQ(bed.host.status, "Choose Use Model to turn on cloud suggestions");
    EXPECT_FALSE(bed.preferences->boolValue("cloudConsent.openai"));
}

TEST_F(RemoteCloud, RemovingTheSavedKey) {
    struct Case {
        std::string name;
        std::optional<std::string> environment;
        bool failRemoval;
    };
    // The rows differ in what is left once the saved key is gone. An outside key keeps the
    // consent, a missing one withdraws it, and a refused removal changes nothing but reports an
    // error to the host.
    const std::vector<Case> cases = {
        {"no outside key", std::nullopt, false},
        {"environment key remains", "sk-env", false},
        {"keyring refuses", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteBed fresh;
        if (c.environment) fresh.environment["OPENAI_API_KEY"] = *c.environment;
        fresh.keys->set(openaiKey, "sk-saved");
        RemoteSources& s = fresh.make();
        s.setCloudConsent(true);
        ASSERT_TRUE(s.connectCloud());
        ASSERT_TRUE(fresh.completion.waitForCalls(1));
        fresh.completion.answer(0, "you");
        fresh.queue->runNext();
        ASSERT_TRUE(fresh.host.ready());
        ASSERT_TRUE(s.cloudKeySaved());

        // Set only after the connection succeeded, so the failure concerns the removal alone.
        fresh.keys->failRemovals = c.failRemoval;
        s.removeCloudKey();
        if (c.failRemoval) {
            EXPECT_EQ(fresh.host.errors, std::vector<std::string>{FailingSecretStore::sentence});
            EXPECT_TRUE(fresh.host.ready());
            EXPECT_TRUE(s.cloudKeySaved());
            EXPECT_EQ((*fresh.keys)[openaiKey], "sk-saved");
            continue;
        }
        EXPECT_EQ((*fresh.keys)[openaiKey], std::nullopt);
        // The provider stops answering even if an environment key remains. That key has not been
        // tested yet, and the status asks for this test.
        EXPECT_FALSE(fresh.host.ready());
        EXPECT_FALSE(s.configuredCloud());
        EXPECT_FALSE(s.cloudKeySaved());
        EXPECT_FALSE(fresh.preferences->boolValue("cloudKeySaved.openai"));
        // Consent survives only where an outside key can still be used.
        EXPECT_EQ(s.cloudConsent(), c.environment.has_value());
        EXPECT_EQ(fresh.preferences->boolValue("cloudConsent.openai"), c.environment.has_value());
        EXPECT_EQ(s.cloudStatus(), c.environment ? "Override removed. Test the environment key to reconnect."
                                                 : "Key removed from the keyring");
        EXPECT_EQ(s.cloudKeyPlaceholder(),
                  c.environment ? "Optional: enter a different API key" : "Paste your API key");
    }
}

TEST_F(RemoteCloud, RescanSwitchesOffAProviderWhoseOutsideKeyChanged) {
    bed.environment = {{"OPENAI_API_KEY", "sk-env"}};
    bed.currentEnvironment = bed.environment;
    RemoteSources& s = make();
    answering("sk-saved");  // the keychain key answers

    rescan();  // nothing changed
    EXPECT_TRUE(bed.host.ready());
    EXPECT_TRUE(s.cloudSelectionIsActive());

    // The scan compares the provider's outside key with the one found before, whichever key is
    // answering. sk-env becoming sk-env-rotated is enough to switch the provider off, although
    // sk-saved is unchanged.
    bed.currentEnvironment = {{"OPENAI_API_KEY", "sk-env-rotated"}};
    rescan();
    EXPECT_FALSE(bed.host.ready()) << "switched off even though the keychain key answered";
    EXPECT_FALSE(s.configuredCloud());
    EXPECT_EQ(bed.host.status, "Choose Use Model to turn on cloud suggestions");
    EXPECT_EQ(s.cloudStatus(), edited);
    EXPECT_FALSE(s.environmentKeysScanning());
}

TEST_F(RemoteCloud, OneRescanAtATime) {
    int reads = 0;
    RemoteSources::Dependencies d = bed.dependencies();
    // Counts how often the environment is read. It replaces the bed's own function and refers to a
    // local variable, so the sources must not call it after the test body has ended.
    d.currentEnvironment = [&] {
        ++reads;
        return RemoteSources::Environment{{"DEEPSEEK_API_KEY", "sk-deep"}};
    };
    RemoteSources& s = bed.make(std::move(d));
    s.rescanEnvironmentKeys();
    EXPECT_TRUE(s.environmentKeysScanning());
    s.rescanEnvironmentKeys();
    // The second call came while the first result was still queued and was ignored. Running the
    // queue ends the scan, and the next call reads again, which makes two reads.
    EXPECT_EQ(reads, 1);
    bed.queue->runNext();
    EXPECT_FALSE(s.environmentKeysScanning());
    EXPECT_EQ(s.environmentKeys().variable(CloudProvider::deepseek), "DEEPSEEK_API_KEY");
    s.rescanEnvironmentKeys();
    bed.queue->runNext();
    EXPECT_EQ(reads, 2);
}

TEST_F(RemoteCloud, CenterHooksClearWhatAnswers) {
    RemoteSources& s = make();
    answering();
    const auto revision = s.cloudRevision();
    // The test that answering() ran is over, yet cancelling still raises the revision. The
    // configuration keeps answering until clearActiveCloud() removes it together with its key.
    s.cancelCloudTest();
    EXPECT_GT(s.cloudRevision(), revision);
    s.clearActiveCloud();
    EXPECT_FALSE(s.configuredCloud());
    EXPECT_FALSE(s.activeCloudKey());
    s.showCloudConnectHint();
    EXPECT_EQ(s.cloudStatus(), "Choose Use Model to connect OpenAI");
}

TEST_F(RemoteCloud, StopEndsARunningTestWithoutReportingIt) {
    RemoteSources& s = make();
    answering("sk-saved");
    s.setCloudModel("gpt-6-luna");
    // A second test runs while an earlier configuration answers, so stop() has both a running task
    // to cancel and an active key to forget.
    auto task = start();
    s.stop();
    EXPECT_TRUE(task->isCancelled());
    EXPECT_FALSE(s.activeCloudKey());
    bed.queue->drain();
    // The status of the running test is still shown after the queue is empty: the cancelled test
    // came back without writing a failure or the edited text over it.
    EXPECT_EQ(s.cloudStatus(), "Connecting and testing a sample sentence…");
}
