#pragma once
// The seam of an on-device language model that the operating system may carry, its
// availability and errors, and the fixed sentences that compare it with the writing models.
// Linux has no such model: Platform::systemModel() is absent there.
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace moxel {

struct CompletionRequest;  // Completion/CompletionRequest.h

// Whether the system model can answer now.
struct SystemModelAvailability {
    enum Case { available, olderSystem, deviceNotEligible, turnedOff, notReady };

    Case value = available;

    constexpr SystemModelAvailability(Case c = available) : value(c) {}

    bool isAvailable() const { return value == available; }

    // Why the model cannot answer; nothing when it can.
    std::optional<std::string> explanation() const {
        switch (value) {
        case available:
            return std::nullopt;
        case olderSystem:
            return "Apple\u2019s model needs macOS 26 or later.";
        case deviceNotEligible:
            return "This computer can\u2019t run Apple Intelligence, which Apple\u2019s model is part of.";
        case turnedOff:
            return "Turn on Apple Intelligence in System Settings to use Apple\u2019s model.";
        case notReady:
            return "macOS is still downloading Apple\u2019s model. Try again in a while.";
        }
        return std::nullopt;
    }

    bool operator==(const SystemModelAvailability&) const = default;
};

class SystemModelError : public std::exception {
public:
    enum class Kind { unavailable, timedOut };

    static SystemModelError unavailable(SystemModelAvailability found) {
        return SystemModelError(Kind::unavailable, found);
    }
    static SystemModelError timedOut() { return SystemModelError(Kind::timedOut, {}); }

    Kind kind() const { return kind_; }
    // The availability found (unavailable case only).
    SystemModelAvailability availability() const { return availability_; }

    // The availability's explanation, or "Apple’s model did not answer in time.". Nothing for
    // an unavailable error that carries `available`.
    std::optional<std::string> errorDescription() const {
        if (kind_ == Kind::timedOut) return "Apple\u2019s model did not answer in time.";
        return availability_.explanation();
    }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const SystemModelError& a, const SystemModelError& b) {
        if (a.kind_ != b.kind_) return false;
        return a.kind_ == Kind::timedOut || a.availability_ == b.availability_;
    }

private:
    SystemModelError(Kind kind, SystemModelAvailability availability)
        : kind_(kind), availability_(availability), description_(errorDescription().value_or("")) {}
    Kind kind_;
    SystemModelAvailability availability_;
    std::string description_;
};

class SystemModel {
public:
    // An earlier turn given to the model as an example.
    struct Turn {
        std::string user;
        std::string reply;
        bool operator==(const Turn&) const = default;
    };

    virtual ~SystemModel() = default;

    virtual std::string name() const = 0;  // shown in the interface
    virtual std::string id() const = 0;    // stable identifier of the source
    // Evaluated afresh on every read; cheap.
    virtual SystemModelAvailability availability() const = 0;

    // Follows `instruction` on `text`. Blocking; throws SystemModelError::unavailable when the
    // model cannot answer, the implementation's deadline error, or the model's own errors.
    virtual std::string transform(const std::string& instruction, const std::string& text,
                                  const std::vector<Turn>& examples, int maxTokens, double seconds,
                                  bool exact, std::stop_token stop = {}) = 0;

    // The inline suggestion of one request (the text around the caret with its size, directive
    // and time allowed): the text to insert. Blocking; fails as transform does.
    virtual std::string completion(const CompletionRequest& request, std::stop_token stop = {}) = 0;
};

// Fixed sentences comparing the built-in writing models with the system model.
namespace SystemModelComparison {

// How often each writing model guessed the next word right, in percent.
inline const std::map<std::string, int>& nextWordRight() {
    static const std::map<std::string, int> table{{"Quenta", 43}, {"Quenta Pro", 54}};
    return table;
}
inline constexpr int appleNextWordRight = 19;
inline constexpr const char* timeAllowed = "with 0.4 seconds to answer";
inline constexpr const char* blanks = "and fills more of your templates\u2019 blanks right";

// The next-word sentence for a writing model; a name the table lacks speaks of "Quenta".
inline std::string nextWord(const std::string& displayName) {
    const auto& table = nextWordRight();
    auto it = table.find(displayName);
    if (it == table.end()) it = table.find("Quenta");
    return "On our tests, " + it->first + " guesses your next word more than twice as often as Apple\u2019s model (" +
           std::to_string(it->second) + "% of the time, against " + std::to_string(appleNextWordRight) + "%, " +
           timeAllowed + ")";
}

inline std::string nextWord() { return nextWord("Quenta"); }

inline std::string sentence() { return nextWord() + ", " + blanks + "."; }

}  // namespace SystemModelComparison

}  // namespace moxel

template <>
struct std::hash<moxel::SystemModelAvailability> {
    std::size_t operator()(const moxel::SystemModelAvailability& a) const noexcept {
        return std::hash<int>()(static_cast<int>(a.value));
    }
};
