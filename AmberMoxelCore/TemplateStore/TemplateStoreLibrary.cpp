// Bringing the packs learned from the maker's library up to their newest library versions.

#include <algorithm>

#include "Library/ExtensionRegistry.h"
#include "Library/LibraryCatalog.h"
#include "Library/SignedFile.h"
#include "Settings/CoreSettings.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

namespace {

using Shelf = ExtensionRegistry::Shelf;
using Source = ExtensionRegistry::Source;

// One entry that is not text drops the whole table, not just that entry. updateLibraryPacks() then
// asks for the index without a tag, and its later writeTags() leaves only the tag it has just set.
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

// Replaces the whole stored table, so a caller has to start from readTags() and change its own
// entry, or the tags of other paths are lost.
void writeTags(Preferences& preferences, const std::map<std::string, std::string>& tags) {
    PreferenceTable table;
    for (const auto& [path, tag] : tags) table[path] = PreferenceValue(tag);
    CoreSettings::setShelfETags(preferences, std::move(table));
}

}  // namespace

// Runs in up to five steps: candidates on the calling thread, the index on a worker, its check on
// the main queue, the downloads on a worker, the writing on the main queue. With no candidates,
// done is called before this returns. When the store is stopped meanwhile, done is not called at
// all.
void TemplateStore::updateLibraryPacks(LibraryCatalog& catalog, std::function<void(LibraryUpdate)> done) {
    // The packs to look at, taken now: learned ones whose recorded source is the library.
    std::vector<TemplatePack> candidates;
    for (const auto& pack : packs_) {
        if (pack.isMine() || pack.id.rfind("team.", 0) == 0) continue;
        // A pack without a recorded source is left out here, as source() counts it as community.
        auto source = sources_.find(pack.id);
        if (source != sources_.end() && source->second == TemplateSource::library) candidates.push_back(pack);
    }
    if (candidates.empty()) {
        if (done) done({});
        return;
    }
    const std::string path = ExtensionRegistry::indexPath(Shelf::templates, Source::library);
    std::optional<std::string> etag;
    if (auto tags = readTags(*preferences_); tags.count(path)) etag = tags.at(path);
    // Keys, session and preferences are taken from the catalog now; the later steps use these
    // values and hold no reference to the catalog itself.
    const ExtensionRegistry::Keys keys = catalog.keys();
    const std::optional<HTTPSession> session = catalog.session();
    const std::shared_ptr<Preferences> guard = catalog.preferences();
    // The posted steps capture this, which may be gone by the time they run. They have to ask
    // live() before touching a member: it is false once the flag is set and also once the flag's
    // owner is gone.
    std::weak_ptr<bool> life = stopped_;
    auto queue = mainQueue_;
    auto live = [life] {
        auto stopped = life.lock();
        return stopped && !*stopped;
    };

    // The downloads, then their writing on the main thread.
    auto fetchPacks = [this, live, queue, session, candidates, done](std::vector<ExtensionRegistry::Entry> entries) {
        spawn([this, live, queue, session, candidates, done, entries](std::stop_token stop) {
            std::map<std::string, std::string> downloaded;
            bool failed = false;
            for (const auto& entry : entries) {
                if (stop.stop_requested()) return;
                // A pack that fails is missing from downloaded and is passed over when writing.
                // With three entries and the second failing, two packs are updated and the result
                // still says failed.
                try {
                    downloaded[entry.id] = ExtensionRegistry::download(entry, session, stop);
                } catch (const std::exception&) {
                    failed = true;  // this pack only
                }
            }
            if (stop.stop_requested()) return;
            queue->post([this, live, candidates, done, downloaded, failed] {
                if (!live()) return;
                LibraryUpdate result;
                result.failed = failed;
                // A working copy: partial_ changes once, after the loop, and only if a pack was
                // written.
                auto partial = partial_;
                for (const auto& known : candidates) {
                    auto bytes = downloaded.find(known.id);
                    if (bytes == downloaded.end()) continue;
                    try {
                        // The user holds only some of this pack's templates. Say 5 of 12, and the
                        // new version has 14: the 5 are written and 14 is recorded as the full
                        // count. If the new version has just those 5, the record is erased and the
                        // pack counts as whole.
                        if (untaught(known)) {
                            // Only the templates the user had; none of them left skips the pack.
                            TemplatePack fresh = TemplatePack::decode(bytes->second);
                            TemplatePack taken;
                            // A try of its own, because part() throws when none of the known
                            // templates are left. That is no failure of the update, while an error
                            // in decoding or writing reaches the outer catch and sets failed.
                            try {
                                taken = part(fresh, known, true, Part{PartKind::known, {}});
                            } catch (const std::exception&) {
                                continue;
                            }
                            // Encoded anew, since the downloaded bytes hold the whole pack; a
                            // fully known pack is written below exactly as downloaded.
                            writePack(taken.encoded(), known.id);
                            if (taken.templates.size() < fresh.templates.size())
                                partial[known.id] = static_cast<int64_t>(fresh.templates.size());
                            else
                                partial.erase(known.id);
                        } else {
                            writePack(bytes->second, known.id);
                        }
                        result.updated.push_back(known.id);
                    } catch (const std::exception&) {
                        result.failed = true;
                    }
                }
                // Done once for the whole batch. With nothing written, the state file, onEdit and
                // load() are left alone.
                if (!result.updated.empty()) {
                    setPartial(std::move(partial));
                    writeState();
                    if (onEdit) onEdit();
                    load();
                }
                if (done) done(result);
            });
        });
    };

    spawn([this, live, queue, keys, session, etag, guard, path, candidates, done, fetchPacks](std::stop_token stop) {
        std::optional<ExtensionRegistry::IndexReply> reply;
        try {
            reply = ExtensionRegistry::index(Shelf::templates, Source::library, keys, etag, session, stop);
        } catch (const std::exception&) {
        }
        if (stop.stop_requested()) return;
        queue->post([this, live, guard, path, candidates, done, fetchPacks, reply]() {
            if (!live()) return;
            if (!reply) {
                // Unreachable or not to be trusted: the kept tag stays, and the check is not done.
                if (done) done({{}, true});
                return;
            }
            // Read again instead of reusing the earlier map, so that tags stored while the request
            // was under way are kept.
            auto tags = readTags(*preferences_);
            if (reply->etag) tags[path] = *reply->etag;
            else tags.erase(path);
            writeTags(*preferences_, tags);
            // A reply without an index has nothing new to compare, so the check ends as a success
            // with no updates.
            if (!reply->index) {
                if (done) done({});
                return;
            }
            if (!guard || !SignedFile::accepts(reply->index->published, path, *guard)) {
                if (done) done({{}, true});  // older than an index already seen
                return;
            }
            std::vector<ExtensionRegistry::Entry> entries;
            for (const auto& known : candidates) {
                const auto& listed = reply->index->packages;
                auto entry = std::find_if(listed.begin(), listed.end(),
                                          [&](const ExtensionRegistry::Entry& e) { return e.id == known.id; });
                // A pack the index no longer lists stays as it is, and so does one whose listed
                // version is not newer than the version held when the check began.
                if (entry == listed.end() || !ExtensionRegistry::isNewer(entry->version, known.version)) continue;
                entries.push_back(*entry);
            }
            if (entries.empty()) {
                if (done) done({});
                return;
            }
            fetchPacks(std::move(entries));
        });
    });
}

}  // namespace moxel
