#pragma once
// What a request to the center came back with: whether it was answered, and its text or error.
#include <exception>
#include <optional>
#include <string>

namespace moxel::test {

struct Outcome {
    bool answered = false;
    std::optional<std::string> text;
    std::exception_ptr error;
};

}  // namespace moxel::test
