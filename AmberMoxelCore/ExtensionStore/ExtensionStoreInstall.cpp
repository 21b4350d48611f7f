// Installing one package's bytes and bringing the packages from the maker's library up to date.

#include <algorithm>

#include "ExtensionStore/ExtensionStore.h"
#include "Library/FileBytes.h"
#include "Library/LibraryCatalog.h"
#include "Library/SignedFile.h"
#include "Settings/CoreSettings.h"

namespace moxel {

namespace {

std::string lowercaseASCII(std::string text) {
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Maps an index path to the ETag of its last reply. A single entry that is not text discards the
// whole table, and the next request then goes out without a tag.
std::map<std::string, std::string> readTags(Preferences& preferences) {
    std::map<std::string, std::string> tags;
    if (auto table = CoreSettings::shelfETags(preferences)) {
        for (const auto& [path, value] : *table) {
            const std::string* text = value.text();
            if (!text) return {};
            tags[path] = *text;
        }
    }
    return tags;
}

// Replaces the whole table. Callers read it, change their own path and write everything back,
// otherwise the other shelf's tag would be lost.
void writeTags(Preferences& preferences, const std::map<std::string, std::string>& tags) {
    PreferenceTable table;
    for (const auto& [path, tag] : tags) table[path] = PreferenceValue(tag);
    CoreSettings::setShelfETags(preferences, std::move(table));
}

}  // namespace

void ExtensionStore::install(std::string bytes, Origin origin, std::function<void(InstallResult)> done) {
    auto fail = [done](std::exception_ptr error) {
        if (done) done(error);
    };
    // Decides more than the decoder: also the file ending, whether code has to run first, and
    // whether the question about other people applies.
    const bool script = ExtensionScript::looksLikeScript(bytes);
    // Who the package says it is, read without running any of its code.
    ExtensionPackage declared;
    // Both decoders throw on input they cannot read. The exception goes to done before any
    // question is asked or any file written.
    try {
        if (script) {
            declared = ExtensionScript::header(bytes);
        } else {
            declared = ExtensionPackage::decode(bytes);
            // What is not a script is accepted only as a phrasebook; any other schema is refused.
            if (declared.schemaVersion != ExtensionPackage::phrasebookSchema)
                throw ExtensionError::invalid("Extensions are JavaScript files.");
        }
        if (builtIn_.count(declared.id)) throw ExtensionError::invalid(declared.name + " comes with Amber Moxel.");
    } catch (...) {
        return fail(std::current_exception());
    }

    std::weak_ptr<bool> alive = alive_;
    // After the company policy and the user have allowed it: the script's code runs (on a
    // worker), the file is written, the store reloads and the network question comes.
    auto proceed = [this, alive, bytes, script, origin, done, fail](ExtensionPackage declared) {
        // Runs on the main thread in both cases: called directly for a phrasebook, posted back by
        // the worker for a script.
        auto write = [this, alive, bytes, script, origin, done, fail](ExtensionPackage package) {
            auto live = alive.lock();
            if (!live || !*live) return;
            const std::string id = package.id;
            auto listed = [&](const std::vector<ExtensionPackage>& list) {
                return std::any_of(list.begin(), list.end(), [&](const ExtensionPackage& p) { return p.id == id; });
            };
            // Has to be worked out before the load below, after which the lists would contain the
            // new package itself and each install would look like an update.
            const bool updated = listed(installed_) || listed(phrasebooks_);
            const bool phrasebook = package.schemaVersion == ExtensionPackage::phrasebookSchema;
            const std::filesystem::path folder = phrasebook ? phraseDirectory() : directory();
            // A folder that already exists is no error here. If the write fails, done gets the
            // exception and no reload follows.
            try {
                std::filesystem::create_directories(folder);
                FileBytes::write(folder / (id + (script ? ".js" : ".json")), bytes);
            } catch (...) {
                return fail(std::current_exception());
            }
            edited();
            load([this, alive, package, origin, updated, done] {
                auto live = alive.lock();
                if (!live || !*live) return;
                // Reports the package as the store holds it after the reload, and after the
                // network question if there was one. If the reload did not list it, the package
                // read during the install is reported instead.
                auto settle = [this, package, updated, done] {
                    std::optional<ExtensionPackage> reloaded;
                    for (const auto* list : {&installed_, &phrasebooks_}) {
                        for (const auto& p : *list) {
                            if (!reloaded && p.id == package.id) reloaded = p;
                        }
                    }
                    if (done) done(std::optional<Installed>(Installed{reloaded.value_or(package), updated}));
                };
                if (package.network.value_or(false) && !granted(package.id)) {
                    auto loadedPackage = package;
                    // Prefers the copy the reload produced, so the question is about what is now
                    // installed.
                    for (const auto& p : installed_) {
                        if (p.id == package.id) loadedPackage = p;
                    }
                    // The answer is ignored on purpose: refusing the network leaves the package
                    // installed but off, and done gets an Installed either way.
                    confirmNetwork(loadedPackage, origin, [settle](bool) { settle(); });
                } else {
                    settle();
                }
            });
        };
        // A phrasebook has no code to run, so it skips the worker.
        if (!script) return write(std::move(declared));
        std::shared_ptr<MainQueue> queue = mainQueue_;
        // The job works on copies of the bytes and the queue and uses nothing of the store. An
        // exception from the script is caught and carried to the main thread, where done may be
        // called.
        work_.run([bytes, queue, alive, write, fail](std::stop_token stop) {
            std::optional<ExtensionPackage> package;
            std::exception_ptr error;
            try {
                package = ExtensionScript::load(bytes, std::nullopt, nullptr, stop)->package();
            } catch (...) {
                error = std::current_exception();
            }
            // Once a stop is requested nothing is posted, and done is not called for this install.
            if (stop.stop_requested()) return;
            queue->post([alive, write, fail, package, error]() mutable {
                auto live = alive.lock();
                if (!live || !*live) return;
                // package is empty only when error is set, so this check has to come before it is
                // dereferenced.
                if (error) return fail(error);
                write(std::move(*package));
            });
        });
    };

    // Phrasebooks of any origin and everything from the library skip the policy and the question
    // about other people.
    if (!script || origin == Origin::library) return proceed(std::move(declared));
    // A script by other people: the company policy first, then the user.
    if (othersTurnedOff()) {
        std::optional<CompanyPolicy> policy = policy_ ? policy_() : std::nullopt;
        bool allowed = false;
        // The one exception to a policy that turns these extensions off: a script from a file
        // whose id is on the company's list. One from the community is refused even if it is
        // listed.
        if (origin == Origin::file && policy && policy->allowedExtensions) {
            // Only the declared id is lowercased, so "My.Tool" matches an entry "my.tool", while
            // an entry with capitals matches nothing.
            const std::string id = lowercaseASCII(declared.id);
            const auto& list = *policy->allowedExtensions;
            allowed = std::find(list.begin(), list.end(), id) != list.end();
        }
        if (!allowed) return fail(std::make_exception_ptr(ExtensionError::invalid(OthersPermission::turnedOff)));
        return proceed(std::move(declared));
    }
    if (allowThirdParty_) return proceed(std::move(declared));
    confirmThirdParty([alive, proceed, declared, done](bool allowed) mutable {
        auto live = alive.lock();
        if (!live || !*live) return;
        if (!allowed) {
            // A user's refusal is no error: done gets an empty optional, while a refusal by the
            // policy arrives as an exception.
            if (done) done(std::optional<Installed>());
            return;
        }
        proceed(std::move(declared));
    });
}

// ---- Library updates

void ExtensionStore::updateLibraryPackages(LibraryCatalog& catalog,
                                           std::function<void(std::vector<std::string>, bool)> done) {
    // The state of one update run, which takes the shelves in turn. step starts the next shelf,
    // and each outcome of a shelf leads back to it until next reaches the end. failed is only ever
    // raised, so one bad shelf shows in the final result while the others still go ahead.
    struct Update {
        std::vector<ExtensionRegistry::Shelf> shelves = {ExtensionRegistry::Shelf::extensions,
                                                         ExtensionRegistry::Shelf::phrases};
        size_t next = 0;
        std::vector<std::string> updated;
        bool failed = false;
        std::function<void(std::vector<std::string>, bool)> done;
        std::function<void()> step;
    };
    auto update = std::make_shared<Update>();
    update->done = std::move(done);
    // What the jobs need is copied out of the catalog now, because they run on after this method
    // has returned and its reference may no longer hold.
    const ExtensionRegistry::Keys keys = catalog.keys();
    const std::optional<HTTPSession> session = catalog.session();
    const std::shared_ptr<Preferences> guard = catalog.preferences();
    std::weak_ptr<bool> alive = alive_;
    // step is stored inside Update, so a strong pointer captured in it would keep the object alive
    // forever.
    std::weak_ptr<Update> weak = update;

    auto finish = [this](const std::shared_ptr<Update>& update) {
        auto ids = update->updated;
        const bool failed = update->failed;
        update->step = nullptr;
        auto done = std::move(update->done);
        // Nothing was written, so the store on disk is unchanged and no reload is needed.
        if (ids.empty()) {
            if (done) done(ids, failed);
            return;
        }
        edited();
        // One reload covers both shelves, and done runs after it, when the lists show the new
        // versions.
        load([done, ids, failed] {
            if (done) done(ids, failed);
        });
    };

    update->step = [this, alive, weak, keys, session, guard, finish] {
        auto update = weak.lock();
        if (!update) return;
        if (update->next >= update->shelves.size()) return finish(update);
        // Counted up before any work, so each later call of step() moves on to the next shelf
        // whatever became of this one.
        const ExtensionRegistry::Shelf shelf = update->shelves[update->next++];
        const bool extensions = shelf == ExtensionRegistry::Shelf::extensions;
        // 1. The packages wanted from the library, with their installed versions.
        std::map<std::string, std::optional<std::string>> wanted;
        for (const auto& package : extensions ? installed_ : phrasebooks_) {
            if (fromLibrary_.count(package.id) && !builtIn_.count(package.id)) wanted[package.id] = package.version;
        }
        if (extensions) {
            for (const auto& file : unloadable_) {
                // A file that could not be loaded has no known version. The empty value makes the
                // comparison below take whatever version the library lists, so a broken file can
                // be replaced by the same release.
                if (fromLibrary_.count(file.id)) wanted[file.id] = std::nullopt;
            }
        }
        // With nothing from the library on this shelf, no request is sent.
        if (wanted.empty()) return update->step();
        const std::string path = ExtensionRegistry::indexPath(shelf, ExtensionRegistry::Source::library);
        std::map<std::string, std::string> tags = readTags(*preferences_);
        std::optional<std::string> tag;
        // Sent with the request so the server can answer that the index has not changed.
        if (auto found = tags.find(path); found != tags.end()) tag = found->second;
        std::optional<P256PublicKey> key;
        if (auto found = keys.find(ExtensionRegistry::Source::library); found != keys.end()) key = found->second;
        const std::filesystem::path folder = extensions ? directory() : phraseDirectory();

        // What a fetch can bring back: no result at all if it failed, unchanged if there was no
        // new data, opened false if the data could not be opened, and otherwise the index. The
        // main thread handles them in that order.
        struct Fetched {
            bool unchanged = false;
            bool opened = false;
            std::optional<std::string> etag;
            std::optional<ExtensionRegistry::Index> index;
        };
        std::shared_ptr<MainQueue> queue = mainQueue_;
        // The jobs hold the update until they have posted their step.
        work_.run([=, this](std::stop_token stop) {
            std::optional<Fetched> result;
            try {
                ExtensionRegistry::Fetched fetched =
                    ExtensionRegistry::fetch(ExtensionRegistry::address(path), ExtensionRegistry::indexLimit, session,
                                             tag, ExtensionRegistry::timeout, stop);
                Fetched made;
                made.etag = fetched.etag;
                if (!fetched.data) {
                    made.unchanged = true;
                } else {
                    // Caught separately, so an index that arrived but cannot be opened is told
                    // apart from a fetch that failed.
                    try {
                        made.index = ExtensionRegistry::open(*fetched.data, shelf, ExtensionRegistry::Source::library, key);
                        made.opened = true;
                    } catch (const std::exception&) {
                    }
                }
                result = std::move(made);
            } catch (const std::exception&) {
            }
            if (stop.stop_requested()) return;
            // Back to the main thread, since the preferences and the store's state are used only
            // there. The captured update keeps the run alive between jobs, as step holds it only
            // weakly.
            queue->post([this, alive, update, result, path, wanted, folder, session, extensions] {
                auto live = alive.lock();
                if (!live || !*live) return;
                if (!result) {  // 4. a failed fetch skips the shelf
                    update->failed = true;
                    return update->step();
                }
                // Read afresh, because the table may have changed while the worker was fetching.
                std::map<std::string, std::string> tags = readTags(*preferences_);
                if (result->unchanged) {  // 5. not modified
                    auto sent = tags.find(path);
                    if (result->etag) tags[path] = *result->etag;
                    else if (sent == tags.end()) tags.erase(path);
                    writeTags(*preferences_, tags);
                    return update->step();
                }
                if (!result->opened) {  // 6.
                    update->failed = true;
                    return update->step();
                }
                // A reply without a tag removes the old one, which belonged to an earlier index
                // and would make the next request compare against that.
                if (result->etag) tags[path] = *result->etag;  // 7.
                else tags.erase(path);
                writeTags(*preferences_, tags);
                if (!preferences_ || !SignedFile::accepts(result->index->published, path, *preferences_)) {
                    update->failed = true;  // 8.
                    return update->step();
                }
                // 9. and 10. The ids to update, in order, each downloaded and written in turn.
                std::vector<ExtensionRegistry::Entry> downloads;
                for (const auto& [id, version] : wanted) {
                    auto entry = std::find_if(result->index->packages.begin(), result->index->packages.end(),
                                              [&, &id = id](const ExtensionRegistry::Entry& e) { return e.id == id; });
                    // A package the index no longer lists is left installed as it is.
                    if (entry == result->index->packages.end()) continue;
                    if (!version || ExtensionRegistry::isUpdate(entry->version, *version)) downloads.push_back(*entry);
                }
                if (downloads.empty()) return update->step();
                std::shared_ptr<MainQueue> queue = mainQueue_;
                // Captures no this: the worker uses only copies and the shared update, and alive
                // is checked before the result is used.
                work_.run([alive, update, downloads, folder, session, extensions, queue](std::stop_token stop) {
                    std::vector<std::string> written;
                    bool failed = false;
                    for (const auto& entry : downloads) {
                        // A stop between two packages ends the job without posting. Files already
                        // written stay, but their ids are not reported.
                        if (stop.stop_requested()) return;
                        // Each package is tried by itself. If the second of three fails, the other
                        // two are written and reported, and failed is true.
                        try {
                            std::string bytes = ExtensionRegistry::download(entry, session, stop);
                            FileBytes::write(folder / (entry.id + (extensions ? ".js" : ".json")), bytes);
                            written.push_back(entry.id);
                        } catch (const std::exception&) {
                            failed = true;  // a failed download or write skips this id
                        }
                    }
                    queue->post([alive, update, written, failed] {
                        auto live = alive.lock();
                        if (!live || !*live) return;
                        // Appended, because an earlier shelf may already have put its ids here.
                        update->updated.insert(update->updated.end(), written.begin(), written.end());
                        update->failed = update->failed || failed;
                        update->step();
                    });
                });
            });
        });
    };
    // Starts the first shelf. If neither shelf holds anything from the library, next goes from 0
    // to 2 without a job and done gets an empty list before this method returns.
    update->step();
}

}  // namespace moxel
