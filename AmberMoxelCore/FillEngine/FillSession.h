#pragma once
// The values behind the fill card. `FillOrigin` says which template a fill started from, which
// blanks it describes, which stand for the writer's own details or named fields, and which
// values are never remembered. `FillSession` holds one field per blank of a parsed snippet, the
// blank being edited, the state of the model's guessing and the material values are offered
// from (remembered values, the clipboard, the writer's contact card); its editing operations
// are the card's keys, and it turns into the finished text, a tally and the values to remember.
//
// Plain values, used on the main thread by the card; every view is computed afresh from the
// fields. Texts are UTF-8; "characters" are grapheme clusters; the result's caret is a UTF-16
// offset. A many-choice blank keeps its picks joined by U+001F.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Templates/Snippet.h"
#include "Templates/Template.h"

namespace moxel {

struct FillOrigin {
    std::string templateID;
    std::set<int64_t> forget;
    std::map<int64_t, Template::Blank> blanks;
    std::map<int64_t, std::string> profile;  // blank → detail key (no "me." prefix)
    std::map<int64_t, Snippet::Asked> fields;
    std::optional<Template::Kind> kind;
    std::optional<std::string> pack;

    FillOrigin() = default;
    // From a template; `packRemembers` decides for blanks neither the blank nor the template decides.
    FillOrigin(const Template& source, bool packRemembers);
    FillOrigin(std::string templateID, std::set<int64_t> forget, std::map<int64_t, Template::Blank> blanks,
               std::optional<Template::Kind> kind);
    bool operator==(const FillOrigin&) const = default;

    // Blanks whose values are never remembered: `forget`, the writer's details and named fields.
    std::set<int64_t> forgotten() const;
    // Blanks the model must not fill: the writer's details and named fields asked to check or choose.
    std::set<int64_t> unread() const;
    // The remembering key of a blank: the template's identifier, "#", the number.
    std::string key(int64_t blank) const;
};

class FillSession {
public:
    enum class Source { note, field, screen, option, lastUsed, clipboard, standard, contact };
    static std::string label(Source source);

    struct Field {
        int64_t id = 0;
        std::string name;
        std::string value;
        std::optional<std::vector<std::string>> options;
        Template::Blank::Kind kind = Template::Blank::Kind::text;
        std::optional<std::string> hint;
        std::optional<std::string> format;
        bool on = true;
        bool placed = true;
        std::optional<std::string> guess;
        Source guessSource = Source::note;
        bool guessed = false;
        bool replacesOnType = true;
        bool typed = false;
        bool operator==(const Field&) const = default;

        bool listsOptions() const { return options && !options->empty(); }
    };

    struct Candidate {
        std::string value;
        Source source = Source::note;
        bool operator==(const Candidate&) const = default;
    };

    struct Status {
        enum class Kind { partial, plain, reading, ready, nothing };
        Kind kind = Kind::plain;
        int64_t guessed = 0;  // partial: counted blanks holding a guess
        std::string first;    // partial: name of the first counted blank without one
        bool operator==(const Status&) const = default;
    };

    enum class Step { moved, commit, stayed };

    // The clipboard as read; a concealed one (a password manager's copy) is never offered.
    struct Clipboard {
        std::string text;
        bool concealed = false;
    };

    struct Place {
        int64_t number = 1;
        int64_t count = 1;
        bool operator==(const Place&) const = default;
    };
    struct Result {
        std::string text;
        int64_t caret = 0;  // UTF-16
        bool operator==(const Result&) const = default;
    };
    struct Tally {
        int64_t characters = 0;
        int64_t model = 0;
        int64_t writer = 0;
        bool operator==(const Tally&) const = default;
    };

    static constexpr int64_t minimumRows = 4;
    static constexpr int64_t maximumRows = 6;
    static constexpr const char* pickSeparator = "\x1F";

    // Nothing when the snippet has no blanks. `known`: blank → the contact card's value.
    static std::optional<FillSession> make(Snippet snippet, std::map<std::string, std::string> recents,
                                           const Clipboard& clipboard, bool reading,
                                           std::optional<FillOrigin> origin = std::nullopt,
                                           std::map<int64_t, std::string> known = {});
    // The remembering key of a field name without an origin: the name in lower case.
    static std::string key(const std::string& name);

    const Snippet& snippet() const { return snippet_; }
    const std::vector<Field>& fields() const { return fields_; }
    std::size_t active() const { return active_; }
    const Status& status() const { return status_; }
    const std::optional<FillOrigin>& origin() const { return origin_; }
    bool operator==(const FillSession&) const = default;

    // ---- Views
    std::vector<std::size_t> shown() const;
    const Field& field() const { return fields_[active_]; }
    int64_t rows() const;
    Snippet::BlankValues values() const;
    Snippet::Picks picks() const;
    static std::vector<std::string> picks(const Field& field);
    std::set<std::string> chosen(int64_t blank) const;
    Place place() const;
    std::vector<Candidate> candidates(std::size_t index) const;

    // ---- Editing the active field
    void type(const std::string& text);
    void backspace();
    void toggle(const std::optional<std::string>& option);
    bool choose(std::size_t index);
    bool pick(int64_t number, bool option);
    void cycle(bool down);
    Step tab(bool forward);
    void focus(std::size_t index);
    void apply(const std::map<int64_t, std::string>& guesses, const std::map<int64_t, Source>& sources,
               const std::set<int64_t>& suggesting);

    // ---- What leaves the card
    std::string typed(const Field& field, const SnippetMoment& moment) const;
    // The locale's "and" list ("a, b, and c" in US English).
    static std::string joined(const std::vector<std::string>& items, const std::string& locale);
    Result result(const SnippetMoment& moment) const;
    Tally tally(const SnippetMoment& moment) const;
    std::map<std::string, std::string> remembered() const;

private:
    FillSession() = default;
    struct Typing {
        Snippet::BlankValues values;
        Snippet::Sections sections;
    };
    Typing typing(const SnippetMoment& moment) const;
    const Snippet::Hole* hole(int64_t id) const;
    std::string fallback(int64_t id) const;
    void set(const std::string& text);
    void focusNextShown();

    Snippet snippet_;
    std::vector<Field> fields_;
    std::size_t active_ = 0;
    Status status_;
    std::map<std::string, std::string> recents_;
    std::string clipboard_;
    std::optional<FillOrigin> origin_;
    std::map<int64_t, std::string> known_;
};

std::string rawValue(FillSession::Source source);

}  // namespace moxel
