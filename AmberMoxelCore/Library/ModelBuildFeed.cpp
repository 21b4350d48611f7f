/*
 * Keeps a list of models current: it loads the stored copy, fetches a newer one, opens it with the
 * key, stores it, swaps it in and tells a listener. Overlapping refreshes share one read, so reads
 * never run side by side. One lock guards the list, the held builds, the listener and the state of
 * reading, and is free during the fetch, the file write and the listener's call; another guards
 * the background threads. Held builds live in the preferences, apart from the list, and join the
 * catalogue as earlier builds.
 */
#include "Library/ModelBuildFeed.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Library/FileBytes.h"
#include "Library/SignedFile.h"
#include "Platform/JSONText.h"
#include "Platform/Log.h"
#include "Platform/ThreadName.h"
#include "Settings/CoreSettings.h"

namespace moxel {

namespace {

std::optional<std::string> readWhole(const std::filesystem::path& file) { return FileBytes::read(file); }

bool writeAtomically(const std::filesystem::path& file, const std::string& bytes) {
    try {
        FileBytes::write(file, bytes);
        return true;
    } catch (const std::system_error&) {
        // Only system errors become false; anything else travels up to the handlers in refresh.
        return false;
    }
}

double secondsSince1970(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

}  // namespace

ModelBuildFeed::Fetch ModelBuildFeed::libraryFetch() {
    return [](const std::optional<std::string>& etag, double timeout, std::stop_token stop) {
        return ModelList::fetch(etag, timeout, std::nullopt, stop);
    };
}

ModelBuildFeed::ModelBuildFeed(std::shared_ptr<Preferences> preferences, std::filesystem::path file,
                               std::optional<P256PublicKey> key, std::string app, Fetch fetch,
                               std::shared_ptr<Clock> clock, WallClock wallClock)
    : preferences_(std::move(preferences)),
      file_(std::move(file)),
      key_(std::move(key)),
      app_(std::move(app)),
      fetch_(std::move(fetch)),
      clock_(std::move(clock)),
      wallClock_(std::move(wallClock)) {
    // No lock is taken here, since no other thread can reach the object yet. Held builds and the
    // stored list load independently, so trouble with one does not cost the other.
    if (std::optional<PreferenceBytes> bytes = CoreSettings::modelBuildsHeld(*preferences_)) {
        nlohmann::json held = JSONText::parseOrDiscarded(*bytes);
        if (held.is_object()) {
            for (const auto& [id, value] : held.items()) {
                std::optional<ModelList::Build> build = ModelList::build(value);
                if (!build) continue;
                // Wrapping each build in a list of its own lets the list's validation judge it
                // alone; one that fails is dropped and the others stay.
                ModelList check("2026-01-01T00:00:00Z", {{id, ModelList::Model{{*build}, {}}}});
                try {
                    check.validate();
                    held_.emplace(id, std::move(*build));
                } catch (const ModelListError&) {
                }
            }
        }
    }
    if (std::optional<std::string> stored = readWhole(file_)) {
        try {
            ModelList list = ModelList::open(*stored, key_);
            // The stored copy passes the same check of its published time as a fetched list, so an
            // old file cannot bring back a list that has since been superseded.
            if (SignedFile::accepts(list.published, ModelList::feed, *preferences_)) list_ = std::move(list);
        } catch (const ModelListError& error) {
            Log::info("MODELS", std::string("The stored list of models was set aside: ") + error.what());
        }
    }
}

ModelBuildFeed::~ModelBuildFeed() {
    // The stop request comes before the joins so that a fetch heeding the token can end early. The
    // joins are needed because the background threads use this object.
    stopping_.request_stop();
    std::lock_guard guard(backgroundLock_);
    for (Background& background : background_) {
        if (background.thread.joinable()) background.thread.join();
    }
}

std::optional<ModelList> ModelBuildFeed::list() const {
    std::lock_guard guard(lock_);
    return list_;
}

void ModelBuildFeed::setOnChange(std::function<void()> onChange) {
    std::lock_guard guard(lock_);
    onChange_ = std::move(onChange);
}

bool ModelBuildFeed::hasRead() const {
    std::lock_guard guard(lock_);
    return readThisLaunch_;
}

std::map<std::string, ModelList::Build> ModelBuildFeed::held() const {
    std::lock_guard guard(lock_);
    return held_;
}

std::vector<BuiltInModel> ModelBuildFeed::catalogue(const std::vector<BuiltInModel>& over) const {
    std::optional<ModelList> list;
    std::map<std::string, ModelList::Build> held;
    {
        // Copies are taken so that merging and comparing run without the lock.
        std::lock_guard guard(lock_);
        list = list_;
        held = held_;
    }
    std::vector<BuiltInModel> models = list ? list->merged(over, app_) : over;
    for (BuiltInModel& model : models) {
        if (model.purpose == BuiltInModel::Purpose::part) continue;
        auto entry = held.find(model.id);
        if (entry == held.end()) continue;
        ModelBuild build = ModelList::modelBuild(entry->second);
        std::optional<BuiltInModel> moved = model.at(build);
        if (!moved) continue;
        const std::string key = moved->buildKey();
        std::vector<BuiltInModel> builds = model.builds();
        // A build the model already lists, as its current or an earlier one, is not added again.
        if (std::any_of(builds.begin(), builds.end(), [&](const BuiltInModel& b) { return b.buildKey() == key; })) {
            continue;
        }
        model.earlier.push_back(std::move(build));
    }
    return models;
}

// Holds the running builds that the offered catalogue no longer lists, for models it still offers
// from a gateway source. If a model runs build 1 and the catalogue offers 2 and 3, build 1 is
// held. The map is made afresh on each call, so a build that is offered again or no longer running
// drops out.
void ModelBuildFeed::hold(const std::vector<BuiltInModel>& running, const std::vector<BuiltInModel>& over) {
    std::map<std::string, ModelList::Build> map;
    for (const BuiltInModel& model : running) {
        if (model.purpose == BuiltInModel::Purpose::part) continue;
        auto offered = std::find_if(over.begin(), over.end(), [&](const BuiltInModel& o) { return o.id == model.id; });
        if (offered == over.end()) continue;
        if (model.source.kind != ModelSource::Kind::gateway) continue;
        const std::string key = model.buildKey();
        std::vector<BuiltInModel> builds = offered->builds();
        if (std::any_of(builds.begin(), builds.end(), [&](const BuiltInModel& b) { return b.buildKey() == key; })) {
            continue;
        }
        map.insert_or_assign(model.id, ModelList::Build(model));
    }
    std::lock_guard guard(lock_);
    // An unchanged map costs no preference write. Otherwise the lock stays held through the write,
    // so that two calls cannot leave memory and preferences with different maps.
    if (map == held_) return;
    held_ = map;
    try {
        nlohmann::json encoded = nlohmann::json::object();
        for (const auto& [id, build] : map) encoded[id] = ModelList::json(build);
        std::string text = JSONText::print(encoded);
        CoreSettings::setModelBuildsHeld(*preferences_, PreferenceBytes(text.begin(), text.end()));
    } catch (const nlohmann::json::exception&) {
        // Unencodable texts leave the stored value as it was.
    }
}

// Runs a read, or waits for the one already running, in which case this caller's timeout has no
// effect.
void ModelBuildFeed::refresh(double timeout) {
    std::promise<void> done;
    std::shared_future<void> running;
    {
        std::lock_guard guard(lock_);
        if (reading_.valid()) {
            running = reading_;
        } else {
            reading_ = done.get_future().share();
        }
    }
    if (running.valid()) {
        // Waiting happens outside the lock, because the running read needs the lock to finish.
        running.wait();
        return;
    }
    // Nothing may escape from here: reading_ would stay set, and later calls would take the
    // abandoned read for a running one and never start their own.
    try {
        read(timeout);
    } catch (const std::exception& error) {
        Log::info("MODELS", std::string("Reading the list of models failed: ") + error.what());
    } catch (...) {
        Log::info("MODELS", "Reading the list of models failed.");
    }
    {
        std::lock_guard guard(lock_);
        // Cleared before the waiters wake, so that one which refreshes again at once starts a new
        // read instead of joining the finished one.
        reading_ = {};
    }
    done.set_value();
}

void ModelBuildFeed::read(double timeout) {
    std::optional<std::string> tag;
    bool haveList;
    {
        std::lock_guard guard(lock_);
        haveList = list_.has_value();
    }
    // The tag is sent only when a list is in memory. Without one, an answer that nothing has
    // changed would leave the feed with no list at all.
    if (haveList) {
        if (std::optional<PreferenceTable> tags = CoreSettings::shelfETags(*preferences_)) {
            bool allTexts = std::all_of(tags->begin(), tags->end(), [](const auto& e) { return e.second.text(); });
            auto entry = tags->find(ModelList::feed);
            if (allTexts && entry != tags->end()) tag = *entry->second.text();
        }
    }

    ModelList::Fetched fetched;
    try {
        fetched = fetch_(tag, timeout, stopping_.get_token());
    } catch (const std::exception& error) {
        Log::info("MODELS", std::string("The list of models could not be fetched: ") + error.what());
        return;
    }
    // Recorded before the content is checked, so a refused list also counts as read and the next
    // due read waits out the interval. A failed fetch has returned above and leaves the time as it
    // was.
    CoreSettings::setModelListRead(*preferences_, secondsSince1970(wallClock_()));
    // A fetch that succeeds without data brings nothing new, so the list in memory stands and the
    // launch counts as read.
    if (!fetched.data) {
        std::lock_guard guard(lock_);
        readThisLaunch_ = true;
        return;
    }

    ModelList list;
    try {
        list = ModelList::open(*fetched.data, key_);
    } catch (const ModelListError& error) {
        Log::info("MODELS", std::string("The fetched list of models was refused: ") + error.what());
        return;
    }
    if (!SignedFile::accepts(list.published, ModelList::feed, *preferences_)) {
        Log::info("MODELS", "The fetched list of models is older than one already accepted.");
        return;
    }
    {
        std::lock_guard guard(lock_);
        // A refused or outdated list returns before this, so hasRead stays false and the next
        // download tries reading again.
        readThisLaunch_ = true;
        // An equal list needs no file write and no listener call, only the newer tag. rememberTag
        // takes no lock itself, so it can run under this one.
        if (list_ && *list_ == list) {
            rememberTag(fetched.etag);
            return;
        }
    }

    std::error_code ignored;
    // An error here needs no handling of its own, as the write below then fails and is dealt with
    // there.
    std::filesystem::create_directories(file_.parent_path(), ignored);
    if (writeAtomically(file_, *fetched.data)) {
        rememberTag(fetched.etag);
    } else {
        Log::info("MODELS", "The list of models could not be stored.");
        // The file still holds the earlier list or none. With the new tag kept, the next launch
        // could load that earlier list and be told that nothing has changed. The new list still
        // serves this run.
        rememberTag(std::nullopt);
    }
    std::function<void()> onChange;
    {
        std::lock_guard guard(lock_);
        list_ = std::move(list);
        onChange = onChange_;
    }
    // Called without the lock, so the listener can ask for the list. It runs inside the read and
    // must not call refresh, which would wait for the very read it is part of.
    if (onChange) onChange();
}

// The table is keyed by feed, so it is read, changed in one entry and written back to keep the
// others. A table with any value that is not text is replaced by a new one. No tag removes this
// feed's entry.
void ModelBuildFeed::rememberTag(const std::optional<std::string>& tag) {
    PreferenceTable tags;
    if (std::optional<PreferenceTable> stored = CoreSettings::shelfETags(*preferences_)) {
        bool allTexts = std::all_of(stored->begin(), stored->end(), [](const auto& e) { return e.second.text(); });
        if (allTexts) tags = std::move(*stored);
    }
    if (tag) tags[ModelList::feed] = PreferenceValue(*tag);
    else tags.erase(ModelList::feed);
    CoreSettings::setShelfETags(*preferences_, std::move(tags));
}

void ModelBuildFeed::refreshIfDue(std::chrono::system_clock::time_point now) {
    double last = CoreSettings::modelListRead(*preferences_);
    double current = secondsSince1970(now);
    // The second test covers a clock that was set back: with the last read at 5000 and the time
    // now 4000, the difference of -1000 would hold off reading until the clock caught up.
    if (current - last >= interval || last > current) refresh(dueTimeout);
}

void ModelBuildFeed::readBeforeDownload(double waiting) {
    if (hasRead()) return;
    // Both values are shared with the thread because it may outlive this call.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto signal = std::make_shared<std::stop_source>();
    {
        std::lock_guard guard(backgroundLock_);
        // Threads whose read has ended are joined here; the rest keep running.
        for (auto it = background_.begin(); it != background_.end();) {
            // Only ended threads are joined, so the lock is not held for the length of a read.
            if (it->ended->load()) {
                it->thread.join();
                it = background_.erase(it);
            } else {
                ++it;
            }
        }
        background_.push_back(Background{std::thread([this, waiting, ended, signal] {
                                             nameThisThread("build feed");
                                             // The read gets a second more than the caller waits,
                                             // and goes on in the background if the caller gives
                                             // up first.
                                             refresh(waiting + 1);
                                             ended->store(true);
                                             signal->request_stop();
                                         }),
                                         ended});
    }
    // Returns when the waiting time is over or the thread signals its end, whichever comes first.
    // A negative time counts as zero.
    clock_->sleepUntil(clock_->now() + duration(std::max(waiting, 0.0)), signal->get_token());
}

}  // namespace moxel
