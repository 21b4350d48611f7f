/*
 * Turns a choice of built-in model into a download, and a finished download into a model in use,
 * keeping engines, saved settings and the inference center in step. A first download may wait on a
 * worker thread for the feed, then continue through the queue. When a download ends, a new writing
 * model may be switched to, while an update reloads or releases whichever engine still serves the
 * old build. The id of a running download is saved in the settings, so that resumeDownload can
 * pick it up later. Callbacks hold a weak reference to alive_ and do nothing once the object is
 * gone.
 */
#include "Inference/BuiltInDownloads.h"

#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

#include "Models/SystemMemory.h"
#include "Platform/Log.h"
#include "Platform/ThreadName.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

// Numbers each wait for the feed. It is raised before use, so the first wait gets 1 and 0 stays
// the value of a Preparation not yet numbered.
std::atomic<uint64_t> preparationSerial{0};

const char* kindName(ModelCleanup::Leftover::Kind kind) {
    switch (kind) {
        case ModelCleanup::Leftover::Kind::retired: return "retired";
        case ModelCleanup::Leftover::Kind::earlierBuild: return "earlierBuild";
        case ModelCleanup::Leftover::Kind::unrecognised: return "unrecognised";
    }
    // Reached only by a value outside the enumerators, which then reads as unrecognised.
    return "unrecognised";
}

}  // namespace

// One wait for the feed. The worker shares the done flag by its own pointer, so the flag outlives
// whichever side lets go first.
struct BuiltInDownloads::Preparation {
    uint64_t serial = 0;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread;
};

BuiltInDownloads::BuiltInDownloads(InferenceCenterLink& center, InferenceEngines& engines, Setup setup,
                                   QObject* parent)
    : QObject(parent),
      center_(center),
      engines_(engines),
      setup_(std::move(setup)),
      alive_(std::make_shared<int>(0)) {
    // A memory setting of 0 means the physical memory of the machine is used instead. The field is
    // set directly, without the change signal.
    wizardModelID_ =
        BuiltInModel::recommendedWritingID(setup_.memory ? setup_.memory : SystemMemory::physical());
}

BuiltInDownloads::~BuiltInDownloads() {
    // Comes first, so that callbacks still queued find the reference expired. All threads are then
    // asked to stop before the first is joined, as destroying a Preparation joins its thread and
    // may wait for the feed read to return.
    alive_.reset();
    if (preparation_) preparation_->thread.request_stop();
    for (auto& old : finished_) old->thread.request_stop();
    preparation_.reset();
    finished_.clear();
}

// The catalogue goes first and find returns the first match, so a catalogue model wins over an
// extension model with the same id.
std::vector<BuiltInModel> BuiltInDownloads::knownModels() const {
    std::vector<BuiltInModel> known = center_.catalogue();
    std::vector<BuiltInModel> extra = engines_.extensionModels();
    known.insert(known.end(), extra.begin(), extra.end());
    return known;
}

std::optional<BuiltInModel> BuiltInDownloads::find(const std::string& id, const std::vector<BuiltInModel>& among) const {
    for (const BuiltInModel& model : among) {
        if (model.id == id) return model;
    }
    return std::nullopt;
}

// ---- Choosing

void BuiltInDownloads::useBuiltIn(const BuiltInModel& model) {
    if (model.purpose != BuiltInModel::Purpose::writing) return;
    if (center_.source() == InferenceSource::builtIn && center_.builtInModelID() == model.id) {
        const auto served = InferenceEngines::served(*engines_.writingRuntime());
        // The chosen model is already loading or served: asking for the load is enough, and
        // settings, source and update check are left alone.
        if ((center_.loading() && center_.loadingBuiltInModelID() == model.id) || (served && served->id == model.id)) {
            center_.loadBuiltIn();
            return;
        }
    }
    center_.setBuiltInModelID(model.id);
    AppSettings::setBuiltInModel(*setup_.preferences, model.id);
    center_.switchToBuiltIn();
    center_.loadBuiltIn();
    center_.checkUpdates();
}

// ---- Downloading

