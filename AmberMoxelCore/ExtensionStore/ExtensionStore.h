#pragma once
// The one owner of the extensions and phrasebooks installed on this computer: it finds them on
// disk (the application's built-in scripts and the user's folders), starts every extension
// script, lists the files that cannot be used and why, and keeps the user's state about them in
// the settings store (which are off, which may use the network, their option values, where each
// came from, whether extensions by other people are allowed). It asks before a package made by
// other people is taught and before a package uses the network, installs packages and brings
// those from the maker's library up to date.
//
// Main thread: every property is read and changed there and every operation starts there.
// Loading reads the folders and runs the scripts' top-level code on a worker thread, never on
// the main thread; its result is published on the main thread. Questions to the user, loads,
// installs and updates report their end through callbacks on the main thread. stop() ends the
// workers.
//
// A network grant belongs to the package that was granted it: its origin and, for packages by
// other people, the exact bytes of its file (for the maker's library and the built-in ones, the
// hosts it named). A package whose file changed asks again; removing a package removes its grant.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Library/BackgroundWork.h"
#include "ExtensionStore/CompanyPolicy.h"
#include "ExtensionStore/Consent.h"
#include "Library/ExtensionRegistry.h"
#include "Extensions/ExtensionCommands.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionScript.h"
#include "Extensions/ExtensionUses.h"
#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"
#include "Platform/SmallSeams.h"
#include "Settings/CoreSettingsTable.h"
#include "Platform/SpellChecking.h"
#include "Platform/UnloadableFile.h"

namespace moxel {

class LibraryCatalog;

class ExtensionStore {
public:
    enum class Origin { library, community, file };

    enum class Change {
        installed, unloadable, scripts, phrasebooks, disabled, networkGrants, options, allowThirdParty,
        fromCommunity, fromLibrary, loadedFromDisk, builtIn,
    };

    static constexpr const char* disabledKey = CoreSettingKeys::disabledExtensionsKey;
    static constexpr const char* libraryKey = CoreSettingKeys::libraryPackagesKey;
    static constexpr const char* communityKey = CoreSettingKeys::communityPackagesKey;
    static constexpr size_t fileLimit = 256'000;
    static constexpr size_t folderLimit = 50;

    struct Dependencies {
        std::shared_ptr<Preferences> preferences;
        // The company policy in force; nothing when no company set this computer up.
        std::function<std::optional<CompanyPolicy>()> policy;
        std::filesystem::path storageRoot;
        std::shared_ptr<Folders> folders;
        std::string deviceWord = "computer";
        std::shared_ptr<MainQueue> mainQueue;
    };

    explicit ExtensionStore(Dependencies dependencies);
    ~ExtensionStore();
    ExtensionStore(const ExtensionStore&) = delete;
    ExtensionStore& operator=(const ExtensionStore&) = delete;
    void stop();

    // ---- Callbacks (set by the owner right after construction)
    // Shows a question; answers through the continuation whether the user allowed it.
    std::function<void(const Consent&, std::function<void(bool)>)> ask;
    std::function<std::optional<ExtensionNetworkUse>(const std::string& id)> networkUse;
    std::function<std::map<std::string, SettingValue>()> appValues;
    std::function<void()> onEdit;
    std::function<void(const std::string&)> onError;
    std::function<void(const std::vector<std::shared_ptr<ExtensionScript>>&)> onScripts;
    std::function<void()> onLoad;
    std::function<void(Change)> onChange;
    std::shared_ptr<SpellChecking> checker;

    // ---- State
    const std::vector<ExtensionPackage>& installed() const { return installed_; }
    const std::vector<UnloadableFile>& unloadable() const { return unloadable_; }
    const std::map<std::string, std::shared_ptr<ExtensionScript>>& scripts() const { return scripts_; }
    const std::vector<ExtensionPackage>& phrasebooks() const { return phrasebooks_; }
    const std::set<std::string>& disabled() const { return disabled_; }
    const std::set<std::string>& networkGrants() const { return networkGrants_; }
    const std::map<std::string, std::map<std::string, SettingValue>>& options() const { return options_; }
    bool allowThirdParty() const { return allowThirdParty_; }
    void setAllowThirdParty(bool allowed);
    const std::set<std::string>& fromCommunity() const { return fromCommunity_; }
    const std::set<std::string>& fromLibrary() const { return fromLibrary_; }
    bool loadedFromDisk() const { return loadedFromDisk_; }
    const std::set<std::string>& builtIn() const { return builtIn_; }
    const std::map<std::string, std::set<std::string>>& askedHosts() const { return askedHosts_; }
    const std::filesystem::path& storageRoot() const { return storageRoot_; }
    std::filesystem::path directory() const { return storageRoot_ / "Extensions"; }
    std::filesystem::path phraseDirectory() const { return storageRoot_ / "Phrases"; }
    const std::optional<std::filesystem::path>& builtInFolder() const { return builtInFolder_; }

