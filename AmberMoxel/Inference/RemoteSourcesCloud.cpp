// The cloud source: the panel's candidate settings, the key's origin, the sample-sentence test,
// switching off, removing a saved key and rescanning the environment for keys.
#include <chrono>
#include <exception>
#include <utility>

#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"
#include "Inference/RemoteSources.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/Log.h"
#include "Completion/ModelErrors.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

// Keeps the panel's candidate cloud settings apart from the configuration that answers, and moves
// a candidate across only after its sample sentence succeeds. An edit raises `cloudRevision_` and
// cancels a running test; connecting checks the candidate on the main thread, runs the blocking
// call on a worker and posts the outcome back, where a stale result is dropped. Success writes
// `configuredCloud_`, `activeCloudKey_` and `activeCloudRevision_` and switches the host's source
// to cloud. Failure leaves an earlier active configuration answering. Derived panel values are
// computed on demand, so code that changes their inputs must emit `cloudPanelChanged`.
constexpr const char* editedStatus = "Choose Use Model to test and use these settings";
constexpr double sampleSeconds = 15.0;

// The sample sentence a connection test completes, with the time it is given.
CompletionRequest sampleRequest(double seconds) {
    return CompletionRequest{.context = TextContext("Thank you for", "", "", ""), .remaining = seconds};
}

}  // namespace

// MARK: - Settings of the shown provider

void RemoteSources::loadCloudPreferences() {
    const Preferences& preferences = *deps_.preferences;
    // Each provider's settings are stored under its own raw value, so `cloudProvider_` must
    // already name the new provider here. The draft is emptied first, so a key typed for one
    // provider is not carried over to another.
    setCloudKeyDraft("");
    const std::string_view member = cloudProvider_.rawValue();
    // A provider with no stored model or address shows its defaults.
    setCloudModel(AppSettings::cloudModel(preferences, member).value_or(std::string(cloudProvider_.defaultModel())));
    setCloudAddress(
        AppSettings::cloudAddress(preferences, member).value_or(std::string(cloudProvider_.defaultBaseURL())));
    // This goes through the full setter: the loaded value is written back under the same provider,
    // and a stored refusal also switches off an active configuration of that provider.
    setCloudConsent(AppSettings::cloudConsent(preferences, member));
    setCloudKeySaved(AppSettings::cloudKeySaved(preferences, member));
    showCloudSettingsEdited();
}

// Common end of every settings edit. It runs even when the setter received the value already
// shown, so assigning the same text again still cancels a running test and makes the last
// successful one count as out of date.
void RemoteSources::showCloudSettingsEdited() {
    cancelCloudTest();
    setCloudSampleMilliseconds(std::nullopt);
    setCloudStatus(editedStatus);
}

// Changes what the panel shows, not what answers: an active configuration of another provider
// keeps working while the user looks around. Returning early for the same provider preserves the
// draft and any untested edits, which reloading the preferences would overwrite.
void RemoteSources::setCloudProvider(CloudProvider provider) {
    if (provider == cloudProvider_) return;
    cloudProvider_ = provider;
    emit cloudProviderChanged();
    // A provider being set up: its key may be in a shell start-up file.
    if (!environmentKeysScanned_) rescanEnvironmentKeys();
    loadCloudPreferences();
    AppSettings::setCloudProvider(*deps_.preferences, std::string(provider.rawValue()));
    emit cloudPanelChanged();
}

void RemoteSources::setCloudProviderText(const QString& raw) {
    // Text that names no known provider is ignored, and the current selection stays.
    if (auto provider = CloudProvider::fromRawValue(raw.toStdString())) setCloudProvider(*provider);
}

// Holds the text in memory only; `connectCloud` stores it once the candidate passes its local
// checks. Edits that never got that far are lost when the provider is switched and
// `loadCloudPreferences` reads the stored values again.
void RemoteSources::setCloudModel(const std::string& model) {
    if (model != cloudModel_) {
        cloudModel_ = model;
        emit cloudModelChanged();
    }
    showCloudSettingsEdited();
}

void RemoteSources::setCloudAddress(const std::string& address) {
    if (address != cloudAddress_) {
        cloudAddress_ = address;
        emit cloudAddressChanged();
    }
    showCloudSettingsEdited();
}

void RemoteSources::setCloudKeyDraft(const std::string& draft) {
    if (draft != cloudKeyDraft_) {
        cloudKeyDraft_ = draft;
        emit cloudKeyDraftChanged();
        emit cloudPanelChanged();
    }
    showCloudSettingsEdited();
}

