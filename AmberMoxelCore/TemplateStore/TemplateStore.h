#pragma once
// The one store of every template the user can expand or insert: the own pack, the packs
// learned from files and the library, the company's team packs and details, the user's own
// details, how often each template was used, the picks among templates that share a trigger,
// and earlier versions of edited own templates. It keeps them as JSON files in the local
// storage folder, or in a folder the user picked that their own sync tool keeps in step with
// other computers (Nextcloud, Syncthing, Dropbox and the like), merges what other computers and
// the sync tool's conflict copies leave there, and answers the typed-trigger look-up.
//
// Main thread: every operation and every field belongs to the thread that owns the store. The
// first load at start reads the folder on a worker thread and applies it on the main queue;
// the team request and the word index of large template sets wait elsewhere and hand back
// through the main queue. Timers run on the injected continuous clock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

#include "Fill/CompanyDetails.h"
#include "Imports/TemplateImport.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"
#include "TemplateStore/CardFill.h"
#include "TemplateStore/FolderWatch.h"
#include "TemplateStore/TeamLink.h"
#include "Templates/MeProfile.h"
#include "Templates/TemplateSync.h"
#include "Templates/Templates.h"

namespace moxel {

class ClockTimers;
class LibraryCatalog;

class TemplateStore {
public:
    struct Dependencies {
        std::shared_ptr<Preferences> preferences;
        std::filesystem::path storageRoot;
        std::shared_ptr<MainQueue> mainQueue;
        std::shared_ptr<Clock> clock;                 // timers (continuous); the shared one when empty
        std::function<Date()> now;                    // the wall clock; the system's when empty
        std::shared_ptr<TeamService> teamService;     // none: no company
        std::shared_ptr<TeamUseCounts> counts;        // none: counts kept nowhere
        std::shared_ptr<ContactCards> contacts;       // none: no card
        std::shared_ptr<FolderWatch> watch;           // none: the 30-second refresh only
        // The packs shipped with the application; the resources' "Templates" folder when absent.
        std::optional<std::filesystem::path> shippedFolder;
    };

    // Observed fields; observers are told only of real changes.
    enum class Field {
        mine, packs, team, teamSaved, company, admins, me, query, inICloud, picks, usage, sources, fromLibrary,
        partial, cloudFolder, searchWordsReady, loaded, importReport
    };

    explicit TemplateStore(Dependencies dependencies);
    ~TemplateStore();
    TemplateStore(const TemplateStore&) = delete;
    TemplateStore& operator=(const TemplateStore&) = delete;

    // ---- Lifecycle
    // Reads the folder on a worker thread, then (on the main queue) runs the migration, loads
    // the team packs, installs the shipped packs and starts the timers.
    void start();
    void stop();
    bool loaded() const { return loaded_; }
    void load();
    const std::filesystem::path& storageRoot() const { return storageRoot_; }
    std::filesystem::path root() const;

    struct Stored {
        std::optional<TemplatePack> mine;
        std::vector<TemplatePack> packs;
        std::optional<TemplateSync::State> state;
        std::optional<std::string> me;
        bool mineDamaged = false;  // "MyTemplates.json" is there but does not read
        bool meDamaged = false;    // "Me.json" is there but does not read
    };
    static Stored stored(const std::filesystem::path& folder);
    bool writeMine(const TemplatePack& pack);
    void writePack(const std::string& data, const std::string& id);  // throws std::runtime_error
    void writeState();
    bool writeAll(const TemplatePack& mine, const std::vector<TemplatePack>& packs, const TemplateSync::State& state,
                  const std::optional<std::string>& me, const std::filesystem::path& folder, bool prune);
    bool saveMe(const MeProfile& profile);
    // Sets up the desktop's installation of shipped packs (tests pass their own folder).
    void installShipped(const std::optional<std::filesystem::path>& folder);

