/*
 * Decides for each wanted model whether its newer build is downloaded now, later or only on
 * request. `check` passes the models to `consider`, which either records a status or calls
 * `start`; `start` hands the download to `begin`, and `ended` records the outcome and checks
 * again. Failures, pauses and network holds are kept by model id, and they are what keeps that
 * loop from restarting a download that just stopped. `background_` names the automatic download,
 * the only one that a network hold or switching automatic updates off may cancel.
 */
#include "Inference/ModelUpdates.h"

#include <utility>

#include "Models/ModelFiles.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {
constexpr auto updatedFor = std::chrono::seconds(604'800);
}  // namespace

ModelUpdates::ModelUpdates(std::shared_ptr<Preferences> preferences, std::shared_ptr<ModelDownloads> downloads,
                           std::shared_ptr<UpdateConditions> conditions, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      downloads_(std::move(downloads)),
      conditions_(conditions ? std::move(conditions) : std::make_shared<OpenConditions>()) {
    automatic_ = AppSettings::modelUpdatesAutomatic(*preferences_);
    if (auto table = AppSettings::modelUpdated(*preferences_)) {
        for (const auto& [id, value] : *table) {
            std::optional<double> seconds;
            if (const double* real = value.real()) seconds = *real;
            else if (const int64_t* whole = value.integer()) seconds = double(*whole);
            // An entry that is neither a real nor a whole number is skipped, and the others still
            // load.
            if (!seconds) continue;
            updatedAt_[id] = Clock::time_point(
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds)));
        }
    }
    // The weak pointer keeps this function from holding the downloads alive; once they are gone it
    // answers with a default `Room`.
    room = [downloads = std::weak_ptr<ModelDownloads>(downloads_)](const BuiltInModel& model) {
        auto held = downloads.lock();
        return held ? ModelCleanup::room(model, held->hub()) : ModelCleanup::Room{};
    };
    now = [] { return Clock::now(); };
    refused = [](const BuiltInModel&) { return false; };
    std::weak_ptr<int> life = life_;
    // The conditions are shared and may outlive this object, so the callback first checks that
    // `life_` still exists before it touches `this`.
    conditions_->onChange = [this, life] {
        if (life.lock()) conditionsChanged();
    };
}

bool ModelUpdates::running(const std::string& id) const { return downloads_->downloading() == id; }

void ModelUpdates::setStatus(const std::string& id, std::optional<Status> status) {
    auto found = status_.find(id);
    if (!status) {
        if (found == status_.end()) return;
        status_.erase(found);
    } else {
        // An unchanged status emits nothing, so repeated checks don't cause redraws.
        if (found != status_.end() && found->second == *status) return;
        status_[id] = *status;
    }
    emit changed();
}

void ModelUpdates::setAutomatic(bool value) {
    if (automatic_ == value) return;
    automatic_ = value;
    AppSettings::setModelUpdatesAutomatic(*preferences_, value);
    emit changed();
    if (!value && background_ && running(*background_)) {
        downloads_->cancel();
        return;
    }
    check();
}

void ModelUpdates::check() {
    const std::vector<BuiltInModel> models = wanted ? wanted() : std::vector<BuiltInModel>{};
    std::set<std::string> ids;
    for (const auto& model : models) ids.insert(model.id);
    bool dropped = false;
    // Statuses of models no longer wanted are dropped before the rest are considered. Failures and
    // pauses stay, so they apply again if the model is wanted once more.
    for (auto it = status_.begin(); it != status_.end();) {
        if (ids.count(it->first)) ++it;
        else {
            it = status_.erase(it);
            dropped = true;
        }
    }
    if (dropped) emit changed();
    for (const auto& model : models) consider(model);
}

void ModelUpdates::consider(const BuiltInModel& model) {
    const std::string& id = model.id;
    if (!downloads_->behind(model)) {
        setStatus(id, std::nullopt);
        return;
    }
    // One download at a time: while any runs, the other models keep their status until the check
    // that `ended` makes.
    if (downloads_->downloading()) return;
    if (refused && refused(model)) {
        setStatus(id, Status::of(Status::Kind::wouldNotStart));
        return;
    }
    // A recorded failure blocks automatic retries until `update` or `moved` clears it. The room is
    // measured afresh, so a no-space status shows current figures.
    if (auto failure = failed_.find(id); failure != failed_.end()) {
        const ModelCleanup::Room space = room(model);
        if (failure->second.noRoom) setStatus(id, Status::noSpace(space.needed, space.free.value_or(0)));
        else setStatus(id, Status::failed(failure->second.brief));
        return;
    }
    if (paused_.count(id)) {
        setStatus(id, Status::of(Status::Kind::paused));
        return;
    }
    if (!automatic_) {
        setStatus(id, Status::of(Status::Kind::available));
        return;
    }
    if (const auto hold = conditions_->hold()) {
        heldBy_[id] = *hold;
        setStatus(id, Status::waiting(*hold));
        return;
    }
    const ModelCleanup::Room space = room(model);
    if (space.fits) start(model, true);
    else setStatus(id, Status::noSpace(space.needed, space.free.value_or(0)));
}

