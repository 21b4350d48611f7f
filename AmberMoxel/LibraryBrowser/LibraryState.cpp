/*
 * Turns a search key into published results by way of a worker thread. refresh stores the key and
 * searches at once or restarts the pause; search hands the key to the worker, and the answer is
 * posted back to publish on the main thread. refresh and cancel raise the generation number, and
 * an answer carrying an older one is dropped.
 */
#include "LibraryBrowser/LibraryState.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

#include "Library/LibraryShelfView.h"
#include "Text/TemplateText.h"

namespace moxel {

LibraryState::LibraryState(QObject* parent) : QObject(parent) {
    pause_.setSingleShot(true);
    pause_.setInterval(pauseMilliseconds);
    connect(&pause_, &QTimer::timeout, this, &LibraryState::search);
}

LibraryState::~LibraryState() {
    cancel();
    work_.stop();
}

LibraryState::Answer LibraryState::compute(const LibraryKey& key) {
    LibraryShelfView::Results worked;
    LibraryShelfView::refresh(worked, LibraryShelfView::Key{key.shelf, key.installed, key.query, key.tag, key.lines});
    Answer answer{std::move(worked.results), std::move(worked.tags), std::move(worked.found)};
    if (key.byName)
        std::stable_sort(answer.items.begin(), answer.items.end(), [](const auto& a, const auto& b) {
            // Names that compare equal both ways are ordered by id.
            if (templatetext::standardLess(a.name, b.name)) return true;
            if (templatetext::standardLess(b.name, a.name)) return false;
            return a.id < b.id;
        });
    return answer;
}

void LibraryState::refresh(LibraryKey key) {
    ++generation_;
    waiting_ = std::move(key);
    if (waiting_->query.empty()) {
        pause_.stop();
        search();
    } else {
        // Restarts a running pause: keys typed at 0, 100 and 200 ms lead to one search, at 350 ms.
        pause_.start();
    }
}

void LibraryState::cancel() {
    ++generation_;
    pause_.stop();
    waiting_.reset();
}

void LibraryState::search() {
    if (!waiting_) return;
    LibraryKey key = std::move(*waiting_);
    waiting_.reset();
    const std::uint64_t generation = generation_;
    QPointer<LibraryState> self(this);
    ++pending_;
    const bool started = work_.run([self, generation, key = std::move(key)](std::stop_token) {
        Answer answer = compute(key);
        // Posted to the application object because this one may be gone; `self` is tested only on
        // the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, answer = std::move(answer), query = key.query, tag = key.tag]() mutable {
                if (self) self->publish(generation, std::move(answer), query, tag);
            },
            Qt::QueuedConnection);
    });
    // No answer will come to lower the count, and busy() would stay true.
    if (!started) --pending_;
}

// Everything of one answer is in place before anyone is told.
void LibraryState::publish(std::uint64_t generation, Answer answer, const std::string& query,
                           const std::optional<std::string>& tag) {
    // Lowered before the generation test, since dropped answers were counted too.
    --pending_;
    if (generation != generation_) return;
    // With 48 shown, a new topic with equal results still publishes, because the page falls back
    // to 24.
    const bool same = loaded_ && answer.items == results_ && answer.found == found_ && answer.tags == tags_ &&
                      (shown_ == page || (query == lastQuery_ && tag == lastTag_));
    results_ = std::move(answer.items);
    found_ = std::move(answer.found);
    tags_ = std::move(answer.tags);
    loaded_ = true;
    if (query != lastQuery_ || tag != lastTag_) shown_ = page;
    lastQuery_ = query;
    lastTag_ = tag;
    // An answer that changes nothing the page shows tells no one (the page would make its cards anew).
    if (!same) emit published();
}

}  // namespace moxel
