#pragma once
// The reader of one streamed model reply for an inline suggestion: after each decoded event it
// says whether to read more, to stop with the text to insert, or to give up. StreamProgress
// holds the latest usable candidate so that a deadline can still produce an answer.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Completion/CompletionPrompt.h"
#include "Completion/InferenceTiming.h"

namespace moxel {

// The newest usable insertion of a running request, shared by the reader and the watchdog.
class StreamProgress {
public:
    explicit StreamProgress(InferenceTiming::PartialText partial = {}) : partial_(std::move(partial)) {}
    StreamProgress(const StreamProgress&) = delete;
    StreamProgress& operator=(const StreamProgress&) = delete;

    // Stores the candidate; then, when it is a text, hands it to the partial-text sink (if any),
    // outside the lock. Every text is reported, also an unchanged one.
    void setCandidate(std::optional<std::string> candidate);
    // The latest candidate, or nothing before the first one.
    std::optional<std::string> latest() const;
    // The latest candidate, taken as the answer: once there is one, later candidates are neither
    // stored nor handed to the sink, so the last text the sink saw is the answer.
    std::optional<std::string> close();

private:
    const InferenceTiming::PartialText partial_;
    mutable std::mutex lock_;
    std::optional<std::string> latest_;
    bool closed_ = false;
};

class ReplyReader {
public:
    // The answer of take().
    struct Outcome {
        enum class Kind { answer, more, unusable };
        Kind kind = Kind::more;
        std::string text;  // the text to insert, for answer

        static Outcome answer(std::string text) { return {Kind::answer, std::move(text)}; }
        static Outcome more() { return {Kind::more, {}}; }
        static Outcome unusable() { return {Kind::unusable, {}}; }
        bool operator==(const Outcome&) const = default;
    };

    static constexpr int outputCharacterGuard = 1024;

    ReplyReader(CompletionPrompt prompt, std::string prefilled, bool numbers, double seconds,
                std::optional<double> target, InferenceTiming::Stopwatch elapsed,
                std::shared_ptr<StreamProgress> progress);

    CompletionPrompt prompt;  // its size sets how many words make an answer
    std::string prefilled;  // text the request already placed at the start of the answer
    bool numbers;           // whether the suggestion may contain numbers
    double seconds;         // the time budget of the request
    std::optional<double> target;  // the caller's time target (Completion/CompletionRequest.h)
    InferenceTiming::Stopwatch elapsed;
    std::shared_ptr<StreamProgress> progress;
    std::string output;     // all event text received so far

    // Takes one decoded event. Throws ProviderError::invalidStream (output over 1,024
    // characters with no candidate yet) and InferenceError::empty (numbers not allowed and
    // the insertion begins with a number).
    Outcome take(std::string_view text, bool finished);
};

}  // namespace moxel
