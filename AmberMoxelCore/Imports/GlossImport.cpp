// Gloss exports, and the closing notes and date field helpers the later converters share.
#include <cstdlib>
#include "Imports/ImportStop.h"

#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"

namespace moxel::TemplateImport {

namespace {

// Up to five entries are listed in full. Six become four and "2 more", so the count is at least
// two.
std::string few(const std::vector<std::string>& list) {
    if (list.size() <= 5) return importtext::join(list, ", ");
    std::vector<std::string> first(list.begin(), list.begin() + 4);
    return importtext::join(first, ", ") + " and " + std::to_string(list.size() - 4) + " more";
}

}  // namespace

// Merges what the writers of one import kept as text into at most two notes, one for placeholders
// and one for conditions. Entries appear once, in the order first met, and a group without entries
// adds no note.
std::vector<std::string> keptNotes(const std::vector<Writer>& writers, const std::string& app, const std::string& kind) {
    std::vector<std::string> unmatched;
    std::vector<std::string> conditions;
    std::unordered_set<std::string> unmatchedSeen, conditionsSeen;
    for (const auto& writer : writers) {
        importtext::addAllOnce(unmatched, unmatchedSeen, writer.unmatched);
        importtext::addAllOnce(conditions, conditionsSeen, writer.conditions);
    }
    std::vector<std::string> notes;
    if (!unmatched.empty())
        notes.push_back("Some " + app + " " + kind + " have no match in Amber Moxel, so they were kept as text: " +
                        few(unmatched) + ".");
    if (!conditions.empty())
        notes.push_back("Some " + app +
                        " conditions ask more than which choice a menu has, so they were kept as text, with the words "
                        "of every branch: " + few(conditions) + ".");
    return notes;
}

// The result is wrapped in double quotes, so a pattern that holds one itself is refused. The
// caller also learns whether the pattern shows a time.
std::optional<Look> quoted(std::string_view pattern) {
    if (pattern.find('"') != std::string_view::npos) return std::nullopt;
    Look result{"\"" + std::string(pattern) + "\"", false};
    bool literal = false;
    for (char c : pattern) {
        // Letters between quote marks are literal: "d MMM 'at'" stays a date although a is among
        // the time letters, while "HH:mm" counts as a time. A doubled mark toggles twice and
        // changes nothing.
        if (c == '\'') literal = !literal;
        else if (!literal && std::string_view("HhKkmsSaAbBjJCZzXxOvV").find(c) != std::string_view::npos)
            result.timeOfDay = true;
    }
    return result;
}

// A time look or a nonzero offset makes a time field, otherwise a date field; an offset of zero
// counts as none. A time field takes no days and no offset beyond 10000 minutes either way, and
// returns nullopt then, so the caller has to keep the source text.
std::optional<DateField> dateField(const std::optional<std::string>& look, bool timeOfDay,
                                   const std::vector<std::string>& days, std::optional<int64_t> minutes) {
    if (timeOfDay || (minutes && *minutes != 0)) {
        if (!days.empty()) return std::nullopt;
        if (minutes && std::llabs(*minutes) > 10000) return std::nullopt;
        DateField field{"time", {}};
        if (minutes && *minutes != 0) {
            int64_t magnitude = std::llabs(*minutes);
            std::string sign = *minutes > 0 ? "+" : "-";
            // An offset of -120 becomes "-2 hours", and 90, not a whole number of hours, becomes
            // "+90 minutes".
            if (magnitude % 60 == 0) field.options.push_back(sign + std::to_string(magnitude / 60) + " hours");
            else field.options.push_back(sign + std::to_string(magnitude) + " minutes");
        }
        if (look) field.options.push_back(*look);
        return field;
    }
    DateField field{"date", {}};
    if (look) field.options.push_back(*look);
    for (const auto& day : days) field.options.push_back(day);
    return field;
}

// Alternates between plain text and double-brace tokens. Once an opening has no close, all the
// rest is text. Both exits break out of the loop instead of returning, so that closeAll still
// runs.
void convertGloss(std::string_view text, Writer& writer) {
    std::size_t i = 0;
    while (true) {
        std::size_t open = text.find("{{", i);
        if (open == std::string_view::npos) {
            writer.text(text.substr(i));
            break;
        }
        std::size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos) {
            writer.text(text.substr(i));
            break;
        }
        writer.text(text.substr(i, open - i));
        std::string_view token = text.substr(open + 2, close - open - 2);
        std::string written(text.substr(open, close - open + 2));
        std::size_t colon = token.find(':');
        // Without a colon the count is npos and the whole token is the name. The name is trimmed,
        // the argument is not.
        std::string_view rawName = token.substr(0, colon);
        std::string name = importtext::trim(rawName);
        std::string argument = colon == std::string_view::npos ? std::string() : std::string(token.substr(colon + 1));
        i = close + 2;

        if (name == "cursor" && argument.empty()) {
            writer.out += "$0";
        } else if (name == "clipboard" && argument.empty()) {
            writer.out += "${clipboard}";
        } else if (name == "currentDate" && argument.empty()) {
            writer.out += "${date}";
        } else if (name == "field" && !argument.empty()) {
            writer.blank(argument, "", std::nullopt, std::nullopt);
        } else if (name == "dropdown" && argument.find(':') != std::string::npos) {
            // Only the first colon divides: Time:9:00|10:00 gives the name Time and the choices
            // 9:00 and 10:00.
            std::size_t split = argument.find(':');
            writer.choice(argument.substr(0, split), importtext::split(argument.substr(split + 1), "|", true), false);
        } else if (name == "date" && !argument.empty()) {
            std::optional<DateField> field;
            // With no days and no offset dateField has no reason to refuse, so the token stays
            // text just when its pattern holds a double quote.
            if (auto look = TemplateImport::quoted(argument)) field = dateField(look->look, look->timeOfDay, {}, std::nullopt);
            if (field) {
                writer.field(field->name, field->options);
            } else {
                writer.text(written);
                writer.listUnmatched(written);
            }
        } else {
            writer.text(written);
            // Listed without its argument, so tokens that differ only there show up once in the
            // closing note.
            writer.listUnmatched("{{" + std::string(rawName) + "}}");
        }
    }
    writer.closeAll();
}

Converted gloss(const nlohmann::json& glosses) {
    Converted converted;
    std::unordered_set<std::string> noted;
    std::vector<Writer> writers;
    for (const auto& entry : glosses) {
        checkStopped();
        std::string trigger = importtext::string(entry, "trigger").value_or("");
        auto label = importtext::string(entry, "label");
        auto type = importtext::string(entry, "type");
        if (type == std::string("script")) {
            importtext::addOnce(converted.notes, noted, "\xE2\x80\x9C" + label.value_or(trigger) +
                                                     "\xE2\x80\x9D is a script gloss and was left out.");
            continue;
        }
        auto content = importtext::string(entry, "content");
        if (!content) continue;
        Writer writer;
        if (type == std::string("plain")) writer.text(*content);
        else convertGloss(*content, writer);
        importtext::addAllOnce(converted.notes, noted, writer.notes);
        // The item has to be built before the writer is moved away. The writers are collected
        // because keptNotes merges over all glosses.
        converted.items.push_back(Item{trigger, label, writer.out, writer.blanks()});
        writers.push_back(std::move(writer));
    }
    for (const auto& note : keptNotes(writers, "Gloss", "tokens")) converted.notes.push_back(note);
    return converted;
}

}  // namespace moxel::TemplateImport
