#pragma once
// The field schema: the one list of every named field a template can hold ("me.name", "date",
// "clipboard", …), with its group, kind of value, options, what happens when it is empty, and
// the words shown to people. The document is compiled into the core and decoded once, on
// first use, into a read-only value shared by every thread. Besides the listed fields, the
// groups marked `own` ("me", "company") accept fields named by their prefix and an own key.
//
// This header also holds the value writers of one field (how options cut and change a text,
// how dates and times are written) and the name and option suggestions of the field checks.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fill/Calendar.h"

namespace moxel {

struct SnippetMoment;

struct TemplateField {
    enum class Kind { name, words, multiline, date, time };
    enum class Empty { askOnce, ask, nothing, never };
    struct Example {
        std::string option;
        std::string example;
        bool operator==(const Example&) const = default;
    };
    struct Needs {
        std::optional<std::string> permission;
        std::optional<std::string> setting;
        bool operator==(const Needs&) const = default;
    };

    std::string name;
    std::string group;
    std::string label;
    std::optional<std::string> short_;  // "short" in the document
    std::string symbol;
    Kind kind = Kind::words;
    std::string example;
    std::vector<Example> options;
    Empty empty = Empty::nothing;
    std::optional<Needs> needs;
    std::string since;

    bool operator==(const TemplateField&) const = default;

    // ---- Value writers
    // "long", "short", "iso", "weekday", "month", "year".
    static const std::vector<std::string>& dateLooks();
    // The text with the options applied in order, by this field's kind ("first", "initials",
    // "first line", "one line", "upper", "lower"); other options are skipped.
    std::string written(const std::string& text, const std::vector<std::string>& options,
                        const std::string& locale) const;
    // The lines, trimmed of horizontal white space, joined with ", " (a space alone after
    // , ; : . ! ?).
    static std::string oneLine(const std::string& text);
    // Today (or the day the options name) in the options' look.
    static std::string date(const std::vector<std::string>& options, const SnippetMoment& moment);
    // Now (or plus an offset) in the options' look.
    static std::string time(const std::vector<std::string>& options, const SnippetMoment& moment);
    // The pattern between the double quotes of an option of more than two characters.
    static std::optional<std::string> pattern(const std::string& option);
    // A time offset ("+30 minutes", "in 2 hours"): minutes or hours; nothing otherwise.
    struct TimeOffset {
        int64_t minutes = 0;
        int64_t hours = 0;
        bool operator==(const TimeOffset&) const = default;
    };
    static std::optional<TimeOffset> offset(const std::string& option);
    // Whether this field accepts the option.
    bool takes(const std::string& option) const;
    // The option word to suggest for one it does not take.
    std::optional<std::string> closestOption(const std::string& option) const;
};

std::string rawValue(TemplateField::Kind kind);
std::string rawValue(TemplateField::Empty empty);

struct TemplateFields {
    struct Sample {
        std::string about, now, timeZone, locale;
        bool operator==(const Sample&) const = default;
    };
    struct Group {
        std::string group;
        std::string label;
        std::optional<std::string> prefix;
        std::optional<bool> own;
        std::string from;
        bool operator==(const Group&) const = default;
    };
    struct Option {
        std::string option;
        std::string label;
        std::optional<std::string> about;
        bool operator==(const Option&) const = default;
    };
    struct Kind {
        TemplateField::Kind kind = TemplateField::Kind::words;
        std::string label;
        std::vector<Option> options;
        std::optional<std::string> day, offset, pattern;
        bool operator==(const Kind&) const = default;
    };

    std::string about;
    int64_t version = 0;
    Sample sample;
    std::vector<Group> groups;
    std::vector<Kind> kinds;
    std::vector<Option> options;
    std::vector<TemplateField> fields;

    bool operator==(const TemplateFields&) const = default;

    // The schema the core carries, decoded once. A document that does not decode stops the
    // program: "library/schema/fields.json does not read: " and the reason.
    static const TemplateFields& list();
    // Throws std::runtime_error with the reason when the bytes are not a schema document.
    static TemplateFields decode(const std::string& bytes);
    // The document as JSON text (indented, keys in ascending order; absent members left out).
    std::string encoded() const;

    // The listed field, or one made for an own key ("me.pronouns"), or nothing.
    std::optional<TemplateField> field(const std::string& name) const;
    // The listed field of exactly that name.
    const TemplateField* listed(const std::string& name) const;
    const Kind* kind(TemplateField::Kind kind) const;
    const Group* group(const std::string& id) const;
    // ^[a-z][a-z0-9-]{0,30}$, matched whole.
    static bool isOwnKey(const std::string& text);

    // ---- Suggestions of the field checks
    // The listed field a mistyped name most likely meant (by label, bare name or distance).
    const TemplateField* closest(const std::string& name, const std::optional<std::string>& inGroup) const;
    // The date or time field a name glues an offset onto ("date+1d").
    const TemplateField* glued(const std::string& name) const;
    // Optimal string alignment distance in characters.
    static int64_t distance(const std::string& a, const std::string& b);

private:
    static const char* document();
};

}  // namespace moxel
