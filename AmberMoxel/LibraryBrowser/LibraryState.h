#pragma once
// The template library's search state: what the page lists for a key (the shelf, the packs the
// user has, the query as typed, the chosen topic, the order and the search lines). A refresh waits
// 0.15 s while a query is typed (none for an empty query), searches on a worker thread, and
// publishes the results, the templates found in each pack, the topics and `loaded` together on
// the main thread; a newer refresh (or `cancel`) drops an older one's answer, which then
// publishes nothing. `shown` goes back to a page whenever the published query or topic is new.
// Main thread; the search itself (`compute`) is a pure function of the key.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Library/BackgroundWork.h"
#include "Library/ExtensionRegistry.h"
#include "Library/LibrarySearch.h"
#include "Templates/Template.h"

namespace moxel {

struct LibraryKey {
    std::vector<ExtensionRegistry::Entry> shelf;  // in the catalogue's order
    std::set<std::string> installed;              // never in a result
    std::string query;                            // as typed
    std::optional<std::string> tag;
    bool byName = false;             // sorted by name, else the finder's order
    std::vector<SearchLine> lines;  // the library's templates, while a query is typed
    bool operator==(const LibraryKey&) const = default;
};

class LibraryState final : public QObject {
    Q_OBJECT
public:
    static constexpr int page = 24;
    static constexpr int topics = 8;
    static constexpr int pauseMilliseconds = 150;

    struct Answer {
        std::vector<ExtensionRegistry::Entry> items;
        std::vector<std::pair<std::string, int>> tags;
        std::map<std::string, std::vector<Template>> found;
    };

    explicit LibraryState(QObject* parent = nullptr);
    ~LibraryState() override;

    // The search for a key: the finder's packs less the installed ones; the templates found in
    // each; the topics of those packs counted before the chosen one narrows them (most first, then
    // by word, at most eight); the packs of the chosen topic, by name when asked. Any thread.
    static Answer compute(const LibraryKey& key);

    // Searches for `key`, after the pause when its query is not empty; drops any refresh under way.
    void refresh(LibraryKey key);
    // Drops the refresh under way: it publishes nothing, the published values stay.
    void cancel();
    // A refresh is waiting or searching.
    bool busy() const { return pending_ > 0 || pause_.isActive(); }

    const std::vector<ExtensionRegistry::Entry>& results() const { return results_; }
    const std::map<std::string, std::vector<Template>>& found() const { return found_; }
    const std::vector<std::pair<std::string, int>>& tags() const { return tags_; }
    bool loaded() const { return loaded_; }
    // The topic the page chose; the page puts it in its keys, the state never changes it.
    const std::optional<std::string>& tag() const { return tag_; }
    void setTag(std::optional<std::string> tag) { tag_ = std::move(tag); }
    // How many results the page shows at most; the page raises it.
    int shown() const { return shown_; }
    void setShown(int shown) { shown_ = shown; }

signals:
    // After a publication that changed what the page shows, once its values are all in place.
    void published();

private:
    void search();
    void publish(std::uint64_t generation, Answer answer, const std::string& query, const std::optional<std::string>& tag);

    std::vector<ExtensionRegistry::Entry> results_;
    std::map<std::string, std::vector<Template>> found_;
    std::vector<std::pair<std::string, int>> tags_;
    std::optional<std::string> tag_;
    int shown_ = page;
    bool loaded_ = false;
    // The query and topic of the last publication.
    std::string lastQuery_;
    std::optional<std::string> lastTag_;

    QTimer pause_;
    std::optional<LibraryKey> waiting_;  // the key the pause holds
    std::uint64_t generation_ = 0;      // the refresh whose answer may publish
    int pending_ = 0;                    // searches on the worker not yet answered
    BackgroundWork work_;
};

}  // namespace moxel
