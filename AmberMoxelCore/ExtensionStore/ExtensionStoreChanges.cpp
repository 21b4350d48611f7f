// The extension store's changes of the user's state: switching, option values, accepted words,
// removal, and the questions about the network and about extensions by other people.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "ExtensionStore/ExtensionStore.h"
#include "Platform/Graphemes.h"
#include "Platform/JSONText.h"
#include "Settings/CoreSettings.h"

namespace moxel {

// ---- Consent texts

Consent Consent::network(const ExtensionPackage& package, const std::optional<ExtensionNetworkUse>& use,
                         const std::string& deviceWord) {
    const std::string& name = package.name;
    Consent consent;
    consent.kind = Kind::network(package.id);
    consent.title = "Allow " + name + " to use the network?";
    // A known use gives a sentence about where the calls go. ownNetworkUse returns nothing for
    // packages by other people and for hosts its description does not cover, and the question then
    // falls back to the general warning with the device word.
    if (use) {
        consent.detail = use->sentence(name) + " If you don’t allow it, " + name + " stays off.";
    } else {
        consent.detail = name + " will make network calls from this " + deviceWord +
                         ". Amber Moxel does not review where they go. If you allow it, that is your responsibility. "
                         "If you don’t, " + name + " stays off.";
    }
    consent.allow = "Allow";
    consent.refuse = "Don't Allow";
    return consent;
}

// Names no package, unlike the network question, because one yes sets the permission for
// extensions by other people as a whole.
Consent Consent::otherPeople() {
    Consent consent;
    consent.kind = Kind::otherPeople();
    consent.title = "Allow extensions from other people?";
    consent.detail =
        "These come from the community library or a file, made by people other than Amber Moxel. They run inside "
        "Amber Moxel, with no access to your files or keys. One that needs the network asks first.\n\n"
        "Amber Moxel’s own extensions don’t need this. You can turn it off on the Extensions page or in Settings › "
        "Security & Privacy.";
    consent.allow = "Allow";
    consent.refuse = "Cancel";
    return consent;
}

namespace OthersPermission {

// The company policy is looked at before the stored permission, so a yes given earlier does not
// count while the policy turns these extensions off.
Gate gate(const ExtensionStore& store) {
    if (store.othersTurnedOff()) return Gate::turnedOff;
    if (store.allowThirdParty()) return Gate::allowed;
    return Gate::ask;
}

// turnedOff wins over allowed: detail(true, true) gives the policy text, in the same order as
// gate().
std::string detail(bool allowed, bool turnedOff) {
    if (turnedOff) return OthersPermission::turnedOff;
    if (allowed)
        return "On. Extensions from the community library or a file can be taught. They run inside Amber Moxel, with "
               "no access to your files or keys. Amber Moxel’s own never ask.";
    return "Off. Teaching one made by other people, from the community library or a file, asks first. Amber Moxel’s "
           "own never ask.";
}

}  // namespace OthersPermission

// ---- Switching

void ExtensionStore::toggle(const std::string& id) {
    // An id in disabled_ means the package is off, so erasing it switches the package on.
    if (disabled_.count(id)) {
        auto found = std::find_if(installed_.begin(), installed_.end(),
                                  [&](const ExtensionPackage& p) { return p.id == id; });
        // Switching on a network package without a valid grant changes nothing here. It stays off
        // until confirmNetwork has the answer, and that method updates disabled_ itself.
        if (found != installed_.end() && found->network.value_or(false) && !granted(id)) {
            ExtensionPackage package = *found;
            std::weak_ptr<bool> alive = alive_;
            // Posted, so toggle returns before the question opens. The package goes along as a
            // copy because a load may replace installed_ in the meantime, and alive covers a store
            // that is gone by then.
            mainQueue_->post([this, alive, package] {
                if (auto live = alive.lock(); live && *live) confirmNetwork(package, std::nullopt);
            });
            return;
        }
        disabled_.erase(id);
    } else {
        disabled_.insert(id);
    }
    writeDisabled();
    changed(Change::disabled);
    edited();
}

// ---- Option values

void ExtensionStore::setValue(const SettingValue& value, const ExtensionPackage::Setting& setting,
                              const ExtensionPackage& package) {
    // A value the setting does not accept is dropped without a report; the old value stays and
    // nothing is written.
    if (!setting.accepts(value)) return;
    options_[package.id].insert_or_assign(setting.id, value);
    changed(Change::options);
    storeOptions();
}

void ExtensionStore::resetValues(const ExtensionPackage& package) {
    // The change is reported only when the package had stored values, while the write below
    // happens either way.
    if (options_.erase(package.id)) changed(Change::options);
    storeOptions();
}

// Writes the values of all packages each time, as an object of objects: package id, then setting
// id, then value. It also calls edited(), so setValue and resetValues do not.
void ExtensionStore::storeOptions() {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [id, settings] : options_) {
        nlohmann::json values = nlohmann::json::object();
        for (const auto& [setting, value] : settings) values[setting] = value.toJSON();
        json[id] = std::move(values);
    }
    const std::string encoded = JSONText::print(json);
    CoreSettings::setExtensionValues(*preferences_, PreferenceBytes(encoded.begin(), encoded.end()));
    edited();
}

