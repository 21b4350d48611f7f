#include "App/LibraryPackCheck.h"

#include <chrono>

#include "Settings/AppSettings.h"

namespace moxel {

LibraryPackCheck::LibraryPackCheck(std::shared_ptr<Preferences> preferences, std::function<bool()> automaticUpdates,
                                   Update update, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      automaticUpdates_(std::move(automaticUpdates)),
      update_(std::move(update)) {
    timer_.setInterval(int(interval * 1000));
    first_.setSingleShot(true);
    first_.setInterval(int(firstAfter * 1000));
    auto look = [this] { updateIfDue(std::chrono::system_clock::now()); };
    connect(&timer_, &QTimer::timeout, this, look);
    connect(&first_, &QTimer::timeout, this, look);
}

LibraryPackCheck::~LibraryPackCheck() { *alive_ = false; }

void LibraryPackCheck::schedule() {
    timer_.start();
    first_.start();
}

bool LibraryPackCheck::updateIfDue(PreferenceDate now) {
    if (running_ || !preferences_ || !update_ || !automaticUpdates_ || !automaticUpdates_()) return false;
    PreferenceDate last{};  // the distant past
    if (auto stored = AppSettings::libraryPackCheck(*preferences_)) last = *stored;
    // A date in the future gives a negative age: the check waits a week past it.
    if (std::chrono::duration<double>(now - last).count() < dueAge) return false;
    running_ = true;
    std::weak_ptr<bool> alive = alive_;
    update_([this, alive, now](bool finished) {
        auto live = alive.lock();
        if (!live || !*live) return;
        running_ = false;
        // A failure counts as a check made a day short of a week ago: due again in a day.
        const auto age = std::chrono::duration_cast<PreferenceDate::duration>(
            std::chrono::duration<double>(finished ? 0.0 : dueAge - retryAfter));
        AppSettings::setLibraryPackCheck(*preferences_, now - age);
    });
    return true;
}

}  // namespace moxel
