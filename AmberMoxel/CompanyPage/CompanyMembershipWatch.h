#pragma once
// Follows the administrator's managed settings file while the program runs, so that a computer
// that joins or leaves a company, or whose company changes its policy, shows it without a restart.
// The file and its folder are watched (an administrator's tool that replaces the file puts a new
// one in its place); each change reads the file again whole:
//   - every entry read: its "companyMembership" becomes the membership in force (none when the
//     file no longer has one);
//   - no file there: the administrator took it away, so there is no membership;
//   - damaged or empty (a write half done, a typing slip): the membership before it stays, and
//     the administrator is told in the log.
// What follows is the membership that CompanyMembershipSource reads for the store; the store's
// other managed values stay as they were read at start. Lives on the main thread.
#include <QFileSystemWatcher>
#include <QObject>

#include <filesystem>
#include <optional>

#include "Platform/Preferences.h"

namespace moxel {

// Tells who shows the membership that the one of a store has changed. One for the process;
// signals come on the main thread.
class CompanyMembershipChanges : public QObject {
    Q_OBJECT
public:
    static CompanyMembershipChanges& shared();
signals:
    void changed(const moxel::Preferences* store);
};

class CompanyMembershipWatch : public QObject {
    Q_OBJECT
public:
    // Follows `managedFile` for `store` (which must outlive the watch). Until the file first
    // changes, the store's own reading stands.
    CompanyMembershipWatch(const Preferences& store, std::filesystem::path managedFile, QObject* parent = nullptr);
    // The store reads its own managed value again (no one is told: the program is closing).
    ~CompanyMembershipWatch() override;

    // What a reading found.
    enum class Outcome { followed, unchanged, kept };
    // Reads the file again whole (what a change of it does): `followed` when the membership in
    // force changed, `unchanged` when it read the same, `kept` when the read was bad.
    Outcome reread();

    // The followed membership entry of a store: nothing when no watch follows it (the store's own
    // managed value counts); else the entry, itself none when there is no membership. Any thread.
    static std::optional<std::optional<PreferenceTable>> followed(const Preferences& store);

signals:
    void changed();

private:
    void arm();

    const Preferences& store_;
    std::filesystem::path file_;
    QFileSystemWatcher watcher_;
};

}  // namespace moxel
