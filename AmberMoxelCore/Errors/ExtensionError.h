#pragma once
// The refusal of extension data and of library fetches: one finished sentence shown to the user
// unchanged.
#include <stdexcept>
#include <string>

namespace moxel {

class ExtensionError : public std::runtime_error {
public:
    static ExtensionError invalid(std::string text) { return ExtensionError(std::move(text)); }
    std::string text() const { return what(); }
    friend bool operator==(const ExtensionError& a, const ExtensionError& b) {
        return std::string(a.what()) == b.what();
    }

private:
    explicit ExtensionError(std::string text) : std::runtime_error(std::move(text)) {}
};

}  // namespace moxel
