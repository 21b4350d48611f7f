// The company's team packs and details: asked of the team service 30 seconds after start and
// every three hours, kept as signed tokens in "TeamTemplates" of the local storage folder
// (never in the synced folder), loaded back and verified each time, cleared when the
// membership ends. The request waits on a worker thread; everything else runs on the main one.
#include <algorithm>

#include "TemplateStore/ClockTimers.h"
#include "TemplateStore/TemplateFiles.h"
#include "TemplateStore/TemplateStore.h"
#include "Settings/CoreSettings.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

// The table's whole-number entries (an entry of another kind is left out).
std::map<std::string, int64_t> versions(const std::optional<PreferenceTable>& table) {
    std::map<std::string, int64_t> out;
    if (table) {
        for (const auto& [k, v] : *table) {
            if (const auto* n = v.integer()) out[k] = *n;
        }
    }
    return out;
}

PreferenceTable versionTable(const std::map<std::string, int64_t>& values) {
    PreferenceTable table;
    for (const auto& [k, v] : values) table[k] = PreferenceValue(v);
    return table;
}

}  // namespace

// Equal packs in the same order stop here, so reloading unchanged files notifies nobody.
// loadTeam() sorts by name before calling this, which keeps a different folder listing from
// looking like a change, except between packs of equal name.
void TemplateStore::setTeam(std::vector<TemplatePack> value) {
    if (value == team_) return;
    team_ = std::move(value);
    notify(Field::team);
    changed();
}

// Rebuilds the team packs, their date and the company details from the files alone. A file that
// can't be read or verified is passed over. Without a team service all three become empty in
// memory, while the files stay.
void TemplateStore::loadTeam() {
    fs::path folder = storageRoot_ / "TeamTemplates";
    std::vector<TemplatePack> packs;
    std::optional<Date> saved;
    if (teamService_) {
        for (const auto& file : TemplateFiles::list(folder)) {
            if (file.extension() != ".amt1") continue;
            auto token = TemplateFiles::read(file, TemplateFiles::recordLimit);
            if (!token) continue;
            auto verified = teamService_->teamPack(*token);
            if (!verified || !TemplatePack::isValidID(verified->pack.id)) continue;
            packs.push_back(verified->pack);
            // The newest date among the packs wins; packs without a date don't count.
            if (verified->saved && (!saved || *verified->saved > *saved)) saved = verified->saved;
        }
    }
    std::stable_sort(packs.begin(), packs.end(), [](const TemplatePack& a, const TemplatePack& b) {
        return templatetext::standardLess(a.name, b.name);
    });
    setTeam(std::move(packs));
    assign(teamSaved_, saved, Field::teamSaved);
    std::optional<CompanyDetails> company;
    if (teamService_) {
        if (auto token = TemplateFiles::read(folder / "company.amc1", TemplateFiles::recordLimit)) {
            auto details = teamService_->companyDetails(*token);
            if (details && !details->isEmpty()) company = details;
        }
    }
    assign(company_, company, Field::company);
}