// Looks only through enabled() for a list setting with the id "accepted" and exactly one column.
// The single column matters: accept() takes columns->front() and builds a row from it alone. The
// result holds copies, so it outlives a reload.
std::optional<ExtensionStore::AcceptedWords> ExtensionStore::acceptedWords(const std::optional<std::string>& id) const {
    if (!id) return std::nullopt;
    for (const auto& package : enabled()) {
        if (package.id != *id) continue;
        if (!package.settings) return std::nullopt;
        for (const auto& setting : *package.settings) {
            if (setting.id == "accepted" && setting.type == ExtensionPackage::Setting::Kind::list && setting.columns &&
                setting.columns->size() == 1)
                return AcceptedWords{package, setting};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// True means the word is in the list afterwards, whether it was added now or was there before.
// False means the package has no such list or the setting refused the longer one.
bool ExtensionStore::accept(const std::string& word, const std::optional<std::string>& id) {
    auto found = acceptedWords(id);
    if (!found) return false;
    const std::string column = found->setting.columns->front().id;
    SettingValue::Rows rows;
    auto current = values(found->package);
    // setValue replaces the whole value, so the present rows are copied first and the new one is
    // appended to them.
    if (auto value = current.find(found->setting.id); value != current.end()) {
        if (auto existing = value->second.rowsValue()) rows = *existing;
    }
    // Both sides are lowercased for the comparison only. With "Moxel" in the list, accepting
    // "moxel" returns true and adds no row; a new word is stored in the case it was given.
    const std::string lower = graphemes::lowercased(word);
    for (const auto& row : rows) {
        auto cell = row.find(column);
        if (cell != row.end() && graphemes::lowercased(cell->second) == lower) return true;
    }
    rows.push_back({{column, word}});
    SettingValue next = SettingValue::rows(rows);
    // setValue makes the same check but returns nothing, so it is made here to be able to report a
    // refusal.
    if (!found->setting.accepts(next)) return false;
    setValue(next, found->setting, found->package);
    return true;
}

// ---- Removal

void ExtensionStore::remove(const std::string& id, std::function<void()> done) {
    // Built-in packages cannot be removed; done still runs, at once, and no error is shown.
    if (builtIn_.count(id)) {
        if (done) done();
        return;
    }
    std::optional<std::filesystem::path> file;
    // The first existing file wins, extensions before phrasebooks and .js before .json, and one
    // call deletes only that one.
    for (const auto& candidate : {directory() / (id + ".js"), directory() / (id + ".json"),
                                  phraseDirectory() / (id + ".js"), phraseDirectory() / (id + ".json")}) {
        // The error_code form keeps exists() from throwing; a path that cannot be checked counts
        // as absent.
        std::error_code error;
        if (std::filesystem::exists(candidate, error)) {
            file = candidate;
            break;
        }
    }
    std::error_code error;
    // The file goes first. If it is missing or cannot be deleted, the method ends here with the
    // switches, the grant and the lists as they were.
    if (!file || !std::filesystem::remove(*file, error) || error) {
        bool phrasebook = std::any_of(phrasebooks_.begin(), phrasebooks_.end(),
                                      [&](const ExtensionPackage& p) { return p.id == id; });
        if (onError) onError(phrasebook ? "Could not remove that phrasebook." : "Could not unlearn that extension.");
        if (done) done();
        return;
    }
    // Forgets the off switch too, so a package installed later under this id does not inherit it.
    if (disabled_.erase(id)) {
        writeDisabled();
        changed(Change::disabled);
    }
    // setFromCommunity takes the complete new set, so a copy is edited and handed over.
    std::set<std::string> community = fromCommunity_;
    community.erase(id);
    setFromCommunity(std::move(community));
    // A grant belongs to the package that was granted it: a removed package takes it along.
    if (networkGrants_.erase(id) | grantBindings_.erase(id)) {
        // The single | in the condition runs both erases. With || the binding would stay behind
        // whenever a grant was erased.
        writeGrants();
        changed(Change::networkGrants);
    }
    edited();
    // installed_ and phrasebooks_ still list the package until this load publishes, which is why
    // done is passed on to it.
    load(std::move(done));
}

// ---- The network question

void ExtensionStore::confirmNetwork(const ExtensionPackage& package, std::optional<Origin> origin,
                                    std::function<void(bool)> done) {
    auto answer = [done](bool allowed) {
        if (done) done(allowed);
    };
    const std::string id = package.id;
    // A package that does not ask for the network is answered with true, and its switch is left as
    // it is.
    if (!package.network.value_or(false)) {
        answer(true);
        return;
    }
    auto setAllowed = [this](const std::string& id, bool allowed) {
        // A package without a loaded script, such as a phrasebook, has no entry in scripts_, and
        // there is nothing to set.
        if (auto script = scripts_.find(id); script != scripts_.end()) script->second->setNetworkAllowed(allowed);
    };
    // An existing grant needs no question, but the call still switches the package on and gives
    // its script the network.
    if (granted(id)) {
        if (disabled_.erase(id)) changed(Change::disabled);
        setAllowed(id, true);
        writeDisabled();
        edited();
        answer(true);
        return;
    }
    if (confirmingNetwork_) {
        // The same package asked again while its question is open is refused (the open question
        // decides); another package's question waits its turn instead of being refused unseen.
        if (confirmingNetworkID_ == id) {
            answer(false);
            return;
        }
        std::weak_ptr<bool> alive = alive_;
        // The whole call is queued, not just the question. When it runs, it goes through all the
        // checks above again, so a grant made in the meantime is used without asking. Its done is
        // not called before that.
        networkWaiting_.push_back([this, alive, package, origin, done] {
            if (auto live = alive.lock(); live && *live) confirmNetwork(package, origin, done);
        });
        return;
    }
    // Set before ask is called, so a request that arrives while the question is open already finds
    // it.
    confirmingNetwork_ = true;
    confirmingNetworkID_ = id;
    // With nobody to show the question, the outcome is that of a refusal: the package is off and
    // its script has no network.
    if (!ask) {
        // insert().second is true only when the package was on until now, so a package that was
        // already off reports no change.
        if (disabled_.insert(id).second) changed(Change::disabled);
        setAllowed(id, false);
        writeDisabled();
        edited();
        confirmingNetwork_ = false;
        confirmingNetworkID_.clear();
        answer(false);
        return;
    }
    Consent consent = Consent::network(package, ownNetworkUse(package, origin), deviceWord_);
    std::weak_ptr<bool> alive = alive_;
    ask(consent, [this, alive, id, setAllowed, answer](bool allowed) {
        auto live = alive.lock();
        if (!live || !*live) return;
        if (allowed) {
            // Grant and binding are stored and reported before the package is switched on, so a
            // listener told of Change::disabled already finds the grant in place.
            networkGrants_.insert(id);
            grantBindings_[id] = binding(id);
            writeGrants();
            changed(Change::networkGrants);
            if (disabled_.erase(id)) changed(Change::disabled);
            setAllowed(id, true);
        } else {
            if (disabled_.insert(id).second) changed(Change::disabled);
            setAllowed(id, false);
        }
        writeDisabled();
        edited();
        // Cleared before the answer, so done may open another network question itself. In that
        // case nextNetworkQuestion finds the flag set again and leaves the queue alone.
        confirmingNetwork_ = false;
        confirmingNetworkID_.clear();
        answer(allowed);
        nextNetworkQuestion();
    });
}

void ExtensionStore::nextNetworkQuestion() {
    // Takes at most one waiting request, and none while a question is open.
    if (networkWaiting_.empty() || confirmingNetwork_) return;
    auto next = std::move(networkWaiting_.front());
    networkWaiting_.pop_front();
    // Asked after the answer that ended the last one has been handled.
    mainQueue_->post(std::move(next));
}

void ExtensionStore::withdrawNetwork(const std::string& id) {
    // Takes back the grant, cuts off the running script and switches the package off. Since the
    // grant is gone, toggling it on again leads to the question and not straight to on.
    networkGrants_.erase(id);
    grantBindings_.erase(id);
    writeGrants();
    changed(Change::networkGrants);
    if (auto script = scripts_.find(id); script != scripts_.end()) script->second->setNetworkAllowed(false);
    if (disabled_.insert(id).second) changed(Change::disabled);
    writeDisabled();
    edited();
}

std::optional<ExtensionNetworkUse> ExtensionStore::ownNetworkUse(const ExtensionPackage& package,
                                                                 std::optional<Origin> origin) const {
    if (!package.network.value_or(false)) return std::nullopt;
    // During an install the given origin decides, because the package may not be recorded under
    // its id yet. Without one, the store's own record does.
    bool maker = origin ? *origin == Origin::library : !isByOthers(package.id);
    if (!maker || !networkUse) return std::nullopt;
    std::optional<ExtensionNetworkUse> use = networkUse(package.id);
    if (!use) return std::nullopt;
    // No entry in askedHosts_ lets the description stand. An empty set discards it, and otherwise
    // it is used only if names() confirms those hosts. Nothing returned means the general warning
    // is shown.
    auto hosts = askedHosts_.find(package.id);
    if (hosts == askedHosts_.end()) return use;
    if (hosts->second.empty()) return std::nullopt;
    return use->names(hosts->second) ? use : std::nullopt;
}

// ---- Extensions by other people

bool ExtensionStore::othersTurnedOff() const {
    // The policy is asked for on each call and not kept, so a changed policy counts from the next
    // call on. No policy at all means not turned off.
    std::optional<CompanyPolicy> policy = policy_ ? policy_() : std::nullopt;
    return policy && !policy->communityExtensions;
}

void ExtensionStore::confirmThirdParty(std::function<void(bool)> done) {
    auto answer = [done](bool allowed) {
        if (done) done(allowed);
    };
    // The policy comes before the stored permission: with allowThirdParty_ true and the policy
    // against it, the answer is false and no question appears.
    if (othersTurnedOff()) return answer(false);
    if (allowThirdParty_) return answer(true);
    // A second request while the question is open is refused at once; there is no queue as there
    // is for the network question.
    if (confirmingThirdParty_) return answer(false);
    confirmingThirdParty_ = true;
    if (!ask) {
        confirmingThirdParty_ = false;
        return answer(false);
    }
    std::weak_ptr<bool> alive = alive_;
    ask(Consent::otherPeople(), [this, alive, answer](bool allowed) {
        auto live = alive.lock();
        if (!live || !*live) return;
        // The permission is set before the answer, so done already sees it. A refusal stores
        // nothing, and the next install asks again.
        if (allowed) setAllowThirdParty(true);
        confirmingThirdParty_ = false;
        answer(allowed);
    });
}

}  // namespace moxel
