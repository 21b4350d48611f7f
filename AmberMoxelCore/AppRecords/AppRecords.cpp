#include "AppRecords/AppRecords.h"

#include <stdexcept>

#include "Settings/CoreSettings.h"

namespace moxel {
namespace {

using StoredIds = std::optional<std::vector<std::string>>;

// How a persisted set is read from the settings and written back.
struct Kept {
    StoredIds (*read)(const Preferences&);
    bool (*write)(Preferences&, const StoredIds&);
};

std::optional<Kept> keptAs(AppRecords::Property property) {
    using P = AppRecords::Property;
    switch (property) {
    case P::excluded: return Kept{CoreSettings::excludedApps, CoreSettings::setExcludedApps};
    case P::working: return Kept{CoreSettings::workingApps, CoreSettings::setWorkingApps};
    case P::screenRead: return Kept{CoreSettings::screenReadApps, CoreSettings::setScreenReadApps};
    case P::unreadable: return Kept{CoreSettings::unreadableApps, CoreSettings::setUnreadableApps};
    case P::ownSpelling: return Kept{CoreSettings::ownSpellingApps, CoreSettings::setOwnSpellingApps};
    case P::moxelSpelling: return Kept{CoreSettings::moxelSpellingApps, CoreSettings::setMoxelSpellingApps};
    case P::richSignature: return Kept{CoreSettings::richSignatureApps, CoreSettings::setRichSignatureApps};
    case P::discovered:
    case P::editorConfigured: return std::nullopt;
    }
    return std::nullopt;
}

AppRecords::Ids readSet(const Preferences& preferences, AppRecords::Property property) {
    auto members = keptAs(property)->read(preferences);
    if (!members) return {};
    return AppRecords::Ids(members->begin(), members->end());
}

}  // namespace

AppRecords::AppRecords(std::shared_ptr<Preferences> preferences, std::shared_ptr<const AppDirectory> directory,
                       std::optional<std::string> own, std::shared_ptr<Editors> editors)
    : preferences_(std::move(preferences)), directory_(std::move(directory)), own_(std::move(own)),
      editors_(std::move(editors)) {
    excluded_ = readSet(*preferences_, Property::excluded);
    working_ = readSet(*preferences_, Property::working);
    screenRead_ = readSet(*preferences_, Property::screenRead);
    unreadable_ = readSet(*preferences_, Property::unreadable);
    ownSpelling_ = readSet(*preferences_, Property::ownSpelling);
    moxelSpelling_ = readSet(*preferences_, Property::moxelSpelling);
    richSignature_ = readSet(*preferences_, Property::richSignature);
}

AppRecords::Ids& AppRecords::set(Property property) {
    switch (property) {
    case Property::excluded: return excluded_;
    case Property::working: return working_;
    case Property::screenRead: return screenRead_;
    case Property::unreadable: return unreadable_;
    case Property::editorConfigured: return editorConfigured_;
    case Property::ownSpelling: return ownSpelling_;
    case Property::moxelSpelling: return moxelSpelling_;
    case Property::richSignature: return richSignature_;
    case Property::discovered: break;
    }
    throw std::logic_error("discovered is a map");
}

void AppRecords::persist(Property property) {
    auto kept = keptAs(property);
    if (!kept) return;
    const Ids& members = set(property);
    kept->write(*preferences_, std::vector<std::string>(members.begin(), members.end()));
}

void AppRecords::changed(Property property) {
    // A copy, so that an observer may stop observing while being told.
    auto observers = observers_;
    for (auto& [token, observer] : observers) {
        if (observer) observer(property);
    }
}

void AppRecords::assign(Property property, Ids value) {
    Ids& target = set(property);
    bool differs = target != value;
    target = std::move(value);
    persist(property);
    if (differs) changed(property);
}

bool AppRecords::include(Property property, const std::string& id, bool present) {
    Ids& target = set(property);
    if (target.contains(id) == present) return false;
    if (present) {
        target.insert(id);
    } else {
        target.erase(id);
    }
    persist(property);
    changed(property);
    return true;
}

void AppRecords::setDiscovered(std::map<std::string, std::string> value) {
    if (discovered_ == value) return;
    discovered_ = std::move(value);
    changed(Property::discovered);
}

void AppRecords::setExcluded(Ids value) { assign(Property::excluded, std::move(value)); }
void AppRecords::setWorking(Ids value) { assign(Property::working, std::move(value)); }
void AppRecords::setScreenRead(Ids value) { assign(Property::screenRead, std::move(value)); }
void AppRecords::setUnreadable(Ids value) { assign(Property::unreadable, std::move(value)); }
void AppRecords::setEditorConfigured(Ids value) { assign(Property::editorConfigured, std::move(value)); }
void AppRecords::setOwnSpelling(Ids value) { assign(Property::ownSpelling, std::move(value)); }
void AppRecords::setMoxelSpelling(Ids value) { assign(Property::moxelSpelling, std::move(value)); }
void AppRecords::setRichSignature(Ids value) { assign(Property::richSignature, std::move(value)); }

AppRecords::Ids AppRecords::known() const {
    Ids ids = excluded_;
    for (const auto& [id, name] : discovered_) ids.insert(id);
    return ids;
}

AppRecords::Ids AppRecords::richSignatureCandidates() const {
    Ids ids = richSignature_;
    for (const auto& [id, name] : discovered_) ids.insert(id);
    ids.insert(excluded_.begin(), excluded_.end());
    ids.insert(working_.begin(), working_.end());
    if (own_) ids.erase(*own_);
    return ids;
}

std::string AppRecords::name(const std::string& id) const {
    if (auto found = discovered_.find(id); found != discovered_.end()) return found->second;
    if (directory_) {
        if (auto installed = directory_->name(id)) return *installed;
    }
    return id;
}

void AppRecords::met(const std::string& id, const std::string& told) {
    std::string name = told;
    if (name == id && directory_)
        if (auto installed = directory_->name(id)) name = *installed;
    auto found = discovered_.find(id);
    if (found != discovered_.end() && found->second == name) return;
    discovered_[id] = name;
    changed(Property::discovered);
}

void AppRecords::worked(const std::string& id, bool onScreen) {
    include(Property::working, id, true);
    found(id, onScreen);
}

void AppRecords::found(const std::string& id, bool onScreen) {
    if (onScreen) include(Property::screenRead, id, true);
    include(Property::unreadable, id, false);
}

void AppRecords::notFound(const std::string& id) {
    if (working_.contains(id)) return;
    include(Property::unreadable, id, true);
}

void AppRecords::setExcluded(const std::string& id, bool excluded) {
    if (!include(Property::excluded, id, excluded)) return;
    if (onExcluded) onExcluded();
}

void AppRecords::enableEditor(const std::string& id) {
    if (editors_ && editors_->enableAccessibility(id)) {
        include(Property::editorConfigured, id, true);
        return;
    }
    if (onError) onError("Could not update the editor's settings.json.");
}

void AppRecords::spellingSeen(const std::string& id, const std::vector<std::optional<bool>>& appMarked) {
    bool anyDecided = false;
    bool anyMarked = false;
    for (const auto& observation : appMarked) {
        if (!observation) continue;
        anyDecided = true;
        anyMarked = anyMarked || *observation;
    }
    if (!anyDecided) return;
    if (anyMarked) {
        unmarkedReads_.erase(id);
        include(Property::ownSpelling, id, true);
        return;
    }
    if (!ownSpelling_.contains(id)) return;
    int64_t count = 1;
    if (auto found = unmarkedReads_.find(id); found != unmarkedReads_.end()) count = found->second + 1;
    if (count < unmarkedReadsToForget) {
        unmarkedReads_[id] = count;
        return;
    }
    unmarkedReads_.erase(id);
    include(Property::ownSpelling, id, false);
}

bool AppRecords::leavesSpelling(const std::string& id) const {
    return ownSpelling_.contains(id) && !moxelSpelling_.contains(id);
}

void AppRecords::setMoxelSpelling(const std::string& id, bool wanted) {
    include(Property::moxelSpelling, id, wanted);
}

void AppRecords::setRichSignature(const std::string& id, bool styled) {
    include(Property::richSignature, id, styled);
}

void AppRecords::forget(const std::string& id) {
    if (discovered_.erase(id) > 0) changed(Property::discovered);
    include(Property::richSignature, id, false);
    include(Property::ownSpelling, id, false);
    include(Property::moxelSpelling, id, false);
    unmarkedReads_.erase(id);
    include(Property::excluded, id, false);
    include(Property::working, id, false);
    include(Property::screenRead, id, false);
    include(Property::unreadable, id, false);
    include(Property::editorConfigured, id, false);
    if (onForget) onForget(id);
}

int AppRecords::observe(Observer observer) {
    int token = nextToken_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void AppRecords::stopObserving(int token) { observers_.erase(token); }

}  // namespace moxel
