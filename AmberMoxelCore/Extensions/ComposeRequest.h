#pragma once
// Compose from a note: what kind of request a note is (first from its words, else by asking
// the model), the size it asks for, the model request with worked examples in the writer's
// tone, the cleaning of the reply, and the whole exchange with its retry and size correction.
// Pure functions apart from one locked cache of example languages; any thread. The model is
// reached only through the functions callers pass.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moxel::ComposeRequest {

enum class Kind { answer, write, say, polish };

struct Shape {
    enum class Unit { paragraphs, sentences, bullets, words };
    Unit unit = Unit::sentences;
    int count = 1;

    bool operator==(const Shape&) const = default;

    // The size a request asks for, or nothing.
    static std::optional<Shape> of(std::string_view request);
    // The one-sentence size instruction for the model.
    std::string line() const;
    // The reply bent into the shape, and whether it had the shape or enough for it.
    std::pair<std::string, bool> fit(std::string_view reply) const;
    // The sentences of a text, trimmed, empty ones dropped.
    static std::vector<std::string> sentences(std::string_view text);
};

struct Turn {
    std::string user;
    std::string reply;
    bool operator==(const Turn&) const = default;
};

struct Prompt {
    std::string system;
    std::vector<Turn> examples;
    std::string user;
    std::optional<Shape> shape;

    bool operator==(const Prompt&) const = default;

    // The request again, its user text followed by "\nNot: " and the reply.
    Prompt givenBack(std::string_view reply) const;
    // The request asking for the reply again at the right size (unchanged without a shape).
    Prompt correcting(std::string_view reply) const;
};

struct Surroundings {
    std::string following;  // the text below the note, such as the message being answered
    std::string nearby;     // text on screen around the field
    std::string clipboard;

    bool operator==(const Surroundings&) const = default;

    // The background blocks for the model, or nothing when all three are empty.
    std::optional<std::string> background() const;
};

const std::set<std::string>& sayVerbs();
const std::set<std::string>& writeVerbs();

// The kind from the note's first word, or nothing.
std::optional<Kind> kind(std::string_view note);
// The kind from the model's one-word answer to the kind check.
Kind kindFromCheck(std::string_view reply);
// The model said yes (in one of a few languages).
bool saidYes(std::string_view reply);
Prompt kindCheck(std::string_view note);
Prompt factCheck(std::string_view note);

// Asks the model (may throw); a failed check counts as no answer.
using Check = std::function<std::string(const Prompt&)>;
// The kind, asking the model when the words do not tell; never fails.
Kind kind(std::string_view note, const Check& check);

// The writing request for a kind.
Prompt prompt(Kind kind, std::string_view note, std::string_view before, const Surroundings& around,
              const std::optional<std::string>& tone, const std::optional<std::string>& writer, bool languageInMessage);
// The text to type from a reply (may be empty).
std::string result(std::string_view reply, Kind kind, std::string_view before);
// The reply only gives the note back.
bool givesBack(std::string_view reply, std::string_view note);
// False only when both texts' languages are known and differ.
bool keepsLanguage(std::string_view text, std::string_view note);

// Sends a prompt within a time limit and answers the reply (may throw).
using Ask = std::function<std::string(const Prompt&, double seconds)>;
// The finished text: one to three model calls. Throws the first call's error, or
// InferenceError::empty when nothing usable is left.
std::string write(Kind kind, std::string_view note, std::string_view before, const Surroundings& around,
                  const std::optional<std::string>& tone, const std::optional<std::string>& writer,
                  bool languageInMessage, double seconds, const Ask& ask);

}  // namespace moxel::ComposeRequest
