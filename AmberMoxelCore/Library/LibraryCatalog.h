#pragma once
// The application's one view of the online library: its three shelves (extensions, phrasebooks,
// template packs) read from the signed indexes of the maker's library and of the community and
// merged so that a library entry hides a community entry of the same id; the package bytes
// downloaded since the process started, and the packages and template packs read from them for
// the pages, previews and search; the uses of each package shipped with the application.
//
// Main thread: every property is read and changed there and every operation starts there. The
// fetches, downloads, signature checks and script loads run on worker threads the catalogue
// owns; their results come back through the main queue, and the operations report their end
// through the callbacks they are given (also on the main thread). stop() ends the workers.
// Observers learn of every change of an observed property through onChange, and of no
// assignment of an equal value.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Library/BackgroundWork.h"
#include "Library/ExtensionRegistry.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionUses.h"
#include "Library/LibrarySearch.h"
#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"
#include "Platform/SmallSeams.h"
#include "Templates/TemplatePack.h"

namespace moxel {

class LibraryCatalog {
public:
    using Entry = ExtensionRegistry::Entry;
    using Shelf = ExtensionRegistry::Shelf;
    using Source = ExtensionRegistry::Source;

    // The observed properties.
    enum class Change {
        extensions, phrases, templates, loading, failed,
        details, detailsLoading, detailsFailed,
        phrasePackages, phraseLoading, phraseFailed,
        templatePreviews, templatePreviewLoading, previewFailed, previewingAll, downloaded,
    };

    struct Dependencies {
        std::shared_ptr<Preferences> preferences;  // the rollback guard's record
        ExtensionRegistry::Keys keys;              // a source without a key cannot be read
        std::shared_ptr<Folders> folders;          // for "LibraryUses.json"
        std::shared_ptr<MainQueue> mainQueue;
    };

    explicit LibraryCatalog(Dependencies dependencies);
    ~LibraryCatalog();
    LibraryCatalog(const LibraryCatalog&) = delete;
    LibraryCatalog& operator=(const LibraryCatalog&) = delete;

    // Ends every worker; results still under way are dropped. Called by the owner before it goes.
    void stop();

    void setOnChange(std::function<void(Change)> onChange) { onChange_ = std::move(onChange); }

    // ---- Shelves
    const std::vector<Entry>& extensions() const { return extensions_; }
    const std::vector<Entry>& phrases() const { return phrases_; }
    const std::vector<Entry>& templates() const { return templates_; }
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }

    // Reads both sources' indexes and replaces the shelves; `done` once it has ended. Several
    // may run at once. The community's indexes are not asked for while its shelves are off.
    void refresh(std::function<void()> done = {});
    // Turns the community's shelves on or off (the company policy's extensions by other people):
    // off, their entries leave the shelves at once; on again, the shelves are read afresh.
    void allowCommunity(bool allowed);
    bool communityAllowed() const { return allowCommunity_; }
    // The rollback guard for an index a caller fetched and opened itself.
    bool accepts(const ExtensionRegistry::Index& index, Shelf shelf);
    // Template-pack entries whose pack failed to read.
    int unreadPacks() const;
    // The template-pack entry that updates an installed pack: same id, newer version.
    std::optional<Entry> newer(const TemplatePack& pack) const;

    // Configuration of every request; nothing: the registry's choice.
    const std::optional<HTTPSession>& session() const { return session_; }
    void setSession(std::optional<HTTPSession> session) { session_ = std::move(session); }
    const ExtensionRegistry::Keys& keys() const { return keys_; }
    const std::shared_ptr<Preferences>& preferences() const { return preferences_; }

    // The uses of each library package, read once from the shipped uses file.
    const std::map<std::string, ExtensionUses>& uses();

    // ---- Items read for the pages
    const std::map<std::string, ExtensionPackage>& details() const { return details_; }
    const std::set<std::string>& detailsLoading() const { return detailsLoading_; }
    const std::set<std::string>& detailsFailed() const { return detailsFailed_; }
    const std::map<std::string, ExtensionPackage>& phrasePackages() const { return phrasePackages_; }
    const std::set<std::string>& phraseLoading() const { return phraseLoading_; }
    const std::set<std::string>& phraseFailed() const { return phraseFailed_; }
    const std::set<std::string>& templatePreviewLoading() const { return templatePreviewLoading_; }
    const std::set<std::string>& previewFailed() const { return previewFailed_; }
    bool previewingAll() const { return previewingAll_; }
    size_t downloadedCount() const { return downloaded_.size(); }