// Empties the field without going through `showCloudSettingsEdited`. `finishCloudTest` needs this:
// the normal setter would raise `cloudRevision_` past the revision being accepted, and the
// configuration just tested would not show as active.
void RemoteSources::clearDraftQuietly() {
    if (cloudKeyDraft_.empty()) return;
    cloudKeyDraft_.clear();
    emit cloudKeyDraftChanged();
    emit cloudPanelChanged();
}

void RemoteSources::setCloudConsent(bool consent) {
    if (consent != cloudConsent_) {
        cloudConsent_ = consent;
        emit cloudConsentChanged();
    }
    // Stored at once, unlike the model and address, because `finishCloudTest` reads consent from
    // the preferences rather than from this object.
    AppSettings::setCloudConsent(*deps_.preferences, cloudProvider_.rawValue(), consent);
    showCloudSettingsEdited();
    // Withdrawing consent stops only the provider it belongs to; an active configuration of a
    // different provider is left alone.
    if (!consent && configuredCloud_ && configuredCloud_->provider() == cloudProvider_) deactivateCloud();
}

// MARK: - Tests

void RemoteSources::cancelCloudTest() {
    // Raised even when no test is running, because the number also marks edits. If a test passed
    // at revision 7, the next edit makes it 8, and `cloudSelectionIsActive` turns false although
    // the configuration of revision 7 still answers.
    ++cloudRevision_;
    if (cloudTest_) {
        cloudTest_->cancel();
        cloudTest_.reset();
    }
    setCloudConnecting(false);
    // Emitted unconditionally, since the new revision alone can change `cloudSelectionIsActive`.
    emit cloudPanelChanged();
}

void RemoteSources::deactivateCloud() {
    // With another source chosen, the host's ready flag and status belong to that source and must
    // not be touched.
    if (host_.source() != InferenceSource::cloud) return;
    host_.onReset();
    clearActiveCloud();
    host_.setReady(false);
    host_.setStatus("Choose Use Model to turn on cloud suggestions");
}

void RemoteSources::clearActiveCloud() { setConfiguredCloud(std::nullopt, std::nullopt); }

void RemoteSources::endCloudConnecting() { setCloudConnecting(false); }

void RemoteSources::showCloudConnectHint() {
    setCloudStatus("Choose Use Model to connect " + std::string(cloudProvider_.title()));
}