void BuiltInDownloads::download(const BuiltInModel& model) {
    // While another model stands in, downloading a different writing model also makes it the
    // chosen one, before its files have arrived.
    if (center_.standingIn() && model.purpose == BuiltInModel::Purpose::writing &&
        model.id != center_.builtInModelID()) {
        center_.setBuiltInModelID(model.id);
        AppSettings::setBuiltInModel(*setup_.preferences, model.id);
        center_.standIn(model, std::nullopt);
    }
    // Read before the download starts and captured by value, so the callbacks still know whether
    // this was an update or a first download.
    const bool update = setup_.downloads->behind(model);
    std::weak_ptr<int> alive = alive_;
    setup_.downloads->download(
        model,
        [alive, this] { return alive.lock() ? knownModels() : BuiltInModel::catalog(); },
        [alive, this, model, update] {
            if (!alive.lock()) return;
            forgetDownload(model);
            downloaded(model, update);
        },
        [alive, this, model, update](const ModelDownloads::Outcome& outcome) {
            if (!alive.lock()) return;
            center_.updateEnded(model, outcome, update);
        });
    // Saved only if this model is really the one now downloading; a request that did not start
    // leaves the record as it was.
    if (setup_.downloads->downloading() == model.id)
        AppSettings::setModelDownloading(*setup_.preferences, model.id);
}

void BuiltInDownloads::downloaded(const BuiltInModel& model, bool update) {
    if (!update) {
        if (model.purpose != BuiltInModel::Purpose::writing) return;
        // A newly fetched writing model is taken into use if the browser source is built-in, or if
        // it is already the chosen model. Otherwise it just stays installed.
        if (center_.browserSource() != InferenceSource::builtIn &&
            !(center_.source() == InferenceSource::builtIn && center_.builtInModelID() == model.id))
            return;
        useBuiltIn(model);
        return;
    }
    if (model.purpose == BuiltInModel::Purpose::writing && center_.source() == InferenceSource::builtIn &&
        center_.builtInModelID() == model.id) {
        center_.loadBuiltIn();
        return;
    }
    if (auto tool = InferenceEngines::served(*engines_.toolRuntime()); tool && tool->id == model.id)
        engines_.releaseToolLater();
    if (engines_.separateInstruction()) {
        if (auto served = InferenceEngines::served(*engines_.instructionRuntime())) {
            // The instruction engine may serve one of the model's files under that file's own id,
            // so each file is compared, not just the model's id.
            const auto files = model.files();
            if (std::any_of(files.begin(), files.end(), [&](const BuiltInModel& f) { return f.id == served->id; }))
                engines_.releaseInstructionModelLater();
        }
    }
    const auto& newest = setup_.downloads->newest();
    if (auto entry = newest.find(model.id); entry != newest.end()) center_.updateMoved(entry->second);
    center_.tidy();
}

void BuiltInDownloads::forgetDownload(const BuiltInModel& model) {
    if (AppSettings::modelDownloading(*setup_.preferences) == model.id)
        AppSettings::setModelDownloading(*setup_.preferences, std::nullopt);
}

// Starts at once when there is no feed or it has been read; otherwise the download follows the
// wait. A second call during a wait is ignored, even for another id.
void BuiltInDownloads::downloadFirst(const std::string& id, double waiting) {
    if (preparing_) return;
    auto feed = setup_.feed;
    if (!feed || feed->hasRead()) {
        if (auto model = find(id, center_.catalogue())) download(*model);
        return;
    }
    setPreparing(id);
    auto preparation = std::make_unique<Preparation>();
    preparation->serial = ++preparationSerial;
    std::weak_ptr<int> alive = alive_;
    // The feed and queue are captured as copies, so the worker itself does not touch this object.
    // Only the posted step does, after checking alive.
    preparation->thread = std::jthread([feed, waiting, queue = setup_.queue, alive, id, serial = preparation->serial,
                                        done = preparation->done, this](std::stop_token stop) {
        nameThisThread("model prepare");
        feed->readBeforeDownload(waiting);
        if (!stop.stop_requested()) {
            queue->post([alive, id, serial, this] {
                // A stop can arrive after the step was posted, so the serial is checked too. If
                // wait 1 is cancelled and wait 2 begins, the late step of wait 1 finds serial 2
                // and ends.
                if (!alive.lock()) return;
                // Cancelled meanwhile: end silently.
                if (!preparation_ || preparation_->serial != serial) return;
                endPreparation();
                setPreparing(std::nullopt);
                if (auto model = find(id, center_.catalogue())) download(*model);
            });
        }
        done->store(true);
    });
    preparation_ = std::move(preparation);
}

void BuiltInDownloads::endPreparation() {
    // The wait may go on for a while in the feed: keep its thread until it ends.
    if (preparation_) {
        preparation_->thread.request_stop();
        finished_.push_back(std::move(preparation_));
    }
    // Joins only threads that have set done, their last act, so the join hardly blocks. A thread
    // whose step has just been posted may not have set it yet; it then stays in the list until a
    // later call.
    std::erase_if(finished_, [](const std::unique_ptr<Preparation>& old) {
        if (!old->done->load()) return false;
        if (old->thread.joinable()) old->thread.join();
        return true;
    });
}

