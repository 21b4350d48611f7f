// The synced folder: moving the template files into a folder the user's sync tool keeps and
// back, merging them with what another computer put there, keeping the store current with
// changes made elsewhere, and folding the sync tool's conflict copies of the own pack back in.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "Platform/Log.h"
#include "TemplateStore/ClockTimers.h"
#include "TemplateStore/SyncedFolder.h"
#include "TemplateStore/TemplateFiles.h"
#include "TemplateStore/TemplateStore.h"
#include "Settings/CoreSettings.h"

namespace moxel {

namespace fs = std::filesystem;

std::optional<fs::path> TemplateStore::cloudRoot() const { return cloudAtCreation_; }

namespace {

// A name the store itself writes in a synced folder (its files, their temporary and kept
// copies, the lock file) or a sync tool's conflict copy of the own pack.
bool storeFileName(const std::string& name) {
    static const std::set<std::string> own = {"MyTemplates.json", "Me.json", "TemplateState.json", "TemplateHistory.json",
                                              "Templates", TemplateFiles::lockName};
    if (own.count(name) || TemplateStore::isConflictCopy(name)) return true;
    for (const char* file : {"MyTemplates.json", "Me.json"}) {
        const std::string base = file;
        if (name.rfind(base + ".corrupt", 0) == 0 || name.rfind("." + base + ".tmp-", 0) == 0) return true;
    }
    return false;
}

fs::path userHome() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    return {};
}

}  // namespace

fs::path syncedfolder::target(const fs::path& picked, const fs::path& home) {
    const fs::path folder = picked.lexically_normal();
    const fs::path sub = folder / subfolder;
    if (!home.empty()) {
        // The home folder and every folder above it hold the user's own files, listed or not.
        const fs::path normalHome = (home.lexically_normal() / "").parent_path();
        const fs::path normalFolder = (folder / "").parent_path();
        const auto rest = normalHome.lexically_relative(normalFolder);
        if (!rest.empty() && *rest.begin() != "..") return sub;
    }
    std::error_code error;
    // Another computer's templates are there already: this is the synced folder.
    if (fs::exists(folder / "MyTemplates.json", error)) return folder;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!storeFileName(it->path().filename().string())) return sub;
    }
    return folder;
}

bool TemplateStore::isConflictCopy(const std::string& name) {
    fs::path path(name);
    if (path.extension() != ".json" || name == "MyTemplates.json") return false;
    return name.rfind("MyTemplates ", 0) == 0 || name.rfind("MyTemplates.sync-conflict-", 0) == 0;
}

TemplateSync::State TemplateStore::syncedState(const std::set<std::string>& ids) const {
    TemplateSync::State state;
    for (const auto& [id, source] : sources_) {
        if (ids.count(id)) state.sources[id] = source;
    }
    for (const auto& id : fromLibrary_) {
        if (ids.count(id)) state.fromLibrary.push_back(id);
    }
    for (const auto& [id, n] : partial_) {
        if (ids.count(id)) state.partial[id] = n;
    }
    state.deleted = deletedTemplates();
    return state;
}

