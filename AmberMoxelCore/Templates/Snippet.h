#pragma once
// The template text language. A template's text is plain text with markup for numbered
// blanks ("$1", "${1:words}", "${1|a,b|}"), the caret ("$0"), sections that show for some of a
// blank's choices ("${1=a,b: words|c: words}") and named fields ("${me.name|first}").
//
// `Snippet` is a text parsed once: the characters typed when nothing is filled in, the tab
// stops, the pieces to render with answers, the blanks and the named fields it uses. The
// scanner, the flat views for editors (tokens, field places, display parts), rendering, the
// rewrite of fields to ask into blanks and the checks that word each fault as a sentence live
// here too. Everything is a pure function of values and may run on any thread.
//
// Positions: inside the language, texts are arrays of characters (extended grapheme clusters)
// and ranges are character offsets; every range handed to a text view or another application
// (tokens, field places, problems, the render caret) is in UTF-16 units of the text as given.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Fill/Calendar.h"

namespace moxel {

// The instant, calendar (with its time zone) and locale that dates, times and letter case are
// written in. Callers make it from the current moment each time a template is used.
struct SnippetMoment {
    Date now;
    Calendar calendar;
    std::string locale = "en_GB";
    bool operator==(const SnippetMoment&) const = default;
};

// A half-open range of integer offsets (characters or UTF-16 units, as the member says).
struct OffsetRange {
    int64_t lower = 0;
    int64_t upper = 0;
    bool operator==(const OffsetRange&) const = default;
};

using SnippetValues = std::map<std::string, std::string>;

struct Snippet {
    using Moment = SnippetMoment;
    using Range = OffsetRange;

    // ---- Scanner records
    struct Field {
        std::string name;
        std::vector<std::string> options;
        std::optional<std::vector<std::string>> choices;
        std::optional<std::string> fallback;

        Field() = default;
        explicit Field(std::string name, std::vector<std::string> options = {},
                       std::optional<std::vector<std::string>> choices = std::nullopt,
                       std::optional<std::string> fallback = std::nullopt)
            : name(std::move(name)), options(std::move(options)), choices(std::move(choices)),
              fallback(std::move(fallback)) {}
        bool operator==(const Field&) const = default;

        // The field written as template text.
        std::string source() const;
        // Some option is "check" in any case.
        bool checks() const;
        // The field's text, or nothing when it has no value.
        std::optional<std::string> value(const SnippetValues& values, const Moment& moment) const;
        // Its value, else its fallback, else its first choice, else empty text.
        std::string typed(const SnippetValues& values, const Moment& moment) const;
        // The text with this field's options applied (unchanged for an unknown name).
        std::string written(const std::string& text, const std::string& locale) const;
        // For a date field whose options name another day, that day in words.
        std::optional<std::string> day() const;
    };

    struct Arm;
    struct Element {
        enum class Kind { character, stop, field, when };
        Kind kind = Kind::character;
        std::string character;                              // character
        int64_t number = 0;                                 // stop, when
        std::optional<std::vector<Element>> content;        // stop
        std::optional<std::vector<std::string>> options;    // stop
        Field field;                                        // field
        std::vector<Arm> arms;                              // when
        Range range;                                        // stop, field, when (characters)
        bool operator==(const Element&) const = default;
    };
    struct Arm {
        std::vector<std::string> choices;
        std::vector<Element> content;
        Range head;
        bool operator==(const Arm&) const = default;
    };

    struct ChoiceProblem;
    struct Unknown {
        Field field;
        Range written;
        bool operator==(const Unknown&) const = default;
    };
    enum class BrokenKind { noEnd, noWords, notAChoice };
    struct Broken {
        int64_t id = 0;
        BrokenKind kind = BrokenKind::noEnd;
        Range written;
        bool operator==(const Broken&) const = default;
    };
    struct Notes {
        std::vector<Unknown> unknown;
        std::vector<Broken> broken;
        bool operator==(const Notes&) const = default;
    };

    using Characters = std::vector<std::string_view>;
    // Nested constructs deeper than this fail and are typed as written.
    static constexpr int maximumDepth = 64;

    // Scans from `position` (moved past what was read). Nothing for an unclosed nested run.
    struct Scanned {
        std::vector<Element> elements;
        bool bar = false;
    };
    static std::optional<Scanned> elements(const Characters& characters, std::size_t& position, bool nested,
                                           bool bars, Notes& notes, int depth = 0);
    static bool isValue(const std::string& name);
    // The named field elements, depth first in text order, inside blanks' content and arms too.
    static void collectFields(const std::vector<Element>& elements, std::vector<const Element*>& out);
    // Notes sorted by where they start, each kept only when it starts at or after the end of the
    // last one kept: a note inside or overlapping an earlier one is dropped.
    template <class Note> static std::vector<Note> apart(std::vector<Note> notes) {
        std::stable_sort(notes.begin(), notes.end(),
                         [](const Note& a, const Note& b) { return a.written.lower < b.written.lower; });
        std::vector<Note> kept;
        int64_t end = 0;
        for (auto& note : notes) {
            if (note.written.lower < end) continue;
            end = note.written.upper;
            kept.push_back(std::move(note));
        }
        return kept;
    }
    // The whole text scanned from its start.
    static std::vector<Element> scan(const Characters& characters, Notes& notes);

    // ---- The parsed snippet
    struct Branch;
    struct Piece {
        enum class Kind { text, hole, when, caret };
        Kind kind = Kind::text;
        std::string text;               // text
        int64_t number = 0;             // hole, when
        std::vector<Branch> branches;   // when
        bool operator==(const Piece&) const = default;