void BuiltInDownloads::resumeDownload() {
    const auto id = AppSettings::modelDownloading(*setup_.preferences);
    if (!id) return;
    const auto model = find(*id, knownModels());
    if (!model) return;
    // Bringing an installed model up to date is the update keeper's business.
    if (setup_.downloads->behind(*model)) return;
    // The files are already here, so the record is stale and is cleared instead of downloading
    // again.
    if (setup_.downloads->installed().count(*id)) {
        forgetDownload(*model);
        return;
    }
    download(*model);
}

void BuiltInDownloads::cancelDownload() {
    if (preparing_) {
        endPreparation();
        setPreparing(std::nullopt);
    }
    // The record is cleared while the running id can still be read, so that resumeDownload does
    // not restart what was cancelled.
    if (const auto& running = setup_.downloads->downloading()) {
        if (auto model = find(*running, knownModels())) forgetDownload(*model);
    }
    setup_.downloads->cancel();
}

// ---- Removing

void BuiltInDownloads::remove(const BuiltInModel& model) {
    forgetDownload(model);
    // Worked out before dropChosenModel, which may change what it is read from; the answer is
    // needed again at the end.
    const bool chosen = model.id == center_.builtInModelID() && center_.source() == InferenceSource::builtIn;
    if (chosen) center_.dropChosenModel();

    if (auto loaded = engines_.toolRuntime()->loaded(); loaded && loaded->id == model.id) engines_.toolRuntime()->stop();

    const auto instructionLoaded = engines_.instructionRuntime()->loaded();
    const auto start = engines_.instructionStart();
    const auto files = model.files();
    // Counts a model still starting as well as one loaded, since either may be using the files
    // about to be removed.
    const bool instructionUses = std::any_of(files.begin(), files.end(), [&](const BuiltInModel& file) {
        return (instructionLoaded && instructionLoaded->id == file.id) || (start && start->id() == file.id);
    });
    if (instructionUses && engines_.separateInstruction()) {
        engines_.cancelInstructionStart();
        engines_.instructionRuntime()->stop();
    }

    try {
        setup_.downloads->remove(model, knownModels());
    } catch (const std::exception& error) {
        center_.onError(error.what());
    }
    if (chosen) center_.standIn(model, std::nullopt);
}

void BuiltInDownloads::findLeftovers() {
    std::vector<BuiltInModel> inUse;
    // The newest builds are passed as in use, besides the known models, so they are not listed as
    // leftovers.
    for (const auto& [id, build] : setup_.downloads->newest()) inUse.push_back(build);
    auto found = ModelCleanup::leftovers(knownModels(), inUse, setup_.downloads->hub());
    if (found == leftovers_) return;
    leftovers_ = std::move(found);
    emit leftoversChanged();
}

bool BuiltInDownloads::downloadingChosen() const {
    if (center_.source() != InferenceSource::builtIn) return false;
    // The wait for the feed before a first download counts as downloading: the wizard shows it so.
    return setup_.downloads->downloading() == center_.builtInModelID() || preparing_ == center_.builtInModelID();
}

// ---- Observable state

void BuiltInDownloads::setPreparing(std::optional<std::string> id) {
    if (preparing_ == id) return;
    preparing_ = std::move(id);
    emit preparingChanged();
}

QVariantList BuiltInDownloads::leftoverRows() const {
    QVariantList rows;
    for (const ModelCleanup::Leftover& leftover : leftovers_) {
        QVariantMap row;
        row.insert("id", QString::fromStdString(leftover.id()));
        row.insert("name", QString::fromStdString(leftover.name));
        row.insert("kind", QString(kindName(leftover.kind)));
        row.insert("folder", QString::fromStdString(leftover.folder));
        row.insert("blob", QString::fromStdString(leftover.blob));
        // Kept as a 64-bit number: 5,000,000,000 bytes would not fit in a 32-bit int, which ends
        // at 2,147,483,647.
        row.insert("bytes", static_cast<qlonglong>(leftover.bytes));
        row.insert("shared", leftover.shared());
        rows.push_back(row);
    }
    return rows;
}

void BuiltInDownloads::setWizardModelID(const std::string& id) {
    if (wizardModelID_ == id) return;
    wizardModelID_ = id;
    emit wizardModelIDChanged();
}

void BuiltInDownloads::setWizardSystemModel(bool value) {
    if (wizardSystemModel_ == value) return;
    wizardSystemModel_ = value;
    emit wizardSystemModelChanged();
}

}  // namespace moxel
