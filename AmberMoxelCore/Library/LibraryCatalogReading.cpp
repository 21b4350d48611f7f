// The catalogue's reading of listed items: package bytes once per digest, extension packages
// for their pages, phrasebooks, template packs for preview and search, and whole shelves six
// reads at a time. Downloads, decoding and script loads run off the main thread.
#include <algorithm>
#include <cctype>

#include "Extensions/ExtensionScript.h"
#include "Templates/TemplatePack.h"
#include "Library/LibraryCatalog.h"

namespace moxel {

namespace {

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

// The digest is the key, in lower case so that its spelling in hex does not matter. For bytes
// already held, done runs before this call returns; otherwise it runs later from the main queue. A
// failure is not recorded, so the next call downloads again.
void LibraryCatalog::packageData(const Entry& entry, std::function<void(Bytes)> done) {
    const std::string key = lowered(entry.sha256);
    if (auto found = downloaded_.find(key); found != downloaded_.end()) {
        if (done) done(found->second);
        return;
    }
    const std::optional<HTTPSession> session = session_;
    offMain<std::string>(
        [entry, session](std::stop_token stop) { return ExtensionRegistry::download(entry, session, stop); },
        [this, key, done = std::move(done)](std::variant<std::string, std::exception_ptr> result) {
            if (auto* error = std::get_if<std::exception_ptr>(&result)) {
                if (done) done(*error);
                return;
            }
            std::string bytes = std::get<std::string>(std::move(result));
            // The bytes are stored before observers and the caller are told, so either may ask for
            // the same package again and get it at once. The map keeps its own copy; the other is
            // moved to the caller.
            downloaded_[key] = bytes;
            changed(Change::downloaded);
            if (done) done(std::move(bytes));
        });
}

void LibraryCatalog::loadDetails(const Entry& entry, std::function<void()> done) {
    readPackage(entry, false, std::move(done));
}

void LibraryCatalog::loadPhrasebook(const Entry& entry, std::function<void()> done) {
    readPackage(entry, true, std::move(done));
}

// One routine for both kinds, which differ in the members they fill and in whether the bytes may
// be a script. The read makes two trips off the main thread, download then decoding, and a failure
// in either ends in finish with nothing.
void LibraryCatalog::readPackage(const Entry& entry, bool phrasebook, std::function<void()> done) {
    auto& values = phrasebook ? phrasePackages_ : details_;
    auto& loadingSet = phrasebook ? phraseLoading_ : detailsLoading_;
    auto& failedSet = phrasebook ? phraseFailed_ : detailsFailed_;
    const Change valueChange = phrasebook ? Change::phrasePackages : Change::details;
    const Change loadingChange = phrasebook ? Change::phraseLoading : Change::detailsLoading;
    const Change failedChange = phrasebook ? Change::phraseFailed : Change::detailsFailed;
    const std::string id = entry.id;
    // A read already under way also ends this call at once, so done does not promise that the
    // value is there yet. A failed id passes this test and is tried again.
    if (values.count(id) || loadingSet.count(id)) {
        if (done) done();
        return;
    }
    if (failedSet.erase(id)) changed(failedChange);
    loadingSet.insert(id);
    changed(loadingChange);

    // Ends the read: the value or the failure mark is in place before the id leaves loading.
    auto finish = [this, id, phrasebook, valueChange, loadingChange, failedChange,
                   done](std::optional<ExtensionPackage> package) {
        // The members are chosen again because this runs after readPackage has returned, and
        // capturing the references above by value would change copies instead of the catalogue's
        // own sets.
        auto& values = phrasebook ? phrasePackages_ : details_;
        auto& loadingSet = phrasebook ? phraseLoading_ : detailsLoading_;
        auto& failedSet = phrasebook ? phraseFailed_ : detailsFailed_;
        if (package) {
            values.insert_or_assign(id, std::move(*package));
            changed(valueChange);
        } else {
            failedSet.insert(id);
            changed(failedChange);
        }
        loadingSet.erase(id);
        changed(loadingChange);
        if (done) done();
    };
    // A community script is read from its header only: its code never runs unasked. The
    // maker's scripts are loaded (their code runs) on a worker, never on the main thread.
    const bool headerOnly = entry.source == Source::community;
    packageData(entry, [this, phrasebook, headerOnly, finish](Bytes bytes) {
        if (std::holds_alternative<std::exception_ptr>(bytes)) {
            finish(std::nullopt);
            return;
        }
        offMain<ExtensionPackage>(
            [bytes = std::get<std::string>(std::move(bytes)), phrasebook, headerOnly](std::stop_token stop) {
                // A phrasebook skips the script test and goes straight to decoding, so its bytes
                // are not run as code.
                if (!phrasebook && ExtensionScript::looksLikeScript(bytes)) {
                    if (headerOnly) return ExtensionScript::header(bytes);
                    return ExtensionScript::load(bytes, std::nullopt, nullptr, stop)->package();
                }
                return ExtensionPackage::decode(bytes);
            },
            [finish](std::variant<ExtensionPackage, std::exception_ptr> read) {
                if (auto* package = std::get_if<ExtensionPackage>(&read)) finish(std::move(*package));
                else finish(std::nullopt);
            });
    });
}

// With eight entries, six reads start; the first two to end start the seventh and eighth, and the
// last to end calls done. Whether a read succeeded plays no part here: it must call its callback
// once either way, or the run does not end.
void LibraryCatalog::readTogether(std::vector<Entry> entries, Read read, std::function<void()> done) {
    // Shared by the callbacks of one run. The reads report back on the main thread, so plain
    // counters are enough.
    struct Run {
        std::vector<Entry> entries;
        Read read;
        std::function<void()> done;
        size_t next = 0;
        size_t running = 0;
    };
    auto run = std::make_shared<Run>(Run{std::move(entries), std::move(read), std::move(done)});
    if (run->entries.empty()) {
        if (run->done) run->done();
        return;
    }
    // Starts the next entry; each read that ends starts one more, so that at most six run.
    auto start = std::make_shared<std::function<void()>>();
    // The function holds itself weakly, because a strong pointer stored inside it would form a
    // cycle and keep the run alive for good. The callback of each running read holds it strongly,
    // which keeps it there as long as it is needed.
    std::weak_ptr<std::function<void()>> weakStart = start;
    *start = [run, weakStart] {
        auto self = weakStart.lock();
        // Reached with nothing left when there are fewer than six entries, since the loop below
        // calls six times regardless.
        if (!self || run->next >= run->entries.size()) return;
        const Entry& entry = run->entries[run->next++];
        // Both counters move before the read starts, because a read may end within the call
        // itself, and its callback must then see the right numbers.
        ++run->running;
        run->read(entry, [run, self] {
            --run->running;
            if (run->next < run->entries.size()) (*self)();
            else if (run->running == 0 && run->done) {
                // Taken out and cleared before the call, so done runs once. The explicit nullptr
                // matters because a moved-from std::function is not guaranteed to be empty.
                auto done = std::move(run->done);
                run->done = nullptr;
                done();
            }
        });
    };
    for (int i = 0; i < readsAtOnce; ++i) (*start)();
}

void LibraryCatalog::readAllPhrasebooks(std::function<void()> done) {
    std::vector<Entry> unread;
    // Phrasebooks that failed earlier are picked up again. Those being read by another call are
    // left out, so done may run before they have ended.
    for (const Entry& entry : phrases_) {
        if (!phrasePackages_.count(entry.id) && !phraseLoading_.count(entry.id)) unread.push_back(entry);
    }
    readTogether(
        std::move(unread), [this](const Entry& entry, std::function<void()> ended) { loadPhrasebook(entry, std::move(ended)); },
        std::move(done));
}

// ---- Template packs

void LibraryCatalog::previewTemplates(const Entry& entry, std::function<void()> done) {
    // Unlike readPackage, an earlier failure mark stays during a new attempt and goes only when
    // the attempt succeeds.
    const std::string id = entry.id;
    templatePreviewLoading_.insert(id);
    changed(Change::templatePreviewLoading);
    // The preview or the failure mark is in place before the id leaves loading.
    auto finish = [this, id, done](std::optional<TemplatePack> pack) {
        if (pack) {
            templatePreviews_.insert_or_assign(id, std::move(*pack));
            // Cleared before the change is reported, so an observer that searches from its
            // callback finds this pack's templates too.
            searchCache_.reset();
            changed(Change::templatePreviews);
            if (previewFailed_.erase(id)) changed(Change::previewFailed);
        } else if (previewFailed_.insert(id).second) {
            changed(Change::previewFailed);
        }
        // Two reads of one pack may overlap; the first to end removes the id, and the second then
        // has no change to report.
        if (templatePreviewLoading_.erase(id)) changed(Change::templatePreviewLoading);
        if (done) done();
    };
    packageData(entry, [this, finish](Bytes bytes) {
        if (std::holds_alternative<std::exception_ptr>(bytes)) {
            finish(std::nullopt);
            return;
        }
        offMain<TemplatePack>(
            [bytes = std::get<std::string>(std::move(bytes))](std::stop_token) { return TemplatePack::decode(bytes); },
            [finish](std::variant<TemplatePack, std::exception_ptr> read) {
                if (auto* pack = std::get_if<TemplatePack>(&read)) finish(std::move(*pack));
                else finish(std::nullopt);
            });
    });
}

// Callers during a run join previewAllWaiting_, and so does the caller that starts it, so all are
// woken together when the run ends. Packs that failed before have no preview and are therefore
// read again.
void LibraryCatalog::previewAllTemplates(std::function<void()> done) {
    if (previewingAll_) {
        if (done) previewAllWaiting_.push_back(std::move(done));
        return;
    }
    std::vector<Entry> unread;
    for (const Entry& entry : templates_)
        if (!templatePreviews_.count(entry.id)) unread.push_back(entry);
    if (unread.empty()) {
        if (done) done();
        return;
    }
    if (done) previewAllWaiting_.push_back(std::move(done));
    previewingAll_ = true;
    changed(Change::previewingAll);
    readTogether(
        std::move(unread), [this](const Entry& entry, std::function<void()> ended) { previewTemplates(entry, std::move(ended)); },
        [this] {
            // The flag falls before anyone is woken, so a woken callback can start a new run
            // instead of joining one that has ended.
            previewingAll_ = false;
            changed(Change::previewingAll);
            // The list is moved out first, because a callback that calls previewAllTemplates()
            // again may add to the member, which would upset a loop running over it.
            auto waiting = std::move(previewAllWaiting_);
            previewAllWaiting_.clear();
            for (auto& wake : waiting) wake();
        });
}

void LibraryCatalog::readForSearch(std::function<void()> done) {
    if (templates_.empty() || failed_) {
        // Previewing follows even when the refresh fails. With no packs to read it calls done at
        // once, so the caller still gets its answer.
        refresh([this, done = std::move(done)]() mutable { previewAllTemplates(std::move(done)); });
        return;
    }
    previewAllTemplates(std::move(done));
}

// The first match in shelf order wins, and an entry of the same or an older version is passed
// over.
std::optional<LibraryCatalog::Entry> LibraryCatalog::newer(const TemplatePack& pack) const {
    for (const Entry& entry : templates_)
        if (entry.id == pack.id && ExtensionRegistry::isNewer(entry.version, pack.version)) return entry;
    return std::nullopt;
}

// ---- Search

const std::vector<SearchLine>& LibraryCatalog::searchLines() {
    // The reference stays valid until the shelf or a preview changes, as either drops the cache;
    // callers should not keep it beyond that.
    if (searchCache_) return *searchCache_;
    std::vector<SearchLine> lines;
    for (const Entry& entry : templates_) {
        auto preview = templatePreviews_.find(entry.id);
        // Packs not yet read are left out, so a search covers just the previews present at the
        // time.
        if (preview == templatePreviews_.end()) continue;
        for (const Template& t : preview->second.templates) lines.push_back(SearchLine::of({entry.id, entry.name, t}));
    }
    searchCache_ = std::move(lines);
    return *searchCache_;
}

std::vector<LibraryTemplate> LibraryCatalog::searchableTemplates() {
    std::vector<LibraryTemplate> items;
    for (const SearchLine& line : searchLines()) items.push_back(line.item);
    return items;
}

std::vector<LibraryTemplate> LibraryCatalog::templates(const std::vector<std::string>& finding) {
    if (finding.empty()) return {};
    // Pointers into the cached lines spare a copy of each match while sorting. They hold because
    // nothing in this function drops the cache.
    std::vector<std::pair<int, const SearchLine*>> ranked;
    for (const SearchLine& line : searchLines())
        if (auto rank = line.rank(finding)) ranked.emplace_back(*rank, &line);
    // A lower rank number is better. The sort must be stable to keep shelf order among equals:
    // ranks 2, 0, 2 for lines A, B, C give B, A, C.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LibraryTemplate> found;
    for (const auto& [rank, line] : ranked) found.push_back(line->item);
    return found;
}

}  // namespace moxel
