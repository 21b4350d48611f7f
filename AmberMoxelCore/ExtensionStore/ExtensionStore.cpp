// The extension store: construction, loading from disk, the derived lists and option values,
// and where packages came from.
#include "ExtensionStore/ExtensionStore.h"

#include <unicode/locid.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Library/FileBytes.h"
#include "Extensions/NetworkFetch.h"
#include "Platform/JSONText.h"
#include "Platform/Log.h"
#include "Settings/CoreSettings.h"

namespace moxel {

namespace {

// An absent list and an empty one both give an empty set, so callers need no separate case for a
// preference that was not set. Duplicates collapse.
std::set<std::string> asSet(const std::optional<std::vector<std::string>>& list) {
    std::set<std::string> result;
    if (list) result.insert(list->begin(), list->end());
    return result;
}

// The set's order makes the stored list sorted by id, whatever order the ids were added in.
std::vector<std::string> asList(const std::set<std::string>& ids) { return {ids.begin(), ids.end()}; }

// The entries of `folder` ending in `.extension`, sorted by name; nothing when it cannot be listed.
std::optional<std::vector<std::filesystem::path>> listed(const std::filesystem::path& folder, const std::string& extension) {
    // With an error code the constructor reports a folder that cannot be opened instead of
    // throwing, which is what lets the caller tell "not listable" from "empty".
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<std::filesystem::path> files;
    for (const auto& item : it) {
        // extension() includes the dot, so "js" is compared as ".js". The comparison is
        // case-sensitive: "a.JS" is not picked up.
        if (item.path().extension() == "." + extension) files.push_back(item.path());
    }
    // Directory iteration has no defined order. Sorting makes the cut at the folder limit, and the
    // order of the loaded packages, the same on each load.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

// The size of a file, or nothing when it cannot be read.
std::optional<uintmax_t> sizeOf(const std::filesystem::path& file) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    return size;
}

// ICU returns an empty string for a locale without a country, which becomes nothing here: "en_GB"
// gives "GB", plain "en" gives no region.
std::optional<std::string> regionOfLocale() {
    const char* region = icu::Locale::getDefault().getCountry();
    if (!region || !*region) return std::nullopt;
    return std::string(region);
}

}  // namespace

// What a load read from disk, handed from the worker to the main thread.
struct ExtensionStore::Loaded {
    // publish() reads this together with phrasebooksRead. Failed without phrasebooks means nothing
    // is taken over; failed after them means phrasebooks and built-in ids still are, while
    // packages and scripts stay as they were.
    bool storageFailed = false;      // the user's folder could not be made or listed
    bool phrasebooksRead = false;    // steps up to the phrasebooks succeeded
    // Set once both passes over the built-in files have ended, also when there is no built-in
    // folder or some files were skipped.
    bool builtInRead = false;
    std::vector<ExtensionPackage> phrasebooks;
    std::set<std::string> builtIn;
    std::vector<ExtensionPackage> installed;
    std::map<std::string, std::shared_ptr<ExtensionScript>> scripts;
    // Filled only for the user's scripts that ask for the network, unlike declaredHosts, which
    // gets an entry for each script that loaded and feeds binding().
    std::map<std::string, std::set<std::string>> askedHosts;
    std::map<std::string, std::set<std::string>> declaredHosts;
    std::map<std::string, std::string> digests;
    std::vector<UnloadableFile> unloadable;
};

// The enabled packages as other threads may read them. enabled() hands out a copy taken under the
// lock and set() replaces the whole list, so a reader sees one list or the next, not a mixture.
// Holders share ownership, so it can outlive the store.
class ExtensionStore::Snapshot final : public ExtensionSource {
public:
    std::vector<EnabledPackage> enabled() const override {
        std::lock_guard guard(lock_);
        return packages_;
    }
    void set(std::vector<EnabledPackage> packages) {
        std::lock_guard guard(lock_);
        packages_ = std::move(packages);
    }

private:
    mutable std::mutex lock_;
    std::vector<EnabledPackage> packages_;
};

// Restores the choices kept in the preferences; packages and scripts stay empty until load() has
// published. The preferences are dereferenced without a check, so they must be present, while the
// folders may be null.
ExtensionStore::ExtensionStore(Dependencies dependencies)
    : preferences_(std::move(dependencies.preferences)),
      policy_(std::move(dependencies.policy)),
      storageRoot_(std::move(dependencies.storageRoot)),
      deviceWord_(std::move(dependencies.deviceWord)),
      mainQueue_(std::move(dependencies.mainQueue)) {
    source_ = std::make_shared<Snapshot>();
    if (dependencies.folders) builtInFolder_ = dependencies.folders->resource("Extensions");
    disabled_ = asSet(CoreSettings::disabledExtensions(*preferences_));
    networkGrants_ = asSet(CoreSettings::networkGrants(*preferences_));
    if (auto bindings = CoreSettings::networkGrantBindings(*preferences_)) {
        for (const auto& [id, value] : *bindings) {
            // A binding that is not text is dropped. Its id may still be among the grants, but
            // granted() then finds no binding and answers no.
            if (const std::string* text = value.text()) grantBindings_[id] = *text;
        }
    }
    allowThirdParty_ = CoreSettings::allowThirdPartyExtensions(*preferences_);
    fromLibrary_ = asSet(CoreSettings::libraryPackages(*preferences_));
    fromCommunity_ = asSet(CoreSettings::communityPackages(*preferences_));
    if (auto bytes = CoreSettings::extensionValues(*preferences_)) {
        nlohmann::json json = JSONText::parseOrDiscarded(*bytes);
        if (json.is_object()) {
            for (const auto& [id, settings] : json.items()) {
                if (!settings.is_object()) {
                    // One id whose settings are not an object discards everything read so far:
                    // {"a":{"x":1},"b":3} leaves options_ empty. A single unreadable value, by
                    // contrast, is only skipped below.
                    options_.clear();
                    break;
                }
                for (const auto& [setting, value] : settings.items()) {
                    if (auto read = SettingValue::read(value)) options_[id][setting] = *read;
                }
            }
        }
    }
}

ExtensionStore::~ExtensionStore() { stop(); }

// The flag goes down before the worker is stopped, so a result already waiting in the main queue
// finds it false and does not reach publish().
void ExtensionStore::stop() {
    *alive_ = false;
    work_.stop();
}

// The snapshot is built from installed packages, scripts, disabled ids and options, so only those
// changes rebuild it. It is rebuilt before the listener runs, so a listener that reads source()
// finds the new state.
void ExtensionStore::changed(Change change) {
    if (change == Change::installed || change == Change::scripts || change == Change::disabled ||
        change == Change::options)
        refreshSource();
    if (onChange) onChange(change);
}

std::shared_ptr<const ExtensionSource> ExtensionStore::source() const { return source_; }

// Pairs each enabled package with its resolved option values and its script. The pointer is null
// when no script is held under that id, so readers have to allow for that.
void ExtensionStore::refreshSource() {
    std::vector<EnabledPackage> packages;
    for (const ExtensionPackage& package : enabled()) {
        auto script = scripts_.find(package.id);
        packages.push_back({package, values(package), script == scripts_.end() ? nullptr : script->second});
    }
    source_->set(std::move(packages));
}

void ExtensionStore::edited() {
    if (onEdit) onEdit();
}

// The preference is written even when nothing changes; only the notice depends on a difference.
void ExtensionStore::setAllowThirdParty(bool allowed) {
    bool was = allowThirdParty_;
    allowThirdParty_ = allowed;
    CoreSettings::setAllowThirdPartyExtensions(*preferences_, allowed);
    if (was != allowed) changed(Change::allowThirdParty);
}

void ExtensionStore::setFromLibrary(std::set<std::string> ids) {
    // Compared before the move below, which leaves `ids` without its contents.
    bool differs = ids != fromLibrary_;
    fromLibrary_ = std::move(ids);
    CoreSettings::setLibraryPackages(*preferences_, asList(fromLibrary_));
    if (differs) changed(Change::fromLibrary);
}

void ExtensionStore::setFromCommunity(std::set<std::string> ids) {
    bool differs = ids != fromCommunity_;
    fromCommunity_ = std::move(ids);
    CoreSettings::setCommunityPackages(*preferences_, asList(fromCommunity_));
    if (differs) changed(Change::fromCommunity);
}

void ExtensionStore::writeDisabled() { CoreSettings::setDisabledExtensions(*preferences_, asList(disabled_)); }

// Grants and bindings are kept as two preferences and written together, because granted() needs an
// id in both. The table is built anew, so a binding removed from the map also goes from the
// preference.
void ExtensionStore::writeGrants() {
    CoreSettings::setNetworkGrants(*preferences_, asList(networkGrants_));
    PreferenceTable table;
    for (const auto& [id, binding] : grantBindings_) table[id] = PreferenceValue(binding);
    CoreSettings::setNetworkGrantBindings(*preferences_, std::move(table));
}

// ---- Loading

void ExtensionStore::load(std::function<void()> done) {
    // Queued before the check for a running load, so each caller is answered by a load that
    // started after its call. If A starts a load and B and C call during it, one repeat runs, and
    // A, B and C are answered after that.
    if (done) loadWaiters_.push_back(std::move(done));
    if (loading_) {
        loadAgain_ = true;
        return;
    }
    startLoad();
}

void ExtensionStore::startLoad() {
    loading_ = true;
    // Cleared at the start, so only requests arriving during this run ask for another.
    loadAgain_ = false;
    // The worker runs on copies taken here, since the members may change on the main thread
    // meanwhile. `this` is captured for publish(), which the main queue runs.
    const std::filesystem::path directory = this->directory();
    const std::filesystem::path phrases = phraseDirectory();
    const std::optional<std::filesystem::path> builtInFolder = builtInFolder_;
    const std::shared_ptr<SpellChecking> spelling = checker;
    // Held weakly, so the posted block can tell both a store that is gone and one that was
    // stopped.
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<MainQueue> queue = mainQueue_;
    bool started = work_.run([=, this](std::stop_token stop) {
        auto loaded = std::make_shared<Loaded>();
        std::error_code error;
        // 1. The user's folder.
        std::filesystem::create_directories(directory, error);
        if (error) {
            loaded->storageFailed = true;
        } else {
            // 2. Phrasebooks: at most 50 JSON files, none over 256,000 bytes.
            std::filesystem::create_directories(phrases, error);
            // A folder that could not be made is not listed; both failures end in the same
            // storageFailed.
            std::optional<std::vector<std::filesystem::path>> files = error ? std::nullopt : listed(phrases, "json");
            if (!files) {
                loaded->storageFailed = true;
            } else {
                // Says that the folder was listed. Single files that are too large, unreadable or
                // of another schema are skipped without a report.
                loaded->phrasebooksRead = true;
                // Cuts after the sort, so the first names are kept and the rest are neither loaded
                // nor reported.
                if (files->size() > folderLimit) files->resize(folderLimit);
                for (const auto& file : *files) {
                    auto size = sizeOf(file);
                    // The size is checked before reading, so an oversized file is not brought into
                    // memory. A file of exactly the limit passes.
                    if (!size || *size > fileLimit) continue;
                    auto bytes = FileBytes::read(file);
                    if (!bytes) continue;
                    try {
                        ExtensionPackage package = ExtensionPackage::decode(*bytes);
                        if (package.schemaVersion == ExtensionPackage::phrasebookSchema)
                            loaded->phrasebooks.push_back(std::move(package));
                    } catch (const std::exception&) {
                    }
                }
                // 3. and 4. Built-in scripts: the ids carried with the application, then loaded.
                std::vector<std::filesystem::path> builtInFiles;
                if (builtInFolder) {
                    if (auto found = listed(*builtInFolder, "js")) builtInFiles = std::move(*found);
                }
                // The first pass gathers the ids, so the set is complete before anything is
                // loaded. A file whose header throws is left out without a report.
                for (const auto& file : builtInFiles) {
                    auto bytes = FileBytes::read(file);
                    if (!bytes) continue;
                    try {
                        ExtensionPackage header = ExtensionScript::header(*bytes);
                        if (ExtensionScript::carried(*bytes)) loaded->builtIn.insert(header.id);
                    } catch (const std::exception&) {
                    }
                }
                for (const auto& file : builtInFiles) {
                    // Leaving here posts nothing, so publish() does not run for a stopped load.
                    if (stop.stop_requested()) return;
                    auto bytes = FileBytes::read(file);
                    if (!bytes) continue;
                    try {
                        if (!loaded->builtIn.count(ExtensionScript::header(*bytes).id)) continue;
                        // One with its manifest beside it starts no engine until it is used.
                        std::shared_ptr<ExtensionScript> script;
                        // "name.js" looks for "name.json" in the same folder. A missing manifest,
                        // or one that declared() rejects, leaves `script` null and the full load
                        // below takes over.
                        if (auto manifest = FileBytes::read(std::filesystem::path(file).replace_extension("json"))) {
                            try {
                                script = ExtensionScript::declared(*bytes, *manifest, std::nullopt, spelling);
                            } catch (const std::exception&) {
                            }
                        }
                        if (!script) script = ExtensionScript::load(*bytes, std::nullopt, spelling, stop);
                        ExtensionPackage package = script->package();
                        // An absent flag counts as no. The limit of 1.5 seconds is set only on
                        // built-in scripts that analyze; the user's scripts further down do not
                        // get it.
                        if (package.analyzes.value_or(false))
                            script->setAnalysisLimit(std::chrono::milliseconds(1500));
                        // The maps are keyed by package.id, so the package itself is moved last;
                        // moving it sooner would leave the keys without their text.
                        loaded->digests[package.id] = ExtensionRegistry::sha256(*bytes);
                        loaded->declaredHosts[package.id] = ExtensionScript::hosts(*bytes);
                        loaded->scripts[package.id] = std::move(script);
                        loaded->installed.push_back(std::move(package));
                    } catch (const std::exception&) {
                    }
                }
                loaded->builtInRead = true;
                // 5. The user's scripts.
                std::optional<std::vector<std::filesystem::path>> scripts = listed(directory, "js");
                // A failure here comes after phrasebooksRead and builtInRead are set, so publish()
                // still takes those over.
                if (!scripts) {
                    loaded->storageFailed = true;
                } else {
                    if (scripts->size() > folderLimit) scripts->resize(folderLimit);
                    for (const auto& file : *scripts) {
                        if (stop.stop_requested()) return;
                        const std::string name = file.stem().string();
                        // The application's own script wins: a user file named after a built-in id
                        // is deleted from disk, before its size or content is looked at. With
                        // built-in id "notes", "notes.js" in the user's folder goes.
                        if (loaded->builtIn.count(name)) {
                            std::filesystem::remove(file, error);
                            continue;
                        }
                        auto size = sizeOf(file);
                        if (!size || *size > fileLimit) {
                            loaded->unloadable.push_back({name, std::nullopt, "The file is larger than 256 KB."});
                            continue;
                        }
                        auto bytes = FileBytes::read(file);
                        if (!bytes) {
                            loaded->unloadable.push_back({name, std::nullopt, "The file could not be read."});
                            continue;
                        }
                        // The header is read apart from the full load so that a failure below can
                        // be explained: with a header the script's own name is listed, without one
                        // only the file name.
                        std::optional<ExtensionPackage> header;
                        try {
                            header = ExtensionScript::header(*bytes);
                        } catch (const std::exception&) {
                        }
                        // Catches a built-in id inside a file with another name, which the check
                        // on the file name let through. This file is deleted too.
                        if (header && loaded->builtIn.count(header->id)) {
                            std::filesystem::remove(file, error);
                            continue;
                        }
                        try {
                            std::shared_ptr<ExtensionScript> script =
                                ExtensionScript::load(*bytes, std::nullopt, spelling, stop);
                            ExtensionPackage package = script->package();
                            if (package.network.value_or(false))
                                loaded->askedHosts[package.id] = ExtensionScript::hosts(*bytes);
                            loaded->digests[package.id] = ExtensionRegistry::sha256(*bytes);
                            loaded->declaredHosts[package.id] = ExtensionScript::hosts(*bytes);
                            loaded->scripts[package.id] = std::move(script);
                            loaded->installed.push_back(std::move(package));
                        } catch (const std::exception& failure) {
                            // Three cases: no readable header gives the general sentence, a
                            // failure with a message shows that message, and one with an empty
                            // message gets the fallback text.
                            std::string reason;
                            if (!header) reason = "It isn’t an extension this version of Amber Moxel can read.";
                            else if (*failure.what()) reason = failure.what();
                            else reason = "The script does not load.";
                            loaded->unloadable.push_back(
                                {name, header ? std::optional<std::string>(header->name) : std::nullopt, reason});
                        }
                    }
                }
            }
        }
        // A stop during the last script ends up here, and what was gathered is dropped instead of
        // published.
        if (stop.stop_requested()) return;
        // Members change only in publish(), on the main queue. The result is shared rather than
        // moved into the block, which keeps the block copyable.
        queue->post([this, alive, loaded] {
            if (auto live = alive.lock(); live && *live) publish(std::move(*loaded));
        });
    });
    // When the worker takes no job nothing will reach publish(), so the flag is taken back or
    // later loads would only queue. The waiters remain for the next load.
    if (!started) loading_ = false;
}

namespace {

// What the company's policy in force does not let run stays unloaded, listed with the reason:
// extensions from the community while extensions by other people are turned off, and, under an
// allow-list, every extension (the application's own too) whose identifier is not on it.
void holdBackForCompany(const std::optional<CompanyPolicy>& policy, const std::set<std::string>& fromCommunity,
                        std::vector<ExtensionPackage>& installed,
                        std::map<std::string, std::shared_ptr<ExtensionScript>>& scripts,
                        std::map<std::string, std::set<std::string>>& askedHosts,
                        std::vector<UnloadableFile>& unloadable) {
    // Without a policy the lists pass through untouched.
    if (!policy) return;
    std::vector<ExtensionPackage> kept;
    for (auto& package : installed) {
        const char* reason = nullptr;
        // The community rule is tested first, so a package that breaks both rules is listed with
        // that reason.
        if (!policy->communityExtensions && fromCommunity.count(package.id))
            reason = OthersPermission::turnedOff;
        else if (!policy->allowsExtension(package.id))
            reason = "Your company doesn\u2019t allow this extension on this computer.";
        if (!reason) {
            kept.push_back(std::move(package));
            continue;
        }
        // Digest and declared hosts are left in place, so binding() still gives the same text for
        // a held-back package and its grant stays valid if the policy later allows it.
        scripts.erase(package.id);
        askedHosts.erase(package.id);
        unloadable.push_back({package.id, package.name, reason});
    }
    installed = std::move(kept);
}

}  // namespace

// Takes a finished load over into the store, notifying step by step. The order matters: built-in
// ids, digests and hosts go in first because granted() reads them, then scripts, then packages.
void ExtensionStore::publish(Loaded loaded) {
    loading_ = false;
    // Every way out passes through here. A repeat asked for meanwhile starts at once and keeps the
    // waiters; otherwise they are answered.
    auto finish = [this] {
        if (loadAgain_) {
            startLoad();
            return;
        }
        // Moved out first, so a waiter that calls load() again adds to an empty list and not to
        // the one being walked.
        auto waiters = std::move(loadWaiters_);
        loadWaiters_.clear();
        for (auto& waiter : waiters) waiter();
    };
    if (loaded.storageFailed && !loaded.phrasebooksRead) {
        if (onError) onError("Could not open extension storage.");
        finish();
        return;
    }
    if (loaded.phrasebooksRead) {
        if (phrasebooks_ != loaded.phrasebooks) {
            phrasebooks_ = std::move(loaded.phrasebooks);
            changed(Change::phrasebooks);
        }
    }
    if (loaded.builtInRead && builtIn_ != loaded.builtIn) {
        builtIn_ = std::move(loaded.builtIn);
        changed(Change::builtIn);
    }
    // The user's scripts could not be listed. Installed packages and scripts from an earlier load
    // stay in force.
    if (loaded.storageFailed) {
        if (onError) onError("Could not open extension storage.");
        finish();
        return;
    }
    // The policy is asked on each load, so a changed one takes effect with the next. Held-back
    // scripts are gone before onScripts sees the list.
    holdBackForCompany(policy_ ? policy_() : std::nullopt, fromCommunity_, loaded.installed, loaded.scripts,
                       loaded.askedHosts, loaded.unloadable);
    digests_ = std::move(loaded.digests);
    declaredHosts_ = std::move(loaded.declaredHosts);
    // 6. Network use follows the grants; the region comes from the locale.
    const std::optional<std::string> region = regionOfLocale();
    for (auto& [id, script] : loaded.scripts) {
        // The network needs both the package's own request and a grant that still fits. The
        // scripts are new objects after each load, so this is set again each time.
        script->setNetworkAllowed(script->package().network.value_or(false) && granted(id));
        script->setRegion(region);
    }
    // 7. Publish.
    askedHosts_ = std::move(loaded.askedHosts);
    scripts_ = std::move(loaded.scripts);
    // Sent without a comparison, because each load makes new script objects even when the packages
    // are equal. In that case this notice alone brings them into the snapshot.
    changed(Change::scripts);
    if (onScripts) {
        std::vector<std::shared_ptr<ExtensionScript>> all;
        for (const auto& [id, script] : scripts_) all.push_back(script);
        onScripts(all);
    }
    if (installed_ != loaded.installed) {
        installed_ = std::move(loaded.installed);
        changed(Change::installed);
    }
    if (unloadable_ != loaded.unloadable) {
        unloadable_ = std::move(loaded.unloadable);
        changed(Change::unloadable);
    }
    // Announced once in the life of the store, by the first load that gets this far.
    if (!loadedFromDisk_) {
        loadedFromDisk_ = true;
        changed(Change::loadedFromDisk);
    }
    // 8. and 9.
    withholdUngrantedNetwork();
    if (onLoad) onLoad();
    finish();
}

// Switches off the packages that NetworkGrant::withheld() names for the grants that still hold. A
// grant whose binding no longer fits, say because a file's digest changed, is not counted. Ids are
// only added to the disabled set here, not taken out.
void ExtensionStore::withholdUngrantedNetwork() {
    std::set<std::string> valid;
    for (const std::string& id : networkGrants_) {
        if (granted(id)) valid.insert(id);
    }
    std::set<std::string> withheld = NetworkGrant::withheld(installed_, valid);
    // std::includes needs sorted ranges, which sets provide. When nothing is withheld, or all of
    // it is off already, nothing is written or announced, so repeated loads stay quiet.
    if (std::includes(disabled_.begin(), disabled_.end(), withheld.begin(), withheld.end())) return;
    disabled_.insert(withheld.begin(), withheld.end());
    writeDisabled();
    changed(Change::disabled);
    edited();
}

// ---- Origins and grants

void ExtensionStore::noteInstalled(const std::string& id, Origin origin) {
    // Works on copies because the setters compare with the members to decide on a notice. A file
    // ends in neither set, a library package in the library set only, a community package in both.
    std::set<std::string> library = fromLibrary_;
    std::set<std::string> community = fromCommunity_;
    if (origin == Origin::file) library.erase(id);
    else library.insert(id);
    setFromLibrary(std::move(library));
    if (origin == Origin::community) community.insert(id);
    else community.erase(id);
    setFromCommunity(std::move(community));
}

bool ExtensionStore::isByOthers(const std::string& id) const {
    // Asked first because community ids are in the library set too; the other order would count
    // them as the maker's. An id found in no set counts as by others.
    if (fromCommunity_.count(id)) return true;
    if (fromLibrary_.count(id)) return false;
    if (builtIn_.count(id)) return false;
    return true;
}

// Nothing means built-in. An id that no set knows is taken to be a file, which binds its grant to
// the digest.
std::optional<ExtensionStore::Origin> ExtensionStore::originOf(const std::string& id) const {
    if (fromCommunity_.count(id)) return Origin::community;
    if (fromLibrary_.count(id)) return Origin::library;
    if (builtIn_.count(id)) return std::nullopt;
    return Origin::file;
}

// What a grant is bound to: the origin and, for packages by other people, the file's digest;
// for the maker's library and built-in packages, the hosts the script names.
std::string ExtensionStore::binding(const std::string& id) const {
    // A library package naming hosts b and a gives "library:a,b": the hosts come from a set, so
    // their order in the script does not matter. An update keeps the grant while its hosts stay
    // the same, whereas a file gives "file:" plus its digest and loses the grant with any changed
    // byte.
    std::optional<Origin> origin = originOf(id);
    std::string text = !origin ? "builtIn" : *origin == Origin::library ? "library"
                                           : *origin == Origin::community ? "community" : "file";
    if (origin && *origin != Origin::library) {
        auto digest = digests_.find(id);
        text += ":" + (digest == digests_.end() ? std::string() : digest->second);
    } else {
        text += ":";
        auto hosts = declaredHosts_.find(id);
        if (hosts != declaredHosts_.end()) {
            bool first = true;
            for (const std::string& host : hosts->second) {
                text += (first ? "" : ",") + host;
                first = false;
            }
        }
    }
    return text;
}

// The stored binding is compared with one worked out now, so a grant lapses by itself when origin,
// digest or hosts change. An id without a stored binding is not granted.
bool ExtensionStore::granted(const std::string& id) const {
    if (!networkGrants_.count(id)) return false;
    auto bound = grantBindings_.find(id);
    return bound != grantBindings_.end() && bound->second == binding(id);
}

// ---- Derived lists

std::vector<ExtensionPackage> ExtensionStore::enabled() const {
    // Keeps the order of installed_ and returns copies, so the result stays valid when the store
    // changes.
    std::vector<ExtensionPackage> result;
    for (const auto& package : installed_) {
        if (!disabled_.count(package.id)) result.push_back(package);
    }
    return result;
}

std::vector<ExtensionPackage> ExtensionStore::enabledPhrasebooks() const {
    std::vector<ExtensionPackage> result;
    for (const auto& package : phrasebooks_) {
        if (!disabled_.count(package.id)) result.push_back(package);
    }
    return result;
}

std::vector<SelectionAction> ExtensionStore::selectionActions() const {
    std::vector<SelectionAction> result;
    for (const auto& package : enabled()) {
        auto actions = package.selectionActions(values(package));
        result.insert(result.end(), actions.begin(), actions.end());
    }
    return result;
}

// Searches the installed packages, not the enabled ones, so a checker that is switched off is
// still found. The first match wins.
std::optional<ExtensionPackage> ExtensionStore::writingChecker() const {
    for (const auto& package : installed_) {
        if (builtIn_.count(package.id) && package.analyzes.value_or(false)) return package;
    }
    return std::nullopt;
}

std::map<std::string, SettingValue> ExtensionStore::values(const ExtensionPackage& package) const {
    std::map<std::string, SettingValue> stored;
    if (auto found = options_.find(package.id); found != options_.end()) stored = found->second;
    if (appValues) {
        // The application's values replace stored ones under the same key, so a user's setting
        // cannot override them. package.values() then works out the result from the merged map.
        for (auto& [key, value] : appValues()) stored.insert_or_assign(key, value);
    }
    return package.values(stored);
}

std::vector<ExtensionStore::Conflict> ExtensionStore::slashConflicts(const ExtensionPackage& package) const {
    std::vector<Conflict> conflicts;
    std::vector<ExtensionPackage> others = enabled();
    std::vector<std::vector<ExtensionPackage::SlashEntry>> theirs;
    theirs.reserve(others.size());
    // Worked out once for each other package, not again for every command of `package`.
    for (const auto& other : others) theirs.push_back(other.slashCommands(values(other)));
    for (const auto& entry : package.slashCommands(values(package))) {
        for (size_t i = 0; i < others.size(); ++i) {
            // `package` may itself be enabled and would otherwise clash with its own commands.
            if (others[i].id == package.id) continue;
            bool clash = std::any_of(theirs[i].begin(), theirs[i].end(),
                                     [&](const ExtensionPackage::SlashEntry& e) { return e.name == entry.name; });
            if (clash) {
                conflicts.push_back({entry.name, others[i].name});
                // One conflict for each command, naming the first package that has it. With
                // commands "fix" and "sum", where A has "fix" and B has both, the result is "fix"
                // with A and "sum" with B.
                break;
            }
        }
    }
    return conflicts;
}

}  // namespace moxel