// The tokens are the complete set: a stored pack that none of them names is deleted, so an empty
// list removes every pack. Memory is refreshed from the files at the end, through loadTeam().
void TemplateStore::keepTeam(const std::vector<std::string>& tokens, const std::string& lid) {
    fs::path folder = storageRoot_ / "TeamTemplates";
    auto kept = versions(CoreSettings::teamTemplateVersions(*preferences_));
    std::error_code error;
    fs::create_directories(folder, error);
    std::set<std::string> ids;
    for (const auto& token : tokens) {
        auto verified = teamService_ ? teamService_->teamPack(token) : std::nullopt;
        if (!verified || !TemplatePack::isValidID(verified->pack.id)) continue;
        const std::string& id = verified->pack.id;
        // Noted before the version check, so that a token refused as too old still protects the
        // newer file already stored from the clean-up below.
        ids.insert(id);
        // Versions are kept per lid and pack, so the same pack ID under another lid starts its own
        // count.
        std::string key = lid + "/" + id;
        // Only a lower version is refused. With 7 on record, 6 is skipped, while 7 and 8 are
        // written.
        if (auto it = kept.find(key); it != kept.end() && verified->version < it->second) continue;
        // Recorded only once the file is written. Otherwise a failed write of 8 would leave 7 on
        // disk and have 7 refused from then on.
        if (TemplateFiles::write(token, folder / (id + ".amt1"))) kept[key] = verified->version;
    }
    // The version records of deleted packs stay in kept, so a pack that returns with a lower
    // version is still refused. The company file has another extension and is not touched.
    for (const auto& file : TemplateFiles::list(folder)) {
        if (file.extension() == ".amt1" && !ids.count(file.stem().string())) TemplateFiles::remove(file);
    }
    CoreSettings::setTeamTemplateVersions(*preferences_, versionTable(kept));
    loadTeam();
}

// No token, or one that can't be verified, removes the stored details. An older version than the
// one on record changes nothing. fetchTeam() calls keepTeam() first, which creates the folder this
// file goes into.
void TemplateStore::keepCompany(const std::optional<std::string>& token, const std::string& lid) {
    fs::path file = storageRoot_ / "TeamTemplates" / "company.amc1";
    auto kept = versions(CoreSettings::companyDetailsVersions(*preferences_));
    auto details = token && teamService_ ? teamService_->companyDetails(*token) : std::nullopt;
    if (details) {
        if (auto it = kept.find(lid); it != kept.end() && details->version < it->second) return;
        if (details->isEmpty()) {
            TemplateFiles::remove(file);
        } else if (!TemplateFiles::write(*token, file)) {
            // Neither the version nor company_ changes when the write fails.
            return;
        }
        // Empty details are recorded as well, although their file is removed: the older, filled
        // ones can't come back afterwards.
        kept[lid] = details->version;
        CoreSettings::setCompanyDetailsVersions(*preferences_, versionTable(kept));
    } else {
        TemplateFiles::remove(file);
    }
    // Read back from the file, so company_ shows what is really stored.
    std::optional<CompanyDetails> company;
    if (auto data = TemplateFiles::read(file, TemplateFiles::recordLimit); data && teamService_) {
        auto read = teamService_->companyDetails(*data);
        if (read && !read->isEmpty()) company = read;
    }
    assign(company_, company, Field::company);
}

// Removes files, tag and values in memory together. The version records are not cleared here, so
// keepTeam() and keepCompany() go on refusing older versions under the same lid.
void TemplateStore::clearTeam() {
    std::error_code error;
    fs::remove_all(storageRoot_ / "TeamTemplates", error);
    CoreSettings::setTeamTemplatesETag(*preferences_, std::nullopt);
    setTeam({});
    assign(teamSaved_, std::optional<Date>(), Field::teamSaved);
    assign(company_, std::optional<CompanyDetails>(), Field::company);
    setAdmins({});
    if (counts_) counts_->reset();
}

// The prefix alone doesn't count: the pack must be among the loaded team packs and contain the
// template. Without a pack ID the answer is false.
bool TemplateStore::isTeamTemplate(const std::string& templateID, const std::optional<std::string>& packID) const {
    if (!packID || packID->rfind("team.", 0) != 0) return false;
    for (const auto& pack : team_) {
        if (pack.id != *packID) continue;
        for (const auto& t : pack.templates) {
            if (t.id == templateID) return true;
        }
    }
    return false;
}

void TemplateStore::countTeamUse(const std::string& templateID, const std::optional<std::string>& packID) {
    if (counts_ && isTeamTemplate(templateID, packID)) counts_->typed(templateID);
}