    // ---- Loading and derived lists
    // Rereads every package from disk on a worker and publishes the result; `done` after it.
    // A load asked for while one runs runs once more after it.
    void load(std::function<void()> done = {});
    void noteInstalled(const std::string& id, Origin origin);
    bool isBuiltIn(const std::string& id) const { return builtIn_.count(id) > 0; }
    bool isByOthers(const std::string& id) const;
    std::vector<ExtensionPackage> enabled() const;
    const std::vector<ExtensionPackage>& allowedPhrasebooks() const { return phrasebooks_; }
    std::vector<ExtensionPackage> enabledPhrasebooks() const;
    std::vector<SelectionAction> selectionActions() const;
    std::optional<ExtensionPackage> writingChecker() const;
    std::map<std::string, SettingValue> values(const ExtensionPackage& package) const;
    struct Conflict {
        std::string name;
        std::string other;
        bool operator==(const Conflict&) const = default;
    };
    std::vector<Conflict> slashConflicts(const ExtensionPackage& package) const;

    // The switched-on extensions with their option values and scripts, for readers on any
    // thread (the typing pipeline, the caret menus): a copy the store renews on the main thread
    // with every change of its packages, switches and values.
    std::shared_ptr<const ExtensionSource> source() const;
    // Renews that copy now (the application's own values changed).
    void refreshSource();

    // ---- Switching, option values and removal
    void toggle(const std::string& id);
    void setValue(const SettingValue& value, const ExtensionPackage::Setting& setting, const ExtensionPackage& package);
    void resetValues(const ExtensionPackage& package);
    struct AcceptedWords {
        ExtensionPackage package;
        ExtensionPackage::Setting setting;
    };
    std::optional<AcceptedWords> acceptedWords(const std::optional<std::string>& id) const;
    bool accept(const std::string& word, const std::optional<std::string>& id);
    void remove(const std::string& id, std::function<void()> done = {});

    // ---- Consent
    void confirmNetwork(const ExtensionPackage& package, std::optional<Origin> origin, std::function<void(bool)> done = {});
    void withdrawNetwork(const std::string& id);
    std::optional<ExtensionNetworkUse> ownNetworkUse(const ExtensionPackage& package, std::optional<Origin> origin) const;
    void confirmThirdParty(std::function<void(bool)> done);
    bool othersTurnedOff() const;
    bool othersAllowed() const { return allowThirdParty_ && !othersTurnedOff(); }
    // The grant of a package holds for the package now installed under its id.
    bool granted(const std::string& id) const;

    // ---- Installing and updating
    struct Installed {
        ExtensionPackage package;
        bool updated = false;
    };
    // Nothing (through `done`) when the user declined extensions by other people; a refusal
    // comes as the exception.
    using InstallResult = std::variant<std::optional<Installed>, std::exception_ptr>;
    void install(std::string bytes, Origin origin, std::function<void(InstallResult)> done);
    // Re-installs what came from the library where it lists a newer version; `done` gets the ids
    // updated and whether an index or a package could not be fetched, trusted or written.
    void updateLibraryPackages(LibraryCatalog& catalog, std::function<void(std::vector<std::string>, bool failed)> done);

private:
    struct Loaded;
    void startLoad();
    void publish(Loaded loaded);
    void withholdUngrantedNetwork();
    void writeDisabled();
    void writeGrants();
    void storeOptions();
    void setFromLibrary(std::set<std::string> ids);
    void setFromCommunity(std::set<std::string> ids);
    std::string binding(const std::string& id) const;
    void changed(Change change);
    void edited();
    std::optional<Origin> originOf(const std::string& id) const;

    std::shared_ptr<Preferences> preferences_;
    std::function<std::optional<CompanyPolicy>()> policy_;
    std::filesystem::path storageRoot_;
    std::optional<std::filesystem::path> builtInFolder_;
    std::string deviceWord_;
    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    BackgroundWork work_;

    std::vector<ExtensionPackage> installed_;
    std::vector<UnloadableFile> unloadable_;
    std::map<std::string, std::shared_ptr<ExtensionScript>> scripts_;
    std::vector<ExtensionPackage> phrasebooks_;
    std::set<std::string> disabled_;
    std::set<std::string> networkGrants_;
    std::map<std::string, std::string> grantBindings_;
    std::map<std::string, std::map<std::string, SettingValue>> options_;
    bool allowThirdParty_ = false;
    std::set<std::string> fromCommunity_;
    std::map<std::string, std::set<std::string>> askedHosts_;
    std::set<std::string> fromLibrary_;
    bool loadedFromDisk_ = false;
    std::set<std::string> builtIn_;
    // The digest of each loaded script's file, and the hosts its header names.
    std::map<std::string, std::string> digests_;
    std::map<std::string, std::set<std::string>> declaredHosts_;
    bool confirmingThirdParty_ = false;
    bool confirmingNetwork_ = false;
    // The package whose network question is open, and the questions about others waiting their turn.
    std::string confirmingNetworkID_;
    std::deque<std::function<void()>> networkWaiting_;
    void nextNetworkQuestion();
    bool loading_ = false;
    bool loadAgain_ = false;
    std::vector<std::function<void()>> loadWaiters_;
    class Snapshot;
    std::shared_ptr<Snapshot> source_;
};

}  // namespace moxel
