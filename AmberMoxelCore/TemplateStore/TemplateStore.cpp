// The store's fields, files and lifecycle: creation from the settings, the first load off the
// main thread, reading and writing the folder, the user's details, the migration of old pack
// switches and the packs shipped with the application.
#include "TemplateStore/TemplateStore.h"
#include "Settings/CoreSettings.h"

#include <algorithm>
#include <atomic>

#include "Text/VersionOrder.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "TemplateStore/ClockTimers.h"
#include "TemplateStore/TemplateFiles.h"
#include "Platform/ThreadName.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

// The table's text entries (an entry of another kind is left out).
std::map<std::string, std::string> textTable(const std::optional<PreferenceTable>& table) {
    // A missing table gives an empty map, the same as a table that holds no text entries, so
    // callers need no case of their own for a first run.
    std::map<std::string, std::string> out;
    if (table) {
        for (const auto& [k, v] : *table) {
            if (const auto* text = v.text()) out[k] = *text;
        }
    }
    return out;
}

PreferenceTable asTable(const std::map<std::string, std::string>& values) {
    PreferenceTable out;
    for (const auto& [k, v] : values) out[k] = PreferenceValue(v);
    return out;
}

PreferenceTable asTable(const std::map<std::string, int64_t>& values) {
    PreferenceTable out;
    for (const auto& [k, v] : values) out[k] = PreferenceValue(v);
    return out;
}

}  // namespace

// A worker thread with the flag its body sets last. The flag is shared between this record and the
// thread's lambda because records move about in the vector while the thread still has to reach it.
struct TemplateStore::Work {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
};

// Finished workers are dropped here, on the next start, and not when they end: a thread cannot
// join itself. Dropping a record joins its thread, which is brief because a set flag means the
// body has already returned. The mutex guards only the list, not what the body touches.
void TemplateStore::spawn(std::function<void()> body) {
    std::lock_guard lock(workersMutex_);
    workers_.erase(std::remove_if(workers_.begin(), workers_.end(), [](const Work& w) { return w.done->load(); }),
                   workers_.end());
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Work{done, std::jthread([body = std::move(body), done] {
                                nameThisThread("template store");
                                body();
                                done->store(true);
                            })});
}

// The lambda takes a stop token, so jthread hands it the one tied to its own stop source.
// Destroying the thread requests a stop on that token before it joins, which lets a body that
// checks the token end early; bodies given to the other overload run to their end.
void TemplateStore::spawn(std::function<void(std::stop_token)> body) {
    std::lock_guard lock(workersMutex_);
    workers_.erase(std::remove_if(workers_.begin(), workers_.end(), [](const Work& w) { return w.done->load(); }),
                   workers_.end());
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Work{done, std::jthread([body = std::move(body), done](std::stop_token stop) {
                                nameThisThread("template store");
                                body(stop);
                                done->store(true);
                            })});
}

// What one read of the folder found, along with the folder itself. The path travels with the data
// so that apply keeps damaged files aside in the folder that was read, even if root() has come to
// answer another one meanwhile.
struct TemplateStore::Loaded {
    fs::path root;
    Stored stored;
};

