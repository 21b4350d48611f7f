#pragma once
// Where a built-in model's update stands, and how the interface words it: the holds that keep
// an automatic update waiting, one status per model, the long sentence and the short wording of
// each status, and the lines and confirmation of a leftover model file. Plain values; any thread.
#include <cstdint>
#include <string>

#include "Models/ModelCleanup.h"

namespace moxel {

// Why an automatic update waits: a metered connection, a data-saving network, or no network.
enum class UpdateHold { expensive, constrained, offline };

struct ModelUpdateStatus {
    enum class Kind { waiting, noSpace, failed, updating, available, paused, wouldNotStart };
    Kind kind = Kind::available;
    // waiting only.
    UpdateHold hold = UpdateHold::offline;
    // noSpace only: bytes needed and bytes free.
    int64_t needed = 0;
    int64_t free = 0;
    // failed only: the failure's short reason.
    std::string brief;

    static ModelUpdateStatus waiting(UpdateHold hold) { return {Kind::waiting, hold, 0, 0, {}}; }
    static ModelUpdateStatus noSpace(int64_t needed, int64_t free) { return {Kind::noSpace, {}, needed, free, {}}; }
    static ModelUpdateStatus failed(std::string brief) { return {Kind::failed, {}, 0, 0, std::move(brief)}; }
    static ModelUpdateStatus of(Kind kind) { return {kind, {}, 0, 0, {}}; }

    bool operator==(const ModelUpdateStatus&) const = default;
};

namespace ModelUpdateWords {

// A byte count in decimal units ("1.2 GB", "340 MB"), as a file size is written.
std::string fileSize(int64_t bytes);
// The same with a no-break space between number and unit.
std::string unbrokenSize(int64_t bytes);
// The sentence for a status; `model` is the model's display name.
std::string line(const ModelUpdateStatus& status, const std::string& model);
// A few words for a status.
std::string shortText(const ModelUpdateStatus& status);
// The row title of a leftover: its name, with ", an earlier build" unless it is retired.
std::string title(const ModelCleanup::Leftover& leftover);
// The line under a leftover's name.
std::string detail(const ModelCleanup::Leftover& leftover);
// The message of a leftover's removal confirmation.
std::string confirmation(const ModelCleanup::Leftover& leftover);

}  // namespace ModelUpdateWords

}  // namespace moxel
