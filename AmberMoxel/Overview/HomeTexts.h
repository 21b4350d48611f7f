#pragma once
// The Home tab's finished sentences: the two-line headline of the readiness state, the one button
// for the next step, where typed text goes, the company's team packs, and the applications met.
// Each is worked out from the values given; none keeps state or fails. English texts with
// typographic apostrophes; numbers spelled out and dates told relative to now in the ICU locale
// given (the default locale when none). Main thread.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppState/Destination.h"
#include "AppState/MoxelStatus.h"
#include "Permissions/AccessState.h"

namespace moxel {

class AppModel;
class AppRecords;
struct TemplatePack;

namespace HomeTexts {

struct Headline {
    std::string title;
    std::string detail;
    bool operator==(const Headline&) const = default;
};

// What the headline reads besides the state.
struct HeadlineFacts {
    std::string activeName;                    // the model that answers
    std::optional<std::string> downloadingName;  // the chosen built-in model's name
    std::string inferenceStatus;                 // the inference center's status line
};

Headline headline(MoxelStatus status, std::optional<AccessNeed> need, const HeadlineFacts& facts);
Headline headline(AppModel& model);

// The next step's button: its label, and where it goes (none: the program reopens).
struct NextStep {
    std::string label;
    std::optional<Destination> destination;
    bool operator==(const NextStep&) const = default;
};
std::optional<NextStep> next(MoxelStatus status, std::optional<AccessNeed> need);

// Where typed text goes: the outside party, or the local model ("Ollama" for Ollama).
std::string privacy(const std::optional<std::string>& recipient, bool ollama, const std::string& activeName);
// The program's own process, as the desktop describes processes (its program file's name).
inline constexpr const char* ownProcess = "ambermoxel";

std::string privacy(AppModel& model);

// The company's team packs, with when they were last updated (clock times in seconds since 1970).
std::string teamSummary(const std::string& company, const std::vector<std::string>& packs,
                        std::optional<double> saved, double now, const char* locale = nullptr);

struct AppRow {
    std::string name;
    bool on = true;
    bool operator==(const AppRow&) const = default;
};
std::vector<AppRow> apps(const AppRecords& records, std::size_t limit);

// Where a template comes from: nothing for the user's own, the company's name for a team pack's
// (nothing without a named company), else the first learned pack that holds it.
std::optional<std::string> home(const std::string& templateID, const TemplatePack& mine,
                                const std::vector<TemplatePack>& team, const std::vector<TemplatePack>& packs,
                                const std::optional<std::string>& company);

// The mascot's mood for the readiness state: "ready", "working" or "paused".
const char* mood(MoxelStatus status);

}  // namespace HomeTexts

}  // namespace moxel