        static Piece makeText(std::string text);
        static Piece makeHole(int64_t number);
        static Piece makeCaret();
    };
    struct Branch {
        std::vector<std::string> choices;  // trimmed, empty ones dropped
        std::vector<Piece> pieces;
        bool operator==(const Branch&) const = default;
        bool shows(const std::set<std::string>& chosen) const;
    };
    struct Hole {
        int64_t id = 0;
        std::string fallback;
        std::optional<std::vector<std::string>> options;
        std::optional<std::vector<Piece>> content;
        bool placed = true;
        bool operator==(const Hole&) const = default;
    };
    struct ChoiceList {
        std::vector<std::string> options;
        bool placed = false;
        bool operator==(const ChoiceList&) const = default;
    };

    std::vector<std::string> characters;
    std::vector<Range> stops;  // character ranges into `characters`, the caret stop last
    std::vector<Piece> pieces;
    std::vector<Hole> holes;
    std::vector<std::string> variables;

    bool operator==(const Snippet&) const = default;

    static Snippet parse(const std::string& text, const SnippetValues& values, const Moment& moment);
    static std::map<int64_t, ChoiceList> choiceLists(const std::vector<Element>& elements);

    std::string text() const;
    std::string oneLine() const;
    bool hasStops() const { return stops.size() > 1; }
    bool isPlain() const;
    bool isFillable() const { return !holes.empty(); }

    // ---- Tokens, field places and display parts (ranges in UTF-16 units)
    struct Token {
        enum class Kind { blank, choice, caret, when, orWhen, end };
        int64_t id = 0;
        Kind kind = Kind::blank;
        std::string fallback;
        std::optional<std::vector<std::string>> options;
        Range range;
        bool operator==(const Token&) const = default;

        static Token blank(int64_t id, std::string named);
        static Token choice(int64_t id, std::vector<std::string> options);
        static Token when(int64_t id, std::vector<std::string> choices, bool first);
        static Token end(int64_t id);
        static Token caret();
        bool marks() const { return kind == Kind::when || kind == Kind::orWhen || kind == Kind::end; }
        // The token written as template text.
        std::string source() const;
    };
    struct Part {
        enum class Kind { text, stop, value, mark };
        Kind kind = Kind::text;
        std::string text;  // text
        Token token;       // stop, mark
        Field field;       // value
        bool operator==(const Part&) const = default;
    };
    struct FieldPlace {
        Field field;
        Range range;
        bool operator==(const FieldPlace&) const = default;
    };
    static std::vector<Token> tokens(const std::string& text);
    static std::vector<FieldPlace> values(const std::string& text);
    static std::vector<Part> parts(const std::string& text);

    // ---- Rendering
    using BlankValues = std::map<int64_t, std::string>;
    using Sections = std::map<int64_t, bool>;
    using Picks = std::map<int64_t, std::vector<std::string>>;
    struct Rendered {
        std::string text;
        int64_t caret = 0;  // UTF-16 offset into `text`
        bool operator==(const Rendered&) const = default;
    };
    Rendered render(const BlankValues& values, const Sections& sections, const Picks& picks) const;
    std::map<int64_t, int64_t> typedLengths(const BlankValues& values, const Sections& sections,
                                            const Picks& picks) const;
    std::set<std::string> chosen(int64_t blank, const BlankValues& values, const Picks& picks) const;
    // The display parts of a text as it reads by default (marks and hidden arms dropped).
    static std::vector<Part> typedParts(const std::string& text);

    // ---- Asking for field values
    struct Asked {
        enum class Reason { missing, check, choices };
        Field field;
        Reason reason = Reason::missing;
        bool operator==(const Asked&) const = default;
    };
    struct Asking {
        std::string source;
        std::map<int64_t, Asked> blanks;
        bool operator==(const Asking&) const = default;
        // Blank number → detail key, for "me." fields asked because they have no value.
        std::map<int64_t, std::string> asks() const;
    };
    static Asking asking(const std::string& text, const SnippetValues& values, const Moment& moment);

    // ---- Checks
    struct ChoiceProblem {
        enum class Kind { unknownChoice, namedTwice, oneChoice, nested, noEnd, noWords, noChoice, notAChoice,
                          insideItself };
        Kind kind = Kind::noEnd;
        std::string word;      // unknownChoice, namedTwice, oneChoice
        int64_t outer = 0;     // nested
        int64_t id = 0;
        std::vector<std::string> choices;
        std::optional<std::string> suggestion;
        Range range;  // UTF-16
        bool operator==(const ChoiceProblem&) const = default;

        std::string message() const;
        std::string sentence() const;
    };
    static std::vector<ChoiceProblem> choiceProblems(const std::string& text);
    static std::optional<std::string> closest(const std::string& word, const std::vector<std::string>& choices);

    struct FieldProblem {
        enum class Kind { unknownOption, unknownName, closeMiss };
        Kind kind = Kind::unknownName;
        std::string option;  // unknownOption
        Field field;
        std::optional<std::string> suggestion;
        Range range;  // UTF-16
        bool operator==(const FieldProblem&) const = default;

        std::string message() const;
        std::optional<Field> meant() const;
        static std::optional<std::string> glued(const std::string& name, const std::string& onto);
    };
    static std::vector<FieldProblem> fieldProblems(const std::string& text);
    static std::vector<Field> fields(const std::string& text);

    struct Join {
        std::string word;
        std::string blank;
        int64_t offset = 0;  // UTF-16
        std::string typed;
        bool operator==(const Join&) const = default;
    };
    static std::vector<Join> joins(const std::string& text);
    static std::string spacingJoins(const std::string& text);
};

// A sentence from a message: a full stop added unless it ends with "?".
std::string sentenceOf(const std::string& message);

}  // namespace moxel
