/*
 * Keeps, for each followed store, the membership entry last read from the managed file, in one
 * process-wide map behind a mutex. A file or folder signal runs reread(), which sets the watches
 * again, reads the file, stores the entry and emits the signals if it differs from the one before.
 * CompanyMembershipSource gets the entry through followed(), from whichever thread it runs on. The
 * constructor stores nothing, so followed() answers nothing until a first good reading.
 */
#include "CompanyPage/CompanyMembershipWatch.h"

#include <map>
#include <mutex>

#include "Platform/FilePreferences.h"
#include "Platform/Log.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

// A local static is built on first use, and the language makes that safe when several threads
// arrive at once.
std::mutex& followLock() {
    static std::mutex lock;
    return lock;
}

// Guarded by followLock().
std::map<const Preferences*, std::optional<PreferenceTable>>& followedEntries() {
    // Keyed by the store's address, which is why the entry has to go before the store does.
    static std::map<const Preferences*, std::optional<PreferenceTable>> entries;
    return entries;
}

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

CompanyMembershipChanges& CompanyMembershipChanges::shared() {
    static CompanyMembershipChanges changes;
    return changes;
}

CompanyMembershipWatch::CompanyMembershipWatch(const Preferences& store, std::filesystem::path managedFile,
                                               QObject* parent)
    : QObject(parent), store_(store), file_(std::move(managedFile)) {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { reread(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { reread(); });
    arm();
}

CompanyMembershipWatch::~CompanyMembershipWatch() {
    // With the entry gone, followed() answers nothing and readers fall back to the store's own
    // value.
    std::lock_guard lock(followLock());
    followedEntries().erase(&store_);
}

void CompanyMembershipWatch::arm() {
    // The file, its folder, or the nearest folder above that there is: whichever appears next
    // brings a reading, and the watch is set again on what is there then.
    std::error_code error;
    std::filesystem::path folder = file_.parent_path();
    // Climbs until a folder exists. If /etc/xdg/ambermoxel is missing but /etc/xdg is there,
    // /etc/xdg is watched, and the creation of the subfolder brings the next reading.
    while (!folder.empty() && !std::filesystem::is_directory(folder, error) && folder != folder.root_path())
        folder = folder.parent_path();
    QStringList paths;
    if (std::filesystem::exists(file_, error)) paths << pathText(file_);
    if (!folder.empty()) paths << pathText(folder);
    const QStringList watched = watcher_.files() + watcher_.directories();
    // Drops what no longer applies, such as the parent folder once the real one exists, and below
    // adds only what is not yet watched.
    for (const QString& path : watched)
        if (!paths.contains(path)) watcher_.removePath(path);
    for (const QString& path : paths)
        if (!watched.contains(path)) watcher_.addPath(path);
}

CompanyMembershipWatch::Outcome CompanyMembershipWatch::reread() {
    // Comes before the reading: a write that lands after the watch is set brings another signal,
    // while one made between a reading and a later watch would be missed. Qt also stops watching a
    // file that was removed or replaced, so it has to be added again.
    arm();
    const FilePreferences::Contents contents = FilePreferences::read(file_);
    using State = FilePreferences::Contents::State;
    if (contents.state == State::damaged || contents.state == State::empty) {
        Log::error("COMPANY", "The managed settings file " + file_.string() + " could not be read whole" +
                                  (contents.problem.empty() ? std::string() : " (" + contents.problem + ")") +
                                  "; the company membership stays as it was.");
        // Returns before the map is touched, so the last good entry stays in force.
        return Outcome::kept;
    }
    std::optional<PreferenceTable> entry;
    if (auto it = contents.values.find(AppSettings::companyMembershipKey); it != contents.values.end()) {
        if (const PreferenceTable* table = it->second.table()) entry = *table;
        else
            Log::error("COMPANY", "The company membership in the managed settings file is " + describe(it->second) +
                                      ", which is not a table; this computer counts as set up by no company.");
    }
    {
        std::lock_guard lock(followLock());
        auto& entries = followedEntries();
        auto it = entries.find(&store_);
        // On the first reading there is no entry yet, so the comparison is with the store's own
        // value, and a file with the same membership counts as unchanged. The old value is copied
        // because the next line overwrites it.
        const std::optional<PreferenceTable> before =
            it != entries.end() ? it->second : AppSettings::companyMembership(store_);
        // Stored even when equal, since having an entry is what makes followed() answer for this
        // store.
        entries[&store_] = entry;
        if (before == entry) return Outcome::unchanged;
    }
    // Emitted after the lock is released: a slot called directly may read the membership, which
    // goes through followed() and would lock the same non-recursive mutex again on this thread.
    emit changed();
    emit CompanyMembershipChanges::shared().changed(&store_);
    return Outcome::followed;
}

std::optional<std::optional<PreferenceTable>> CompanyMembershipWatch::followed(const Preferences& store) {
    std::lock_guard lock(followLock());
    auto& entries = followedEntries();
    // An entry that holds no membership still comes back as a set outer optional, distinct from
    // the nullopt below for a store without an entry.
    if (auto it = entries.find(&store); it != entries.end()) return it->second;
    return std::nullopt;
}

}  // namespace moxel
