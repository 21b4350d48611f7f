#pragma once
// How fast the user types (the wait before a suggestion shows), and the activity held while
// suggestions are ready.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

struct TypingRhythm {
    std::optional<double> lastKey;
    int run = 0;
    std::vector<double> gaps;  // oldest first, at most 8

    // Records a key at its key time (uptime in seconds).
    void key(double at);
    // How long after a key to wait before showing, in seconds.
    double hold() const;

    bool operator==(const TypingRhythm&) const = default;
};

class TypingActivity {
public:
    // What an activity is held by: on this system, the reason it was taken with.
    using Token = std::string;
    // Without arguments the activity is the platform's: on this system, nothing is napped
    // while the user types elsewhere, so the default begin and end only keep the token.
    explicit TypingActivity(std::function<Token()> begin = nullptr, std::function<void(Token)> end = nullptr);
    ~TypingActivity();

    void update(bool wanted);
    bool holding() const { return activity_.has_value(); }

    static constexpr const char* reason = "Amber Moxel is ready to suggest words in the app being written in";

private:
    std::optional<Token> activity_;
    std::function<Token()> begin_;
    std::function<void(Token)> end_;
};

}  // namespace moxel
