#pragma once
// Small values shared by the requests to the local model server and the built-in model records.
#include <cstdint>
#include <string>

namespace moxel {

// Chat-template markers put around the field line of a raw continuation, so that the line
// reads as the model's own turn.
struct FieldTurn {
    std::string before;
    std::string after;

    bool operator==(const FieldTurn&) const = default;

    // The turn of the Gemma 4 chat template: an empty thought channel in a model turn.
    static const FieldTurn& gemma4();
};

namespace BuiltInRequest {

// One next-token alternative reported by the model server.
struct Candidate {
    int64_t id = 0;
    std::string piece;
    double logprob = 0;

    bool operator==(const Candidate&) const = default;
};

}  // namespace BuiltInRequest
}  // namespace moxel