bool TemplateStore::setInICloud(bool on, const std::optional<std::string>& folder) {
    if (on == inICloud_) return true;
    auto finish = [&] {
        CoreSettings::setTemplatesInCloud(*preferences_, on);
        assign(inICloud_, on, Field::inICloud);
        if (onEdit) onEdit();
        load();
        watchCloud();
        return true;
    };
    if (!on) {
        std::set<std::string> ids;
        for (const auto& p : packs_) ids.insert(p.id);
        std::optional<std::string> details;
        try {
            details = me_.encoded();
        } catch (const std::exception&) {
        }
        if (!writeAll(mine_, packs_, syncedState(ids), details, storageRoot_, true)) {
            if (onError) onError("Could not copy your templates back to this computer.");
            return false;
        }
        return finish();
    }
    if (teamService_ && teamService_->membership() && !policy().iCloudSync) return false;
    std::string chosen = folder.value_or(cloudFolder_);
    if (chosen.empty()) {
        if (onError) onError("Choose a synced folder first.");
        return false;
    }
    fs::path target = folder ? syncedfolder::target(*folder, userHome()) : fs::path(chosen).lexically_normal();
    std::error_code error;
    fs::create_directories(target / "Templates", error);
    if (error || !fs::is_directory(target / "Templates", error)) {
        if (onError) onError("Could not open the synced folder.");
        return false;
    }
    Stored local = stored(storageRoot_);
    Stored there = stored(target);
    // What the folder holds that does not read is kept whole beside it before the merged files
    // are written over it; when it cannot be kept, nothing is written.
    auto keepDamaged = [&](const char* name, std::size_t limit) {
        auto kept = TemplateFiles::keepAside(target / name, limit);
        if (!kept) {
            if (onError) onError("Could not write to the synced folder.");
            return false;
        }
        Log::warning("TEMPLATES", std::string(name) + " in the synced folder does not read; a copy is kept as " +
                                      kept->filename().string());
        if (onError)
            onError(std::string(name) + " in the synced folder could not be read. It is kept beside it as " +
                    kept->filename().string() + ".");
        return true;
    };
    if (there.mineDamaged && !keepDamaged("MyTemplates.json", TemplateFiles::packLimit)) return false;
    if (there.meDamaged) {
        if (!keepDamaged("Me.json", TemplateFiles::recordLimit)) return false;
        there.me.reset();  // this computer's details take its place
    }
    TemplatePack mine;
    if (!local.mine && !there.mine) {
        mine = TemplatePack::mine({}, std::nullopt);
    } else if (!there.mine) {
        mine = *local.mine;
    } else if (!local.mine) {
        mine = *there.mine;
    } else {
        auto localTime = TemplateFiles::modified(storageRoot_ / "MyTemplates.json");
        auto thereTime = TemplateFiles::modified(target / "MyTemplates.json");
        auto deleted = deletedTemplates();
        if (there.state) deleted.insert(there.state->deleted.begin(), there.state->deleted.end());
        if (localTime && (!thereTime || *localTime > *thereTime))
            mine = TemplateSync::merge(*local.mine, *there.mine, deleted);
        else
            mine = TemplateSync::merge(*there.mine, *local.mine, deleted);
    }
    auto capped = TemplateSync::capped(mine);
    auto packs = TemplateSync::merge(there.packs, local.packs);
    std::set<std::string> ids;
    for (const auto& p : packs) ids.insert(p.id);
    TemplateSync::State mineState = syncedState(ids);
    TemplateSync::State state = there.state.value_or(TemplateSync::State{});
    std::set<std::string> disabled(state.disabled.begin(), state.disabled.end());
    disabled.insert(mineState.disabled.begin(), mineState.disabled.end());
    std::set<std::string> library(state.fromLibrary.begin(), state.fromLibrary.end());
    library.insert(mineState.fromLibrary.begin(), mineState.fromLibrary.end());
    TemplateSync::State written;
    written.disabled.assign(disabled.begin(), disabled.end());
    written.sources = mineState.sources;
    for (const auto& [id, source] : state.sources) written.sources[id] = source;
    written.fromLibrary.assign(library.begin(), library.end());
    written.partial = mineState.partial;
    for (const auto& [id, n] : state.partial) written.partial[id] = n;
    written.deleted = mineState.deleted;
    written.deleted.insert(state.deleted.begin(), state.deleted.end());
    std::optional<std::string> details = there.me ? there.me : local.me;
    bool fine = true;
    try {
        fine = TemplateFiles::write(capped.pack.encoded(), target / "MyTemplates.json");
        if (fine && details) fine = TemplateFiles::write(*details, target / "Me.json");
        fs::create_directories(target / "Templates", error);
        for (const auto& p : packs) {
            if (!fine) break;
            fine = TemplatePack::isValidID(p.id) && TemplateFiles::write(p.encoded(), target / "Templates" / (p.id + ".json"));
        }
    } catch (const std::exception&) {
        fine = false;
    }
    if (!fine) {
        if (onError) onError("Could not write to the synced folder.");
        return false;
    }
    TemplateFiles::write(written.encoded(), target / "TemplateState.json");
    if (auto sentence = capped.sentence(); sentence && onError) onError(*sentence);
    cloudFolder_ = target.string();
    CoreSettings::setTemplatesCloudFolder(*preferences_, cloudFolder_);
    notify(Field::cloudFolder);
    cloudAtCreation_ = target;
    return finish();
}

