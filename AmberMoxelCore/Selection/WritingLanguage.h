#pragma once
// The writer's language: the running guess made from the prose around the caret (the current
// line once it has three finished words, confirmed once more when the line has grown; English
// when the writing is cleared or rewritten), and the language tag handed to extension commands.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moxel::WritingLanguage {

// The code with "-" and the region appended, when the region is two ASCII letters or three
// ASCII digits and the code names no region of its own; the code unchanged otherwise.
std::string tag(std::string_view code, const std::optional<std::string>& region);

// The running guess; a plain value its owner feeds on the main thread.
struct Guess {
    static constexpr std::size_t sampleLimit = 600;

    // Updates the guess from the text before and after the caret.
    void observe(std::string_view before, std::string_view after);
    const std::string& code() const { return code_; }

    // The text judged: a slash command being typed on the current line is left out.
    static std::string prose(std::string_view before, std::string_view after);
    // Words of the line; the last one, still being typed, counts from its third character.
    static int64_t finishedWords(std::string_view line);

private:
    std::string code_ = "en";
    std::string judged_;
    bool confirmed_ = false;
    int64_t tried_ = 0;
    std::string base_;
};

}  // namespace moxel::WritingLanguage