void ModelUpdates::start(const BuiltInModel& model, bool inBackground) {
    const std::string& id = model.id;
    // An old hold must go first, or a later cancel by the user would be taken by `ended` for a
    // network hold and shown as waiting instead of paused.
    heldBy_.erase(id);
    setStatus(id, Status::of(Status::Kind::updating));
    background_ = inBackground ? std::optional<std::string>(id) : std::nullopt;
    if (begin) begin(model);
    // If `begin` is unset or left no download of this model running, the updating status and the
    // background mark are taken back.
    if (!running(id)) {
        setStatus(id, std::nullopt);
        background_.reset();
    }
}

void ModelUpdates::update(const BuiltInModel& model) {
    if (!downloads_->behind(model) || downloads_->downloading()) return;
    // Asking by hand lifts an earlier failure or pause. The download is not marked as background,
    // so `conditionsChanged` won't cancel it.
    failed_.erase(model.id);
    paused_.erase(model.id);
    start(model, false);
}

void ModelUpdates::ended(const BuiltInModel& model, const ModelDownloads::Outcome& outcome, bool wasUpdate) {
    const std::string& id = model.id;
    if (background_ == id) background_.reset();
    if (wasUpdate) {
        switch (outcome.kind) {
            case ModelDownloads::Outcome::Kind::finished:
                setStatus(id, std::nullopt);
                paused_.erase(id);
                // A finished download that still leaves the model behind counts as a failure;
                // otherwise the check below could start the same download again and again.
                if (downloads_->behind(model)) failed_[id] = Failure{"The download did not complete", false};
                else failed_.erase(id);
                break;
            case ModelDownloads::Outcome::Kind::cancelled:
                // `conditionsChanged` records a hold before it cancels, so an entry here means the
                // network stopped the download. With no entry the model is paused and stays so
                // until `update` or `moved`.
                if (auto held = heldBy_.find(id); held != heldBy_.end()) setStatus(id, Status::waiting(held->second));
                else {
                    paused_.insert(id);
                    setStatus(id, Status::of(Status::Kind::paused));
                }
                break;
            case ModelDownloads::Outcome::Kind::failed: {
                Failure failure{"Download failed", false};
                try {
                    // Rethrowing is how the stored exception's type is recovered; any other type,
                    // or no error, keeps the general wording.
                    if (outcome.error) std::rethrow_exception(outcome.error);
                } catch (const ModelDownloadError& error) {
                    failure.brief = error.brief();
                    failure.noRoom = error.kind() == ModelDownloadError::Kind::diskSpace;
                } catch (...) {
                }
                failed_[id] = failure;
                break;
            }
        }
    }
    check();
}

void ModelUpdates::moved(const BuiltInModel& build) {
    const std::string& id = build.id;
    setStatus(id, std::nullopt);
    failed_.erase(id);
    paused_.erase(id);
    updatedAt_[id] = now();
    PreferenceTable table;
    // The whole table is rewritten as seconds since the clock's epoch, the form the constructor
    // reads back.
    for (const auto& [key, at] : updatedAt_)
        table[key] = PreferenceValue(std::chrono::duration<double>(at.time_since_epoch()).count());
    AppSettings::setModelUpdated(*preferences_, table);
    emit changed();
}

void ModelUpdates::conditionsChanged() {
    const auto hold = conditions_->hold();
    if (hold && background_ && running(*background_)) {
        heldBy_[*background_] = *hold;
        downloads_->cancel();
        return;
    }
    check();
}

std::optional<ModelUpdates::Status> ModelUpdates::status(const BuiltInModel& model) const {
    // The downloads' live state outranks the stored status, which may be older than the last
    // change.
    if (!downloads_->behind(model)) return std::nullopt;
    if (running(model.id)) return Status::of(Status::Kind::updating);
    if (auto found = status_.find(model.id); found != status_.end()) return found->second;
    return std::nullopt;
}

bool ModelUpdates::wasUpdated(const BuiltInModel& model) const {
    auto found = updatedAt_.find(model.id);
    // The end is exclusive: an update recorded at second 1,000 counts as recent up to, but not at,
    // second 605,800.
    return found != updatedAt_.end() && now() < found->second + updatedFor;
}

std::optional<ModelUpdates::Saying> ModelUpdates::saying(const BuiltInModel& model) const {
    if (auto s = status(model)) return Saying{s, false};
    if (wasUpdated(model) && downloads_->installed().count(model.id)) return Saying{std::nullopt, true};
    return std::nullopt;
}

}  // namespace moxel