// Works in two stages. Everything that can fail locally (address, model, key, building the
// request) is checked here and reported through `cloudStatus` with a null result; only then does a
// worker make the network call. Without consent it returns null and leaves the status as it is.
std::shared_ptr<RemoteTask> RemoteSources::connectCloud() {
    if (!cloudConsent_) return nullptr;
    if (!host_.cloudAllowed()) {
        // Refused before anything is tried or saved.
        setCloudStatus(cloudModelsTurnedOff);
        setCloudConnecting(false);
        return nullptr;
    }
    // From here on an earlier test can no longer deliver its result, even if this attempt fails
    // its local checks.
    cancelCloudTest();

    const CloudProvider provider = cloudProvider_;
    std::optional<CloudConfiguration> configuration;
    std::optional<CloudCredential> credential;
    try {
        configuration.emplace(deps_.makeConfiguration(provider, APIKey::trimmed(cloudModel_), APIKey::trimmed(cloudAddress_)));
        // The key store is handed over as a callback, so reading it is left to `resolve`, and an
        // exception from the read ends in the same handler as a bad address.
        credential = environmentKeys_.resolve(provider, cloudKeyDraft_,
                                              [&] { return deps_.keyStore->read(Secret::apiKey(provider)); });
        if (!credential) throw ProviderError::missingKey();
        // Build the sample request once: a key that cannot be sent fails here, before anything is saved.
        (void)configuration->request(sampleRequest(sampleSeconds), credential->value, sampleSeconds);
    } catch (...) {
        // Rethrows the exception being handled to get at its message; this works only while the
        // enclosing handler is running. An exception of an unknown type gives an empty sentence,
        // which becomes the general text below.
        std::string sentence = [] {
            try {
                throw;
            } catch (const std::exception& error) {
                return std::string(error.what());
            } catch (...) {
                return std::string();
            }
        }();
        setCloudStatus(sentence.empty() ? "Could not connect" : sentence);
        setCloudConnecting(false);
        return nullptr;
    }

    // A typed key is saved only once it has passed its test, so a key that fails never replaces
    // the one already saved (and in use). Keys found elsewhere are recorded now.
    const bool typed = credential->shouldSaveOverride();
    if (!typed) {
        setCloudKeyDraft("");  // white space only: the field is emptied as after any attempt
        const bool saved = credential->source.kind == CloudCredentialSource::Kind::keychain;
        setCloudKeySaved(saved);
        AppSettings::setCloudKeySaved(*deps_.preferences, provider.rawValue(), saved);
    }
    // Stored before the outcome is known, so after a failed test the model and address are still
    // there at the next start, while a typed key is not.
    AppSettings::setCloudModel(*deps_.preferences, provider.rawValue(), configuration->model());
    AppSettings::setCloudAddress(*deps_.preferences, provider.rawValue(), configuration->baseURL());

    // Must be read after the draft was emptied above, because that setter raises the revision too.
    // If `cancelCloudTest` makes it 8 and emptying the draft makes it 9, the test has to carry 9;
    // a copy taken earlier would make its own result look stale.
    const std::uint64_t revision = cloudRevision_;
    setCloudConnecting(true);
    setCloudStatus("Connecting and testing a sample sentence…");

    auto task = std::make_shared<RemoteTask>();
    cloudTest_ = task;
    // The worker gets copies of everything it uses and passes `this` on without touching it; only
    // the posted work uses it, on the main thread, and the poster drops that work if the object is
    // gone. Handing over `task->stop_` lets `cancel()` reach the blocking call.
    runInBackground(
        [this, post = poster(), completion = deps_.cloudCompletion, clock = deps_.uptime,
         configuration = *configuration, secret = credential->value, typed, revision, task](std::stop_token stop) {
            const Clock::Instant start = clock->now();
            std::optional<std::string> failure;
            try {
                (void)completion(configuration, sampleRequest(sampleSeconds), secret, stop);
            } catch (...) {
                // Rethrown to sort the error by type. Handlers are tried in order, so the one for
                // `HTTPError` has to come before the general one.
                try {
                    throw;
                } catch (const HTTPError& error) {
                    // No way to the provider: say which, and what to do.
                    using Kind = HTTPError::Kind;
                    const Kind kind = error.kind();
                    if (kind == Kind::hostNotFound || kind == Kind::cannotConnect || kind == Kind::timedOut)
                        failure = std::string(configuration.provider().title()) +
                                  " can\u2019t be reached. Check your internet connection, then choose Use Model to "
                                  "try again.";
                    else
                        failure = error.what();
                } catch (const std::exception& error) {
                    failure = error.what();
                } catch (...) {
                    // An empty string still counts as a failure, because `failure` then holds a
                    // value; `failCloudTest` replaces it with a general sentence.
                    failure = std::string();
                }
            }
            // A provider may quote the key back in its message: it is never shown.
            if (failure && !secret.empty()) {
                for (std::size_t at = failure->find(secret); at != std::string::npos; at = failure->find(secret, at)) {
                    failure->replace(at, secret.size(), "<redacted>");
                }
            }
            // Measured on the worker, so time spent waiting in the main queue is not counted. The
            // cast cuts off fractions: 1234.9 ms is reported as 1234.
            const int64_t milliseconds =
                std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start).count();
            post([this, task, configuration, secret, typed, revision, milliseconds, failure] {
                if (failure) {
                    failCloudTest(task, revision, *failure);
                } else {
                    finishCloudTest(task, configuration, secret, typed, revision, milliseconds);
                }
            });
        },
        task->stop_);
    return task;
}