// Restores the small records from the settings straight into the fields, without the setters,
// since nobody observes yet and writing them back would be pointless. No template is read here:
// mine_ stays an empty own pack until apply runs.
TemplateStore::TemplateStore(Dependencies d)
    : preferences_(std::move(d.preferences)),
      storageRoot_(std::move(d.storageRoot)),
      mainQueue_(std::move(d.mainQueue)),
      clock_(d.clock ? std::move(d.clock) : Clock::continuous()),
      now_(d.now ? std::move(d.now) : std::function<Date()>(dateNow)),
      teamService_(std::move(d.teamService)),
      counts_(std::move(d.counts)),
      contacts_(std::move(d.contacts)),
      watch_(std::move(d.watch)),
      shippedFolder_(std::move(d.shippedFolder)),
      mine_(TemplatePack::mine({}, std::nullopt)) {
    const Preferences& p = *preferences_;
    inICloud_ = CoreSettings::templatesInCloud(p);
    cloudFolder_ = CoreSettings::templatesCloudFolder(p).value_or("");
    // The folder is probed once, with an error code so that an unreachable path does not throw.
    // The path in cloudFolder_ is kept even when the probe fails.
    if (!cloudFolder_.empty()) {
        std::error_code error;
        if (fs::is_directory(cloudFolder_, error)) cloudAtCreation_ = fs::path(cloudFolder_);
    }
    picks_ = textTable(CoreSettings::templatePicks(p));
    if (auto data = CoreSettings::templateUsage(p)) {
        if (auto usage = decodeUsage(std::string(data->begin(), data->end()))) usage_ = std::move(*usage);
    }
    // A source word that templateSource does not know is skipped, so that pack simply has no
    // entry, while the other entries still load.
    for (const auto& [id, word] : textTable(CoreSettings::templatePackSources(p))) {
        if (auto source = templateSource(word)) sources_[id] = *source;
    }
    if (auto list = CoreSettings::templatePacksFromLibrary(p)) fromLibrary_ = std::set<std::string>(list->begin(), list->end());
    if (auto table = CoreSettings::templatePacksPartial(p)) {
        std::map<std::string, int64_t> partial;
        // The partial table is taken whole or not at all, unlike the text tables: with {"a": 3,
        // "b": "x"} the second entry clears the flag and partial_ stays empty, without even the 3
        // for "a".
        bool allIntegers = true;
        for (const auto& [k, v] : *table) {
            if (const auto* n = v.integer()) partial[k] = *n;
            else allIntegers = false;
        }
        if (allIntegers) partial_ = std::move(partial);
    }
    if (auto list = CoreSettings::teamTemplateAdmins(p)) admins_ = *list;
}

TemplateStore::~TemplateStore() { stop(); }

Date TemplateStore::now() const { return now_(); }

// ---- Observation

int TemplateStore::observe(std::function<void(Field)> observer) {
    // Handles start at 1 and only count up, so a handle already given back never comes to name a
    // later observer.
    observers_.emplace(nextObserver_, std::move(observer));
    return nextObserver_++;
}

void TemplateStore::unobserve(int handle) { observers_.erase(handle); }

void TemplateStore::notify(Field field) {
    // Observers of the templates read the store's derived lists (categories, search lines)
    // while they are told: those must already follow the change.
    if (field == Field::mine || field == Field::packs || field == Field::team) dropCaches();
    // The round runs over a copy, because an observer may call observe or unobserve while it is
    // told, which would change the map under the loop. An observer added during the round is first
    // told of the next change.
    auto copy = observers_;
    for (auto& [handle, observer] : copy) observer(field);
}

void TemplateStore::setQuery(std::string value) { assign(query_, std::move(value), Field::query); }

// Like the other setters below, this one writes the settings first and the field second, so an
// observer told of the change finds both in step. The settings are written even when the value is
// the same; only the notification depends on a difference.
void TemplateStore::setPicks(std::map<std::string, std::string> value) {
    CoreSettings::setTemplatePicks(*preferences_, asTable(value));
    assign(picks_, std::move(value), Field::picks);
}

void TemplateStore::setUsage(std::map<std::string, TemplateUsage> value) {
    std::string data = encodeUsage(value);
    CoreSettings::setTemplateUsage(*preferences_, PreferenceBytes(data.begin(), data.end()));
    assign(usage_, std::move(value), Field::usage);
}

void TemplateStore::setSources(std::map<std::string, TemplateSource> value) {
    std::map<std::string, std::string> words;
    // Sources are stored as words, not as enum numbers, and the constructor turns them back with
    // templateSource. Both directions have to know the same words, or an entry is lost at the next
    // start.
    for (const auto& [id, source] : value) words[id] = rawValue(source);
    CoreSettings::setTemplatePackSources(*preferences_, asTable(words));
    assign(sources_, std::move(value), Field::sources);
}

void TemplateStore::setFromLibrary(std::set<std::string> value) {
    CoreSettings::setTemplatePacksFromLibrary(*preferences_, std::vector<std::string>(value.begin(), value.end()));
    assign(fromLibrary_, std::move(value), Field::fromLibrary);
}

void TemplateStore::setPartial(std::map<std::string, int64_t> value) {
    CoreSettings::setTemplatePacksPartial(*preferences_, asTable(value));
    assign(partial_, std::move(value), Field::partial);
}

void TemplateStore::setAdmins(std::vector<std::string> value) {
    CoreSettings::setTeamTemplateAdmins(*preferences_, value);
    assign(admins_, std::move(value), Field::admins);
}

void TemplateStore::dropCaches() {
    clashCache_.reset();
    wordsCache_.reset();
    categoryCache_.reset();
    searchLines_.clear();
}

