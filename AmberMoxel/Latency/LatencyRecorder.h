#pragma once
// Timing records of the suggestion pipeline: one record per suggestion request, per suggestion
// typed through or accepted, and per short gap between two suggestions on screen. The pipeline
// marks stages as they happen; each record ends with one outcome word, is appended to a bounded
// list and handed to an optional sink. The recorder only observes: nothing reads it back.
//
// Main thread only: every operation, and the sink, run on the thread that owns the recorder.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel {

class Clock;

enum class LatencyStage {
    handled,    // the key press was handled and the record opened
    request,    // the debounced field read starts
    read,       // the field read finished
    ask,        // the model was asked
    token,      // the first streamed token arrived
    held,       // a hold on showing ended
    first,      // the first words of a streamed answer were shown
    drawn,      // the suggestion was drawn (the gap length of a gap record)
    moved,      // typing through or an accept's slide moved the rest on screen
    confirmed,  // a read-back confirmed the typed-through or accepted text
    posted,     // the key events of an accept were posted
};

inline constexpr std::array<LatencyStage, 11> allLatencyStages = {
    LatencyStage::handled, LatencyStage::request, LatencyStage::read,  LatencyStage::ask,
    LatencyStage::token,   LatencyStage::held,    LatencyStage::first, LatencyStage::drawn,
    LatencyStage::moved,   LatencyStage::confirmed, LatencyStage::posted,
};

// The stage's name ("handled", "request", ...).
std::string_view latencyStageName(LatencyStage stage);
std::optional<LatencyStage> latencyStageNamed(std::string_view name);

struct LatencyRecord {
    enum class Kind {
        asked,  // a suggestion request, keyed by the suggestion revision
        kept,   // the user typed through a shown suggestion
        took,   // the user accepted words with an accept key
        gap,    // a suggestion disappeared and a new one appeared
    };

    Kind kind = Kind::asked;
    std::string outcome;
    std::string app = "?";   // host's application identifier; "scratchpad" for the practice editor
    std::string cause;
    std::map<LatencyStage, double> stages;  // milliseconds from the key press, not rounded

    bool operator==(const LatencyRecord&) const = default;
};

std::string_view latencyKindName(LatencyRecord::Kind kind);
std::optional<LatencyRecord::Kind> latencyKindNamed(std::string_view name);

class LatencyRecorder {
public:
    // Current time in seconds on the clock the pipeline stamps key times with (uptime).
    using Uptime = std::function<double()>;
    using Sink = std::function<void(const LatencyRecord&)>;

    // The finished list is cut to its newest `keptAfterCut` records once it passes `cutAbove`.
    static constexpr std::size_t cutAbove = 4000;
    static constexpr std::size_t keptAfterCut = 2000;
    // Gaps of this many milliseconds or more make no record.
    static constexpr double longestGap = 3000;

    explicit LatencyRecorder(Uptime uptime);
    // Reads `clock` in seconds.
    static Uptime uptimeOf(std::shared_ptr<Clock> clock);

    // Opens an "asked" record for `revision` (replacing an open one of that revision without a
    // record). The caller marks `handled` right after.
    void begin(uint64_t revision, std::string cause, double key);
    // Opens a "kept" or "took" record and answers its keep number. The caller marks `handled`
    // with markKept right after.
    int keep(LatencyRecord::Kind kind, std::string cause, double key);

    // Replace the app of an open record; nothing when there is none.
    void setApp(std::string app, uint64_t revision);
    void setAppKept(std::string app, int keep);

    // First mark of a stage wins; `at` defaults to now. Nothing when the record is not open.
    void mark(LatencyStage stage, uint64_t revision, std::optional<double> at = std::nullopt);
    void markKept(LatencyStage stage, int keep);

    // Finish an open record with `outcome`; nothing when there is none.
    void end(uint64_t revision, const std::string& outcome);
    void endKept(int keep, const std::string& outcome);
    // Finishes every open "asked" record, in ascending revision order; kept records stay open.
    void endAll(const std::string& outcome);

    // A shown suggestion disappeared now / its disappearance no longer counts.
    void noteGone();
    void forgetGone();
    // A suggestion (or its rest) was drawn: records the gap since noteGone(), if short.
    void shown(const std::string& app);

    // Oldest first.
    const std::vector<LatencyRecord>& finished() const { return finished_; }
    const Sink& sink() const { return sink_; }
    void setSink(Sink sink) { sink_ = std::move(sink); }

private:
    struct Open {
        LatencyRecord::Kind kind = LatencyRecord::Kind::asked;
        std::string cause;
        double key = 0;  // seconds on the uptime clock
        std::string app = "?";
        std::map<LatencyStage, double> stages;
    };

    void markOpen(Open& open, LatencyStage stage, double at);
    void finish(Open open, std::string outcome);

    std::map<uint64_t, Open> requests_;
    std::map<int, Open> keeps_;
    int nextKeep_ = 0;
    std::optional<double> goneSince_;
    Uptime uptime_;
    std::vector<LatencyRecord> finished_;
    Sink sink_;
};

}  // namespace moxel