void RemoteSources::finishCloudTest(const std::shared_ptr<RemoteTask>& task, const CloudConfiguration& configuration,
                                    const std::string& secret, bool saveKey, std::uint64_t revision,
                                    int64_t milliseconds) {
    // Covers both ways a result can become outdated: its task was cancelled, or the settings moved
    // on to another revision. Nothing may be changed before this check.
    if (task->isCancelled() || revision != cloudRevision_) return;
    const CloudProvider provider = configuration.provider();
    // Asks about the provider that was tested and reads the stored value, not the panel's
    // `cloudConsent_`.
    if (!AppSettings::cloudConsent(*deps_.preferences, provider.rawValue())) {
        // Consent was withdrawn outside the panel meanwhile: the result is dropped.
        if (cloudTest_ == task) cloudTest_.reset();
        setCloudConnecting(false);
        return;
    }
    if (saveKey) {
        // `replace` reports failure through its return value, not only by throwing. Saving comes
        // before the switch below, so on failure the previous source goes on answering.
        if (std::optional<std::string> failure = deps_.keyStore->replace(secret, Secret::apiKey(provider))) {
            // The key works but could not be kept: nothing changes, the typed key stays in the field.
            if (cloudTest_ == task) cloudTest_.reset();
            setCloudStatus(*failure);
            setCloudConnecting(false);
            return;
        }
        clearDraftQuietly();
        setCloudKeySaved(true);
        AppSettings::setCloudKeySaved(*deps_.preferences, provider.rawValue(), true);
    }

    // The old source is shut down first: its load task is cancelled, the application is reset and
    // the built-in runtime stopped before `source` changes. Ready is set only after the
    // configuration and key are in place, so nothing is routed to the cloud without them.
    host_.cancelModelLoad();
    host_.onReset();
    host_.stopBuiltInWriting();
    host_.setLoading(false);
    host_.setSource(InferenceSource::cloud);
    setActiveOllamaCloud(false);
    // Set before `setConfiguredCloud`, whose signals make the panel read `cloudSelectionIsActive`
    // again.
    activeCloudRevision_ = revision;
    setConfiguredCloud(configuration, secret);
    host_.setReady(true);
    setCloudSampleMilliseconds(milliseconds);
    setCloudStatus("Active in the scratchpad. Sample took " + std::to_string(milliseconds) + " ms.");
    host_.setStatus(std::string(provider.title()) + ", " + configuration.model());
    Log::info("CLOUD", "Test passed: " + configuration.description());
    if (cloudTest_ == task) cloudTest_.reset();
    host_.onReady(InferenceSource::cloud);
    setCloudConnecting(false);
    // Needed although earlier setters emit too: testing an unchanged configuration with the same
    // key makes `setConfiguredCloud` return silently, yet the active revision has changed.
    emit cloudPanelChanged();
}

void RemoteSources::failCloudTest(const std::shared_ptr<RemoteTask>& task, std::uint64_t revision,
                                  const std::string& sentence) {
    // A dropped result must not touch status or the connecting flag, which may already belong to a
    // newer test.
    if (task->isCancelled() || revision != cloudRevision_) return;
    if (cloudTest_ == task) cloudTest_.reset();
    setCloudStatus(sentence.empty() ? "Connection failed. Check your key, model and network." : sentence);
    setCloudConnecting(false);
}

// MARK: - Keys

void RemoteSources::removeCloudKey() {
    const CloudProvider provider = cloudProvider_;
    try {
        deps_.keyStore->remove(Secret::apiKey(provider));
    } catch (const std::exception& error) {
        host_.onError(error.what());
        return;
    }
    // Compares the provider only, so the configuration stops answering wherever its key came from.
    if (configuredCloud_ && configuredCloud_->provider() == provider) deactivateCloud();
    setCloudKeyDraft("");
    setCloudKeySaved(false);
    const bool outside = environmentKeys_.variable(provider).has_value();
    // Consent survives when an environment variable still supplies a key, because the provider can
    // then be connected again without entering one.
    if (!outside) setCloudConsent(false);
    AppSettings::setCloudKeySaved(*deps_.preferences, provider.rawValue(), false);
    showCloudSettingsEdited();
    // Has to come last: the setters above and `showCloudSettingsEdited` each overwrite the status
    // with the general hint.
    setCloudStatus(outside ? "Override removed. Test the environment key to reconnect." : "Key removed from the keyring");
}

void RemoteSources::hostStateChanged() {
    if (host_.source() == InferenceSource::cloud && !environmentKeysScanned_) rescanEnvironmentKeys();
    // `cloudSelectionIsActive` depends on the host's source and ready flag, which have no signal
    // of their own here.
    emit cloudPanelChanged();
}

void RemoteSources::rescanEnvironmentKeys() {
    if (environmentKeysScanning_) return;
    // Set when the scan starts, not when it ends, so that `hostStateChanged` and
    // `setCloudProvider` do not ask for another one. An explicit call can still scan again later.
    environmentKeysScanned_ = true;
    setEnvironmentKeysScanning(true);
    Environment environment = deps_.currentEnvironment();
    runInBackground([this, post = poster(), environment = std::move(environment)](std::stop_token) {
        // Reads the shell start-up files: file input, kept off the main thread.
        EnvironmentAPIKeys found =
            EnvironmentAPIKeys::discover(environment, EnvironmentAPIKeys::homeDirectory(environment));
        post([this, found = std::move(found)] { applyScan(found); });
    });
}