    // ---- Fields
    const TemplatePack& mine() const { return mine_; }
    const std::vector<TemplatePack>& packs() const { return packs_; }
    const std::vector<TemplatePack>& team() const { return team_; }
    const std::optional<Date>& teamSaved() const { return teamSaved_; }
    const std::optional<CompanyDetails>& company() const { return company_; }
    const std::vector<std::string>& admins() const { return admins_; }
    const MeProfile& me() const { return me_; }
    // The user's own contact card (none: no card).
    const std::shared_ptr<ContactCards>& contacts() const { return contacts_; }
    const std::string& query() const { return query_; }
    void setQuery(std::string value);
    bool inICloud() const { return inICloud_; }
    const std::map<std::string, std::string>& picks() const { return picks_; }
    const std::map<std::string, TemplateUsage>& usage() const { return usage_; }
    const std::map<std::string, TemplateSource>& sources() const { return sources_; }
    const std::set<std::string>& fromLibrary() const { return fromLibrary_; }
    const std::map<std::string, int64_t>& partial() const { return partial_; }
    int64_t searchWordsReady() const { return searchWordsReady_; }

    // Observers of the fields; answers a handle for `unobserve`.
    int observe(std::function<void(Field)> observer);
    void unobserve(int handle);
    // The clash table of the sources in use, from the store's cache (made when it is empty).
    const Templates::Clashes& clashes() const;

    std::function<void()> onChange;
    std::function<void()> onEdit;
    std::function<void(const std::string&)> onError;

    CompanyPolicy policy() const;

    // ---- Sources, learned packs and the trigger look-up
    enum class PartKind { whole, known, templates };
    struct Part {
        PartKind kind = PartKind::whole;
        std::vector<std::string> ids;  // templates only
    };
    struct Learned {
        TemplatePack pack;
        bool updated = false;
    };
    struct Expansion {
        Template template_;
        TemplatePack pack;
    };
    TemplateSource source(const TemplatePack& pack) const;
    std::vector<SourcedPack> enabledSources() const;
    std::optional<Expansion> expanding(const std::string& trigger) const;
    Templates::Picks picked() const;
    void pick(const std::string& templateID, const std::string& trigger);
    // Throws ExtensionError (or the pack reader's error, or a file error).
    Learned install(const std::string& data, TemplateSource source, const Part& part);
    static TemplatePack part(const TemplatePack& pack, const std::optional<TemplatePack>& known, bool partly,
                             const Part& part);
    std::optional<int64_t> untaught(const TemplatePack& pack) const;
    void noteInstalled(const std::string& id, bool fromLibrary);
    void remove(const std::string& id);
    std::optional<TemplateSource> copySource(const Template& t) const;
    // Whether the user already holds what a library link to a template pack names (the whole
    // pack, or the templates it picks).
    bool knows(const std::string& packID, const std::optional<std::vector<std::string>>& templates) const;

    // ---- Packs learned from the library
    struct LibraryUpdate {
        std::vector<std::string> updated;  // ids, in the order of the learned packs
        bool failed = false;               // the index, or a newer pack, could not be read or written
    };
    // Replaces every pack learned from the library whose library version is newer, keeping the
    // part taken of a partly learned pack. The index and the packs are fetched off the main
    // thread; `done` comes on it, and never once the store has stopped.
    void updateLibraryPacks(LibraryCatalog& catalog, std::function<void(LibraryUpdate)> done);

    // ---- Editing own templates and categories
    struct CategoryIndex {
        std::vector<std::string> names;
        std::vector<Template> all;
        std::map<std::string, std::vector<Template>> groups;
        std::vector<Template> loose;
    };
    std::optional<std::string> problem(const std::string& trigger, const std::string& text,
                                       const std::optional<std::string>& editing) const;
    bool save(const Template& t, const std::optional<std::string>& replacing);
    bool update(const Template& edited, bool keepingVersion);
    void deleteTemplate(const std::string& trigger);
    bool move(const std::string& trigger, const std::optional<std::string>& category);
    std::optional<std::string> copy(const Template& t, const std::optional<std::string>& category, TemplateSource from);
    bool addCategory(const std::string& name);
    bool renameCategory(const std::string& old, const std::string& name);
    void deleteCategory(const std::string& name);
    void moveCategory(const std::string& name, int64_t offset);
    const CategoryIndex& categories();