    // The verified bytes of a listed package, downloaded once per digest and process.
    using Bytes = std::variant<std::string, std::exception_ptr>;
    void packageData(const Entry& entry, std::function<void(Bytes)> done);
    // An extension's package for its page. A community script is read from its header only:
    // its code never runs unasked.
    void loadDetails(const Entry& entry, std::function<void()> done = {});
    void loadPhrasebook(const Entry& entry, std::function<void()> done = {});
    // Every phrasebook neither read nor being read, six at a time.
    void readAllPhrasebooks(std::function<void()> done = {});

    // ---- Template packs read for preview and search
    const std::map<std::string, TemplatePack>& templatePreviews() const { return templatePreviews_; }
    // Reads one pack of the shelf into templatePreviews (no check whether it is read already).
    void previewTemplates(const Entry& entry, std::function<void()> done = {});
    // Reads every pack of the shelf without a preview, six at a time; a second call while one
    // runs starts nothing and ends with it.
    void previewAllTemplates(std::function<void()> done = {});
    // Refreshes first when the shelf is empty or the last refresh failed, then previews all.
    void readForSearch(std::function<void()> done = {});

    // The search lines of every previewed template, in shelf order then pack order; built once
    // and kept until the shelf or the previews change.
    const std::vector<SearchLine>& searchLines();
    std::vector<LibraryTemplate> searchableTemplates();
    // The templates matching every folded word, best rank first, shelf order among equals;
    // nothing for no words.
    std::vector<LibraryTemplate> templates(const std::vector<std::string>& finding);

    static constexpr int readsAtOnce = 6;

private:
    struct Refresh;
    using Read = std::function<void(const Entry&, std::function<void()>)>;

    void finishRefresh(const std::shared_ptr<Refresh>& refresh);
    std::vector<Entry> merged(Shelf shelf, const std::shared_ptr<Refresh>& refresh) const;
    void readTogether(std::vector<Entry> entries, Read read, std::function<void()> done);
    // loadDetails (extensions) and loadPhrasebook (phrasebooks).
    void readPackage(const Entry& entry, bool phrasebook, std::function<void()> done);
    // Runs `work` off the main thread and `then` with its result on it (unless stopped).
    template <class T>
    void offMain(std::function<T(std::stop_token)> work, std::function<void(std::variant<T, std::exception_ptr>)> then);
    template <class T>
    void assign(T& property, T value, Change change);
    void changed(Change change);
    void setTemplates(std::vector<Entry> value);

    std::shared_ptr<Preferences> preferences_;
    ExtensionRegistry::Keys keys_;
    std::shared_ptr<MainQueue> mainQueue_;
    std::optional<std::filesystem::path> usesFile_;
    std::optional<HTTPSession> session_;
    bool allowCommunity_ = true;
    std::function<void(Change)> onChange_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    BackgroundWork work_;

    std::vector<Entry> extensions_, phrases_, templates_;
    bool loading_ = false;
    bool failed_ = false;
    std::map<std::string, ExtensionPackage> details_;
    std::set<std::string> detailsLoading_, detailsFailed_;
    std::optional<std::map<std::string, ExtensionUses>> uses_;
    std::map<std::string, ExtensionPackage> phrasePackages_;
    std::set<std::string> phraseLoading_, phraseFailed_;
    std::set<std::string> templatePreviewLoading_, previewFailed_;
    bool previewingAll_ = false;
    std::vector<std::function<void()>> previewAllWaiting_;
    std::map<std::string, TemplatePack> templatePreviews_;
    std::optional<std::vector<SearchLine>> searchCache_;
    std::map<std::string, std::string> downloaded_;
};

template <class T>
void LibraryCatalog::offMain(std::function<T(std::stop_token)> work,
                             std::function<void(std::variant<T, std::exception_ptr>)> then) {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<MainQueue> queue = mainQueue_;
    work_.run([work = std::move(work), then = std::move(then), alive, queue](std::stop_token stop) mutable {
        std::variant<T, std::exception_ptr> result;
        try {
            result = work(stop);
        } catch (...) {
            result = std::current_exception();
        }
        if (stop.stop_requested()) return;
        queue->post([then = std::move(then), result = std::move(result), alive]() mutable {
            if (auto live = alive.lock(); live && *live) then(std::move(result));
        });
    });
}

}  // namespace moxel
