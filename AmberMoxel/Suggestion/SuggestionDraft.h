#pragma once
// The records of one inline suggestion request: what was asked and what arrived (the draft),
// a request started ahead of the typing pause (the speculation), the failure messages told,
// and the pipeline's counters since the application opened.
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Completion/TextContext.h"
#include "Platform/Clock.h"
#include "Scheduling/DelayedWork.h"

namespace moxel {

// The moment the first piece of a streamed answer arrived; written by the receiving thread.
class FirstWords {
public:
    // Records `uptime` unless a time is already recorded.
    void mark(double uptime);
    std::optional<double> time() const;

private:
    mutable std::mutex lock_;
    std::optional<double> time_;
};

class SuggestionDraft {
public:
    SuggestionDraft(uint64_t revision, TextContext context, double started)
        : revision(revision), context(std::move(context)), started(started) {}

    uint64_t revision = 0;
    TextContext context;                 // exactly what was sent
    std::optional<std::string> latest;   // newest text of the streamed answer
    bool open = false;                   // may show its first words before the whole answer
    std::optional<std::string> drawn;    // first words already drawn
    double started = 0;                  // app model clock, seconds
    std::shared_ptr<FirstWords> first = std::make_shared<FirstWords>();
    std::shared_ptr<DelayedWork::Item> holdTask;  // the hold before first words may be drawn
    bool holdElapsed = false;

    // A newer text of the answer (main thread).
    void arrived(std::string text) { latest = std::move(text); }
    // Records the first words drawn; false (changing nothing) when words were drawn already.
    bool draw(std::string words);
    // Stops the hold (when it still waits).
    void cancelHold();
};

// A running request that yields the answer text or fails (the future then holds the error).
struct AnswerTask {
    std::shared_future<std::string> answer;
    std::stop_source stop;
    void cancel() { stop.request_stop(); }
};

class Speculation {
public:
    explicit Speculation(std::shared_ptr<SuggestionDraft> draft, std::optional<AnswerTask> task = std::nullopt)
        : draft(std::move(draft)), task(std::move(task)) {}

    std::shared_ptr<SuggestionDraft> draft;
    std::optional<AnswerTask> task;
    bool adopted = false;

    static constexpr int64_t comparedUnits = 256;

    // Equal suffixes and equal last 256 UTF-16 units of the prefixes.
    bool matches(const TextContext& context) const;
    // The real request for `context`: when it matches and the task still runs, the speculation
    // is adopted and its task answered; otherwise the task is cancelled and nothing answered.
    std::optional<AnswerTask> adopt(const TextContext& context);
};

struct SuggestionFailures {
    std::map<std::string, double> told;  // message key → app model clock when last told
    int slow = 0;                        // automatic requests in a row that missed their deadline

    // Whether the message may be told now; records it when so. A message the user asked for
    // is always told; another is not told again within `interval` seconds.
    bool tell(const std::string& key, double now, double interval, bool asked);
    bool operator==(const SuggestionFailures&) const = default;
};

namespace SuggestionWords {
std::string slow(int seconds, bool scratchpad);
}

struct SuggestionStats {
    int displayed = 0;
    int modelRequests = 0;
    int deadlineMisses = 0;
    std::optional<int> lastLatency;  // milliseconds
    int lastContextCharacters = 0;
    int lastFollowingCharacters = 0;
    int lastClipboardCharacters = 0;
    int lastNearbyCharacters = 0;

    static constexpr int slowDisplayMilliseconds = 500;

    // A request sent to the model with this context.
    void requested(const TextContext& context);
    // A request that ran past its deadline.
    void missed() { ++deadlineMisses; }
    // A suggestion shown `latency` milliseconds after its request started; an automatic one
    // shown after more than 500 ms counts as a deadline miss.
    void shown(int latency, bool automatic);

    bool operator==(const SuggestionStats&) const = default;
    auto operator<=>(const SuggestionStats&) const = default;
};

}  // namespace moxel
