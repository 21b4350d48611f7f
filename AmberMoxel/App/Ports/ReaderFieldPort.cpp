#include "App/Ports/ReaderFieldPort.h"

#include <atomic>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/EditEvidence.h"
#include "Accessibility/NearbyText.h"
#include "Accessibility/ReadToken.h"
#include "Screen/NearbyScreen.h"
#include "Screen/ScreenSampler.h"
#include "App/AppModel.h"
#include "App/FrontApplication.h"
#include "Keyboard/KeyboardTap.h"
#include "AppRecords/AppRecords.h"

namespace moxel {

RoadCancel ReaderFieldPort::read(std::function<void(FieldRead)> done) {
    auto token = std::make_shared<ReadToken>();
    if (const auto& platform = s_.reader->platform()) readSince_ = platform->fieldChanges();
    AppModel& model = model_;
    std::weak_ptr<const bool> alive = s_.alive;
    std::shared_ptr<AppRecords> apps = s_.apps;
    s_.reader->read(std::nullopt, apps->excluded(), token,
                    [&model, apps, alive, done = std::move(done)](FieldRead read) {
                        if (auto a = alive.lock(); a && *a) {
                            model.notePasswordFocus(read);
                            if (auto* field = read.snapshot(); field && !field->bundleID.empty())
                                apps->met(field->bundleID, field->appName.empty() ? field->bundleID : field->appName);
                        }
                        if (done) done(std::move(read));
                    });
    return [token] { token->cancel(); };
}

RoadCancel ReaderFieldPort::awaitChange(const ElementRef& field, std::function<void()> changed) {
    const auto& platform = s_.reader->platform();
    if (!field || !changed || !platform) return nullptr;
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    std::weak_ptr<const bool> alive = s_.alive;
    auto tell = [queue = s_.queue, wanted, alive, changed = std::move(changed)] {
        queue->post([wanted, alive, changed] {
            auto a = alive.lock();
            if (a && *a && wanted->exchange(false)) changed();
        });
    };
    auto stop = platform->awaitFieldChange(field->identity(), readSince_, std::move(tell));
    return [wanted, stop = std::move(stop)] {
        *wanted = false;
        if (stop) stop();
    };
}

void ReaderFieldPort::insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected,
                             std::function<void()> didPost, std::function<void(bool)> done) {
    // The keys go out on the reader's thread; the road hears of them on the main thread, before
    // the answer (which the reader posts after them).
    std::function<void()> posted;
    if (didPost) posted = [queue = s_.queue, didPost = std::move(didPost)] { queue->post(didPost); };
    s_.reader->insert(text, deleting, false, expected, s_.apps->excluded(), [] { return true; }, std::move(posted),
                      std::move(done));
}

void ReaderFieldPort::giveBack(const AcceptKey& key, pid_t pid) { KeyboardTap::replay(key, int(pid)); }

RoadCancel ReaderFieldPort::select(int64_t offset, const MarkSource& mark, std::function<void(bool)> done) {
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    s_.reader->moveCaret(offset, mark, [wanted, done = std::move(done)](bool moved) {
        if (*wanted && done) done(moved);
    });
    return [wanted] { *wanted = false; };
}

void ReaderFieldPort::replace(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& expected,
                              std::function<void(bool, bool)> done) {
    s_.reader->put(text.text, text.styled, int(deleting), expected, s_.apps->excluded(),
                   [done = std::move(done)](PutResult result) {
                       if (done) done(result.written, result.styled);
                   });
}

std::optional<pid_t> ReaderFieldPort::frontPID() { return s_.front->pid(); }

bool ReaderFieldPort::composing() { return s_.reader->inputMethodActive(); }

bool ReaderFieldPort::admits(const FieldSnapshot& field, std::string_view typed) {
    return evidence_.admits(field, typed);
}

// The walk through the host's accessibility tree blocks: it runs on the reader's queue, on the
// accessibility thread, and answers on the main thread. A window whose tree shows little prose
// is then read from the screen, off the reader's queue.
RoadCancel ReaderFieldPort::readNearby(const FieldSnapshot& field, std::function<void(std::string)> done) {
    auto wanted = std::make_shared<std::stop_source>();
    std::weak_ptr<AccessibilityReader> weak = s_.reader;
    auto clock = s_.clock;
    auto screen = s_.nearbyScreen;
    const bool granted = screen && ScreenSampler::grantedRecently();
    s_.reader->onQueue<NearbyText::Walk>(
        [weak, field, clock, wanted, granted]() -> NearbyText::Walk {
            auto reader = weak.lock();
            if (!reader || wanted->stop_requested() || !reader->platform()) return {};
            auto access = reader->sharedAccess();
            if (!access) return {};
            NearbyText::Walk walk;
            reader->platform()->perform([&] { walk = NearbyText::walk(field, *access, *clock, granted); });
            return walk;
        },
        [wanted, screen, done = std::move(done)](NearbyText::Walk walk) {
            if (wanted->stop_requested()) {
                if (done) done(std::string());
            } else if (walk.screenWanted && screen) {
                screen->readLater(std::move(walk), wanted->get_token(), done);
            } else if (done) {
                done(NearbyText::finish(walk, std::nullopt));
            }
        });
    return [wanted] { wanted->request_stop(); };
}

RoadCancel ReaderFieldPort::readCaretLine(std::function<void(std::optional<MarkSource>)> done) {
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    s_.reader->readMarks(s_.apps->excluded(), [wanted, done = std::move(done)](std::optional<MarkSource> mark) {
        if (*wanted && done) done(std::move(mark));
    });
    return [wanted] { *wanted = false; };
}

}  // namespace moxel