// To be called once the templates in memory are final. The caches go first, because onChange may
// look templates up at once and would otherwise get answers built from the old ones.
void TemplateStore::changed() {
    dropCaches();
    ++wordsGeneration_;
    if (onChange) onChange();
}

CompanyPolicy TemplateStore::policy() const {
    // Three cases mean no restrictions: no team service, no membership, and a membership that
    // carries no policy.
    if (!teamService_) return CompanyPolicy::open();
    auto membership = teamService_->membership();
    if (!membership || !membership->policy) return CompanyPolicy::open();
    return *membership->policy;
}

// ---- Files

fs::path TemplateStore::root() const {
    // The synced folder counts only while cloudRoot gives one. With the switch on but no folder to
    // be had, reads and writes go to the local storage folder instead, so callers should ask
    // root() each time and not judge by inICloud_ alone.
    if (inICloud_) {
        if (auto cloud = cloudRoot()) return *cloud;
    }
    return storageRoot_;
}

// Static and free of the store's fields, which is what lets the worker thread in start call it.
// Files that fail to read or decode never make it throw: a bad pack is left out, while a bad own
// pack or details file is reported through its damaged flag.
TemplateStore::Stored TemplateStore::stored(const fs::path& folder) {
    Stored out;
    std::vector<fs::path> files;
    for (const auto& file : TemplateFiles::list(folder / "Templates")) {
        if (file.extension() == ".json") files.push_back(file);
    }
    // The cap applies after the filter, so other files do not use up places. The list comes sorted
    // by name, so with 130 packs the first 100 names are read, the same ones on every load.
    if (files.size() > 100) files.resize(100);
    for (const auto& file : files) {
        auto data = TemplateFiles::read(file, TemplateFiles::packLimit);
        if (!data) continue;
        try {
            TemplatePack pack = TemplatePack::decode(*data);
            // A file in "Templates" that claims to be the own pack is ignored; the own pack comes
            // only from "MyTemplates.json".
            if (!pack.isMine()) out.packs.push_back(std::move(pack));
        } catch (const std::exception&) {
        }
    }
    // readAtMost rather than read, because the difference matters here: a missing file is an
    // ordinary empty start, while one that is too large or unreadable must be kept aside before a
    // save replaces it.
    auto mine = TemplateFiles::readAtMost(folder / "MyTemplates.json", TemplateFiles::packLimit);
    if (mine.data) {
        try {
            out.mine = TemplatePack::decode(*mine.data);
        } catch (const std::exception&) {
            out.mineDamaged = true;
        }
    }
    // A file there that cannot be read counts as damaged: a save must not replace it unseen.
    out.mineDamaged = out.mineDamaged || mine.tooLarge || mine.unreadable;
    if (auto data = TemplateFiles::read(folder / "TemplateState.json", TemplateFiles::recordLimit))
        out.state = TemplateSync::State::decode(*data);
    auto me = TemplateFiles::readAtMost(folder / "Me.json", TemplateFiles::recordLimit);
    out.me = std::move(me.data);
    out.meDamaged = me.tooLarge || me.unreadable || (out.me && !MeProfile::decodes(*out.me));
    return out;
}

// Reads on the calling thread, where start does the same steps on a worker. A failure to create
// the folder is ignored: the list is then empty and the load goes on with whatever else is there.
TemplateStore::Loaded TemplateStore::read() const {
    Loaded loaded;
    loaded.root = root();
    std::error_code error;
    fs::create_directories(loaded.root / "Templates", error);
    loaded.stored = stored(loaded.root);
    return loaded;
}

void TemplateStore::load() { apply(read()); }

