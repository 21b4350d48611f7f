#pragma once
// One stretch of typing: one field of one application, one paragraph, one host typeface. The
// look of the host's text is measured once, in the background, and used for every suggestion
// shown in the paragraph; a new paragraph of the same field may take it over.
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Overlay/SuggestionStyle.h"
#include "Platform/MainQueue.h"
#include "Screen/HostHints.h"
#include "Screen/ScreenSampler.h"

namespace moxel {

class TypingSession {
public:
    // What is known of the host's faces; runs on a worker thread and should end soon after a
    // stop is requested.
    using Hints = std::function<HostHints(const FieldSnapshot&, std::stop_token)>;
    // Captures a rectangle of the host's window; runs on the main thread.
    using Capture = std::function<ScreenSampler::Capture(const Rect&)>;
    using Resolved = std::function<void(std::optional<SuggestionStyle>)>;

    // Results of the background work come back through `main`.
    TypingSession(const FieldSnapshot& snapshot, std::shared_ptr<MainQueue> main);
    ~TypingSession();
    TypingSession(const TypingSession&) = delete;
    TypingSession& operator=(const TypingSession&) = delete;

    // The offset where the caret's paragraph starts.
    static int64_t paragraphStart(const FieldSnapshot& snapshot);

    bool continues(const FieldSnapshot& snapshot) const;
    bool wearsStyle(const TypingSession& earlier, const FieldSnapshot& snapshot);
    // Starts the session's one measurement unless it is settled or running, or the snapshot
    // has no typed line.
    void prepare(const FieldSnapshot& snapshot, Hints hints, Capture capture);
    // Answers the style for the next suggestion through `done` (at once when settled, else once
    // the measurement ends).
    void resolveStyle(const FieldSnapshot& snapshot, bool screenMeasurable, Resolved done);

    const std::optional<SuggestionStyle>& style() const { return inner_->style; }
    bool unseen() const { return inner_->unseen; }
    bool measuring() const { return inner_->measuring; }
    pid_t pid() const { return pid_; }
    double caretHeight() const { return caretHeight_; }
    // How long the first measurement waits for the hints.
    static constexpr double hintsLimit = 0.6;

private:
    struct Measured {
        std::optional<SuggestionStyle> style;
        bool unseen = false;
    };
    struct Inner {
        std::optional<SuggestionStyle> style;
        bool unseen = false;
        bool measuring = false;                 // a measurement runs or its result waits
        std::optional<Measured> result;         // the finished measurement
        std::vector<std::pair<FieldSnapshot, std::pair<bool, Resolved>>> waiting;
    };

    void finish(Measured measured);
    void settleWaiting();
    void answer(const FieldSnapshot& snapshot, bool screenMeasurable, const Resolved& done);

    ElementRef element_;
    pid_t pid_ = 0;
    int64_t paragraphStart_ = 0;
    std::optional<HostTypeface> typeface_;
    double caretHeight_ = 0;
    std::shared_ptr<MainQueue> main_;
    std::shared_ptr<Inner> inner_ = std::make_shared<Inner>();
    std::vector<std::jthread> workers_;
};

}  // namespace moxel
