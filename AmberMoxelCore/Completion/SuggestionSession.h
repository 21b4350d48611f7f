#pragma once
// The acceptance state of the one inline suggestion on screen in the focused field. A plain
// value mutated by its owner, which serialises all calls. It holds no clock: every time is
// passed in by the caller, in seconds on one time line the owner chooses (its injectable clock).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moxel {

class SuggestionSession {
public:
    // What the owner notes when it asks for a continuation.
    struct Reach {
        std::string text;        // the suggestion on screen when the reach was taken
        uint64_t lineage = 0;    // the session's lineage at that moment
        int64_t end = 0;         // taken + characters of text
        bool operator==(const Reach&) const = default;
    };

    static constexpr double acceptanceIdleDelay = 0.15;
    static constexpr double defaultDeadline = 0.5;
    static constexpr double longestDeadline = 10;

    SuggestionSession() = default;

    uint64_t revision = 0;                    // the current request; wraps around
    bool dismissed = false;
    std::optional<std::string> suggestion;    // the text still shown (never blank when present)
    double startedAt = 0;
    std::optional<double> lastAcceptanceAt;
    double deadline = defaultDeadline;        // seconds after startedAt a reply is still taken

    // Starts a request at time t; the deadline is clamped to 0…10 (not a number: 0).
    uint64_t begin(double t, double deadline);
    void cancel();
    void dismiss();
    // Shows a reply for revision r arriving at t when it is current and not blank.
    bool receive(std::string_view text, uint64_t r, double t);
    bool isCurrent(uint64_t r, double t) const;
    // Takes the start of the suggestion by key; raises the revision.
    bool consume(std::string_view text, uint64_t r, double t);
    // Takes the start of the suggestion by typing; the revision stays.
    bool typeThrough(std::string_view text);
    std::optional<Reach> reach() const;
    // Appends a continuation asked for at `from`, unless the suggestion changed since.
    bool extend(std::string_view text, const Reach& from);
    std::optional<double> continuationDue() const;
    void postponeContinuation(double t);

    uint64_t lineage() const { return lineage_; }
    int64_t taken() const { return taken_; }

    bool operator==(const SuggestionSession&) const = default;

private:
    void take(std::size_t bytes, std::size_t characters);

    uint64_t lineage_ = 0;
    int64_t taken_ = 0;
};

}  // namespace moxel