    // ---- History
    std::map<std::string, std::vector<Template>> readHistory() const;
    bool restore(const Template& version);

    // ---- Usage, favourites and search
    void recordUse(const Template& t, Date now);
    std::vector<Template> favourites(std::size_t count) const;
    std::optional<Template> mostUsedOfYours() const;
    std::vector<Template> unused() const;
    std::vector<Template> searchable() const;
    bool matches(const Template& t, const std::vector<std::string>& words);
    std::optional<std::string> searchGuess(const std::string& search);
    std::set<std::string> comparisonWords(const Template& t);
    static std::map<std::string, int64_t> countWords(const std::vector<Template>& templates);

    // ---- The synced folder
    // The folder the user picked; nothing when none is set or it was missing at creation.
    std::optional<std::filesystem::path> cloudRoot() const;
    const std::string& cloudFolder() const { return cloudFolder_; }
    bool cloudAvailable() const { return cloudRoot().has_value(); }
    // Moves the files into the synced folder (an absolute path; the kept one when absent) or back.
    bool setInICloud(bool on, const std::optional<std::string>& folder = std::nullopt);
    void refreshFromCloud();
    TemplateSync::State syncedState(const std::set<std::string>& ids) const;
    // "MyTemplates 2.json", "MyTemplates (conflicted copy …).json", "MyTemplates.sync-conflict-….json".
    static bool isConflictCopy(const std::string& fileName);
    // Conflict copies read at most by one refresh.
    static constexpr std::size_t conflictCopiesPerRefresh = 16;

    // ---- Team packs and company details
    // Runs a fetch after any running one; `done` is called on the main thread when it ends.
    void updateTeam(std::function<void()> done = {});
    void keepTeam(const std::vector<std::string>& tokens, const std::string& lid);
    void keepCompany(const std::optional<std::string>& token, const std::string& lid);
    void loadTeam();
    void clearTeam();
    bool isTeamTemplate(const std::string& templateID, const std::optional<std::string>& packID) const;
    // A template was put into a field: one use for the weekly counts when it is a team template.
    void countTeamUse(const std::string& templateID, const std::optional<std::string>& packID);

    // ---- Import from other snippet applications
    // Reads one exported file, adds its templates to the own pack under a category named after
    // the application and keeps the report; nothing (and one onError sentence) when it fails.
    std::optional<TemplateImport::Report> importTemplates(const std::filesystem::path& file);
    // The same in two steps, so that the reading runs on a worker thread: `readImport` reads and
    // converts the export, its triggers settled against `taken`, making at most `room` templates
    // (the others are listed as skips, see TemplateImport::read) (any thread; throws
    // ExtensionError with the sentence, or TemplateImport::Stopped once `stop` is requested);
    // `addImport` adds what it gave to the own pack and keeps the report, settling once more any
    // trigger the own pack took meanwhile (nothing when the pack could not be saved).
    static TemplateImport::Report readImport(const std::filesystem::path& file, const std::set<std::string>& taken,
                                             Date now, std::size_t room = SIZE_MAX, std::stop_token stop = {});
    std::set<std::string> ownTriggers() const;
    // How many more templates the own pack can take.
    std::size_t importRoom() const;
    std::optional<TemplateImport::Report> addImport(TemplateImport::Report report);
    // The store's clock: the moment stamped on what it makes.
    Date now() const;
    const std::optional<TemplateImport::Report>& importReport() const { return importReport_; }
    void setImportReport(std::optional<TemplateImport::Report> report);