// Both comparisons need the old keys, so `environmentKeys_` is replaced only after them. A changed
// credential for the shown provider cancels its test, and one for the active provider stops it
// from answering; changes to other providers are just recorded.
void RemoteSources::applyScan(const EnvironmentAPIKeys& found) {
    if (!found.hasSameCredential(environmentKeys_, cloudProvider_)) showCloudSettingsEdited();
    if (configuredCloud_ && !found.hasSameCredential(environmentKeys_, configuredCloud_->provider())) deactivateCloud();
    environmentKeys_ = found;
    setEnvironmentKeysScanning(false);
    emit cloudPanelChanged();
}

// MARK: - Derived values

bool RemoteSources::hasCloudKeyDraft() const { return !APIKey::trimmed(cloudKeyDraft_).empty(); }

// Relies on the saved flag instead of reading the key store, so true means a key is expected;
// `connectCloud` finds out whether it can really be read.
bool RemoteSources::cloudKeyAvailable() const {
    return hasCloudKeyDraft() || cloudKeySaved_ || environmentKeys_.variable(cloudProvider_).has_value();
}

std::string RemoteSources::cloudKeyPlaceholder() const {
    if (cloudKeySaved_) return "Saved in the keyring. Enter a replacement.";
    if (environmentKeys_.variable(cloudProvider_)) return "Optional: enter a different API key";
    return "Paste your API key";
}

// True only if the panel shows exactly what answers. A draft key rules it out, since that key has
// not been tested, and the revision check rules out any edit since the test, even one that was
// typed back.
bool RemoteSources::cloudSelectionIsActive() const {
    if (host_.source() != InferenceSource::cloud || !host_.ready() || hasCloudKeyDraft()) return false;
    if (!configuredCloud_ || !activeCloudRevision_ || *activeCloudRevision_ != cloudRevision_) return false;
    try {
        // Trims the same way as `connectCloud`, so surrounding spaces do not make equal settings
        // differ. Settings the constructor rejects count as not active, which keeps its exception
        // out of the property getter.
        return deps_.makeConfiguration(cloudProvider_, APIKey::trimmed(cloudModel_), APIKey::trimmed(cloudAddress_)) ==
               *configuredCloud_;
    } catch (const std::exception&) {
        return false;
    }
}

QVariant RemoteSources::qCloudSampleMilliseconds() const {
    // No measurement gives an invalid `QVariant`, which QML sees as undefined, so it stays
    // distinct from a sample of 0 ms.
    return cloudSampleMilliseconds_ ? QVariant(qint64(*cloudSampleMilliseconds_)) : QVariant();
}

// MARK: - Setters that notify on change

void RemoteSources::setCloudKeySaved(bool value) {
    if (value == cloudKeySaved_) return;
    cloudKeySaved_ = value;
    emit cloudKeySavedChanged();
    emit cloudPanelChanged();
}

void RemoteSources::setCloudConnecting(bool value) {
    if (value == cloudConnecting_) return;
    cloudConnecting_ = value;
    emit cloudConnectingChanged();
}

void RemoteSources::setCloudStatus(const std::string& value) {
    if (value == cloudStatus_) return;
    cloudStatus_ = value;
    emit cloudStatusChanged();
}

void RemoteSources::setCloudSampleMilliseconds(std::optional<int64_t> value) {
    if (value == cloudSampleMilliseconds_) return;
    cloudSampleMilliseconds_ = value;
    emit cloudSampleMillisecondsChanged();
}

void RemoteSources::setEnvironmentKeysScanning(bool value) {
    if (value == environmentKeysScanning_) return;
    environmentKeysScanning_ = value;
    emit environmentKeysScanningChanged();
}

void RemoteSources::setConfiguredCloud(std::optional<CloudConfiguration> configuration,
                                       std::optional<std::string> secret) {
    // The key is compared as well, so a new key for an unchanged configuration still notifies
    // routing. Both members are assigned before the signals, so listeners never see a
    // configuration paired with the previous key.
    if (configuration == configuredCloud_ && secret == activeCloudKey_) return;
    configuredCloud_ = std::move(configuration);
    activeCloudKey_ = std::move(secret);
    emit activeRemoteChanged();
    emit cloudPanelChanged();
}

}  // namespace moxel
