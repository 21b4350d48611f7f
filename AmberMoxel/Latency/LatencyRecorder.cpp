/*
 * Open timing records sit in two maps, one keyed by the caller's revision and one by a number
 * handed out here. Marks add stage times to an open record, counted from its key time. Ending a
 * record takes it out of its map and passes it to finish, which settles the outcome, appends to
 * the bounded list and calls the sink. Gap records skip the maps: noteGone saves a time, and the
 * next shown turns it straight into a finished record.
 */
#include "Latency/LatencyRecorder.h"

#include <cmath>

#include "Platform/Clock.h"

namespace moxel {

namespace {

// Same order as LatencyStage and allLatencyStages: one look-up indexes by the enum's value, the
// other uses a name's position to pick from allLatencyStages. A new stage goes to the same place
// in all three.
constexpr std::array<std::string_view, 11> stageNames = {
    "handled", "request", "read", "ask", "token", "held", "first", "drawn", "moved", "confirmed", "posted",
};
constexpr std::array<std::string_view, 4> kindNames = {"asked", "kept", "took", "gap"};

}  // namespace

std::string_view latencyStageName(LatencyStage stage) {
    auto i = static_cast<std::size_t>(stage);
    return i < stageNames.size() ? stageNames[i] : std::string_view{};
}

std::optional<LatencyStage> latencyStageNamed(std::string_view name) {
    for (std::size_t i = 0; i < stageNames.size(); ++i) {
        if (stageNames[i] == name) return allLatencyStages[i];
    }
    return std::nullopt;
}

std::string_view latencyKindName(LatencyRecord::Kind kind) {
    auto i = static_cast<std::size_t>(kind);
    return i < kindNames.size() ? kindNames[i] : std::string_view{};
}

std::optional<LatencyRecord::Kind> latencyKindNamed(std::string_view name) {
    for (std::size_t i = 0; i < kindNames.size(); ++i) {
        if (kindNames[i] == name) return static_cast<LatencyRecord::Kind>(i);
    }
    return std::nullopt;
}

LatencyRecorder::LatencyRecorder(Uptime uptime) : uptime_(std::move(uptime)) {}

LatencyRecorder::Uptime LatencyRecorder::uptimeOf(std::shared_ptr<Clock> clock) {
    return [clock = std::move(clock)] { return seconds(clock->now()); };
}

void LatencyRecorder::begin(uint64_t revision, std::string cause, double key) {
    Open open;
    open.kind = LatencyRecord::Kind::asked;
    open.cause = std::move(cause);
    open.key = key;
    // Assigning over an open record drops its marks without calling finish, so the sink hears
    // nothing of it.
    requests_[revision] = std::move(open);
}

int LatencyRecorder::keep(LatencyRecord::Kind kind, std::string cause, double key) {
    ++nextKeep_;
    Open open;
    open.kind = kind;
    open.cause = std::move(cause);
    open.key = key;
    keeps_[nextKeep_] = std::move(open);
    return nextKeep_;
}

void LatencyRecorder::setApp(std::string app, uint64_t revision) {
    if (auto it = requests_.find(revision); it != requests_.end()) it->second.app = std::move(app);
}

void LatencyRecorder::setAppKept(std::string app, int keep) {
    if (auto it = keeps_.find(keep); it != keeps_.end()) it->second.app = std::move(app);
}

void LatencyRecorder::markOpen(Open& open, LatencyStage stage, double at) {
    // The first mark of a stage wins.
    open.stages.try_emplace(stage, (at - open.key) * 1000.0);
}

void LatencyRecorder::mark(LatencyStage stage, uint64_t revision, std::optional<double> at) {
    auto it = requests_.find(revision);
    if (it == requests_.end() || it->second.stages.contains(stage)) return;
    markOpen(it->second, stage, at ? *at : uptime_());
}

void LatencyRecorder::markKept(LatencyStage stage, int keep) {
    auto it = keeps_.find(keep);
    if (it == keeps_.end() || it->second.stages.contains(stage)) return;
    markOpen(it->second, stage, uptime_());
}

void LatencyRecorder::end(uint64_t revision, const std::string& outcome) {
    auto it = requests_.find(revision);
    if (it == requests_.end()) return;
    // Moved out and erased before finish runs, because the sink may call back in: a second end for
    // this revision then finds nothing, and the iterator is no longer needed.
    Open open = std::move(it->second);
    requests_.erase(it);
    finish(std::move(open), outcome);
}

void LatencyRecorder::endKept(int keep, const std::string& outcome) {
    auto it = keeps_.find(keep);
    if (it == keeps_.end()) return;
    Open open = std::move(it->second);
    keeps_.erase(it);
    finish(std::move(open), outcome);
}

void LatencyRecorder::endAll(const std::string& outcome) {
    std::vector<uint64_t> revisions;
    revisions.reserve(requests_.size());
    for (const auto& [revision, open] : requests_) revisions.push_back(revision);  // ascending
    // A sink may begin or end records while we go: finish only those still open.
    for (uint64_t revision : revisions) end(revision, outcome);
}

void LatencyRecorder::noteGone() { goneSince_ = uptime_(); }

void LatencyRecorder::forgetGone() { goneSince_.reset(); }

void LatencyRecorder::shown(const std::string& app) {
    if (!goneSince_) return;
    double gone = *goneSince_;
    // Used up before the length is tested, so a gap that is too long cannot be counted again by a
    // later draw.
    goneSince_.reset();
    double gap = (uptime_() - gone) * 1000.0;
    if (!(gap < longestGap)) return;  // also drops a gap that is not a number
    Open open;
    open.kind = LatencyRecord::Kind::gap;
    open.cause = "typed";
    open.key = gone;
    open.app = app;
    open.stages[LatencyStage::drawn] = gap;
    finish(std::move(open), "shown");
}

void LatencyRecorder::finish(Open open, std::string outcome) {
    // An asked record that had `first` marked and ends "superseded" is filed as "shown"; without
    // that mark, or for another kind, the word stays.
    if (open.kind == LatencyRecord::Kind::asked && open.stages.contains(LatencyStage::first) &&
        (outcome == "cancelled" || outcome == "superseded")) {
        outcome = "shown";  // the user saw its first words
    }
    // The values follow LatencyRecord's field order. Outcome, app and cause are all strings, so a
    // swap would still compile.
    LatencyRecord record{open.kind, std::move(outcome), std::move(open.app), std::move(open.cause),
                         std::move(open.stages)};
    // Measured before the append: with 4000 held, the next record makes 4001 and the list drops to
    // its newest 2000.
    bool cut = finished_.size() >= cutAbove;
    finished_.push_back(record);
    if (cut) finished_.erase(finished_.begin(), finished_.end() - static_cast<std::ptrdiff_t>(keptAfterCut));
    if (sink_) {
        Sink sink = sink_;  // the sink may replace itself
        sink(record);
    }
}

}  // namespace moxel
