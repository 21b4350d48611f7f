// The catalogue's shelves: reading both sources, the rollback guard, merging, and what the
// pages ask of the shelves.
#include "Library/LibraryCatalog.h"


#include "Library/FileBytes.h"
#include "Library/SignedFile.h"

namespace moxel {

// The state of one refresh() call, shared by the callbacks of its sources. Each call makes its
// own, so overlapping refreshes do not mix their results. It is touched on the main thread alone
// and needs no lock.
struct LibraryCatalog::Refresh {
    // The shelves each source could read (after the rollback guard), by source.
    std::map<Source, std::map<Shelf, std::vector<Entry>>> results;
    // One count for each source, the library and the community. A source that is skipped or fails
    // must still be counted down, or the refresh would not end and done would not run.
    int pending = 2;
    std::function<void()> done;
};

LibraryCatalog::LibraryCatalog(Dependencies dependencies)
    : preferences_(std::move(dependencies.preferences)),
      keys_(std::move(dependencies.keys)),
      mainQueue_(std::move(dependencies.mainQueue)) {
    // Without folders the path stays unset and uses() answers with an empty map.
    if (dependencies.folders) usesFile_ = dependencies.folders->resource("LibraryUses.json");
}

LibraryCatalog::~LibraryCatalog() { stop(); }

// The flag falls before the workers are stopped, so a result already waiting in the main queue is
// dropped when its turn comes. Callbacks of dropped operations, such as a refresh's done, are then
// not called.
void LibraryCatalog::stop() {
    *alive_ = false;
    work_.stop();
}

void LibraryCatalog::changed(Change change) {
    if (onChange_) onChange_(change);
}

template <class T>
void LibraryCatalog::assign(T& property, T value, Change change) {
    if (property == value) return;
    property = std::move(value);
    changed(change);
}

void LibraryCatalog::setTemplates(std::vector<Entry> value) {
    if (templates_ == value) return;
    templates_ = std::move(value);
    // The cache goes before observers are told, so one that asks for searchLines() from its
    // callback gets lines built from the new shelf.
    searchCache_.reset();
    changed(Change::templates);
}

// ---- Refresh

void LibraryCatalog::refresh(std::function<void()> done) {
    assign(loading_, true, Change::loading);
    assign(failed_, false, Change::failed);
    auto state = std::make_shared<Refresh>();
    state->done = std::move(done);
    // The workers get copies, because the members belong to the main thread and setSession() may
    // replace the session while a fetch runs.
    const ExtensionRegistry::Keys keys = keys_;
    const std::optional<HTTPSession> session = session_;
    for (Source source : ExtensionRegistry::sources) {
        // With the community off, this takes pending from 2 to 1 and the library's result takes it
        // to 0, so the refresh ends after one answer.
        if (source == Source::community && !allowCommunity_) {
            if (--state->pending == 0) finishRefresh(state);
            continue;
        }
        using Opened = std::vector<std::pair<Shelf, ExtensionRegistry::Index>>;
        // One worker per source reads its shelves in turn. The try stands inside the loop so that
        // one unreadable shelf does not cost the others.
        offMain<Opened>(
            [source, keys, session](std::stop_token stop) {
                Opened opened;
                for (Shelf shelf : ExtensionRegistry::shelves) {
                    if (stop.stop_requested()) break;
                    try {
                        opened.emplace_back(shelf, ExtensionRegistry::index(shelf, source, keys, session, stop));
                    } catch (...) {
                        // A shelf that cannot be read (no network, no key, a refused index) is skipped.
                    }
                }
                return opened;
            },
            [this, state, source](std::variant<Opened, std::exception_ptr> result) {
                if (auto* opened = std::get_if<Opened>(&result)) {
                    // Without preferences there is no record to compare with, so each shelf is
                    // left out, as if it had not been read.
                    for (auto& [shelf, index] : *opened) {
                        // The rollback guard runs here, on the main thread, one shelf after another.
                        if (!preferences_ ||
                            !SignedFile::accepts(index.published, ExtensionRegistry::indexPath(shelf, source), *preferences_))
                            continue;
                        state->results[source][shelf] = std::move(index.packages);
                    }
                }
                if (--state->pending == 0) finishRefresh(state);
            });
    }
}

// When no library shelf was read but the catalogue already shows something, the old shelves stay
// and just the failure is reported. With nothing to keep, the failure is marked and whatever the
// community gave is still shown.
void LibraryCatalog::finishRefresh(const std::shared_ptr<Refresh>& refresh) {
    if (refresh->results[Source::library].empty()) {
        if (!extensions_.empty() || !phrases_.empty() || !templates_.empty()) {
            assign(failed_, true, Change::failed);
            assign(loading_, false, Change::loading);
            if (refresh->done) refresh->done();
            return;
        }
        assign(failed_, true, Change::failed);
    }
    assign(extensions_, merged(Shelf::extensions, refresh), Change::extensions);
    assign(phrases_, merged(Shelf::phrases, refresh), Change::phrases);
    setTemplates(merged(Shelf::templates, refresh));
    // Loading ends after the shelves are in place, so an observer that sees it end finds the new
    // entries. The callback comes last for the same reason.
    assign(loading_, false, Change::loading);
    if (refresh->done) refresh->done();
}

// Library entries a, b and community entries b, c give a, b, c: the library's come first and its b
// wins.
std::vector<LibraryCatalog::Entry> LibraryCatalog::merged(Shelf shelf, const std::shared_ptr<Refresh>& refresh) const {
    auto list = [&](Source source) {
        auto& bySource = refresh->results[source];
        auto found = bySource.find(shelf);
        return found == bySource.end() ? std::vector<Entry>{} : found->second;
    };
    std::vector<Entry> result = list(Source::library);
    std::set<std::string> ids;
    for (const Entry& entry : result) ids.insert(entry.id);
    // Asked again here because the community may have been turned off while its indexes were being
    // fetched.
    if (!allowCommunity_) return result;
    for (Entry& entry : list(Source::community)) {
        if (!ids.count(entry.id)) result.push_back(std::move(entry));
    }
    return result;
}

void LibraryCatalog::allowCommunity(bool allowed) {
    if (allowed == allowCommunity_) return;
    allowCommunity_ = allowed;
    if (allowed) return refresh();
    // Works on a copy, which lets assign() compare it with the present shelf and stay silent when
    // no community entry was there.
    auto without = [](std::vector<Entry> entries) {
        std::erase_if(entries, [](const Entry& e) { return e.source == Source::community; });
        return entries;
    };
    assign(extensions_, without(extensions_), Change::extensions);
    assign(phrases_, without(phrases_), Change::phrases);
    setTemplates(without(templates_));
}

bool LibraryCatalog::accepts(const ExtensionRegistry::Index& index, Shelf shelf) {
    if (!preferences_) return false;
    return SignedFile::accepts(index.published, ExtensionRegistry::indexPath(shelf, index.source), *preferences_);
}

// Counts by walking the shelf, since previewFailed_ can still hold ids of entries that have since
// left it.
int LibraryCatalog::unreadPacks() const {
    int count = 0;
    for (const Entry& entry : templates_) count += previewFailed_.count(entry.id) ? 1 : 0;
    return count;
}

const std::map<std::string, ExtensionUses>& LibraryCatalog::uses() {
    if (uses_) return *uses_;
    // The empty map is stored before the read, so a missing or unreadable file also counts as read
    // and later calls do not try again.
    uses_.emplace();
    if (!usesFile_) return *uses_;
    std::optional<std::string> bytes = FileBytes::read(*usesFile_);
    if (!bytes) return *uses_;
    try {
        *uses_ = ExtensionUses::decode(*bytes);
    } catch (const std::exception&) {
        // A file that does not read whole gives no uses; it is not read again.
    }
    return *uses_;
}

}  // namespace moxel