    // ---- Details from the contact card
    CardFill fillDetailsFromContactCard(const std::set<std::string>& replacing);

private:
    struct Loaded;
    Loaded read() const;
    void apply(Loaded loaded);
    void finishStart();
    void changed();
    void dropCaches();
    void notify(Field field);
    // Sets an observed field, telling observers only of a real change.
    template <class T> void assign(T& member, T value, Field field) {
        if (member == value) return;
        member = std::move(value);
        notify(field);
    }
    void setPicks(std::map<std::string, std::string> value);
    void setUsage(std::map<std::string, TemplateUsage> value);
    void setSources(std::map<std::string, TemplateSource> value);
    void setFromLibrary(std::set<std::string> value);
    void setPartial(std::map<std::string, int64_t> value);
    void setAdmins(std::vector<std::string> value);
    void setTeam(std::vector<TemplatePack> value);
    void retirePackSwitches();
    void keepVersion(const Template& version);
    std::optional<std::string> tidyCategory(const std::optional<std::string>& category, bool& refused);
    std::optional<std::map<std::string, Template::Blank>> keptBlanks(
        const std::optional<std::map<std::string, Template::Blank>>& blanks, const std::string& text) const;
    void foldConflictCopies(const std::filesystem::path& folder);
    void noteDeleted(const std::vector<std::string>& ids);
    // Deletions another computer made, from the synced state.
    void noteDeletedElsewhere(const std::map<std::string, std::string>& deleted);
    std::map<std::string, std::string> deletedTemplates() const;
    void fetchTeam(std::function<void()> done);
    void scheduleTeamUpdates();
    void watchCloud();
    bool alive() const { return !*stopped_; }

    std::shared_ptr<Preferences> preferences_;
    std::filesystem::path storageRoot_;
    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<Clock> clock_;
    std::function<Date()> now_;
    std::shared_ptr<TeamService> teamService_;
    std::shared_ptr<TeamUseCounts> counts_;
    std::shared_ptr<ContactCards> contacts_;
    std::shared_ptr<FolderWatch> watch_;
    std::optional<std::filesystem::path> shippedFolder_;

    TemplatePack mine_;
    std::vector<TemplatePack> packs_;
    std::vector<TemplatePack> team_;
    std::optional<Date> teamSaved_;
    std::optional<CompanyDetails> company_;
    std::vector<std::string> admins_;
    MeProfile me_;
    std::string query_;
    bool inICloud_ = false;
    std::map<std::string, std::string> picks_;
    std::map<std::string, TemplateUsage> usage_;
    std::map<std::string, TemplateSource> sources_;
    std::set<std::string> fromLibrary_;
    std::map<std::string, int64_t> partial_;
    std::string cloudFolder_;
    std::optional<std::filesystem::path> cloudAtCreation_;  // the picked folder when it existed at creation
    int64_t searchWordsReady_ = 0;
    std::optional<TemplateImport::Report> importReport_;
    bool loaded_ = false;
    bool started_ = false;

    std::map<int, std::function<void(Field)>> observers_;
    int nextObserver_ = 1;

    // Caches dropped by `changed()`.
    std::optional<Templates::Clashes> clashCache_;
    std::optional<CategoryIndex> categoryCache_;
    std::optional<std::map<std::string, int64_t>> wordsCache_;
    std::map<std::string, std::pair<std::string, std::string>> searchLines_;  // id → (source, line)
    std::map<std::string, std::pair<std::string, std::set<std::string>>> comparisonCache_;
    int64_t wordsGeneration_ = 0;
    bool wordsRunning_ = false;

    // Work off the main thread.
    std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);
    std::unique_ptr<ClockTimers> timers_;
    struct Work;
    std::vector<Work> workers_;
    std::mutex workersMutex_;
    // Runs `body` on a thread of its own; finished ones are dropped as new ones start.
    void spawn(std::function<void()> body);
    // The same for work that ends early when the store stops.
    void spawn(std::function<void(std::stop_token)> body);
    bool teamFetching_ = false;
    std::vector<std::function<void()>> teamWaiting_;  // callers of updateTeam waiting for their fetch
    int pendingFetches_ = 0;
    bool refreshQueued_ = false;
};

}  // namespace moxel