// Takes what was read into the fields, on the store's own thread. The pack records are settled
// first, so observers told of new packs already see their sources. Files are kept aside next, then
// packs, own pack and details are replaced, and changed() comes once at the end.
void TemplateStore::apply(Loaded loaded) {
    Stored& s = loaded.stored;
    // For packs that are in the synced folder the folder's record wins; for others the local
    // record stays. With fromLibrary_ {a, b}, packs {b, c} in the folder and {c} in its state, the
    // result is {a, c}: a is not in the folder, b is there but not recorded, c is both.
    if (inICloud_ && s.state) {
        std::set<std::string> ids;
        for (const auto& p : s.packs) ids.insert(p.id);
        auto sources = sources_;
        for (const auto& [id, source] : s.state->sources) {
            if (ids.count(id)) sources[id] = source;
        }
        std::set<std::string> library;
        for (const auto& id : fromLibrary_) {
            if (!ids.count(id)) library.insert(id);
        }
        for (const auto& id : s.state->fromLibrary) {
            if (ids.count(id)) library.insert(id);
        }
        std::map<std::string, int64_t> partial;
        for (const auto& [id, n] : partial_) {
            if (!ids.count(id)) partial[id] = n;
        }
        for (const auto& [id, n] : s.state->partial) {
            if (ids.count(id)) partial[id] = n;
        }
        // The comparisons spare the settings a write on each load, since the setters write
        // whatever they are given.
        if (sources != sources_) setSources(std::move(sources));
        if (library != fromLibrary_) setFromLibrary(std::move(library));
        if (partial != partial_) setPartial(std::move(partial));
        noteDeletedElsewhere(s.state->deleted);
    }
    // A damaged own pack or details file is kept aside before anything can write over it.
    if (s.mineDamaged) {
        if (auto kept = TemplateFiles::keepAside(loaded.root / "MyTemplates.json", TemplateFiles::packLimit))
            Log::warning("TEMPLATES", "MyTemplates.json does not read; a copy is kept as " + kept->filename().string());
    }
    if (s.meDamaged) {
        if (auto kept = TemplateFiles::keepAside(loaded.root / "Me.json", TemplateFiles::recordLimit))
            Log::warning("TEMPLATES", "Me.json does not read; a copy is kept as " + kept->filename().string());
    }
    bool packsChanged = s.packs != packs_;
    if (packsChanged) {
        packs_ = std::move(s.packs);
        notify(Field::packs);
    }
    // Once loaded, an own pack or details file that does not read (a sync tool halfway through
    // replacing it, a copy cut short) leaves what the store holds: the next save then writes the
    // templates the user sees, not an empty pack with one template in it.
    bool keepMine = loaded_ && s.mineDamaged;
    // Three outcomes: a pack that decoded is taken; a damaged one after the first load leaves
    // mine_ as it is; otherwise the own pack becomes empty. The last covers a missing file at any
    // time, so deleting "MyTemplates.json" empties the own pack at the next load.
    TemplatePack mine = s.mine ? std::move(*s.mine) : keepMine ? mine_ : TemplatePack::mine({}, std::nullopt);
    bool mineChanged = !(mine == mine_);
    if (mineChanged) {
        mine_ = std::move(mine);
        notify(Field::mine);
    }
    if (!(loaded_ && s.meDamaged)) assign(me_, s.me ? MeProfile::decode(*s.me) : MeProfile(), Field::me);
    // Set only after the fields are filled. It opens the way for writeMine and saveMe, which
    // refuse to write until then, and Field::loaded is told once, by the first load alone.
    if (!loaded_) {
        loaded_ = true;
        notify(Field::loaded);
    }
    if (packsChanged || mineChanged) changed();
}

// Encodes, then writes the file, then updates memory, so a failure at either of the first two
// steps leaves mine_ as it was. Before the first load it refuses, because the file may hold
// templates the store has not seen. Failures are told through onError as well as the answer.
bool TemplateStore::writeMine(const TemplatePack& pack) {
    std::string data;
    try {
        data = pack.encoded();
    } catch (const std::exception&) {
        if (onError) onError("Could not save your templates.");
        return false;
    }
    if (!loaded_ || !TemplateFiles::write(data, root() / "MyTemplates.json")) {
        if (onError) onError("Could not save your templates.");
        return false;
    }
    if (!(pack == mine_)) {
        mine_ = pack;
        notify(Field::mine);
        changed();
    }
    // Called after each successful write, even when the pack equals the one in memory, whereas
    // onChange is called only for a real difference.
    if (onEdit) onEdit();
    return true;
}

// Writes the file only; packs_ does not know of it until the next load. Failures come as
// exceptions, unlike the true or false of writeMine, so callers that go through several packs must
// catch them for each one.
void TemplateStore::writePack(const std::string& data, const std::string& id) {
    // A pack's id names its file: only ids of the identity pattern may, so none climbs out.
    if (!TemplatePack::isValidID(id)) throw std::runtime_error("not a pack id: " + id);
    fs::path folder = root() / "Templates";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw fs::filesystem_error("Could not create the templates folder", folder, error);
    if (!TemplateFiles::write(data, folder / (id + ".json")))
        throw std::runtime_error("Could not write " + (folder / (id + ".json")).string());
}

