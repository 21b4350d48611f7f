#pragma once
// What the system has learned about the other applications it works in, keyed by application
// identifier (the desktop entry id on Linux). Seven of the sets are kept in the settings store,
// each under a key of its own, and written at the moment they change; the rest lives for the
// launch. Used from the main thread only.
#include "Platform/Preferences.h"
#include "Platform/SmallSeams.h"
#include "Settings/CoreSettingsTable.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace moxel {

class AppRecords {
public:
    using Ids = std::set<std::string>;

    // The observable record properties.
    enum class Property {
        discovered,
        excluded,
        working,
        screenRead,
        unreadable,
        editorConfigured,
        ownSpelling,
        moxelSpelling,
        richSignature,
    };
    using Observer = std::function<void(Property)>;

    // Consecutive reads without the application's own marks after which it leaves ownSpelling.
    static constexpr int64_t unmarkedReadsToForget = 3;

    // Settings keys of the persisted sets.
    static constexpr const char* excludedKey = CoreSettingKeys::excludedAppsKey;
    static constexpr const char* workingKey = CoreSettingKeys::workingAppsKey;

    // Switches an editor's accessibility on in its own settings.
    class Editors {
    public:
        virtual ~Editors() = default;
        // False when the editor's settings could not be written.
        virtual bool enableAccessibility(const std::string& id) = 0;
    };

    // Reads the seven persisted sets; writes nothing. Without `editors` no editor is switched
    // (`enableEditor` reports the failure).
    AppRecords(std::shared_ptr<Preferences> preferences, std::shared_ptr<const AppDirectory> directory,
               std::optional<std::string> own, std::shared_ptr<Editors> editors = nullptr);

    // Record properties. A whole assignment of a persisted set always writes it; observers are
    // told only when the value differs.
    const std::map<std::string, std::string>& discovered() const { return discovered_; }  // id → name met under
    const Ids& excluded() const { return excluded_; }            // the assistant is off there
    const Ids& working() const { return working_; }              // a suggestion has been shown there
    const Ids& screenRead() const { return screenRead_; }        // text had to be read from the screen
    const Ids& unreadable() const { return unreadable_; }        // no field could be read
    const Ids& editorConfigured() const { return editorConfigured_; }  // editor accessibility switched on
    const Ids& ownSpelling() const { return ownSpelling_; }      // draws its own spelling marks
    const Ids& moxelSpelling() const { return moxelSpelling_; }  // ...and the user still wants ours
    const Ids& richSignature() const { return richSignature_; }  // receives the signature styled

    void setDiscovered(std::map<std::string, std::string> value);
    void setExcluded(Ids value);
    void setWorking(Ids value);
    void setScreenRead(Ids value);
    void setUnreadable(Ids value);
    void setEditorConfigured(Ids value);
    void setOwnSpelling(Ids value);
    void setMoxelSpelling(Ids value);
    void setRichSignature(Ids value);

    // Applications met this launch together with the excluded ones.
    Ids known() const;
    // Applications the signature could be sent to styled; never the application itself.
    Ids richSignatureCandidates() const;

    // The name the application was met under, its installed name, or the id itself.
    std::string name(const std::string& id) const;

    // An application met in front under `name`; a name that is only the id again (the desktop
    // told no other) gives way to the installed application's name.
    void met(const std::string& id, const std::string& name);
    void worked(const std::string& id, bool onScreen);
    void found(const std::string& id, bool onScreen);
    void notFound(const std::string& id);
    void setExcluded(const std::string& id, bool excluded);
    void enableEditor(const std::string& id);
    // One look at the application's text: per observation whether its own spelling marks were
    // there (nothing when undecided).
    void spellingSeen(const std::string& id, const std::vector<std::optional<bool>>& appMarked);
    // True when the application draws its own spelling marks and the user did not ask for ours.
    bool leavesSpelling(const std::string& id) const;
    void setMoxelSpelling(const std::string& id, bool wanted);
    void setRichSignature(const std::string& id, bool styled);
    // Removes every trace of the application.
    void forget(const std::string& id);

    // Told once per change of a record property, after the change has been persisted.
    int observe(Observer observer);
    void stopObserving(int token);

    std::function<void()> onExcluded;
    std::function<void(const std::string&)> onForget;
    std::function<void(const std::string&)> onError;

private:
    Ids& set(Property property);
    void persist(Property property);
    void changed(Property property);
    void assign(Property property, Ids value);
    // Inserts or removes the id; persists and tells observers only when the set changed.
    bool include(Property property, const std::string& id, bool present);

    std::map<std::string, std::string> discovered_;
    Ids excluded_;
    Ids working_;
    Ids screenRead_;
    Ids unreadable_;
    Ids editorConfigured_;
    Ids ownSpelling_;
    Ids moxelSpelling_;
    Ids richSignature_;
    std::map<std::string, int64_t> unmarkedReads_;

    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<const AppDirectory> directory_;
    std::optional<std::string> own_;
    std::shared_ptr<Editors> editors_;

    std::map<int, Observer> observers_;
    int nextToken_ = 1;
};

}  // namespace moxel