void TemplateStore::updateTeam(std::function<void()> done) {
    // The membership may have changed: a policy that now turns the synced folder off brings the
    // templates kept there back to this computer.
    if (inICloud_ && !policy().iCloudSync) setInICloud(false);
    teamWaiting_.push_back(std::move(done));
    // A call made during a fetch only joins the queue; the end of the running fetch starts the
    // next one, so two never overlap.
    if (teamFetching_) return;
    // Set before fetchTeam(), which may call its callback before it returns when there is no
    // membership.
    teamFetching_ = true;
    fetchTeam([this] {
        // Each caller's fetch ends its own wait; one asked during a fetch gets a fresh one.
        auto finished = std::move(teamWaiting_.front());
        teamWaiting_.erase(teamWaiting_.begin());
        // Cleared before the next updateTeam() below, which would otherwise return early and leave
        // the queue waiting.
        teamFetching_ = false;
        if (finished) finished();
        if (!teamWaiting_.empty()) {
            auto next = std::move(teamWaiting_.front());
            teamWaiting_.erase(teamWaiting_.begin());
            updateTeam(std::move(next));
        }
    });
}

// Asks the service on a worker, stores the reply on the main queue, then sends the counts on
// another worker. done comes last, also after a failure, but not once the store has stopped.
void TemplateStore::fetchTeam(std::function<void()> done) {
    auto membership = teamService_ ? teamService_->membership() : std::nullopt;
    if (!membership) {
        clearTeam();
        done();
        return;
    }
    std::string lid = membership->lid;
    std::optional<std::string> etag;
    // The tag is sent only while packs or details, admins and counts are all at hand. Without one
    // of them, a reply saying that nothing changed would leave the gap unfilled.
    if ((!team_.empty() || company_) && CoreSettings::teamTemplateAdmins(*preferences_) && counts_ && counts_->known())
        etag = CoreSettings::teamTemplatesETag(*preferences_);
    std::weak_ptr<bool> life = stopped_;
    auto queue = mainQueue_;
    auto service = teamService_;
    auto counts = counts_;
    spawn([this, life, queue, service, counts, etag, lid, done = std::move(done)]() mutable {
        std::optional<TeamTemplatesReply> reply;
        std::optional<TeamServiceError> failure;
        try {
            reply = service->teamTemplates(etag);
        } catch (const TeamServiceError& error) {
            failure = error;
        } catch (const std::exception&) {
            // Any other exception is treated as an unreachable service and goes through the same
            // endsMembership() test as the service's own errors.
            failure = TeamServiceError(TeamServiceError::Kind::unreachable);
        }
        queue->post([this, life, queue, service, counts, reply, failure, lid, done = std::move(done)]() mutable {
            auto alive = life.lock();
            if (!alive || *alive) return;
            if (failure) {
                if (failure->endsMembership()) clearTeam();
                done();
                return;
            }
            // An empty reply leaves everything stored as it is, but the counts are still sent
            // below.
            if (reply) {
                keepTeam(reply->packs, lid);
                keepCompany(reply->company, lid);
                setAdmins(reply->admins);
                if (counts) counts->heard(reply->counts, lid);
                // Stored after the contents it stands for, so the tag isn't on record before they
                // have been handled.
                CoreSettings::setTeamTemplatesETag(*preferences_, reply->etag);
            }
            if (!counts) {
                done();
                return;
            }
            spawn([life, queue, service, counts, done = std::move(done)]() mutable {
                counts->send(*service);
                queue->post([life, done = std::move(done)] {
                    auto still = life.lock();
                    // Checked again because the store may have stopped while the counts were being
                    // sent, and done may reach back into it.
                    if (still && !*still) done();
                });
            });
        });
    });
}

void TemplateStore::scheduleTeamUpdates() {
    if (!timers_) return;
    std::weak_ptr<bool> life = stopped_;
    // Timers can fire after the store has gone, so the flag is checked before updateTeam() is
    // called.
    auto tick = [this, life] {
        auto alive = life.lock();
        if (alive && !*alive) updateTeam();
    };
    timers_->after(30, tick);
    timers_->after(10800, tick, 10800.0);
}

}  // namespace moxel