void TemplateStore::writeState() {
    if (!inICloud_) return;
    // The packs of the folder: those loaded, and one just written there that the load after this
    // reads (its records must be in the file by then, or that load drops them).
    std::set<std::string> ids;
    for (const auto& p : packs_) ids.insert(p.id);
    for (const auto& file : TemplateFiles::list(root() / "Templates")) {
        // The file's stem serves as the id, because writePack names files that way: "abc.json"
        // stands for pack "abc".
        if (file.extension() == ".json") ids.insert(file.stem().string());
    }
    TemplateFiles::write(syncedState(ids).encoded(), root() / "TemplateState.json");
}

// Writes a complete set into a given folder without touching the store's fields, so the caller
// decides when the store starts to use that folder. With no details given, a "Me.json" already
// there is left alone.
bool TemplateStore::writeAll(const TemplatePack& mine, const std::vector<TemplatePack>& packs,
                             const TemplateSync::State& state, const std::optional<std::string>& me,
                             const fs::path& folder, bool prune) {
    try {
        if (!TemplateFiles::write(mine.encoded(), folder / "MyTemplates.json")) return false;
        if (me && !TemplateFiles::write(*me, folder / "Me.json")) return false;
        std::error_code error;
        fs::create_directories(folder / "Templates", error);
        std::set<std::string> names;
        for (const auto& p : packs) {
            if (!TemplatePack::isValidID(p.id)) return false;
            if (!TemplateFiles::write(p.encoded(), folder / "Templates" / (p.id + ".json"))) return false;
            names.insert(p.id + ".json");
        }
        // Pruning waits until the last pack is written: an early return on a failed write or a bad
        // id then deletes nothing. Only ".json" files whose names were not just written go.
        if (prune) {
            for (const auto& file : TemplateFiles::list(folder / "Templates")) {
                if (file.extension() == ".json" && !names.count(file.filename().string())) TemplateFiles::remove(file);
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    TemplateFiles::write(state.encoded(), folder / "TemplateState.json");
    return true;
}

// Answers false without calling onError, so telling the user is left to the caller.
bool TemplateStore::saveMe(const MeProfile& profile) {
    std::string data;
    try {
        data = profile.encoded();
    } catch (const std::exception&) {
        return false;
    }
    // Disk first: a failed write leaves the details as they were, in memory and on disk. Before
    // the first load there is nothing to save over: the file still holds details not read yet.
    if (!loaded_ || !TemplateFiles::write(data, root() / "Me.json")) return false;
    assign(me_, profile, Field::me);
    return true;
}

// ---- Start and stop

void TemplateStore::start() {
    // A second call does nothing, so the folder is not read twice and the running timers are not
    // replaced.
    if (started_) return;
    started_ = true;
    timers_ = std::make_unique<ClockTimers>(clock_, mainQueue_);
    // The folder is settled here, on the store's thread, because root() reads fields the worker
    // must not touch. The worker only carries `this` along to the posted step.
    fs::path folder = root();
    std::weak_ptr<bool> life = stopped_;
    auto queue = mainQueue_;
    spawn([this, folder, life, queue] {
        Loaded loaded;
        loaded.root = folder;
        std::error_code error;
        fs::create_directories(folder / "Templates", error);
        loaded.stored = stored(folder);
        queue->post([this, life, loaded = std::move(loaded)]() mutable {
            // The weak pointer covers a store already destroyed, the flag one that has stopped but
            // still exists. Either way the posted step returns before it touches a field, even if
            // it was still queued when stop ran.
            auto alive = life.lock();
            if (!alive || *alive) return;
            apply(std::move(loaded));
            finishStart();
        });
    });
}

// Runs once the first load is applied, and the order counts: retiring the switches needs the
// loaded packs, and leaving the synced folder comes before the shipped packs, so that these are
// written to the folder that stays in use.
void TemplateStore::finishStart() {
    retirePackSwitches();
    loadTeam();
    // A company that turns the synced folder off brings the templates kept there back here.
    if (inICloud_ && !policy().iCloudSync) setInICloud(false);
    installShipped(shippedFolder_ ? shippedFolder_ : Platform::folders() ? Platform::folders()->resource("Templates")
                                                                          : std::nullopt);
    std::weak_ptr<bool> life = stopped_;
    // Wraps a member function for the timer with the same check as the posted step in start, so
    // that a call arriving after stop does nothing.
    auto guarded = [this, life](void (TemplateStore::*step)()) {
        return [this, life, step] {
            auto alive = life.lock();
            if (alive && !*alive) (this->*step)();
        };
    };
    timers_->after(30, guarded(&TemplateStore::refreshFromCloud), 30.0);
    watchCloud();
    scheduleTeamUpdates();
}

void TemplateStore::stop() {
    *stopped_ = true;
    if (timers_) timers_->stop();
    if (watch_) watch_->stop();
    std::vector<Work> workers;
    {
        // The list is taken out under the lock and joined outside it, so that waiting for a long
        // read does not hold the mutex. A second stop, such as the destructor's after an explicit
        // one, finds the list empty.
        std::lock_guard lock(workersMutex_);
        workers.swap(workers_);
    }
    workers.clear();  // joins
}

// ---- Migration and shipped packs

void TemplateStore::retirePackSwitches() {
    // Runs once per installation: packs that were switched off are now removed instead. The flag
    // is set at the very end, so a run cut short is repeated at the next start.
    if (CoreSettings::templatePackSwitchesRetired(*preferences_)) return;
    std::set<std::string> off;
    if (auto list = CoreSettings::templatePacksOff(*preferences_)) off.insert(list->begin(), list->end());
    // The state is read from the file again, because apply does not keep its disabled list in any
    // field.
    if (inICloud_) {
        auto folder = stored(root());
        if (folder.state) off.insert(folder.state->disabled.begin(), folder.state->disabled.end());
    }
    // The ids are gathered before the first removal, so that the loop over packs_ is not still
    // running while remove changes the packs.
    std::vector<std::string> ids;
    for (const auto& p : packs_) {
        if (off.count(p.id)) ids.push_back(p.id);
    }
    for (const auto& id : ids) remove(id);
    CoreSettings::setTemplatePacksOff(*preferences_, std::nullopt);
    CoreSettings::setTemplatePackSwitchesRetired(*preferences_, true);
}

void TemplateStore::installShipped(const std::optional<fs::path>& folder) {
    if (!folder) return;
    std::error_code error;
    if (!fs::is_directory(*folder, error)) return;
    // Ids of shipped packs already dealt with on this computer. The list tells a pack that is new
    // to the user from one they have removed since.
    std::set<std::string> handled;
    if (auto list = CoreSettings::shippedTemplatePacks(*preferences_)) handled.insert(list->begin(), list->end());
    bool changedAny = false;
    for (const auto& file : TemplateFiles::list(*folder)) {
        if (file.extension() != ".json") continue;
        auto data = TemplateFiles::read(file, TemplateFiles::packLimit);
        if (!data) continue;
        TemplatePack pack;
        try {
            pack = TemplatePack::decode(*data);
        } catch (const std::exception&) {
            continue;
        }
        if (pack.isMine()) continue;
        auto learned = std::find_if(packs_.begin(), packs_.end(), [&](const TemplatePack& p) { return p.id == pack.id; });
        bool known = learned != packs_.end();
        // A learned pack is replaced only by a newer shipped version: 1.3 over 1.2 is written, 1.2
        // over 1.2 is not. The id is noted even when nothing is written, so that removing the pack
        // later is respected.
        if (known && !isNewerVersion(pack.version, learned->version)) {
            handled.insert(pack.id);
            continue;
        }
        // Handled before but no longer among the packs means the user removed it, so it is not
        // brought back, not even in a newer version.
        if (!known && handled.count(pack.id)) continue;
        try {
            writePack(*data, pack.id);
        } catch (const std::exception&) {
            // The id is not added to the handled ones here, so a new pack that could not be
            // written is tried again at the next start.
            continue;
        }
        // Only a new pack is given the library as its source; an updated one keeps the source it
        // had.
        if (!known) {
            auto sources = sources_;
            sources[pack.id] = TemplateSource::library;
            setSources(std::move(sources));
        }
        changedAny = true;
        handled.insert(pack.id);
    }
    CoreSettings::setShippedTemplatePacks(*preferences_, std::vector<std::string>(handled.begin(), handled.end()));
    if (changedAny) {
        // The state goes out before the load, because with the synced folder in use load takes the
        // pack records from that file and must find the new pack's source there. The load then
        // brings the written files into packs_.
        writeState();
        if (onEdit) onEdit();
        load();
    }
}

}  // namespace moxel