void TemplateStore::refreshFromCloud() {
    if (!inICloud_) return;
    auto cloud = cloudRoot();
    std::error_code error;
    if (!cloud || !fs::exists(*cloud, error)) return;
    // Deletions made on other computers count before their copies are folded.
    if (auto data = TemplateFiles::read(*cloud / "TemplateState.json", TemplateFiles::recordLimit)) {
        if (auto state = TemplateSync::State::decode(*data)) noteDeletedElsewhere(state->deleted);
    }
    foldConflictCopies(*cloud);
    TemplatePack oldMine = mine_;
    auto oldPacks = packs_;
    load();
    if (!(mine_ == oldMine) || !(packs_ == oldPacks)) {
        if (onEdit) onEdit();
    }
}

void TemplateStore::foldConflictCopies(const fs::path& folder) {
    std::vector<fs::path> copies;
    for (const auto& file : TemplateFiles::list(folder)) {
        if (isConflictCopy(file.filename().string())) copies.push_back(file);
    }
    if (copies.empty()) return;
    // A few copies a refresh; the rest wait for the next one.
    if (copies.size() > conflictCopiesPerRefresh) copies.resize(conflictCopiesPerRefresh);
    std::optional<TemplatePack> base;
    if (auto data = TemplateFiles::read(folder / "MyTemplates.json", TemplateFiles::packLimit)) {
        try {
            base = TemplatePack::decode(*data);
        } catch (const std::exception&) {
        }
    }
    // An own pack that does not read is left alone with the copies, for a later refresh: folding
    // them into an empty pack would lose whatever the file holds.
    if (!base) return;
    auto deleted = deletedTemplates();
    std::vector<fs::path> folded;
    for (const auto& copy : copies) {
        bool merged = false;
        if (auto data = TemplateFiles::read(copy, TemplateFiles::packLimit)) {
            try {
                TemplatePack other = TemplatePack::decode(*data);
                if (other.isMine()) {
                    base = TemplateSync::merge(*base, other, deleted);
                    merged = true;
                }
            } catch (const std::exception&) {
            }
        }
        // A copy that cannot be folded in (too large, unreadable, not the own pack) is moved
        // aside whole rather than deleted or read again at every refresh.
        if (merged) folded.push_back(copy);
        else if (auto kept = TemplateFiles::setAside(copy))
            Log::warning("TEMPLATES", copy.filename().string() + " cannot be folded in; it is kept as " +
                                          kept->filename().string());
    }
    auto capped = TemplateSync::capped(*base);
    std::string encoded;
    try {
        encoded = capped.pack.encoded();
    } catch (const std::exception&) {
        return;
    }
    // The copies go only once what they held is written.
    if (!TemplateFiles::write(encoded, folder / "MyTemplates.json")) return;
    for (const auto& copy : folded) TemplateFiles::remove(copy);
    if (auto sentence = capped.sentence(); sentence && onError) onError(*sentence);
}

void TemplateStore::watchCloud() {
    if (!watch_) return;
    if (!inICloud_ || !cloudRoot()) {
        watch_->stop();
        return;
    }
    std::weak_ptr<bool> life = stopped_;
    auto queue = mainQueue_;
    watch_->watch({*cloudRoot(), *cloudRoot() / "Templates"}, [this, life, queue] {
        queue->post([this, life] {
            auto alive = life.lock();
            if (!alive || *alive || refreshQueued_ || !timers_) return;
            // A sync tool writes several files in a row: one refresh a second after the first.
            refreshQueued_ = true;
            timers_->after(1.0, [this, life] {
                auto still = life.lock();
                if (!still || *still) return;
                refreshQueued_ = false;
                refreshFromCloud();
            });
        });
    });
}

}  // namespace moxel
